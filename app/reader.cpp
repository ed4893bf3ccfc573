// The reader's comforts on a story page: looking back at earlier pages, pages that turn
// by themselves (auto mode), hiding the message window to see the scene behind it, and
// skipping pages already read.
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
// Skipping. The game remembers the script line that began each page it has shown and the
// line of each picture tag it has carried out; they are kept between runs for the same
// script text (app/keep.h). While Ctrl is held, a page that had been read before turns by
// itself 80 ms after it was drawn, as a press and release on the page button; a picture
// met again is cut short the same way, as a press cuts it short. The skip waits for the
// wipes between scenes. It stops at the first page or picture that had not been read,
// when a match is set up or the story ends, when the reader looks back or hides the
// window, and when Ctrl is let go; once stopped it starts again only when Ctrl is pressed
// anew. Holding Ctrl on another screen (the title, the heroine choice) readies the skip
// for the story that follows.
//   A Ctrl that is part of a shortcut never turns a page: the skip starts only once Ctrl
// has been held alone for kCtrlAloneMs, and any other key pressed while it is held
// (Ctrl+- for the window's size, or a page key) ends the skip for the rest of that hold. While pages turn by themselves the tab says "SKIP"; it goes
// when the skip stops.
//
// The tab. A small dark tab standing on the message window's top-left corner, at
// (25,362) and 18 pixels high, tinted like the window, with the mode in capitals drawn
// two pixels to a dot, in the game's warm coral (a pale peach for "BACK"). It stands
// above the window, so it never covers a line of text or an "end" page.
#include "app/reader.h"

#include <string>

