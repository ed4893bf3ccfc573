// Saving and loading the story's place: the save and load screen (セーブ, ロード), the
// quick slot (F5 saves, F9 loads) and 続きから, which resumes at the last page shown.
//
// The screen is the game's own, drawn at 640×480 over the screen it was opened from: the
// backdrop darkened, a heading, two pages of six slots, each with a small picture of the
// screen when saved, the heroine, the chapter, the date and time and the page's first
// line (or 空き, 破損, a newer version's save). Arrows move between the slots (and over
// the edge to the other page), PageUp and PageDown change the page, Enter or Space
// chooses, Esc or a right click leaves and puts the screen back as it was. The pointer
// picks a slot, a page tab or 戻る. Saving over a slot asks first; loading during a match
// asks first, as the match is given up.
//
// Saving takes a ready story page as the player reads it (not while looking back or with
// the window hidden). Loading works from the ready title, a story page, the gallery and a
// match. A loaded page looks as it did when saved, and looking back shows the pages before
// it. Where the story's script changed since the save, the page is found again by its text
// near its old place in the chapter, or else the chapter starts from its first page.
//
// While the screen is open it takes every key, press, move and wheel turn; the story's
// timers stand still (the reader's and a match's).
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "app/saves.h"
#include "platform/access.h"
#include "platform/bitmap.h"
#include "platform/host.h"

class TForm1;

class SaveScreen {
 public:
  explicit SaveScreen(TForm1& form);
  SaveScreen(const SaveScreen&) = delete;
  SaveScreen& operator=(const SaveScreen&) = delete;

  bool IsOpen() const { return mode_ != Mode::Closed; }
  // Whether each command can act now.
  bool CanSave() const;
  bool CanLoad() const;
  bool CanResume() const;
  // セーブ, ロード and 続きから enabled as they can act (after every event).
  void UpdateMenus();

  // ---- the commands
  void ShowSave();   // セーブ
  void ShowLoad();   // ロード
  void QuickSave();  // F5
  void QuickLoad();  // F9
  void Resume();     // 続きから

  // ---- input: true when the save screen (or F5, F9) took it
  bool Key(plat::Key key);
  bool Press(plat::MouseButton button, int x, int y);
  bool Move(int x, int y);
  bool Release(plat::MouseButton button, int x, int y);
  bool Wheel(int notches);

  // ---- the story's moments
  // After the kept files were read: whether a place to resume is kept.
  void Started();
  // A page was drawn: it is the place 続きから resumes at.
  void PageShown();
  // A scene change begins: the screen is given up (the wipe starts from what it shows).
  void SceneChanging();

  // What the open screen says to assistive technology: its slots (or the question) as
  // buttons, the chosen one focused. False while it is closed.
  bool Describe(plat::SpokenScreen& out) const;

  saves::Saves& Files() { return files_; }

  // The place on the screen as a save: the story's state, where the page stands in its
  // chapter and the slot's face (with `screen`'s picture, when given). Empty when the
  // screen shows no place (CanSave).
  std::optional<saves::Record> Take(const plat::Bitmap* screen) const;
  // The record made to fit the script in use: the same lines when the script is the same,
  // else the page found by its text near its place in the chapter, else the chapter's
  // first page (`moved` says so). Empty when it fits nowhere: `why` says why.
  std::optional<Progress> Land(const saves::Record& record, bool& moved, QString& why) const;

  // The layout, for the pointer and for tests.
  static constexpr int kPerPage = 6;
  static plat::Rect SlotRect(int onPage);  // 0 … 5
  static plat::Rect ThumbRect(int onPage);
  static plat::Rect PageTabRect(int page);  // 0, 1
  static plat::Rect BackRect();
  static plat::Rect AnswerRect(int answer);  // 0 はい, 1 いいえ (or the notice's OK)

 private:
  enum class Mode { Closed, Save, Load };
  enum class Ask { None, Overwrite, GiveUpMatch, Notice };
  enum class Act { None, Left, Right, Up, Down, PrevPage, NextPage, Choose, Leave };

  // The pages of the chapter starting at `start` in the script in use (kept for the next ask).
  const std::vector<Reader::PageRecord>& PagesOf(uint16_t start) const;
  void Show(Mode mode);
  void OpenAs(Mode mode);
  // Opens over the screen as it is: only a question or a notice when `overlayOnly`.
  void Cover(Mode mode, bool overlayOnly);
  void Close(bool putBack);
  void ReadSlots();
  void Choose(int slot);
  void SaveInto(int slot);
  bool LoadFrom(const saves::Record& record);
  void Do(Act act);
  void Answer(int answer);
  void Notify(const QString& line1, const QString& line2 = QString());
  void Draw();
  void DrawSlot(int onPage);
  void DrawAsk();
  // The question or notice shown: its two lines and its answers' words.
  void AskWords(QString lines[2], QString answers[2]) const;
  // What a slot says in words.
  QString SlotWords(int n) const;
  int Selected() const { return page_ * kPerPage + cursor_ + 1; }  // 1 … kSlots
  void HoldMatch();
  void LetMatchGo();
  bool InMatch() const;
  void Said(const QString& line) const;

  TForm1& form_;
  saves::Saves files_;
  Mode mode_ = Mode::Closed;
  int page_ = 0;
  int cursor_ = 0;  // the slot chosen on the page, 0 … 5
  Ask ask_ = Ask::None;
  int answer_ = 1;  // the answer chosen (いいえ first)
  QString notice_[2];
  saves::Slot slots_[saves::kSlots + 1];  // 1 … kSlots, as read when the screen opened
  std::optional<saves::Record> taking_;   // the place a save takes (the screen it opened over)
  plat::Bitmap under_;                    // the screen the save screen was opened over
  plat::Bitmap backdrop_;                 // its background, darkened
  bool heldPlay_ = false, heldKoma_ = false;  // the match's timers, held while open
  mutable std::vector<Reader::PageRecord> pages_;  // PagesOf's last answer, in the order shown
  mutable uint16_t pagesStart_ = 0;
  mutable QString pagesScenario_;
  bool releaseTaken_ = false;  // the next release belongs to a press the screen took
  bool overlayOnly_ = false;  // only a question or a notice over the screen (F5, F9)
  bool resumeKept_ = false;
  std::shared_ptr<const saves::Record> resumePlace_;  // the last page this run showed  // a place to resume is kept (read at start, kept since)
  std::optional<saves::Record> quickLoading_;  // F9 in a match, while the player is asked
};
