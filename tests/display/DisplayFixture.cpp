/*
 * Implements the display fixture. SetUp registers the SDK windows and switches the kit to the GTK
 * backend, skipping when no display can be used; TearDown returns to the headless backend. Render
 * draws a window on that window's thread, and Keep saves a picture to the output folder.
 * ExpectLooksLike saves the picture too, then either rewrites the reference or compares it with
 * the reference pixel by pixel, using the tolerance and masks. WaitFor pumps the driver in real
 * time until a condition holds.
 */
#include "DisplayFixture.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/Text.h"
#include "kit/Backend.h"
#include "kit/ModuleLoader.h"
#include "kit/gtk/DisplayBackend.h"
#include "kit/gtk/testing/DisplayObserver.h"
#include "kit/gtk/testing/WindowPicture.h"
#include "ui/compliance/ComplianceWindows.h"
#include "ui/download/DownloaderWindows.h"

namespace orrin::ui::e2e {

namespace {

// Uses ORRIN_DISPLAY_OUTPUT when it is set and non-empty, otherwise the build's default. The
// folder is created on each call so Keep can write into it.
std::string OutputFolder() {
  const char* folder = std::getenv("ORRIN_DISPLAY_OUTPUT");
  std::string path = folder != nullptr && *folder != '\0' ? folder : ORRIN_DISPLAY_DEFAULT_OUTPUT;
  std::filesystem::create_directories(path);
  return path;
}

// Only the exact value 1 turns reference updating on.
bool UpdatingReferences() {
  const char* update = std::getenv("ORRIN_UPDATE_REFERENCES");
  return update != nullptr && std::string(update) == "1";
}

// A copy of `picture` as ARGB32 (a picture read from the screen or a file may come without alpha).
kit::gtk::SurfacePtr AsArgb(cairo_surface_t* picture, int width, int height) {
  kit::gtk::SurfacePtr converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* cr = cairo_create(converted.get());
  cairo_set_source_surface(cr, picture, 0, 0);
  // The SOURCE operator copies pixels as they are instead of blending them over the new surface. A
  // picture without alpha therefore comes out opaque.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Flushed before callers read the raw pixel data.
  cairo_surface_flush(converted.get());
  return converted;
}

// A pixel is skipped when any mask contains it; kit::Contains decides how edges count.
bool Masked(const std::vector<kit::RECT>& masks, int x, int y) {
  for (const kit::RECT& mask : masks) {
    if (kit::Contains(mask, kit::POINT{x, y})) {
      return true;
    }
  }
  return false;
}

}  // namespace

void DisplayTest::SetUp() {
  AccountWindowsTest::SetUp();
  // Nothing further is set up once the base fixture has failed.
  if (HasFatalFailure()) {
    return;
  }
  RegisterComplianceWindows();
  WireDownloaderWindows();
  // The web engine module this build made (a test program holds the kit itself, not the library).
  kit::SetModuleFolder(ORRIN_MODULE_FOLDER);
  kit::gtk::RegisterGtkBackend();
  // Skips when no display is named, when the gtk backend cannot be selected, or when it has no
  // active instance.
  if (!kit::DisplayNamed() || !kit::SelectBackend("gtk") || kit::gtk::ActiveGtkBackend() == nullptr) {
    GTEST_SKIP() << "no display: the display tests run under Xvfb (xvfb-run -a ctest -L display)";
  }
}

void DisplayTest::TearDown() {
  AccountWindowsTest::TearDown();
  (void)kit::SelectBackend("headless");
}

kit::gtk::SurfacePtr DisplayTest::Render(HWND window) {
  // The lambda runs on the window's thread, so the picture passes through a shared holder that
  // stays valid even if the run finishes late. A failed run leaves the holder empty, and an empty
  // pointer is returned.
  auto picture = std::make_shared<kit::gtk::SurfacePtr>();
  const auto ran = driver_.RunOnWindowThread(window, [window, picture] { *picture = kit::gtk::RenderWindow(window); });
  EXPECT_TRUE(ran) << ran.error;
  return std::move(*picture);
}

kit::RECT DisplayTest::RectOf(HWND window, const std::wstring& control) {
  const auto state = driver_.ReadControl(window, control);
  EXPECT_TRUE(state.has_value()) << "no control " << base::WideToUtf8(control);
  // An unknown control fails the expectation and gives a default rectangle.
  return state ? state->rect : kit::RECT{};
}

std::string DisplayTest::Keep(cairo_surface_t* picture, const std::string& name) {
  const std::string path = OutputFolder() + "/" + name + ".png";
  EXPECT_TRUE(kit::gtk::WriteSurfacePng(picture, path.c_str())) << path;
  return path;
}

void DisplayTest::ExpectLooksLike(cairo_surface_t* picture, const std::string& name,
                                  const std::vector<kit::RECT>& masks) {
  ASSERT_NE(picture, nullptr) << name << ": nothing drawn";
  const std::string kept = Keep(picture, name);
  const std::string reference = std::string(ORRIN_DISPLAY_REFERENCE_FOLDER) + "/" + name + ".png";
  // In update mode the picture becomes the new reference and no comparison is made.
  if (UpdatingReferences()) {
    ASSERT_TRUE(kit::gtk::WriteSurfacePng(picture, reference.c_str())) << reference;
    return;
  }
  kit::gtk::SurfacePtr expected(cairo_image_surface_create_from_png(reference.c_str()));
  ASSERT_EQ(cairo_surface_status(expected.get()), CAIRO_STATUS_SUCCESS)
      << "no reference " << reference << " (ORRIN_UPDATE_REFERENCES=1 makes it)";
  cairo_surface_flush(picture);
  // Both as ARGB32 of the same size.
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  // The sizes must match exactly before any pixel is compared.
  ASSERT_EQ(cairo_image_surface_get_width(expected.get()), width) << name << ": other width (" << kept << ")";
  ASSERT_EQ(cairo_image_surface_get_height(expected.get()), height) << name << ": other height (" << kept << ")";
  // Both pictures become ARGB32, so every pixel is 4 bytes in the same layout. Rows are reached
  // through each surface's own stride, which can exceed width * 4.
  const auto actual = AsArgb(picture, width, height);
  const auto converted = AsArgb(expected.get(), width, height);
  const unsigned char* actualData = cairo_image_surface_get_data(actual.get());
  const unsigned char* expectedData = cairo_image_surface_get_data(converted.get());
  const int actualStride = cairo_image_surface_get_stride(actual.get());
  const int expectedStride = cairo_image_surface_get_stride(converted.get());
  long differing = 0;
  long compared = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Masked(masks, x, y)) {
        continue;
      }
      ++compared;
      const unsigned char* a = actualData + y * actualStride + x * 4;
      const unsigned char* e = expectedData + y * expectedStride + x * 4;
      for (int channel = 0; channel < 4; ++channel) {
        // A pixel counts once as soon as any of its four channels is off by more than
        // kChannelTolerance. With 48, channel values 100 and 149 differ, while 100 and 148 do not.
        if (std::abs(static_cast<int>(a[channel]) - static_cast<int>(e[channel])) > kChannelTolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  // When everything is masked, nothing is compared and the picture passes. With 1% allowed, an
  // unmasked 640 x 480 picture may have 3072 differing pixels.
  const double fraction = compared > 0 ? static_cast<double>(differing) / static_cast<double>(compared) : 0.0;
  EXPECT_LE(fraction, kAllowedFraction) << name << ": " << differing << " of " << compared << " pixels differ from "
                                        << reference << "; this run drew " << kept;
}

bool DisplayTest::WaitFor(const std::function<bool()>& done) {
  // The 10 s deadline is real time, not the driver's virtual clock. The condition is checked
  // before each pump, so one that already holds returns at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    (void)driver_.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace orrin::ui::e2e
