// The real window on an X server (xvfb-run, started by CTest with the screen size and the
// desktop scale each group of tests needs). What is checked is what the server shows:
// its own pixels, grabbed from the root window, compared with the game's screen picture
// scaled by nearest neighbour in the test; and what the game is told when the server's
// pointer is put on a given screen pixel.
//   RealWindow.*  at QT_SCALE_FACTOR=2 on 1600×1200
//   Zoom.*        at scale 1 on 2560×1600
//   FullScreen.*  at scale 1 on 1920×1080
//   FirstRun.*    at scale 1 on 1920×1080 and on 3840×2160
//   SmallScreen.* at scale 1 on 1280×1024
//   Fractional.*  at QT_SCALE_FACTOR=1.5 and 1.25 on 2560×1600
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/form.h"
#include "platform/qt_host.h"

// Xlib last: its macros (Bool, Status, None) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The whole screen as the server shows it, in its own (device) pixels.
QImage ScreenShot() {
  QTest::qWait(200);  // let the server show the last paint
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of `shot` in the rectangle at `at`, n times the picture's size, that differ
// from the picture scaled n times by nearest neighbour; the first one described in *first.
long Differences(const QImage& shot, QPoint at, const QImage& picture, int n, QString* first) {
  long differ = 0;
  for (int y = 0; y < picture.height() * n; ++y)
    for (int x = 0; x < picture.width() * n; ++x) {
      const QRgb want = picture.pixel(x / n, y / n) & 0xFFFFFFu;
      const QRgb got = shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFFu;
      if (want != got && differ++ == 0)
        *first = QStringLiteral("(%1,%2): shown %3, picture %4")
                     .arg(x).arg(y).arg(got, 6, 16, QLatin1Char('0')).arg(want, 6, 16, QLatin1Char('0'));
    }
  return differ;
}

// The game on its own data in a shown window, at the ready title; the pointer events the
// game is told are logged.
struct RealGame {
  RealGame() {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs a real X server";
    EXPECT_EQ(::chdir(TOWAREZE_BUILD_DIR), 0);  // the game's own data
    host = std::make_unique<plat::QtHost>(QStringLiteral("トワレーゼ 体験版"));
    form = std::make_unique<TForm1>(*host);
    form->Create();
    host->AddWindowItems(form->N1);
    auto down = host->events.mouseDown;
    host->events.mouseDown = [this, down](plat::MouseButton b, int x, int y) {
      presses.push_back(QPoint(x, y));
      down(b, x, y);
    };
    auto move = host->events.mouseMove;
    host->events.mouseMove = [this, move](int x, int y) {
      moves.push_back(QPoint(x, y));
      move(x, y);
    };
    host->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host->Window()));
    host->Window()->activateWindow();  // no window manager gives it the keyboard
    EXPECT_TRUE(QTest::qWaitForWindowActive(host->Window()));
    EXPECT_EQ(form->Tag, 0) << "the game's data is missing from the build folder";
    // The title is ready: the screen picture holds the pack's title picture and its buttons.
    QTRY_VERIFY_WITH_TIMEOUT(form->Start_Btn1.IsEnabled(), 10000);
  }
  QWidget* View() const { return host->ScreenView(); }
  const QImage& Picture() const { return form->ImageBa.Image(); }
  // Presses a key on the game screen (the window's shortcuts see it first).
  void Key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(View(), k, mods); }

  // Puts the server's pointer on a screen pixel and returns the point the game was told
  // (or (-9999, -9999) when it was told nothing).
  QPoint PointerAt(QPoint pixel) {
    moves.clear();
    QCursor::setPos(pixel);
    (void)QTest::qWaitFor([&] { return !moves.empty(); }, 1000);
    return moves.empty() ? QPoint(-9999, -9999) : moves.back();
  }

  std::unique_ptr<plat::QtHost> host;
  std::unique_ptr<TForm1> form;
  std::vector<QPoint> presses, moves;
};

// The hit-band edges of the board (x 421 is column 8, 422 is beside the board; y 443 is
// row 8, 444 below it) and the picture's corners, each at the first and the last screen
// pixel of its game pixel: the game is told exactly that game pixel.
void ExpectPointerMapsBack(RealGame& g, QPoint at, int n, const char* where) {
  const QPoint points[] = {{421, 443}, {422, 444}, {0, 0}, {639, 479}, {273, 225}, {371, 250}};
  for (const QPoint& p : points)
    for (int edge : n > 1 ? std::vector<int>{0, n - 1} : std::vector<int>{0}) {
      const QPoint pixel = at + p * n + QPoint(edge, edge);
      EXPECT_EQ(g.PointerAt(pixel), p) << where << ": screen pixel (" << pixel.x() << "," << pixel.y() << ")";
    }
}

