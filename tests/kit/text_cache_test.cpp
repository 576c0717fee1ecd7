// Text through the painter's shared pango cache: every placement of a text draws its own layout
// whatever was drawn before, every thread measures and draws the same, and neither warming fonts
// nor the cache starting over changes a size or a pixel. No display is needed: the painter draws
// into image surfaces.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kit/WindowMessages.h"
#include "kit/gtk/CairoPainter.h"
#include "support/TempDir.h"

namespace orrin::kit::gtk {
namespace {

// Fontconfig may write its cache under HOME or XDG_CACHE_HOME: a temporary folder for the run.
struct PrivateCacheHome {
  PrivateCacheHome() {
    setenv("HOME", folder.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder.Path() + "/.cache").c_str(), 1);
  }
  test::TempDir folder;
};
const PrivateCacheHome kCacheHome;

FontInfo Font(int size, bool bold = false, bool underline = false) {
  FontInfo font;
  font.name = L"Microsoft YaHei";  // absent here: falls back like the skin's fonts
  font.size = size;
  font.bold = bold;
  font.underline = underline;
  return font;
}

struct TextCase {
  const char* name;
  RECT rect;
  std::wstring text;
  FontInfo font;
  UINT style;
};

const std::wstring kText = L"账号登录 Login 12345 密码为6到20位";

std::vector<TextCase> Cases() {
  return {
      {"left", {2, 2, 150, 40}, kText, Font(13), DT_SINGLELINE},
      {"centred", {2, 2, 150, 40}, kText, Font(13), DT_SINGLELINE | DT_CENTER},
      {"right", {2, 2, 150, 40}, kText, Font(13), DT_SINGLELINE | DT_RIGHT},
      {"vertically centred", {2, 2, 150, 40}, kText, Font(13), DT_SINGLELINE | DT_VCENTER},
      {"ellipsis", {2, 2, 150, 40}, kText, Font(13), DT_SINGLELINE | DT_END_ELLIPSIS},
      {"wrapped", {2, 2, 150, 40}, kText, Font(13), DT_WORDBREAK},
      {"wrapped narrower", {2, 2, 90, 40}, kText, Font(13), DT_WORDBREAK},
      {"wrapped centred", {2, 2, 150, 40}, kText, Font(13), DT_WORDBREAK | DT_CENTER},
      {"bold", {2, 2, 150, 40}, kText, Font(13, true), DT_SINGLELINE},
      {"underlined", {2, 2, 150, 40}, kText, Font(13, false, true), DT_SINGLELINE},
      {"larger", {2, 2, 150, 40}, kText, Font(18), DT_SINGLELINE},
      {"two lines", {2, 2, 150, 40}, L"第一行 one\n第二行 two", Font(12), 0},
  };
}

using Picture = std::vector<unsigned char>;

Picture Draw(const TextCase& c) {
  SurfacePtr frame;
  {
    CairoPainter painter(MakeFrame(160, 48, 1), [&frame](SurfacePtr drawn) { frame = std::move(drawn); });
    painter.DrawText(c.rect, c.text, c.font, 0xFF202020u, c.style);
  }
  const unsigned char* data = cairo_image_surface_get_data(frame.get());
  return Picture(data, data + static_cast<ptrdiff_t>(cairo_image_surface_get_stride(frame.get())) *
                                  cairo_image_surface_get_height(frame.get()));
}

// Every case drawn in the face `face`. Faces this machine lacks all fall back alike, so they draw
// the same pixels, while the cache lays each face's texts out afresh.
std::vector<Picture> DrawAll(const std::vector<TextCase>& cases, const std::wstring& face = L"Microsoft YaHei") {
  std::vector<Picture> pictures;
  for (TextCase c : cases) {
    c.font.name = face;
    pictures.push_back(Draw(c));
  }
  return pictures;
}

std::vector<SIZE> MeasureAll(const std::vector<TextCase>& cases) {
  std::vector<SIZE> sizes;
  for (const TextCase& c : cases) sizes.push_back(MeasureTextWithPango(c.text, c.font));
  return sizes;
}

bool SameSizes(const std::vector<SIZE>& a, const std::vector<SIZE>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].cx != b[i].cx || a[i].cy != b[i].cy) return false;
  }
  return true;
}

