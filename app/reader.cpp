// The reader's comforts on a story page: looking back at earlier pages, pages that turn
// by themselves (auto mode), and hiding the message window to see the scene behind it.
// None of them changes the story: the script's cursor, the pages read and the scene
// stay as they were, and a player who does not use them never meets them.
//
// Looking back. On a ready story page, the wheel turned away from the player, PageUp, Up
// or Left show the page before, drawn again from its script lines exactly as it was laid
// out (the message window, or none on an "end" page, its lines and the page button) over
// the scene on the screen now; the tab on the message window's top edge says "BACK" and
// how many pages back it is. Repeating goes further back, over every chapter read since
// 最初から: the last kPageLogSize pages are kept. The wheel turned towards the player,
// PageDown, Down, Right, Enter, Space or any click step forward again; stepping past the
// newest page puts the live page back as it was on the screen, pixel for pixel, without
// turning it, and Escape does so at once. While looking back nothing else acts: no page
// turns, no skip, no auto, and the keys A and H do nothing.
//
// Auto mode. The key A or the 設定 item "オート" switch it. A ready page turns by itself
// after a pause of 1.5 s and 60 ms for every character on it, as a press and release on
// the page button (its own sound, look and guards); a click or a page key before then
// turns it at once, and the pause starts again on the next page. Pictures play as usual
// and the pages after them go on turning. Auto mode switches off when a match is set up,
// when the story ends and when the reader looks back. While it runs the tab says "AUTO".
//
// Hiding the window. H, a middle click or a right click on a ready story page show the
// scene alone, without the message window, its text, the page button and the tab; any
// key, click or wheel turn puts them back exactly as they were, and turns nothing. Auto
// mode waits meanwhile and gives the page its whole pause again afterwards. On every
// other screen the right and middle buttons do nothing.
//
// The tab. A small dark tab standing on the message window's top-left corner, at
// (25,362) and 18 pixels high, tinted like the window, with the mode in capitals drawn
// two pixels to a dot, in the game's warm coral (a pale peach for "BACK"). It stands
// above the window, so it never covers a line of text or an "end" page.
#include <string>

#include "app/form.h"

namespace {

const plat::Rect kScreen{0, 0, 640, 480};
// A point on the page button (what a press of it needs to hit).
constexpr int kPageX = 560, kPageY = 445;

// The pause of auto mode before a page turns.
constexpr unsigned kAutoBaseMs = 1500;
constexpr unsigned kAutoPerCharMs = 60;

// The tab and its lettering: 5×7 dots, each two pixels square, 12 pixels a letter.
constexpr int kTabLeft = 25, kTabTop = 362, kTabBottom = 380;
constexpr int kDot = 2, kAdvance = 12, kPad = 6;
constexpr uint32_t kCoral = 0xF0866B;
constexpr uint32_t kPeach = 0xFFE6D8;

struct Glyph {
  char c;
  const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;  // a space
}

}  // namespace

bool TForm1::ReaderReady() const {
  return State.Scene == scStory && !G_Timer.Enabled() && !Play_Timer.Enabled() && !Koma_Timer.Enabled() &&
         State.HitCode <= 0 && AutoChars >= 0;
}

// ---- input: the reader sees every key, press and wheel turn before the page button

bool TForm1::ReaderPress(plat::MouseButton button) {
  if (ReaderAway()) {
    // The release that follows this press must not act: it belongs to this gesture.
    PressTaken = false;
    if (G_Timer.Enabled()) return true;  // 戻る was chosen: the scene change takes over
    if (WindowHidden)
      ShowWindowAgain();
    else
      LookNearer();
    return true;
  }
  if (button == plat::MouseButton::Left) return false;
  // The right and middle buttons hide the window on a ready page, and do nothing else.
  if (ReaderReady()) HideWindow();
  return true;
}

