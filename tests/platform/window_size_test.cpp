// The zoom a first run opens at: the largest whose window, with the window manager's
// frame, fits the screen's available area (the screen less its panels). The expected
// zooms are worked out by hand from the window's parts: 640×480 per zoom, a menu bar of
// 25 pixels, a frame of 4 pixels on three sides and a title bar of 38.
#include <gtest/gtest.h>

#include <QMargins>
#include <QSize>

#include "platform/window_size.h"

namespace {

struct ScreenCase {
  const char* what;
  QSize available;
  qreal scale;
  QMargins frame;
  int zoom;
};

TEST(WindowSize, OpensAtTheLargestZoomWhoseFramedWindowFits) {
  const QMargins guess = plat::WindowSize::kFrameGuess;
  ASSERT_EQ(guess, QMargins(4, 38, 4, 4)) << "the hand-worked zooms below assume this frame";
  const QMargins none(0, 0, 0, 0);
  const ScreenCase cases[] = {
      // ×2 is 1288 wide with its frame: more than 1280.
      {"1280×1024", {1280, 1024}, 1, guess, 1},
      {"1280×1024, a 48-pixel panel", {1280, 976}, 1, guess, 1},
      // Without a frame ×2 (1280×985) just fits.
      {"1280×1024, no window manager", {1280, 1024}, 1, none, 2},
      {"1366×768", {1366, 768}, 1, guess, 1},
      {"1366×768, a 48-pixel panel", {1366, 720}, 1, guess, 1},
      // ×2 is 1288×1027 with its frame.
      {"1920×1080", {1920, 1080}, 1, guess, 2},
      {"1920×1080, a 32-pixel top bar", {1920, 1048}, 1, guess, 2},
      {"1920×1080, a 48-pixel panel", {1920, 1032}, 1, guess, 2},
      {"1920×1080, a 64-pixel panel", {1920, 1016}, 1, guess, 1},
      {"1920×1080, top bar and a 48-pixel dock", {1920, 1000}, 1, guess, 1},
      // ×3 is 1507 high with its frame.
      {"2560×1440", {2560, 1440}, 1, guess, 2},
      {"2560×1440, a 48-pixel panel", {2560, 1392}, 1, guess, 2},
      {"2560×1600", {2560, 1600}, 1, guess, 3},
      // ×4 is 2568×1987 with its frame; ×5 is 2467 high.
      {"3840×2160", {3840, 2160}, 1, guess, 4},
      {"3840×2160, a 48-pixel panel", {3840, 2112}, 1, guess, 4},
      // At a desktop scale the sizes are the desktop's: 3840×2160 at 200 % is 1920×1080
      // (each zoom two screen pixels a game pixel); 2560×1440 at 150 % is 1707×960, where
      // ×2 (3 screen pixels a game pixel, 1281×961 of the desktop's) does not fit.
      {"3840×2160 at 200 %", {1920, 1080}, 2, guess, 2},
      {"2560×1440 at 150 %", {1707, 960}, 1.5, guess, 1},
      // A screen smaller than ×1 still gets ×1.
      {"800×600", {800, 600}, 1, guess, 1},
  };
  for (const ScreenCase& c : cases)
    EXPECT_EQ(plat::LargestZoomFitting(c.available, c.scale, 25, c.frame), c.zoom) << c.what;
}

}  // namespace