TEST(RealWindow, ScaledTwiceByNearestNeighbour) {
  RealGame g;
  QWidget* view = g.View();
  EXPECT_DOUBLE_EQ(view->devicePixelRatioF(), 2.0);
  EXPECT_EQ(g.host->Window()->width() * 2, 1280);
  const QPoint at = view->mapToGlobal(QPoint(0, 0)) * 2;
  QString first;
  EXPECT_EQ(Differences(ScreenShot(), at, g.Picture(), 2, &first), 0)
      << "pixels differing from the picture scaled ×2; first at " << first.toStdString();
}

// On a 2560×1600 screen the window opens at ×3, the largest zoom whose window with a
// window manager's frame fits; the menu offers ×1 to ×3. At every zoom
// the pointer maps back exactly, and every pixel is the picture's, also after the pointer
// lit the start button (the changed rectangle is repainted at the zoom).
TEST(Zoom, EveryZoomShowsThePictureAndMapsThePointerBack) {
  RealGame g;
  EXPECT_EQ(g.host->Zoom(), 3);
  QMenu* settings = g.host->ActionOf(&g.form->N1)->menu();
  ASSERT_TRUE(settings);
  QMenu* sizes = nullptr;
  for (QAction* a : settings->actions())
    if (a->menu() && a->text() == QStringLiteral("画面の大きさ")) sizes = a->menu();
  ASSERT_TRUE(sizes);
  QStringList zooms;
  for (QAction* a : sizes->actions())
    if (a->isCheckable()) zooms << a->text() + (a->isChecked() ? "*" : "");
  EXPECT_EQ(zooms, (QStringList{"×1  (640×480)", "×2  (1280×960)", "×3  (1920×1440)*"}));

  for (int zoom : {3, 1, 2}) {
    if (zoom == 1) {
      g.Key(Qt::Key_Minus, Qt::ControlModifier);
      g.Key(Qt::Key_Minus, Qt::ControlModifier);
    }
    if (zoom == 2) g.Key(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(g.host->Zoom(), zoom);
    QTest::qWait(100);
    QWidget* view = g.View();
    EXPECT_EQ(view->size(), QSize(640 * zoom, 480 * zoom));
    EXPECT_EQ(g.host->Window()->minimumSize(), g.host->Window()->maximumSize()) << "not resizable by dragging";
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    // The pointer ends on the start button, lit: the window shows that change too.
    ExpectPointerMapsBack(g, at, zoom, zoom == 1 ? "×1" : zoom == 2 ? "×2" : "×3");
    QString first;
    EXPECT_EQ(Differences(ScreenShot(), at, g.Picture(), zoom, &first), 0)
        << "×" << zoom << ": pixels differing from the picture scaled; first at " << first.toStdString();
  }
}

// On a 1920×1080 screen, F11 shows the picture ×2 centred on black (the menu bar stays at
// the top); a press on the black is nothing; Esc leaves; Alt+Enter and F11 toggle.
TEST(FullScreen, ShowsTwiceCentredOnBlack) {
  RealGame g;
  const int zoom = g.host->Zoom();
  QMainWindow* w = g.host->Window();
  g.Key(Qt::Key_F11);
  ASSERT_TRUE(g.host->FullScreen());
  QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1920, 1080), 3000);
  const QPoint at((1920 - 1280) / 2, (1080 - 960) / 2);
  const QImage shot = ScreenShot();
  ASSERT_EQ(shot.size(), QSize(1920, 1080));
  QString first;
  EXPECT_EQ(Differences(shot, at, g.Picture(), 2, &first), 0)
      << "pixels differing from the picture scaled ×2 at (320,60); first at " << first.toStdString();
  EXPECT_TRUE(w->menuBar()->isVisible());
  const int barBottom = w->menuBar()->geometry().bottom() + 1;
  EXPECT_LE(barBottom, at.y());
  long lit = 0;
  for (int y = barBottom; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x)
      if (!QRect(at, QSize(1280, 960)).contains(x, y)) lit += (shot.pixel(x, y) & 0xFFFFFFu) != 0;
  EXPECT_EQ(lit, 0) << "pixels around the picture that are not black";

  ExpectPointerMapsBack(g, at, 2, "full screen");
  // A press and release on the black reach nothing; on the picture they do.
  const QPoint offView = g.View()->mapTo(w, QPoint(0, 0));
  g.presses.clear();
  for (const QPoint& black : {QPoint(at.x() - 1, 500), QPoint(at.x() + 1280, 500), QPoint(900, at.y() + 960)})
    QTest::mouseClick(g.View(), Qt::LeftButton, {}, black - offView);
  EXPECT_TRUE(g.presses.empty());
  QTest::mouseClick(g.View(), Qt::LeftButton, {}, at + QPoint(2 * 20 + 1, 2 * 30) - offView);
  EXPECT_EQ(g.presses, (std::vector<QPoint>{{20, 30}}));

  g.Key(Qt::Key_Escape);
  EXPECT_FALSE(g.host->FullScreen());
  QTRY_COMPARE_WITH_TIMEOUT(g.View()->size(), QSize(640 * zoom, 480 * zoom), 3000);
  g.Key(Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(g.host->FullScreen());
  g.Key(Qt::Key_F11);
  EXPECT_FALSE(g.host->FullScreen());
  EXPECT_EQ(g.host->Zoom(), zoom);
}

