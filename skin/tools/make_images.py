#!/usr/bin/env python3
"""Draws every image of the skin and writes it as a PNG under the skin folder.

The images are simple vector shapes (rounded rectangles, circles, strokes) rendered with 4x4
supersampling, so that they stay small and can be drawn again at any time:

    python3 skin/tools/make_images.py

Only the standard library is used (zlib for the PNG stream). The output is deterministic.
"""

import math
import os
import struct
import zlib

SKIN = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Colours as (r, g, b, a) with components 0..255.
BLUE = (46, 124, 246, 255)
BLUE_HOT = (74, 144, 248, 255)
BLUE_PUSHED = (31, 99, 214, 255)
BLUE_PALE = (169, 198, 249, 255)
RED = (245, 63, 63, 255)
RED_HOT = (247, 105, 101, 255)
GREEN = (0, 180, 42, 255)
ORANGE = (255, 154, 46, 255)
WHITE = (255, 255, 255, 255)
GREY_LINE = (229, 230, 235, 255)
GREY_BORDER = (201, 205, 212, 255)
GREY_ICON = (134, 144, 156, 255)
INK = (31, 35, 41, 255)
QQ_BLUE = (18, 183, 245, 255)
WECHAT_GREEN = (7, 193, 96, 255)
ALIPAY_BLUE = (22, 119, 255, 255)
LIGHT_BG = (242, 243, 245, 255)


# ---------------------------------------------------------------- shapes (signed distances)