TEST(TextCacheTest, EachPlacementDrawsItsOwnLayoutWhateverWasDrawnBefore) {
  const std::vector<TextCase> cases = Cases();
  // Each order in a face of its own, so that each starts with none of its layouts made: a layout
  // shared by two placements would show in whichever of them is drawn second.
  const std::vector<Picture> forward = DrawAll(cases, L"Absent Face One");
  std::vector<TextCase> reversed(cases.rbegin(), cases.rend());
  std::vector<Picture> backward = DrawAll(reversed, L"Absent Face Two");
  std::reverse(backward.begin(), backward.end());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(forward[i], backward[i]) << "the picture depends on what was drawn before";
    EXPECT_NE(std::count(forward[i].begin(), forward[i].end(), 0), static_cast<ptrdiff_t>(forward[i].size()))
        << "nothing drawn";
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(forward[i], forward[j]) << "draws like \"" << cases[j].name << "\"";
    }
  }
}

TEST(TextCacheTest, EveryThreadMeasuresAndDrawsTheSame) {
  const std::vector<TextCase> cases = Cases();
  const std::vector<Picture> pictures = DrawAll(cases);
  const std::vector<SIZE> sizes = MeasureAll(cases);
  constexpr int kThreads = 4;
  std::vector<std::vector<Picture>> drawn(kThreads);
  std::vector<std::vector<SIZE>> measured(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // A face per thread and round: the threads make new layouts at the same time.
      for (int round = 0; round < 3; ++round) {
        measured[t] = MeasureAll(cases);
        drawn[t] = DrawAll(cases, L"Absent Face " + std::to_wstring(t * 10 + round));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_TRUE(SameSizes(measured[t], sizes));
    EXPECT_EQ(drawn[t], pictures);
  }
}

TEST(TextCacheTest, MeasurementHoldsWhatIsDrawn) {
  const FontInfo font = Font(15);
  EXPECT_EQ(MeasureTextWithPango(L"", font).cx, 0);
  EXPECT_EQ(MeasureTextWithPango(L"", font).cy, 0);
  const SIZE line = MeasureTextWithPango(L"登 录 Login", font);
  const SIZE lines = MeasureTextWithPango(L"登 录 Login\n登 录 Login", font);
  EXPECT_GT(line.cx, 0);
  EXPECT_EQ(lines.cx, line.cx);
  EXPECT_GE(lines.cy, 2 * line.cy - 1);
  // Drawn centred in a box of exactly its measured size, the text lands where it does drawn from
  // the box's corner: the measurement is the extent the painter places.
  const RECT box{0, 0, line.cx, line.cy};
  EXPECT_EQ(Draw({"centred", box, L"登 录 Login", font, DT_SINGLELINE | DT_CENTER | DT_VCENTER}),
            Draw({"corner", box, L"登 录 Login", font, DT_SINGLELINE}));
}

TEST(TextCacheTest, WarmingFontsAndStartingOverChangeNothing) {
  const std::vector<TextCase> cases = Cases();
  const std::vector<Picture> pictures = DrawAll(cases);
  const std::vector<SIZE> sizes = MeasureAll(cases);
  const std::vector<FontInfo> fonts{Font(12), Font(13), Font(13, true), Font(18), Font(24, true)};
  WarmFonts(fonts);
  EXPECT_TRUE(SameSizes(MeasureAll(cases), sizes));
  EXPECT_EQ(DrawAll(cases), pictures);
  // More distinct texts than the cache keeps: it starts over, and the first texts are laid out anew.
  for (int i = 0; i < 1200; ++i) (void)MeasureTextWithPango(L"倒计时 " + std::to_wstring(i), Font(13));
  EXPECT_TRUE(SameSizes(MeasureAll(cases), sizes));
  EXPECT_EQ(DrawAll(cases), pictures);
}

}  // namespace
}  // namespace orrin::kit::gtk