// A first run opens at the largest zoom whose window, with a window manager's title bar
// and borders, fits the screen's available area. Here no window manager runs, so the
// window the X server holds is the game's own (640 × zoom wide, the menu bar above the
// picture); the zooms are worked out by hand for each screen, with and without a panel
// (the work area the desktop announces on the root window).
struct XWindow {
  QRect geometry;   // on the root window
  QRect workArea;   // what the desktop leaves free, as the root window says
};

// Sets the work area the root window announces (an empty rectangle removes it), as a
// desktop's panel does.
void SetWorkArea(const QRect& area) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_TRUE(dpy);
  const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
  if (area.isEmpty()) {
    XDeleteProperty(dpy, DefaultRootWindow(dpy), workArea);
  } else {
    const long value[4] = {area.x(), area.y(), area.width(), area.height()};
    XChangeProperty(dpy, DefaultRootWindow(dpy), workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 4);
  }
  XCloseDisplay(dpy);
}

// The window's place and size as the X server has them.
QRect XGeometry(WId id) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return QRect();
  XWindowAttributes a{};
  int x = 0, y = 0;
  ::Window child = 0;
  QRect r;
  if (XGetWindowAttributes(dpy, id, &a) && XTranslateCoordinates(dpy, id, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
    r = QRect(x, y, a.width, a.height);
  XCloseDisplay(dpy);
  return r;
}

void ExpectFirstRunZoom(int panel) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  struct Case {
    QSize screen;
    int panel;  // pixels along the bottom
    int zoom;
  };
  // ×2 with a frame is 1288 × (1005 + the menu bar) at most 1027 high; ×4 is 2568 × 1987.
  const Case cases[] = {{{1920, 1080}, 0, 2}, {{1920, 1080}, 64, 1}, {{3840, 2160}, 0, 4}, {{3840, 2160}, 64, 4}};
  int want = 0;
  for (const Case& c : cases)
    if (c.screen == screen && c.panel == panel) want = c.zoom;
  ASSERT_NE(want, 0) << "no zoom worked out for a " << screen.width() << "×" << screen.height() << " screen";
  const QRect work(0, 0, screen.width(), screen.height() - panel);
  if (panel) {
    SetWorkArea(work);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry(), work, 3000);
  }
  RealGame g;
  const QRect x = XGeometry(g.host->Window()->winId());
  const QString where = QStringLiteral("%1×%2, panel %3").arg(screen.width()).arg(screen.height()).arg(panel);
  EXPECT_EQ(x.width(), 640 * want) << where.toStdString();
  const int bar = x.height() - 480 * want;
  EXPECT_TRUE(bar > 0 && bar < 60) << where.toStdString() << ": the window is " << x.height() << " high";
  EXPECT_TRUE(work.contains(x)) << where.toStdString() << ": the window lies off the work area";
  // And the screen shows the picture at that zoom.
  const QPoint at = g.View()->mapToGlobal(QPoint(0, 0));
  QString first;
  EXPECT_EQ(Differences(ScreenShot(), at, g.Picture(), want, &first), 0)
      << where.toStdString() << ": pixels differing from the picture scaled; first at " << first.toStdString();
  if (panel) SetWorkArea(QRect());
}

TEST(FirstRun, OpensAtTheLargestZoomThatFitsTheScreen) { ExpectFirstRunZoom(0); }

TEST(FirstRun, OpensAtTheLargestZoomThatFitsBesideAPanel) { ExpectFirstRunZoom(64); }