def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - r
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # An approximation good enough for icons: the distance in the scaled space.
    s = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * s


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def ring(shape, width):
    return lambda x, y: abs(shape(x, y) + width / 2) - width / 2


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[list(fill) for _ in range(width)] for _ in range(height)]

    def draw(self, shape, colour, samples=4, box=None):
        """Composites `colour` where `shape` is negative, with supersampled coverage."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        offsets = [(i + 0.5) / samples for i in range(samples)]
        total = samples * samples
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                if shape(x + 0.5, y + 0.5) > 1.5:
                    continue  # far outside: no sample can be inside
                if shape(x + 0.5, y + 0.5) < -1.5:
                    coverage = 1.0
                else:
                    inside = sum(1 for oy in offsets for ox in offsets if shape(x + ox, y + oy) <= 0)
                    coverage = inside / total
                if coverage > 0:
                    blend(row[x], colour, coverage)

    def fill_rows(self, colour_of_row):
        for y in range(self.height):
            colour = colour_of_row(y)
            self.pixels[y] = [list(colour) for _ in range(self.width)]

    def save(self, name):
        path = os.path.join(SKIN, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))
        with open(path, 'wb') as out:
            out.write(png(self.width, self.height, bytes(raw)))


def clamp(v):
    return max(0, min(255, int(round(v))))


def blend(pixel, colour, coverage):
    """Source-over compositing of `colour` (with its alpha scaled by coverage) onto `pixel`."""
    sa = colour[3] / 255 * coverage
    da = pixel[3] / 255
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return
    for i in range(3):
        pixel[i] = (colour[i] * sa + pixel[i] * da * (1 - sa)) / oa
    pixel[3] = oa * 255


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


# ---------------------------------------------------------------- the images

def window_buttons():
    for name, colour in (('close', GREY_ICON), ('close_hot', INK)):
        c = Canvas(16, 16)
        c.draw(union(segment(3.5, 3.5, 12.5, 12.5, 1.6), segment(12.5, 3.5, 3.5, 12.5, 1.6)), colour)
        c.save(f'Common/{name}.png')
    for name, colour in (('min', GREY_ICON), ('min_hot', INK)):
        c = Canvas(16, 16)
        c.draw(segment(3, 8.5, 13, 8.5, 1.6), colour)
        c.save(f'Common/{name}.png')
    for name, colour in (('return', GREY_ICON), ('return_hot', INK)):
        c = Canvas(16, 16)
        c.draw(polyline([(10.5, 2.5), (5, 8), (10.5, 13.5)], 1.8), colour)
        c.save(f'Common/{name}.png')


def check_boxes():
    c = Canvas(14, 14)
    c.draw(rounded_rect(0.5, 0.5, 13.5, 13.5, 3), WHITE)
    c.draw(ring(rounded_rect(0.5, 0.5, 13.5, 13.5, 3), 1), GREY_BORDER)
    c.save('Common/check_off.png')
    c = Canvas(14, 14)
    c.draw(rounded_rect(0.5, 0.5, 13.5, 13.5, 3), BLUE)
    c.draw(polyline([(3.5, 7.2), (6, 9.8), (10.8, 4.4)], 1.7), WHITE)
    c.save('Common/check_on.png')


def eyes():
    c = Canvas(20, 20)
    c.draw(polyline([(2, 9), (6, 12), (10, 13), (14, 12), (18, 9)], 1.5), GREY_ICON)
    for x0, x1 in ((5, 4), (10, 10), (15, 16)):
        c.draw(segment(x0, 12.5, x1, 15.5, 1.4), GREY_ICON)
    c.save('Common/eye_closed.png')
    c = Canvas(20, 20)
    c.draw(ring(ellipse(10, 10, 8.5, 5.2), 1.5), GREY_ICON)
    c.draw(circle(10, 10, 2.6), GREY_ICON)
    c.save('Common/eye_open.png')


def panels():
    """Nine-slice backgrounds: 24 x 24 with corners the layouts name."""
    panels = {
        'edit_bk': (WHITE, GREY_LINE, 6),
        'btn_primary': (BLUE, None, 6),
        'btn_primary_hot': (BLUE_HOT, None, 6),
        'btn_primary_pushed': (BLUE_PUSHED, None, 6),
        'btn_disabled': (BLUE_PALE, None, 6),
        'btn_danger': (RED, None, 6),
        'btn_danger_hot': (RED_HOT, None, 6),
        'btn_secondary': (WHITE, GREY_BORDER, 6),
        'btn_secondary_hot': ((242, 247, 255, 255), BLUE, 6),
        'tip_bk': ((255, 241, 240, 255), (255, 204, 199, 255), 4),
    }
    for name, (fill, border, radius) in panels.items():
        c = Canvas(24, 24)
        shape = rounded_rect(0.5, 0.5, 23.5, 23.5, radius)
        c.draw(shape, fill)
        if border:
            c.draw(ring(shape, 1), border)
        c.save(f'Common/{name}.png')


def notices():
    c = Canvas(48, 48)
    c.draw(circle(24, 24, 22), ORANGE)
    c.draw(segment(24, 12, 24, 28, 4.2), WHITE)
    c.draw(circle(24, 35, 2.6), WHITE)
    c.save('Common/warning.png')
    c = Canvas(48, 48)
    c.draw(circle(24, 24, 22), GREEN)
    c.draw(polyline([(14, 24.5), (21, 31.5), (34.5, 17)], 4), WHITE)
    c.save('Common/success.png')
    c = Canvas(16, 16)
    c.draw(ring(rounded_rect(1.5, 3.5, 14.5, 12.5, 1.5), 1.3), GREY_ICON)
    c.draw(polyline([(2.5, 4.5), (8, 9), (13.5, 4.5)], 1.3), GREY_ICON)
    c.save('Common/icon_mail.png')


def login_icons():
    c = Canvas(28, 28)
    c.draw(rounded_rect(0, 0, 28, 28, 7), BLUE)
    c.draw(ring(circle(14, 14, 7.5), 3), WHITE)
    c.draw(circle(14, 14, 2.2), WHITE)
    c.save('Login/logo.png')

    c = Canvas(40, 40)
    c.draw(circle(20, 20, 19.5), LIGHT_BG)
    c.draw(ring(rounded_rect(14, 9, 26, 31, 2.5), 1.8), INK)
    c.draw(segment(18.5, 27.5, 21.5, 27.5, 1.6), INK)
    c.save('Login/icon_phone.png')

    c = Canvas(40, 40)
    c.draw(circle(20, 20, 19.5), QQ_BLUE)
    c.draw(ellipse(20, 19, 7.5, 10), WHITE)
    c.draw(ellipse(20, 24, 9.5, 4), WHITE)
    c.draw(circle(17.5, 16, 1.4), QQ_BLUE)
    c.draw(circle(22.5, 16, 1.4), QQ_BLUE)
    c.save('Login/icon_qq.png')

    c = Canvas(40, 40)
    c.draw(circle(20, 20, 19.5), WECHAT_GREEN)
    c.draw(ellipse(17, 17, 8.5, 7), WHITE)
    c.draw(ellipse(24.5, 23.5, 7, 5.8), WHITE)
    c.draw(ring(ellipse(24.5, 23.5, 7, 5.8), 1.2), WECHAT_GREEN)
    c.save('Login/icon_wechat.png')

    c = Canvas(40, 40)
    c.draw(circle(20, 20, 19.5), LIGHT_BG)
    c.draw(circle(20, 15.5, 4.8), INK)
    c.draw(subtract(ellipse(20, 30, 9, 7), rounded_rect(0, 30, 40, 40, 0)), INK)
    c.save('Login/icon_visitor.png')


def calendar_marker():
    c = Canvas(49, 49)
    c.draw(circle(24.5, 24.5, 17), (255, 236, 232, 255))
    c.draw(ring(circle(24.5, 24.5, 17), 1.5), (247, 101, 96, 255))
    c.save('Login/Calendar/circle_bk.png')


def deletion_notice():
    """The picture that replaces the tip text once a deletion is requested: a grace period of
    seven days drawn as a clock and a row of days, the first one under way."""
    w, h = 355, 61
    c = Canvas(w, h)
    panel = rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 8)
    c.draw(panel, (255, 247, 232, 255))
    c.draw(ring(panel, 1), (255, 207, 139, 255))
    c.draw(circle(34, 30.5, 16), ORANGE, box=(14, 10, 54, 51))
    c.draw(polyline([(34, 21), (34, 31), (41, 35)], 2.6), WHITE, box=(14, 10, 54, 51))
    c.draw(segment(72, 30.5, 332, 30.5, 2), (255, 207, 139, 255), box=(68, 26, 336, 36))
    for i in range(7):
        x = 72 + i * (260 / 6)
        box = (int(x) - 9, 21, int(x) + 10, 41)
        if i == 0:
            c.draw(circle(x, 30.5, 7.5), ORANGE, box=box)
        else:
            c.draw(circle(x, 30.5, 6), WHITE, box=box)
            c.draw(ring(circle(x, 30.5, 6), 2), (255, 176, 92, 255), box=box)
    c.save('Login/AccountSetting/deleted_keep.png')


def payment_methods():
    for name, brand, hot in (('wechat_method', WECHAT_GREEN, False), ('wechat_method_hot', WECHAT_GREEN, True),
                             ('alipay_method', ALIPAY_BLUE, False), ('alipay_method_hot', ALIPAY_BLUE, True)):
        w, h = 192, 56
        c = Canvas(w, h)
        panel = rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 8)
        c.draw(panel, (242, 247, 255, 255) if hot else WHITE)
        c.draw(ring(panel, 1.5 if hot else 1), BLUE if hot else GREY_LINE)
        box = (14, 10, 52, 46)
        if brand is WECHAT_GREEN:
            c.draw(rounded_rect(16, 12, 48, 44, 7), brand, box=box)
            c.draw(ellipse(29, 26, 8, 6.5), WHITE, box=box)
            c.draw(ellipse(36, 32, 6.5, 5.2), WHITE, box=box)
            c.draw(ring(ellipse(36, 32, 6.5, 5.2), 1.2), brand, box=box)
        else:
            c.draw(rounded_rect(16, 12, 48, 44, 7), brand, box=box)
            c.draw(segment(24, 21, 40, 21, 2.4), WHITE, box=box)
            c.draw(segment(32, 17, 32, 29, 2.4), WHITE, box=box)
            c.draw(polyline([(24, 37), (32, 29.5), (41, 37)], 2.4), WHITE, box=box)
        c.save(f'Pay/{name}.png')


def download_pictures():
    w, h = 1082, 32
    track = Canvas(w, h)
    track.draw(rounded_rect(0, 0, w, h, 16), (255, 255, 255, 56), samples=2)
    track.save('DownloadPic/progress_bk.png')

    bar = Canvas(w, h)
    start, end = (46, 124, 246, 255), (106, 168, 255, 255)
    shape = rounded_rect(0, 0, w, h, 16)
    for y in range(h):
        for x in range(w):
            d = shape(x + 0.5, y + 0.5)
            if d > 0.5:
                continue
            colour = mix(start, end, x / (w - 1))
            if y < h / 2:
                colour = mix(colour, WHITE, 0.18 * (1 - y / (h / 2)))
            coverage = 1.0 if d < -0.5 else 0.5 - d
            blend(bar.pixels[y][x], colour, coverage)
    bar.save('DownloadPic/progress_fg.png')

    w, h = 1160, 640
    banner = Canvas(w, h)
    top, bottom = (11, 30, 63, 255), (27, 58, 107, 255)
    banner.fill_rows(lambda y: mix(top, bottom, y / (h - 1)))
    banner.save('DownloadPic/banner.png')


def main():
    window_buttons()
    check_boxes()
    eyes()
    panels()
    notices()
    login_icons()
    calendar_marker()
    deletion_notice()
    payment_methods()
    download_pictures()


if __name__ == '__main__':
    main()