bool TForm1::ReaderKey(plat::Key key) {
  if (ReaderAway()) {
    if (G_Timer.Enabled()) return true;
    if (WindowHidden) {
      ShowWindowAgain();
      return true;
    }
    switch (key) {
      case plat::Key::Up:
      case plat::Key::Left:
      case plat::Key::PageUp:
        LookFurther();
        break;
      case plat::Key::Down:
      case plat::Key::Right:
      case plat::Key::PageDown:
      case plat::Key::Enter:
      case plat::Key::Space:
        LookNearer();
        break;
      case plat::Key::Escape:
        LeaveLookBack();
        break;
      default:
        break;
    }
    return true;
  }
  switch (key) {
    case plat::Key::Up:
    case plat::Key::Left:
    case plat::Key::PageUp:
      LookFurther();
      return true;
    case plat::Key::H:
      HideWindow();
      return true;
    case plat::Key::A:
      if (ReaderReady()) ChooseAutoMode(!AutoMode);
      return true;
    default:
      return false;
  }
}

bool TForm1::ReaderWheel(int notches) {
  if (ReaderAway()) {
    if (G_Timer.Enabled() || notches == 0) return true;
    if (WindowHidden)
      ShowWindowAgain();
    else if (notches < 0)
      LookFurther();
    else
      LookNearer();
    return true;
  }
  if (notches < 0) {
    LookFurther();
    return true;
  }
  return false;
}

// ---- looking back

void TForm1::LookFurther() {
  if (LookBack == 0) {
    if (!ReaderReady() || PageLog.size() < 2) return;
    // Everything that would turn the page stops: looking back is reading.
    StopSkip();
    SetAutoMode(false);
    HideMark();
    LivePage = plat::Bitmap(640, 480);
    LivePage.CopyRect(kScreen, ImageBa, kScreen);
    LiveFont = ImageBa.Font;
    LiveBrush = ImageBa.Brush;
  } else if (size_t(LookBack) + 1 >= PageLog.size()) {
    return;  // the oldest page kept
  }
  ++LookBack;
  DrawLookBack();
}

void TForm1::LookNearer() {
  if (LookBack == 0) return;
  if (--LookBack > 0) return DrawLookBack();
  LeaveLookBack();
}

void TForm1::LeaveLookBack() {
  if (LookBack == 0 && LivePage.Empty()) return;
  LookBack = 0;
  MarkShown = mkNone;  // the live page's screen comes back whole, without a tab
  ImageBa.CopyRect(kScreen, LivePage, kScreen);
  ImageBa.Font = LiveFont;
  ImageBa.Brush = LiveBrush;
  LivePage = plat::Bitmap();
  AutoRestart();  // only when the オート item was checked meanwhile
}

void TForm1::DrawLookBack() {
  const TPageRecord& page = PageLog[PageLog.size() - 1 - size_t(LookBack)];
  MarkShown = mkNone;  // the screen is drawn anew: the scene, then the page
  ImageBa.CopyRect(kScreen, *BackBuffer, kScreen);
  DrawPage(page.First, page.Lines);
  ShowMark(mkBack, LookBack);
}

// ---- hiding the window

void TForm1::HideWindow() {
  if (!ReaderReady()) return;
  StopSkip();
  if (Auto_Timer.Enabled()) Auto_Timer.SetEnabled(false);
  LivePage = plat::Bitmap(640, 480);
  LivePage.CopyRect(kScreen, ImageBa, kScreen);
  LiveFont = ImageBa.Font;
  LiveBrush = ImageBa.Brush;
  // The screen outside the page is the scene itself: BackBuffer whole shows it alone.
  ImageBa.CopyRect(kScreen, *BackBuffer, kScreen);
  WindowHidden = true;
}

void TForm1::ShowWindowAgain() {
  if (!WindowHidden) return;
  WindowHidden = false;
  // The tab, if one was shown, comes back with the page, and so does what lies under it.
  ImageBa.CopyRect(kScreen, LivePage, kScreen);
  ImageBa.Font = LiveFont;
  ImageBa.Brush = LiveBrush;
  LivePage = plat::Bitmap();
  AutoRestart();
}

// ---- auto mode

void TForm1::Auto_Btn1Click() {
  if (G_Timer.Enabled()) return;
  ShowWindowAgain();  // a click on the menu is a click: a hidden window comes back first
  ChooseAutoMode(!AutoMode);
}