// On a 1280×1024 screen a first run opens at ×1: ×2 with a window manager's frame would be
// 1288 wide. No window manager frames the window here, so once it is shown ×2 fits after
// all: Ctrl+= takes the window there, and the 画面の大きさ list, made again as it opens,
// offers it.
TEST(SmallScreen, CtrlPlusAndTheZoomListFollowTheFrameOnceKnown) {
  RealGame g;
  EXPECT_EQ(g.host->Zoom(), 1);
  EXPECT_EQ(XGeometry(g.host->Window()->winId()).width(), 640);
  // Ctrl+= before the menu was ever opened, and back.
  g.Key(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(g.host->Zoom(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(XGeometry(g.host->Window()->winId()).width(), 1280, 3000);
  g.Key(Qt::Key_Minus, Qt::ControlModifier);
  QTRY_COMPARE_WITH_TIMEOUT(XGeometry(g.host->Window()->winId()).width(), 640, 3000);
  QMenu* sizes = nullptr;
  for (QAction* a : g.host->ActionOf(&g.form->N1)->menu()->actions())
    if (a->menu() && a->text() == QStringLiteral("画面の大きさ")) sizes = a->menu();
  ASSERT_TRUE(sizes);
  sizes->popup(QPoint(100, 100));
  QTest::qWait(200);
  QStringList zooms;
  for (QAction* a : sizes->actions())
    if (a->isCheckable()) zooms << a->text() + (a->isChecked() ? "*" : "");
  sizes->close();
  EXPECT_EQ(zooms, (QStringList{"×1  (640×480)*", "×2  (1280×960)"}));
}

// At a fractional desktop scale every game pixel is a square of whole screen pixels: a
// picture whose every pixel has a colour of its own is shown, and the screen pixels of
// every game column and row are counted. The factor is the whole number nearest to zoom
// × scale.
uint32_t Unique(int x, int y) {
  return uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x80u | uint32_t(x >> 8) | uint32_t(y >> 8) << 2;
}

TEST(Fractional, EveryGamePixelIsWholeScreenPixels) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs a real X server";
  plat::QtHost host(QStringLiteral("トワレーゼ 体験版"));
  const qreal dpr = host.Window()->devicePixelRatioF();
  ASSERT_NE(dpr, std::round(dpr)) << "run at a fractional QT_SCALE_FACTOR";
  plat::Bitmap screen(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) screen.SetPixel(x, y, Unique(x, y));
  host.SetScreen(&screen);
  host.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
  ASSERT_GE(host.MaxZoom(), 2);
  for (int zoom : {1, 2}) {
    host.SetZoom(zoom);
    const QImage shot = ScreenShot();
    // The picture's top-left pixel is the only one of its colour.
    QPoint at(-1, -1);
    for (int y = 0; y < shot.height() && at.x() < 0; ++y)
      for (int x = 0; x < shot.width(); ++x)
        if ((shot.pixel(x, y) & 0xFFFFFFu) == Unique(0, 0)) {
          at = QPoint(x, y);
          break;
        }
    ASSERT_GE(at.x(), 0) << "the picture is not on the screen";
    // The width of every game column along a row, the height of every row along a column.
    auto runs = [&](bool across, int line) {
      std::vector<int> widths;
      QRgb last = 0;
      for (int i = 0;; ++i) {
        const QPoint p = across ? QPoint(at.x() + i, line) : QPoint(line, at.y() + i);
        if (!shot.rect().contains(p)) break;
        const QRgb c = shot.pixel(p) & 0xFFFFFFu;
        if (i > 0 && c == last) {
          ++widths.back();
        } else {
          if (c == 0) break;  // the black beyond the picture
          widths.push_back(1);
        }
        last = c;
      }
      return widths;
    };
    const std::vector<int> h = runs(false, at.x());
    ASSERT_EQ(h.size(), 480u) << "rows along game column 0";
    const int n = h.front();
    EXPECT_EQ(*std::min_element(h.begin(), h.end()), n) << "every row as high";
    EXPECT_EQ(*std::max_element(h.begin(), h.end()), n) << "every row as high";
    EXPECT_EQ(n, std::lround(zoom * dpr)) << "screen pixels per game pixel at zoom " << zoom;
    for (int game : {0, 239, 479}) {
      const std::vector<int> w = runs(true, at.y() + game * n);
      ASSERT_EQ(w.size(), 640u) << "columns along game row " << game;
      const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
      EXPECT_LE(*hi - *lo, 1) << "spread of the column widths at zoom " << zoom;
      EXPECT_EQ(*lo, n) << "every column as wide as a row is high";
      EXPECT_EQ(*hi, n) << "every column as wide as a row is high";
    }
    // And every screen pixel of the picture is its game pixel's colour, nothing blended.
    long blended = 0;
    for (int y = 0; y < 480 * n; ++y)
      for (int x = 0; x < 640 * n; ++x) blended += (shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFFu) != Unique(x / n, y / n);
    EXPECT_EQ(blended, 0) << "zoom " << zoom;
  }
}

}  // namespace