namespace {

const plat::Rect kScreen{0, 0, 640, 480};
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

Reader::Reader(plat::Host& host, ReaderWindow& window)
    : window_(window), ctrlTimer_(host, kCtrlAloneMs), skipTimer_(host, 80), autoTimer_(host, 1500) {
  ctrlTimer_.OnTimer = [this] { CtrlAlone(); };
  skipTimer_.OnTimer = [this] { SkipTick(); };
  autoTimer_.OnTimer = [this] { AutoTick(); };
}

bool Reader::Ready() const {
  const ReaderWindow::Moment m = window_.ReaderMoment();
  return m.showing == ReaderWindow::Showing::Story && !m.sceneChanging && !m.matchRunning && !m.pageButtonHeld &&
         autoChars_ >= 0;
}

// ---- input

bool Reader::KeyDown(plat::Key key) {
  // A hold of Ctrl is always recorded, so that its let-go matches it; it starts the
  // skip only on the live page.
  if (key == plat::Key::Control)
    CtrlDown();
  else if (ctrlHeld_)
    CtrlJoined();
  if (Away()) {
    if (SceneChanging()) return true;
    if (windowHidden_) {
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
      if (Ready()) ChooseAutoMode(!autoMode_);
      return true;
    default:
      return false;
  }
}

void Reader::KeyUp(plat::Key key) {
  if (key == plat::Key::Control) CtrlUp();
}

bool Reader::Press(plat::MouseButton button) {
  if (Away()) {
    // The release that follows this press must not act: it belongs to this gesture.
    window_.ReaderTookPress();
    if (SceneChanging()) return true;  // 戻る was chosen: the scene change takes over
    if (windowHidden_)
      ShowWindowAgain();
    else
      LookNearer();
    return true;
  }
  if (button == plat::MouseButton::Left) return false;
  // The right and middle buttons hide the window on a ready page, and do nothing else.
  if (Ready()) HideWindow();
  return true;
}

bool Reader::Wheel(int notches) {
  if (Away()) {
    if (SceneChanging() || notches == 0) return true;
    if (windowHidden_)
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

void Reader::KeepLivePage() {
  const plat::Bitmap& screen = window_.ReaderScreen();
  livePage_ = plat::Bitmap(640, 480);
  livePage_.CopyRect(kScreen, screen, kScreen);
  liveFont_ = screen.Font;
  liveBrush_ = screen.Brush;
}

void Reader::PutLivePageBack() {
  plat::Bitmap& screen = window_.ReaderScreen();
  screen.CopyRect(kScreen, livePage_, kScreen);
  screen.Font = liveFont_;
  screen.Brush = liveBrush_;
  livePage_ = plat::Bitmap();
}

void Reader::LookFurther() {
  if (lookBack_ == 0) {
    if (!Ready() || pageLog_.size() < 2) return;
    // Everything that would turn the page stops: looking back is reading.
    StopSkip();
    SetAutoMode(false);
    HideMark();
    KeepLivePage();
  } else if (size_t(lookBack_) + 1 >= pageLog_.size()) {
    return;  // the oldest page kept
  }
  ++lookBack_;
  DrawLookBack();
}

void Reader::LookNearer() {
  if (lookBack_ == 0) return;
  if (--lookBack_ > 0) return DrawLookBack();
  LeaveLookBack();
}

void Reader::LeaveLookBack() {
  if (lookBack_ == 0 && livePage_.Empty()) return;
  lookBack_ = 0;
  markShown_ = mkNone;  // the live page's screen comes back whole, without a tab
  PutLivePageBack();
  AutoRestart();  // only when the オート item was checked meanwhile
}

void Reader::DrawLookBack() {
  const PageRecord& page = pageLog_[pageLog_.size() - 1 - size_t(lookBack_)];
  markShown_ = mkNone;  // the screen is drawn anew: the scene, then the page
  window_.ReaderScreen().CopyRect(kScreen, window_.ReaderScene(), kScreen);
  window_.ReaderDrawPage(page.First, page.Lines);
  ShowMark(mkBack, lookBack_);
}

void Reader::RestorePages(const std::deque<PageRecord>& pages) {
  NewStory();
  pageLog_ = pages;
  while (pageLog_.size() > kPageLogSize) pageLog_.pop_front();
}

// ---- hiding the window

void Reader::HideWindow() {
  if (!Ready()) return;
  StopSkip();
  if (autoTimer_.Enabled()) autoTimer_.SetEnabled(false);
  KeepLivePage();
  // The screen outside the page is the scene itself: shown whole, it shows it alone.
  window_.ReaderScreen().CopyRect(kScreen, window_.ReaderScene(), kScreen);
  windowHidden_ = true;
}

void Reader::ShowWindowAgain() {
  if (!windowHidden_) return;
  windowHidden_ = false;
  // The tab, if one was shown, comes back with the page, and so does what lies under it.
  PutLivePageBack();
  AutoRestart();
}

// ---- auto mode

void Reader::AutoItemClicked() {
  if (SceneChanging()) return;
  ShowWindowAgain();  // a click on the menu is a click: a hidden window comes back first
  ChooseAutoMode(!autoMode_);
}

void Reader::StartAuto(bool on) { SetAutoMode(on); }

void Reader::ChooseAutoMode(bool on) { SetAutoMode(on); }

void Reader::SetAutoMode(bool on) {
  autoMode_ = on;
  window_.ReaderAutoChanged(on);
  if (on) {
    AutoRestart();
  } else {
    if (autoTimer_.Enabled()) autoTimer_.SetEnabled(false);
    if (markShown_ == mkAuto) HideMark();
  }
}

void Reader::AutoRestart() {
  // A page turned by a click is drawn inside the click's release, while the press still
  // holds the page button: only the scene and the page decide here, the tick checks the
  // rest.
  if (!autoMode_ || Away() || autoChars_ < 0) return;
  const ReaderWindow::Moment m = window_.ReaderMoment();
  if (m.showing != ReaderWindow::Showing::Story || m.sceneChanging) return;
  autoTimer_.SetEnabled(false);
  autoTimer_.SetInterval(kAutoBaseMs + kAutoPerCharMs * unsigned(autoChars_));
  autoTimer_.SetEnabled(true);
  if (markShown_ == mkNone) ShowMark(mkAuto);
}

void Reader::AutoTick() {
  autoTimer_.SetEnabled(false);
  if (!autoMode_ || Away() || !Ready()) return;
  window_.ReaderPressPage();
}

// ---- the skip

void Reader::CtrlDown() {
  if (ctrlHeld_) return;
  ctrlHeld_ = true;
  ctrlJoined_ = false;
  ctrlTimer_.SetEnabled(true);
}

void Reader::CtrlJoined() {
  ctrlJoined_ = true;
  if (ctrlTimer_.Enabled()) ctrlTimer_.SetEnabled(false);
  StopSkip();
}

void Reader::CtrlUp() {
  if (!ctrlHeld_) return;
  ctrlHeld_ = false;
  if (ctrlTimer_.Enabled()) ctrlTimer_.SetEnabled(false);
  StopSkip();
}

void Reader::CtrlAlone() {
  ctrlTimer_.SetEnabled(false);
  if (!ctrlHeld_ || ctrlJoined_) return;
  if (Away()) return;  // looking back or the window hidden: nothing turns
  skipping_ = true;
  SkipContinue();
}

void Reader::SkipContinue() {
  // A scene change or a match under way: the next scene's ready phase carries on.
  const ReaderWindow::Moment m = window_.ReaderMoment();
  if (m.sceneChanging || m.matchRunning) return;
  if (m.showing == ReaderWindow::Showing::Story) {
    if (!pageWasRead_) return StopSkip();
    ShowMark(mkSkip);
  } else if (m.showing == ReaderWindow::Showing::Picture) {
    if (!m.pictureScrolling || !pictureWasRead_) return StopSkip();
  } else {
    return;  // nothing to turn on this screen; the skip waits for the story
  }
  // The pause starts now, whatever was left of an earlier one.
  skipTimer_.SetEnabled(false);
  skipTimer_.SetEnabled(true);
}

void Reader::SkipTick() {
  skipTimer_.SetEnabled(false);
  const ReaderWindow::Moment m = window_.ReaderMoment();
  if (!skipping_ || Away() || m.sceneChanging || m.matchRunning) return;
  if (m.showing == ReaderWindow::Showing::Story && pageWasRead_) {
    try {
      window_.ReaderPressPage();
    } catch (...) {
      StopSkip();  // a page that fails to turn ends the skip; its box tells why
      throw;
    }
  } else if (m.showing == ReaderWindow::Showing::Picture && m.pictureScrolling && pictureWasRead_) {
    window_.ReaderPressPicture();
  }
}

void Reader::StopSkip() {
  const bool wasSkipping = skipping_;
  skipping_ = false;
  if (skipTimer_.Enabled()) skipTimer_.SetEnabled(false);
  if (markShown_ == mkSkip) {
    HideMark();
    // Auto mode goes on with the page on the screen: its tab says so again.
    if (wasSkipping && autoMode_ && autoTimer_.Enabled()) ShowMark(mkAuto);
  }
}

// ---- the story

void Reader::PageLeaving() { HideTurningMark(); }

void Reader::PageShown(uint16_t first, int lines, int chars) {
  // The page is kept for looking back; the oldest goes when the log is full.
  pageLog_.push_back(PageRecord{first, static_cast<uint8_t>(lines)});
  if (pageLog_.size() > kPageLogSize) pageLog_.pop_front();
  pageWasRead_ = window_.ReaderLineRead(first);
  if (skipping_) SkipContinue();
  autoChars_ = chars;
  AutoRestart();
}

void Reader::PictureShown(uint16_t tagLine) { pictureWasRead_ = window_.ReaderLineRead(tagLine); }

void Reader::SceneEnter() {
  HideTurningMark();  // the wipe starts from the screen without it
  pageWasRead_ = false;
  // A scene change (a tag, 戻る) takes the screen as it is; looking back and the hidden
  // window end with it, and the next page is a new live page.
  lookBack_ = 0;
  windowHidden_ = false;
  livePage_ = plat::Bitmap();
  autoChars_ = -1;
  if (autoTimer_.Enabled()) autoTimer_.SetEnabled(false);
  HideMark();
}

void Reader::SceneReady() {
  const ReaderWindow::Moment m = window_.ReaderMoment();
  const bool storyOver = m.showing == ReaderWindow::Showing::Match || m.showing == ReaderWindow::Showing::Ending;
  if (storyOver && autoMode_) SetAutoMode(false);
  // Another entry already follows (a tag met by the story's first page): wait for it.
  if (!skipping_ || m.sceneChanging) return;
  if (m.showing == ReaderWindow::Showing::Picture)
    SkipContinue();
  else if (storyOver)
    StopSkip();
  // On a story page, the page just shown has decided.
}

void Reader::NewStory() {
  if (Away()) {
    if (windowHidden_)
      ShowWindowAgain();
    else
      LeaveLookBack();
  }
  pageLog_.clear();
}

void Reader::Close() {
  for (plat::Timer* t : {&ctrlTimer_, &skipTimer_, &autoTimer_})
    if (t->Enabled()) t->SetEnabled(false);
}

// ---- the tab

void Reader::ShowMark(Mark kind, int number) {
  HideMark();
  std::string label = kind == mkSkip ? "SKIP" : kind == mkAuto ? "AUTO" : kind == mkBack ? "BACK" : "";
  if (label.empty()) return;
  if (kind == mkBack) label += " " + std::to_string(number);
  const int w = kPad * 2 + kAdvance * int(label.size()) - (kAdvance - 5 * kDot);
  const int h = kTabBottom - kTabTop;
  plat::Bitmap& screen = window_.ReaderScreen();
  markRect_ = plat::Rect{kTabLeft, kTabTop, kTabLeft + w, kTabBottom};
  markUnder_ = plat::Bitmap(w, h);
  markUnder_.CopyRect(plat::Rect{0, 0, w, h}, screen, markRect_);
  // Tinted like the message window: the scene under it darkened.
  window_.ReaderTint(markRect_);
  const uint32_t colour = kind == mkBack ? kPeach : kCoral;
  for (size_t i = 0; i < label.size(); ++i) {
    const Glyph* g = FindGlyph(label[i]);
    if (!g) continue;
    const int x0 = kTabLeft + kPad + kAdvance * int(i), y0 = kTabTop + 2;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row][col] == '#')
          for (int d = 0; d < kDot * kDot; ++d) screen.SetPixel(x0 + kDot * col + d % kDot, y0 + kDot * row + d / kDot, colour);
  }
  markShown_ = kind;
}

void Reader::HideMark() {
  if (markShown_ == mkNone) return;
  window_.ReaderScreen().CopyRect(markRect_, markUnder_, plat::Rect{0, 0, markRect_.Width(), markRect_.Height()});
  markShown_ = mkNone;
}

void Reader::HideTurningMark() {
  if (markShown_ == mkSkip || markShown_ == mkAuto) HideMark();
}