void TForm1::ChooseAutoMode(bool on) {
  SetAutoMode(on);
  // Kept as the player chose it; the mode's own stops (a match, the ending, looking
  // back) leave the kept choice as it was.
  Kept.Set(&keep::Prefs::autoAdvance, on);
}

void TForm1::SetAutoMode(bool on) {
  AutoMode = on;
  Auto_Btn1.SetChecked(on);
  if (on) {
    AutoRestart();
  } else {
    if (Auto_Timer.Enabled()) Auto_Timer.SetEnabled(false);
    if (MarkShown == mkAuto) HideMark();
  }
}

void TForm1::AutoPageShown(int chars) {
  AutoChars = chars;
  AutoRestart();
}

void TForm1::AutoRestart() {
  // A page turned by a click is drawn inside the click's release, while the press still
  // holds the page button: only the scene and the page decide here, the tick checks the
  // rest.
  if (!AutoMode || ReaderAway() || State.Scene != scStory || G_Timer.Enabled() || AutoChars < 0) return;
  Auto_Timer.SetEnabled(false);
  Auto_Timer.SetInterval(kAutoBaseMs + kAutoPerCharMs * unsigned(AutoChars));
  Auto_Timer.SetEnabled(true);
  if (MarkShown == mkNone) ShowMark(mkAuto);
}

void TForm1::Auto_TimerTimer() {
  Auto_Timer.SetEnabled(false);
  if (!AutoMode || ReaderAway() || !ReaderReady()) return;
  ImageBaMouseDown(plat::MouseButton::Left, kPageX, kPageY);
  ImageBaMouseUp(plat::MouseButton::Left, kPageX, kPageY);
}

// ---- scene changes

void TForm1::ReaderSceneEnter() {
  // A scene change (a tag, 戻る) takes the screen as it is; looking back and the hidden
  // window end with it, and the next page is a new live page.
  LookBack = 0;
  WindowHidden = false;
  LivePage = plat::Bitmap();
  AutoChars = -1;
  if (Auto_Timer.Enabled()) Auto_Timer.SetEnabled(false);
  HideMark();
}

void TForm1::ReaderSceneReady() {
  switch (State.Scene) {
    case scMatchSetup:
    case scMatch:
    case scMatchLost:
    case scEnding:
      if (AutoMode) SetAutoMode(false);
      break;
    default:
      break;
  }
}

void TForm1::ForgetPages() {
  if (ReaderAway()) {
    if (WindowHidden)
      ShowWindowAgain();
    else
      LeaveLookBack();
  }
  PageLog.clear();
}

// ---- the tab

void TForm1::ShowMark(int kind, int number) {
  HideMark();
  std::string label = kind == mkSkip ? "SKIP" : kind == mkAuto ? "AUTO" : kind == mkBack ? "BACK" : "";
  if (label.empty()) return;
  if (kind == mkBack) label += " " + std::to_string(number);
  const int w = kPad * 2 + kAdvance * int(label.size()) - (kAdvance - 5 * kDot);
  const int h = kTabBottom - kTabTop;
  MarkRect = plat::Rect{kTabLeft, kTabTop, kTabLeft + w, kTabBottom};
  MarkUnder = plat::Bitmap(w, h);
  MarkUnder.CopyRect(plat::Rect{0, 0, w, h}, ImageBa, MarkRect);
  // Tinted like the message window: the scene under it darkened.
  DrawTintedPanel(MarkRect.Left, MarkRect.Top, MarkRect, 0);
  const uint32_t colour = kind == mkBack ? kPeach : kCoral;
  for (size_t i = 0; i < label.size(); ++i) {
    const Glyph* g = FindGlyph(label[i]);
    if (!g) continue;
    const int x0 = kTabLeft + kPad + kAdvance * int(i), y0 = kTabTop + 2;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row][col] == '#')
          for (int d = 0; d < kDot * kDot; ++d) ImageBa.SetPixel(x0 + kDot * col + d % kDot, y0 + kDot * row + d / kDot, colour);
  }
  MarkShown = kind;
}

void TForm1::HideMark() {
  if (MarkShown == mkNone) return;
  ImageBa.CopyRect(MarkRect, MarkUnder, plat::Rect{0, 0, MarkRect.Width(), MarkRect.Height()});
  MarkShown = mkNone;
}
