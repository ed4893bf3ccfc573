// Saving and loading the story's place (app/save_screen.h).
#include "app/save_screen.h"

#include <QPainter>
#include <algorithm>
#include <stdexcept>

#include "app/form.h"
#include "app/keep_file.h"
#include "platform/text.h"

namespace {

using plat::Key;
using plat::Rect;

// The font name Draw puts on the screen for every word the save screen writes; Draw keeps the
// screen's own font and puts it back when it ends.
const QString kGothic = QStringLiteral("ＭＳゴシック");
// Colours set on Font.Color: kWhite for the main text, kDim for hints, dates and secondary lines,
// kGold for the chosen slot's number.
constexpr uint32_t kWhite = 0xFFFFFF, kDim = 0xA8A8A8, kGold = 0xF0C860;
// How far from its old place (in pages) a page is looked for in a changed chapter.
constexpr int kNearPages = 30;
// The longest first line the screen and the file take.
constexpr int kFirstLineChars = 640;

// Indexed by a record's Heroine. DrawSlot and SlotWords turn any Heroine above 1 into index 0, so
// a stray value never reads past the two names. The order matches Land, where Heroine 0 takes the
// "*rinoha_" stem.
const char* const kHeroines[2] = {"りのは", "ゆぜり"};

// What each key does on the save screen; F5 and F9 act while it is closed.
enum class KeyUse { Left, Right, Up, Down, PrevPage, NextPage, Choose, Leave, QuickSave, QuickLoad };
// One key and what it does. Key finds the first row with a matching key by a linear search, so
// each key should appear only once.
struct KeyRow {
  Key key;
  KeyUse use;
};
// Tab and BackTab step through the slots like Right and Left, and Enter and Space both choose. F5
// and F9 are listed here too, so that Key can spot them while the screen is closed.
constexpr KeyRow kKeyTable[] = {
    {Key::Left, KeyUse::Left},       {Key::Right, KeyUse::Right},       {Key::Up, KeyUse::Up},
    {Key::Down, KeyUse::Down},       {Key::PageUp, KeyUse::PrevPage},   {Key::PageDown, KeyUse::NextPage},
    {Key::Tab, KeyUse::Right},       {Key::BackTab, KeyUse::Left},      {Key::Enter, KeyUse::Choose},
    {Key::Space, KeyUse::Choose},    {Key::Escape, KeyUse::Leave},      {Key::F5, KeyUse::QuickSave},
    {Key::F9, KeyUse::QuickLoad},
};

// Half-open test: Right and Bottom are outside. Slot 0 spans 16..312 across, so x = 16 hits it and
// x = 312 does not.
bool Inside(const Rect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Built from position and size. Callers outline with adjusted(0, 0, -1, -1) so that Qt's outline
// stays inside the rectangle.
QRect ToQ(const Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The screen at a fifth, each small pixel the mean of its 5×5 block.
QImage Thumbnail(const plat::Bitmap& screen) {
  // Reads screen pixels up to 5·kThumbW − 1 across and 5·kThumbH − 1 down, so the screen passed in
  // must be at least that large.
  QImage thumb(saves::kThumbW, saves::kThumbH, QImage::Format_RGB32);
  for (int ty = 0; ty < saves::kThumbH; ++ty)
    for (int tx = 0; tx < saves::kThumbW; ++tx) {
      int r = 0, g = 0, b = 0;
      for (int y = ty * 5; y < ty * 5 + 5; ++y)
        for (int x = tx * 5; x < tx * 5 + 5; ++x) {
          // The channels are read from bits 16, 8 and 0 of the packed pixel.
          const uint32_t c = screen.Pixel(x, y);
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
        }
      // Adding 12 before dividing by the block's 25 pixels rounds to the nearest value. A red sum
      // of 2512 (mean 100.48) gives 100, and 2513 (mean 100.52) gives 101.
      thumb.setPixel(tx, ty, qRgb((r + 12) / 25, (g + 12) / 25, (b + 12) / 25));
    }
  return thumb;
}

// Cuts `text` where it stops fitting `width` pixels in the screen's current font.
QString Fit(const plat::Bitmap& on, const QString& text, int width, QString* rest = nullptr) {
  // Starts with the whole text and drops one character at a time, measuring each time, until what
  // is left fits. The result is empty if not even one character fits, and `rest` gets everything
  // cut off. The measure uses the bitmap's current font, so callers set Font.Size first.
  int n = text.size();
  while (n > 0 && on.TextExtent(0, 0, text.left(n)).Width() > width) --n;
  if (rest) *rest = text.mid(n);
  return text.left(n);
}

}  // namespace

// Keeps the form and its Kept store; every slot read and write goes through files_.
SaveScreen::SaveScreen(TForm1& form) : form_(form), files_(form.Kept) {}

// ---- layout

Rect SaveScreen::SlotRect(int onPage) {
  // Two columns, with rows taken from onPage / 2. For onPage 3: col 1, row 1, so the rect is
  // 328..624 across and 190..314 down. Slots are 296×124, with gaps of 16 px between columns and 8
  // px between rows.
  const int col = onPage % 2, row = onPage / 2;
  const int left = 16 + col * 312, top = 58 + row * 132;
  return Rect{left, top, left + 296, top + 124};
}

// The thumbnail sits 10 px in and 14 px down from its slot's corner. DrawSlot starts the slot's
// text 148 px in, to the right of it.
Rect SaveScreen::ThumbRect(int onPage) {
  const Rect s = SlotRect(onPage);
  return Rect{s.Left + 10, s.Top + 14, s.Left + 10 + saves::kThumbW, s.Top + 14 + saves::kThumbH};
}

// Tabs are 48 px wide, one every 56 px from x = 512. Page 1's tab spans 568..616.
Rect SaveScreen::PageTabRect(int page) { return Rect{512 + page * 56, 14, 512 + page * 56 + 48, 44}; }

Rect SaveScreen::BackRect() { return Rect{528, 450, 624, 476}; }

// Answer 0 (はい) spans 196..292 and answer 1 spans 348..444. A notice shows only the answer-1
// button.
Rect SaveScreen::AnswerRect(int answer) { return Rect{196 + answer * 152, 266, 196 + answer * 152 + 96, 296}; }

// ---- when each command can act

bool SaveScreen::InMatch() const {
  // Both the match and its setup count as being in a match, which makes a load ask before giving
  // the match up.
  return form_.State.Scene == scMatch || form_.State.Scene == scMatchSetup;
}

// While the screen is open, セーブ only turns a load screen round. That needs a full screen (not a
// notice over the page), no open question, and a place that was taken when the screen opened.
bool SaveScreen::CanSave() const {
  if (IsOpen()) return mode_ == Mode::Load && !overlayOnly_ && taking_.has_value() && ask_ == Ask::None;
  if (form_.Tag != 0 || !form_.ScriptLines || form_.CG_Timer.Enabled()) return false;
  // A ready story page with its page shown (what Progress::Capture takes), read live; asked
  // after every event, so nothing here copies the story's state.
  return form_.State.Scene == scStory && !form_.G_Timer.Enabled() && !form_.Reading.Pages().empty() &&
         form_.Reading.LookBack() == 0 && !form_.Reading.WindowHidden() && form_.State.HitCode <= 0;
}

// While open, ロード only turns a save screen round. While closed, loading is allowed from the title,
// the story and a match, and from the gallery only when Showing() is 0.
bool SaveScreen::CanLoad() const {
  if (IsOpen()) return mode_ == Mode::Save && !overlayOnly_ && ask_ == Ask::None;
  if (form_.Tag != 0 || !form_.ScriptLines || form_.G_Timer.Enabled() || form_.CG_Timer.Enabled()) return false;
  switch (form_.State.Scene) {
    case scTitle:
    case scStory:
    case scMatch:
    case scMatchSetup:
      return true;
    case scGallery:
      return form_.Gallery.Showing() == 0;
    default:
      return false;
  }
}

// 続きから acts only from the title screen, with no G_Timer running and a resume place known.
bool SaveScreen::CanResume() const {
  return !IsOpen() && resumeKept_ && form_.Tag == 0 && form_.ScriptLines && form_.State.Scene == scTitle &&
         !form_.G_Timer.Enabled();
}

// Each button follows its check, so callers run this after anything that changes those checks.
void SaveScreen::UpdateMenus() {
  form_.Save_Btn1.SetEnabled(CanSave());
  form_.Load_Btn1.SetEnabled(CanLoad());
  form_.ReStart_Btn1.SetEnabled(CanResume());
}

// ---- the place as a save, and a save made to fit the script

std::optional<saves::Record> SaveScreen::Take(const plat::Bitmap* screen) const {
  // Gives nothing when the capture fails, no script is loaded, the scenario mark is empty, the
  // chapter's label is not found (FindLabel gives 0), or the route is not rtHeroine. The record
  // keeps the label text and the page's place and hash within the chapter, so Land can find the
  // page again in a changed script.
  std::optional<Progress> place = Progress::Capture(form_);
  if (!place || !form_.ScriptLines) return std::nullopt;
  const QString scenario = form_.Kept.marks().Scenario();
  if (scenario.isEmpty()) return std::nullopt;
  const plat::StringList& script = *form_.ScriptLines;
  TGameState& state = form_.State;
  const uint16_t start = form_.FindLabel(place->Chapter);
  if (start == 0 || state.Route != rtHeroine) return std::nullopt;
  saves::Record r;
  r.place = std::move(*place);
  r.scriptHash = scenario.toLatin1();
  // The label is the line just before `start`. Land finds that line by name and starts the chapter
  // at index + 1, which is the same line.
  r.label = QByteArray::fromStdString(script.Get(start - 1));
  // The live page is the last of the captured pages.
  const Reader::PageRecord live = r.place.Pages.back();
  const std::vector<Reader::PageRecord>& pages = PagesOf(start);
  // A binary search by First, which relies on PagesOf listing the chapter's pages in order of
  // their first line.
  const auto at = std::lower_bound(pages.begin(), pages.end(), live,
                                   [](const Reader::PageRecord& a, const Reader::PageRecord& b) { return a.First < b.First; });
  // A page that does not match a chapter page exactly in both First and Lines is stored as page 0.
  r.pageInChapter = at != pages.end() && *at == live ? int(at - pages.begin()) : 0;
  r.pageHash = PageHash(script, live);
  QDateTime now = QDateTime::currentDateTime();
  // Drops the milliseconds, so 12:34:56.789 is stored as 12:34:56.
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  r.savedAt = now;
  r.firstLine = plat::FromShiftJisHead(script.Get(live.First), kFirstLineChars);
  // PageShown passes no screen, so resume records carry no thumbnail.
  if (screen) r.thumb = Thumbnail(*screen);
  r.gameVersion = QString::fromLatin1(kGameVersion);
  return r;
}

// The cached list is rebuilt when the chapter start or the scenario changes. An empty scenario
// forces a rebuild on every call. The reference stays valid only until a later call rebuilds the
// list.
const std::vector<Reader::PageRecord>& SaveScreen::PagesOf(uint16_t start) const {
  // The chapter's pages are worked out once per chapter and script: a page turn then only
  // looks its page up among them.
  const QString& scenario = form_.Kept.marks().Scenario();
  if (start != pagesStart_ || scenario != pagesScenario_ || scenario.isEmpty()) {
    pages_ = ChapterPages(*form_.ScriptLines, start);
    pagesStart_ = start;
    pagesScenario_ = scenario;
  }
  return pages_;
}

// With the same script, the saved place is used as it is. Otherwise the chapter is found by its
// label and the page by its hash near its old index. If the page is not found, `moved` is set and
// the chapter's first page is used. On failure, `why` says why.
std::optional<Progress> SaveScreen::Land(const saves::Record& record, bool& moved, QString& why) const {
  moved = false;
  if (!form_.ScriptLines) {
    why = QStringLiteral("the game has no script");
    return std::nullopt;
  }
  if (record.scriptHash == form_.Kept.marks().Scenario().toLatin1()) return record.place;
  // Another script: the chapter by its label, the page by its text.
  const plat::StringList& script = *form_.ScriptLines;
  const std::string label = record.label.toStdString();
  // The label must read exactly stem + chapter number, ignoring case, before the chapter is looked
  // up at all.
  const std::string stem = record.place.Heroine == 0 ? "*rinoha_" : "*yuzeri_";
  if (record.place.Route != rtHeroine || record.place.Heroine > 1 ||
      !plat::StringList::EqualCaseless(label, stem + std::to_string(record.place.Chapter))) {
    why = QStringLiteral("its chapter's label does not name its heroine and chapter");
    return std::nullopt;
  }
  const int index = script.IndexOfCaseless(label);
  // The chapter start, index + 1, must fit uint16_t. Index 65534 gives 65535 and passes; index
  // 65535 is refused.
  if (index < 0 || index + 1 > 0xFFFF) {
    why = QStringLiteral("its chapter (%1) is no longer in the story").arg(keep::file::Printable(QString::fromLatin1(record.label)));
    return std::nullopt;
  }
  const std::vector<Reader::PageRecord> pages = ChapterPages(script, static_cast<uint16_t>(index + 1));
  if (pages.empty()) {
    why = QStringLiteral("its chapter has no page any more");
    return std::nullopt;
  }
  const int k = record.pageInChapter, n = int(pages.size());
  int found = -1;
  // The search widens from the saved index k. With k = 5 it checks 5, then 4 and 6, then 3 and 7,
  // and so on up to 30 away, skipping indices outside the chapter. At equal distance the earlier
  // page wins.
  for (int d = 0; d <= kNearPages && found < 0; ++d)
    for (int j : {k - d, k + d})
      if (found < 0 && j >= 0 && j < n && PageHash(script, pages[j]) == record.pageHash) found = j;
  if (found < 0) {
    moved = true;
    found = 0;
  }
  Progress p = record.place;
  // Looking back gets the chapter's pages up to the found one, keeping at most kPageLogSize of the
  // newest. With found = 1500 that is pages 501..1500, which is 1000 entries.
  p.Pages.assign(pages.begin() + std::max(0, found + 1 - int(Reader::kPageLogSize)), pages.begin() + found + 1);
  p.ScriptCursor = static_cast<uint16_t>(pages[found].First + pages[found].Lines);
  return p;
}

// ---- the commands

void SaveScreen::ShowSave() {
  if (CanSave()) Show(Mode::Save);
}

void SaveScreen::ShowLoad() {
  if (CanLoad()) Show(Mode::Load);
}

// If the screen is already open, only the mode changes and the screen is redrawn. Nothing is taken
// again, and the screen kept underneath stays as it was.
void SaveScreen::Show(Mode mode) {
  // セーブ on the load screen (or ロード on the save screen) only turns it round.
  if (IsOpen()) {
    mode_ = mode;
    Draw();
    return;
  }
  OpenAs(mode);
}

// The screen is copied before anything draws over it, so Close(true) and a failed load can put it
// back. Any match timers are stopped and remembered. The taken place and any pending quick load
// are cleared, so callers set them afterwards.
void SaveScreen::Cover(Mode mode, bool overlayOnly) {
  // The screen under it is kept to be put back, and a match waits meanwhile.
  under_.SetSize(640, 480);
  under_.Draw(0, 0, form_.ImageBa);
  HoldMatch();
  mode_ = mode;
  overlayOnly_ = overlayOnly;
  ask_ = Ask::None;
  taking_.reset();
  quickLoading_.reset();
}

void SaveScreen::OpenAs(Mode mode) {
  Cover(mode, false);
  // Taken before Draw covers ImageBa, so the thumbnail shows the game and not the save screen.
  taking_ = Take(&form_.ImageBa);
  // The backdrop is built once, on the first opening: the pack picture over black, with every
  // channel cut to 2/5, so 200 becomes 80.
  if (backdrop_.Empty()) {
    auto pic = form_.ReadPackPicture(ofsBackdrop);
    backdrop_.SetSize(640, 480);
    backdrop_.Image().fill(Qt::black);
    backdrop_.Draw(0, 0, *pic);
    backdrop_.SetPixelFormat(plat::PixelFormat::pf32bit);  // a row of QRgb below
    QImage& img = backdrop_.Image();
    for (int y = 0; y < img.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        row[x] = qRgb(qRed(row[x]) * 2 / 5, qGreen(row[x]) * 2 / 5, qBlue(row[x]) * 2 / 5);
    }
  }
  // Slots are read again on every opening, so anything written since then shows.
  ReadSlots();
  // The slot chosen last stays chosen; a first opening starts at the first slot.
  Draw();
}

void SaveScreen::ReadSlots() {
  // Slot numbers are used as indices just as they are, from 1 to kSlots.
  for (int n = 1; n <= saves::kSlots; ++n) slots_[n] = files_.Read(n);
}

// With putBack, the old screen and the held match timers come back. Without it (a scene change),
// the timers stay stopped and are forgotten, because the new scene owns the screen.
void SaveScreen::Close(bool putBack) {
  if (!IsOpen()) return;
  mode_ = Mode::Closed;
  ask_ = Ask::None;
  quickLoading_.reset();
  taking_.reset();
  if (putBack) {
    form_.ImageBa.Draw(0, 0, under_);
    LetMatchGo();
  } else {
    heldPlay_ = heldKoma_ = false;
  }
}

void SaveScreen::SceneChanging() { Close(false); }

// Records only the timers that were running, so LetMatchGo restarts exactly those.
void SaveScreen::HoldMatch() {
  heldPlay_ = form_.Play_Timer.Enabled();
  heldKoma_ = form_.Koma_Timer.Enabled();
  if (heldPlay_) form_.Play_Timer.SetEnabled(false);
  if (heldKoma_) form_.Koma_Timer.SetEnabled(false);
}

void SaveScreen::LetMatchGo() {
  if (heldPlay_) form_.Play_Timer.SetEnabled(true);
  if (heldKoma_) form_.Koma_Timer.SetEnabled(true);
  heldPlay_ = heldKoma_ = false;
}

// Writes the quick slot from the current screen without opening the save screen. Write gives an
// empty string on success, plus a sound. On failure the reason is logged and shown as a notice
// over the page, and answering it closes the notice and puts the screen back.
void SaveScreen::QuickSave() {
  if (IsOpen() || !CanSave()) return;
  const std::optional<saves::Record> r = Take(&form_.ImageBa);
  if (!r) return;
  const QString why = files_.Write(saves::kQuickSlot, *r);
  if (why.isEmpty()) {
    form_.PlayEffect(1);
    return;
  }
  Said(QStringLiteral("towareze: the quick save was not saved: %1").arg(why));
  // The notice over the page, as the save screen shows it.
  Cover(Mode::Save, true);
  Notify(QStringLiteral("クイックセーブできませんでした。"), why);
}

// An empty quick slot does nothing. A damaged or newer one opens a notice. During a match the
// player is asked first, and quickLoading_ keeps the record so that Answer loads it rather than a
// slot.
void SaveScreen::QuickLoad() {
  if (IsOpen() || !CanLoad()) return;
  saves::Slot slot = files_.Read(saves::kQuickSlot);
  if (slot.state == saves::SlotState::Empty) return;
  Cover(Mode::Load, true);
  if (slot.state != saves::SlotState::Ok) {
    Notify(QStringLiteral("クイックセーブを読み込めません。"),
           slot.state == saves::SlotState::Newer ? QStringLiteral("新しい版のゲームのセーブです。")
                                                 : QStringLiteral("ファイルが壊れていました。"));
    return;
  }
  quickLoading_ = slot.record;
  if (InMatch()) {
    ask_ = Ask::GiveUpMatch;
    answer_ = 1;
    Draw();
    return;
  }
  // Copied because LoadFrom clears quickLoading_ before it is done with the record.
  const saves::Record record = *quickLoading_;
  LoadFrom(record);
}

// This run's own last place is used in preference to the resume slot on disk. If it cannot be
// read, found or restored (Restore may throw), resuming is switched off and the menus are updated,
// so 続きから greys out.
void SaveScreen::Resume() {
  if (form_.G_Timer.Enabled() || form_.Play_Timer.Enabled() || !CanResume()) return;
  // The last page this run showed, or else the one kept by an earlier run.
  saves::Slot slot;
  if (resumePlace_) {
    slot.state = saves::SlotState::Ok;
    slot.record = *resumePlace_;
  } else {
    slot = files_.Read(saves::kResumeSlot);
  }
  if (slot.state != saves::SlotState::Ok) {
    resumeKept_ = false;
    UpdateMenus();
    return;
  }
  bool moved = false;
  QString why;
  std::optional<Progress> place = Land(slot.record, moved, why);
  bool restored = false;
  if (place) {
    try {
      restored = place->Restore(form_);
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    }
  }
  if (!restored) {
    Said(QStringLiteral("towareze: the place to resume at cannot be taken: %1").arg(why));
    resumeKept_ = false;
    resumePlace_.reset();
    UpdateMenus();
    return;
  }
  if (moved)
    Said(QStringLiteral("towareze: the page to resume at is no longer in the story; the chapter starts again from "
                        "its first page"));
}

void SaveScreen::Started() {
  // Resuming is offered at start-up only if the store is keeping files and the resume slot reads
  // as Ok.
  resumeKept_ = files_.Keeping() && files_.Read(saves::kResumeSlot).state == saves::SlotState::Ok;
}

// Runs on every page shown. It takes a place without a thumbnail, keeps it in memory for Resume,
// and passes it to KeepResume.
void SaveScreen::PageShown() {
  if (!files_.Keeping()) return;
  if (std::optional<saves::Record> r = Take(nullptr)) {
    // The newest place is this run's own: 続きから answers from it, before the disk has it.
    resumePlace_ = std::make_shared<const saves::Record>(std::move(*r));
    files_.KeepResume(resumePlace_);
    resumeKept_ = true;
  }
}

// ---- choosing a slot

void SaveScreen::Choose(int slot) {
  // In save mode, an empty slot is written at once; a used one first asks about overwriting, with
  // answer 1 (いいえ) lit. In load mode, empty slots do nothing, damaged or newer ones show a notice,
  // and during a match the player is asked before giving it up.
  const saves::Slot& s = slots_[slot];
  if (mode_ == Mode::Save) {
    if (s.state == saves::SlotState::Empty) {
      SaveInto(slot);
    } else {
      ask_ = Ask::Overwrite;
      answer_ = 1;
      Draw();
    }
    return;
  }
  switch (s.state) {
    case saves::SlotState::Empty:
      return;
    case saves::SlotState::Damaged:
      Notify(QStringLiteral("このセーブは読み込めません。"), QStringLiteral("ファイルが壊れていました。"));
      return;
    case saves::SlotState::Newer:
      Notify(QStringLiteral("このセーブは読み込めません。"), QStringLiteral("新しい版のゲームのセーブです。"));
      return;
    case saves::SlotState::Ok:
      if (InMatch()) {
        ask_ = Ask::GiveUpMatch;
        answer_ = 1;
        Draw();
        return;
      }
      LoadFrom(s.record);
      return;
  }
}

// Saves the place taken when the screen opened, with a fresh time. The slot's stamp, as it was
// last read, goes to Write. The slot is read again whether or not the write worked, so it shows
// what the store now holds.
void SaveScreen::SaveInto(int slot) {
  if (!taking_) return;
  saves::Record r = *taking_;
  QDateTime now = QDateTime::currentDateTime();
  now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  r.savedAt = now;
  const QByteArray seen = slots_[slot].stamp;
  const QString why = files_.Write(slot, r, &seen);
  slots_[slot] = files_.Read(slot);
  if (!why.isEmpty()) {
    Said(QStringLiteral("towareze: slot %1 was not saved: %2").arg(slot).arg(why));
    Notify(QStringLiteral("セーブできませんでした。"), why);
    return;
  }
  form_.PlayEffect(1);
  Draw();
}

// Land finds the place and Check may throw on it; either failure gives a notice. The screen is
// closed before Restore, and the held timers are forgotten so that the match stopped here is not
// restarted. If Restore refuses, the screen from before opening is put back.
bool SaveScreen::LoadFrom(const saves::Record& record) {
  bool moved = false;
  QString why;
  std::optional<Progress> place = Land(record, moved, why);
  if (place) {
    try {
      place->Check(form_);
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
      place.reset();
    }
  }
  if (!place) {
    Said(QStringLiteral("towareze: the save cannot be loaded: %1").arg(why));
    Notify(QStringLiteral("このセーブは読み込めません。"), QStringLiteral("物語の中に、その場所が見つかりません。"));
    return false;
  }
  // The match is given up (the player was asked), the gallery's picture put away; the
  // screen the wipe starts from is the one shown now.
  const bool inMatch = InMatch();
  mode_ = Mode::Closed;
  ask_ = Ask::None;
  quickLoading_.reset();
  taking_.reset();
  heldPlay_ = heldKoma_ = false;
  if (inMatch) form_.StopMatch();
  form_.Gallery.Close();
  if (!place->Restore(form_)) {
    // Busy after all (nothing changed): the screen as it was before the save screen.
    form_.ImageBa.Draw(0, 0, under_);
    return false;
  }
  if (moved)
    Said(QStringLiteral("towareze: the saved page is no longer in the story; its chapter starts again from its "
                        "first page"));
  return true;
}

void SaveScreen::Notify(const QString& line1, const QString& line2) {
  // A notice is an Ask with a single answer (0). Its two lines are kept in notice_ for AskWords.
  ask_ = Ask::Notice;
  answer_ = 0;
  notice_[0] = line1;
  notice_[1] = line2;
  Draw();
}

// Answer 0 is はい. A notice, or any other answer, closes a notice over the page (with the old
// screen put back) or returns to the slots. はい overwrites the selected slot, or loads after giving
// up the match.
void SaveScreen::Answer(int answer) {
  const Ask asked = ask_;
  ask_ = Ask::None;
  if (asked == Ask::Notice) {
    // A notice over the page (a quick save or load) closes with it.
    if (overlayOnly_) Close(true);
    else Draw();
    return;
  }
  if (answer != 0) {
    if (overlayOnly_) Close(true);
    else Draw();
    return;
  }
  if (asked == Ask::Overwrite) {
    SaveInto(Selected());
  } else if (asked == Ask::GiveUpMatch) {
    // The pending quick load wins over the selected slot.
    const saves::Record record = quickLoading_ ? *quickLoading_ : slots_[Selected()].record;
    LoadFrom(record);
  }
}

// Messages go to stderr, one per line, in UTF-8.
void SaveScreen::Said(const QString& line) const { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); }

// ---- input

bool SaveScreen::Key(plat::Key key) {
  // While closed, only F5 and F9 are taken. While open, every key is taken, even ones the table
  // does not list.
  const KeyRow* row = std::find_if(std::begin(kKeyTable), std::end(kKeyTable), [key](const KeyRow& r) { return r.key == key; });
  if (!IsOpen()) {
    if (row == std::end(kKeyTable)) return false;
    if (row->use == KeyUse::QuickSave) {
      QuickSave();
      return true;
    }
    if (row->use == KeyUse::QuickLoad) {
      QuickLoad();
      return true;
    }
    return false;
  }
  if (row == std::end(kKeyTable)) return true;  // the screen takes every key while open
  switch (row->use) {
    case KeyUse::Left: Do(Act::Left); break;
    case KeyUse::Right: Do(Act::Right); break;
    case KeyUse::Up: Do(Act::Up); break;
    case KeyUse::Down: Do(Act::Down); break;
    case KeyUse::PrevPage: Do(Act::PrevPage); break;
    case KeyUse::NextPage: Do(Act::NextPage); break;
    case KeyUse::Choose: Do(Act::Choose); break;
    case KeyUse::Leave: Do(Act::Leave); break;
    case KeyUse::QuickSave:
    case KeyUse::QuickLoad: break;
  }
  return true;
}

// While a question is open, Left and Right toggle the answer between 0 and 1 (a notice has only
// one), Choose answers, and Leave answers 1. Otherwise the cursor moves within the page. Left from
// column 0 goes to column 1 of the same row on the previous page: cursor 2 on page 1 becomes
// cursor 3 on page 0.
void SaveScreen::Do(Act act) {
  if (ask_ != Ask::None) {
    switch (act) {
      case Act::Left:
      case Act::Right:
        if (ask_ != Ask::Notice) {
          answer_ = 1 - answer_;
          Draw();
        }
        break;
      case Act::Choose: Answer(ask_ == Ask::Notice ? 0 : answer_); break;
      case Act::Leave: Answer(1); break;
      default: break;
    }
    return;
  }
  const int col = cursor_ % 2, row = cursor_ / 2;
  switch (act) {
    case Act::Left:
      if (col == 1) cursor_ -= 1;
      else if (page_ > 0) page_ -= 1, cursor_ += 1;
      break;
    case Act::Right:
      if (col == 0) cursor_ += 1;
      else if (page_ + 1 < saves::kSlots / kPerPage) page_ += 1, cursor_ -= 1;
      break;
    case Act::Up:
      if (row > 0) cursor_ -= 2;
      break;
    case Act::Down:
      // Rows run from 0 to kPerPage / 2 − 1, two slots to a row.
      if (row < kPerPage / 2 - 1) cursor_ += 2;
      break;
    case Act::PrevPage:
      if (page_ > 0) page_ -= 1;
      break;
    case Act::NextPage:
      if (page_ + 1 < saves::kSlots / kPerPage) page_ += 1;
      break;
    case Act::Choose:
      Choose(Selected());
      return;
    case Act::Leave:
      Close(true);
      return;
    case Act::None:
      return;
  }
  Draw();
}

// Every press while open is taken, and so is its release, even if the press closes the screen. A
// right click acts as Leave, which answers いいえ. A click on a slot selects and chooses it at once.
bool SaveScreen::Press(plat::MouseButton button, int x, int y) {
  if (!IsOpen()) return false;
  releaseTaken_ = true;
  if (button != plat::MouseButton::Left) {
    // A right click leaves, as Esc does (and answers いいえ).
    if (button == plat::MouseButton::Right) Do(Act::Leave);
    return true;
  }
  if (ask_ != Ask::None) {
    // A notice has only the answer-1 button, and a click on it gives answer 0.
    for (int a = 0; a < (ask_ == Ask::Notice ? 1 : 2); ++a)
      if (Inside(AnswerRect(ask_ == Ask::Notice ? 1 : a), x, y)) {
        Answer(ask_ == Ask::Notice ? 0 : a);
        break;
      }
    return true;
  }
  for (int i = 0; i < kPerPage; ++i)
    if (Inside(SlotRect(i), x, y)) {
      cursor_ = i;
      Draw();
      Choose(Selected());
      return true;
    }
  for (int p = 0; p < saves::kSlots / kPerPage; ++p)
    if (Inside(PageTabRect(p), x, y) && p != page_) {
      page_ = p;
      Draw();
    }
  if (Inside(BackRect(), x, y)) Do(Act::Leave);
  return true;
}

// Hovering moves the lit answer or the selected slot. Nothing moves under a notice or on a notice
// over the page.
bool SaveScreen::Move(int x, int y) {
  if (!IsOpen()) return false;
  if (ask_ == Ask::Overwrite || ask_ == Ask::GiveUpMatch) {
    for (int a = 0; a < 2; ++a)
      if (Inside(AnswerRect(a), x, y) && answer_ != a) {
        answer_ = a;
        Draw();
      }
  } else if (ask_ == Ask::None && !overlayOnly_) {
    for (int i = 0; i < kPerPage; ++i)
      if (Inside(SlotRect(i), x, y) && cursor_ != i) {
        cursor_ = i;
        Draw();
      }
  }
  return true;
}

bool SaveScreen::Release(plat::MouseButton, int, int) {
  // The release of a press the screen took (also one that closed it) is the screen's.
  const bool taken = releaseTaken_ || IsOpen();
  releaseTaken_ = false;
  return taken;
}

bool SaveScreen::Wheel(int notches) {
  if (!IsOpen()) return false;
  // A positive turn goes to the next page and a negative one to the previous page.
  if (ask_ == Ask::None && !overlayOnly_) Do(notches > 0 ? Act::NextPage : Act::PrevPage);
  return true;
}

// ---- drawing

void SaveScreen::Draw() {
  // The screen's font and brush are saved here and restored at the end, so the game's text
  // settings survive. A notice over the page draws only the old screen and the question.
  plat::Bitmap& screen = form_.ImageBa;
  const plat::FontSettings font = screen.Font;
  const plat::BrushSettings brush = screen.Brush;
  screen.Brush.Style = plat::BrushStyle::Clear;
  screen.Font.Name = kGothic;
  if (overlayOnly_) {
    screen.Draw(0, 0, under_);
  } else {
    screen.Draw(0, 0, backdrop_);
    QPainter p(&screen.Image());
    // The heading band and the page tabs.
    p.fillRect(QRect(0, 0, 640, 52), QColor(0, 0, 0, 150));
    for (int pg = 0; pg < saves::kSlots / kPerPage; ++pg) {
      const QRect tab = ToQ(PageTabRect(pg));
      p.fillRect(tab, pg == page_ ? QColor(0xF0, 0xC8, 0x60, 200) : QColor(255, 255, 255, 40));
      p.setPen(QColor(255, 255, 255, 120));
      p.drawRect(tab.adjusted(0, 0, -1, -1));
    }
    p.fillRect(ToQ(BackRect()), QColor(255, 255, 255, 40));
    p.setPen(QColor(255, 255, 255, 120));
    p.drawRect(ToQ(BackRect()).adjusted(0, 0, -1, -1));
    // The painter is ended before the screen's own TextOut calls draw on the same image.
    p.end();
    screen.Font.Size = 18;
    screen.Font.Color = kWhite;
    screen.TextOut(24, 12, mode_ == Mode::Save ? QStringLiteral("セーブ") : QStringLiteral("ロード"));
    screen.Font.Size = 11;
    screen.Font.Color = kDim;
    screen.TextOut(140, 20,
                   mode_ == Mode::Save ? QStringLiteral("保存するスロットを選んでください")
                                       : QStringLiteral("読み込むスロットを選んでください"));
    for (int pg = 0; pg < saves::kSlots / kPerPage; ++pg) {
      const Rect tab = PageTabRect(pg);
      screen.Font.Color = pg == page_ ? 0x202020 : kWhite;
      const QString label = QString::number(pg + 1);
      const Rect ext = screen.TextExtent(0, 0, label);
      // Centres the label in its tab: a 10 px wide label in a 48 px tab starts 19 px in.
      screen.TextOut(tab.Left + (tab.Width() - ext.Width()) / 2, tab.Top + (tab.Height() - ext.Height()) / 2, label);
    }
    screen.Font.Color = kWhite;
    {
      const Rect back = BackRect();
      const QString label = QStringLiteral("戻る");
      const Rect ext = screen.TextExtent(0, 0, label);
      screen.TextOut(back.Left + (back.Width() - ext.Width()) / 2, back.Top + (back.Height() - ext.Height()) / 2, label);
    }
    screen.Font.Size = 9;
    screen.Font.Color = kDim;
    screen.TextOut(20, 456, QStringLiteral("←→↑↓: 選ぶ　Enter: 決定　PageUp / PageDown: ページ　Esc・右クリック: 戻る"));
    // DrawSlot sets its own sizes and colours, so the font is left as it is here.
    for (int i = 0; i < kPerPage; ++i) DrawSlot(i);
  }
  if (ask_ != Ask::None) DrawAsk();
  screen.Font = font;
  screen.Brush = brush;
}

void SaveScreen::DrawSlot(int onPage) {
  plat::Bitmap& screen = form_.ImageBa;
  // Slot numbers start at 1: onPage 2 on page 1 is slot kPerPage + 3.
  const int n = page_ * kPerPage + onPage + 1;
  const saves::Slot& slot = slots_[n];
  const Rect r = SlotRect(onPage);
  const bool chosen = onPage == cursor_;
  {
    QPainter p(&screen.Image());
    p.fillRect(ToQ(r), chosen ? QColor(40, 32, 16, 210) : QColor(0, 0, 0, 170));
    p.setPen(chosen ? QColor(0xF0, 0xC8, 0x60) : QColor(255, 255, 255, 70));
    p.drawRect(ToQ(r).adjusted(0, 0, -1, -1));
    if (chosen) p.drawRect(ToQ(r).adjusted(1, 1, -2, -2));
    const QRect thumb = ToQ(ThumbRect(onPage));
    p.setPen(QColor(255, 255, 255, 90));
    p.drawRect(thumb.adjusted(-1, -1, 0, 0));
    // A missing thumbnail, as in a resume record, draws as a dark grey box.
    if (slot.state == saves::SlotState::Ok && !slot.record.thumb.isNull())
      p.drawImage(thumb.topLeft(), slot.record.thumb);
    else
      p.fillRect(thumb, QColor(24, 24, 24));
  }
  // The text column runs from 148 px in to 8 px before the slot's right edge, which is 140 px
  // wide.
  const int tx = r.Left + 148, width = r.Right - 8 - tx;
  screen.Font.Size = 11;
  screen.Font.Color = chosen ? kGold : kWhite;
  screen.TextOut(tx, r.Top + 10, QStringLiteral("No.%1").arg(n, 2, 10, QLatin1Char('0')));
  screen.Font.Size = 10;
  switch (slot.state) {
    case saves::SlotState::Empty:
      screen.Font.Color = kDim;
      screen.TextOut(tx, r.Top + 52, QStringLiteral("― 空き ―"));
      return;
    case saves::SlotState::Damaged:
    case saves::SlotState::Newer: {
      // A slot that cannot be loaded: what it is, in a warm colour, and why.
      const bool damaged = slot.state == saves::SlotState::Damaged;
      screen.Font.Color = damaged ? 0xF08070 : 0xF0B070;
      screen.TextOut(tx, r.Top + 40, damaged ? QStringLiteral("破損したセーブ") : QStringLiteral("新しい版のセーブ"));
      screen.Font.Color = kDim;
      screen.TextOut(tx, r.Top + 60,
                     damaged ? QStringLiteral("(読み込めません)") : QStringLiteral("(この版では読めません)"));
      return;
    }
    case saves::SlotState::Ok:
      break;
  }
  const saves::Record& rec = slot.record;
  screen.Font.Color = kWhite;
  screen.TextOut(tx, r.Top + 32,
                 QStringLiteral("%1　第%2話")
                     .arg(QString::fromUtf8(kHeroines[rec.place.Heroine > 1 ? 0 : rec.place.Heroine]))
                     .arg(rec.place.Chapter + 1));
  screen.Font.Color = kDim;
  screen.TextOut(tx, r.Top + 52, rec.savedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
  screen.Font.Color = kWhite;
  QString rest;
  const QString first = Fit(screen, rec.firstLine, width, &rest);
  screen.TextOut(tx, r.Top + 76, first);
  if (!rest.isEmpty()) {
    QString more;
    QString second = Fit(screen, rest, width, &more);
    // When even the second line overflows, it is refitted to leave room for "…" and then ends with
    // it.
    if (!more.isEmpty()) second = Fit(screen, rest, width - screen.TextExtent(0, 0, QStringLiteral("…")).Width()) + QStringLiteral("…");
    screen.TextOut(tx, r.Top + 96, second);
  }
}

// Dims the whole screen under a panel. A notice's lone button is drawn at answer 1's place and is
// always lit.
void SaveScreen::DrawAsk() {
  plat::Bitmap& screen = form_.ImageBa;
  const QRect panel(120, 170, 400, 144);
  {
    QPainter p(&screen.Image());
    p.fillRect(QRect(0, 0, 640, 480), QColor(0, 0, 0, 90));
    p.fillRect(panel, QColor(16, 14, 24, 235));
    p.setPen(QColor(0xF0, 0xC8, 0x60));
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    const int answers = ask_ == Ask::Notice ? 1 : 2;
    for (int a = 0; a < answers; ++a) {
      const QRect b = ToQ(AnswerRect(ask_ == Ask::Notice ? 1 : a));
      const bool lit = ask_ == Ask::Notice || a == answer_;
      p.fillRect(b, lit ? QColor(0xF0, 0xC8, 0x60, 210) : QColor(255, 255, 255, 40));
      p.setPen(QColor(255, 255, 255, 120));
      p.drawRect(b.adjusted(0, 0, -1, -1));
    }
  }
  QString lines[2], answers[2];
  AskWords(lines, answers);
  screen.Font.Size = 12;
  screen.Font.Color = kWhite;
  screen.TextOut(panel.left() + 24, panel.top() + 22, Fit(screen, lines[0], panel.width() - 48));
  screen.Font.Size = 10;
  screen.Font.Color = kDim;
  screen.TextOut(panel.left() + 24, panel.top() + 50, Fit(screen, lines[1], panel.width() - 48));
  screen.Font.Size = 11;
  // Starting at 1 for a notice skips the はい button, whose words are not shown.
  for (int a = ask_ == Ask::Notice ? 1 : 0; a < 2; ++a) {
    const Rect b = AnswerRect(a);
    const bool lit = ask_ == Ask::Notice || a == answer_;
    screen.Font.Color = lit ? 0x202020 : kWhite;
    const Rect ext = screen.TextExtent(0, 0, answers[a]);
    screen.TextOut(b.Left + (b.Width() - ext.Width()) / 2, b.Top + (b.Height() - ext.Height()) / 2, answers[a]);
  }
}

// ---- words

void SaveScreen::AskWords(QString lines[2], QString answers[2]) const {
  // Both questions answer はい/いいえ. A notice shows only answers[1], changed to OK.
  answers[0] = QStringLiteral("はい");
  answers[1] = QStringLiteral("いいえ");
  switch (ask_) {
    case Ask::Overwrite:
      lines[0] = QStringLiteral("No.%1 に上書きしますか？").arg(Selected(), 2, 10, QLatin1Char('0'));
      lines[1] = QStringLiteral("前のセーブは消えます。");
      break;
    case Ask::GiveUpMatch:
      lines[0] = QStringLiteral("対局をやめて、ロードしますか？");
      lines[1] = QStringLiteral("今の対局はここで終わります。");
      break;
    case Ask::Notice:
      lines[0] = notice_[0];
      lines[1] = notice_[1];
      answers[1] = QStringLiteral("OK");
      break;
    case Ask::None:
      break;
  }
}

// Spoken form of a slot: its number, then its state, or heroine, chapter, date and first line.
QString SaveScreen::SlotWords(int n) const {
  const saves::Slot& slot = slots_[n];
  const QString number = QStringLiteral("No.%1").arg(n, 2, 10, QLatin1Char('0'));
  switch (slot.state) {
    case saves::SlotState::Empty: return number + QStringLiteral(" 空き");
    case saves::SlotState::Damaged: return number + QStringLiteral(" 破損したセーブ");
    case saves::SlotState::Newer: return number + QStringLiteral(" 新しい版のセーブ");
    case saves::SlotState::Ok: break;
  }
  const saves::Record& r = slot.record;
  return QStringLiteral("%1 %2 第%3話 %4 「%5」")
      .arg(number, QString::fromUtf8(kHeroines[r.place.Heroine > 1 ? 0 : r.place.Heroine]))
      .arg(r.place.Chapter + 1)
      .arg(r.savedAt.toString(QStringLiteral("yyyy年M月d日 H時mm分")), r.firstLine);
}

// Button ids: slots use their slot numbers, page tabs 50 + page, 戻る 60, answers 100 + answer. Each
// button's point is the centre of its rect. An open question replaces the slots in what is spoken.
bool SaveScreen::Describe(plat::SpokenScreen& out) const {
  if (!IsOpen()) return false;
  out = plat::SpokenScreen();
  out.kind = plat::ScreenKind::Choice;
  out.name = mode_ == Mode::Save ? QStringLiteral("セーブ") : QStringLiteral("ロード");
  auto button = [&out](int id, const QString& name, const Rect& r, bool focused) {
    plat::SpokenButton b;
    b.id = id;
    b.name = name;
    b.rect = r;
    b.x = (r.Left + r.Right) / 2;
    b.y = (r.Top + r.Bottom) / 2;
    b.focused = focused;
    out.buttons.push_back(b);
  };
  if (ask_ != Ask::None) {
    QString lines[2], answers[2];
    AskWords(lines, answers);
    out.text = lines[1].isEmpty() ? lines[0] : lines[0] + QLatin1Char(' ') + lines[1];
    for (int a = ask_ == Ask::Notice ? 1 : 0; a < 2; ++a)
      button(100 + a, answers[a], AnswerRect(a), ask_ == Ask::Notice || a == answer_);
    return true;
  }
  out.text = mode_ == Mode::Save ? QStringLiteral("保存するスロットを選んでください。")
                                 : QStringLiteral("読み込むスロットを選んでください。");
  out.text += QStringLiteral(" %1ページ目").arg(page_ + 1);
  for (int i = 0; i < kPerPage; ++i) button(page_ * kPerPage + i + 1, SlotWords(page_ * kPerPage + i + 1), SlotRect(i), i == cursor_);
  for (int p = 0; p < saves::kSlots / kPerPage; ++p)
    button(50 + p, QStringLiteral("%1ページ目").arg(p + 1), PageTabRect(p), false);
  button(60, QStringLiteral("戻る"), BackRect(), false);
  return true;
}
