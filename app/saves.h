// Saved places: the slots a player saves into and loads from, the quick slot (F5, F9)
// and the place 続きから resumes at. Each is one small UTF-8 text file in the data
// folder, DATA/towareze/saves/ (DATA as for the kept files, app/keep.h):
//   slot-01.sav … slot-12.sav   the numbered slots of the save and load screen
//   quick.sav                   the quick slot
//   resume.sav                  the last page shown, kept as pages turn
//
// A file is its header line "towareze save 1", key=value lines and a closing "end" line.
// It holds the place twice over: as the line numbers of the script it was made with
// (with that script's hash), and as the chapter's label, the page's number within the
// chapter and a hash of the page's text, so a save made with an earlier script still
// finds its page when the lines have moved (the game does that finding). The slot's face
// (date and time, the page's first line, a small picture of the screen) is kept too.
//
// Reading never throws and never shows a box: a file that cannot be taken as it is is
// read as damaged, said once on stderr and renamed NAME.bad (as the kept files are); a
// file of a newer format is read as newer and left as it is. Writing is whole and
// atomic under the file's lock (keep_file.h), so no failure of the disk loses the old
// save, and two games saving at once lose nothing: a slot another game saved since the
// player was shown it is not written over.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <set>

#include "app/progress.h"

namespace keep {
class Store;
}

namespace saves {

constexpr int kSlots = 12;        // the numbered slots, 1 … kSlots
constexpr int kQuickSlot = 0;     // F5 and F9
constexpr int kResumeSlot = -1;   // 続きから
// The small picture of the screen in a slot: the 640×480 screen at a fifth.
constexpr int kThumbW = 128, kThumbH = 96;
// The newest format this game reads and the one it writes.
constexpr int kFormat = 1;

struct Record {
  // The story's state, with line numbers in the script the save was made with.
  Progress place;
  QByteArray scriptHash;   // SHA-256 of that script's text: 64 lowercase hex digits
  QByteArray label;        // the chapter's label line ("*rinoha_2"): printable ASCII
  int pageInChapter = 0;   // the live page's place among its chapter's pages, 0 the first
  QByteArray pageHash;     // hash of the live page's text lines: 16 lowercase hex digits
  // The slot's face.
  QDateTime savedAt;       // local time, to the second
  QString firstLine;       // the live page's first line as the screen shows it
  QImage thumb;            // kThumbW × kThumbH, Format_RGB32; null: none (the resume place)
  QString gameVersion;     // the version of the game that saved it

  bool operator==(const Record& o) const;
};

enum class Decoded { Ok, Damaged, Newer };

// The file's bytes. Encode(r) decodes to r again, for a record whose fields are within
// their ranges and whose savedAt is to the second (the first line is written as one line
// of at most 640 characters, control characters as spaces).
QByteArray Encode(const Record& r);
// Reads a file's bytes: Ok fills `out`; Damaged and Newer say why in `why` (for Newer:
// the format found). Any bytes at all are safe to give.
Decoded Decode(const QByteArray& bytes, Record& out, QString& why);

enum class SlotState { Empty, Ok, Damaged, Newer };

struct Slot {
  SlotState state = SlotState::Empty;
  Record record;     // when Ok
  QString why;       // when Damaged or Newer: what is wrong, for stderr
  QByteArray stamp;  // what the file held when read (empty: no file), for Write's check
};

class Saves {
 public:
  using Reporter = std::function<void(const QString& line)>;

  // Keeps its files in the kept files' data folder (kept.Where().dataDir + "/saves"),
  // taken at each call. A store that keeps nothing (--fresh, and tests that set no
  // folder) reads every slot as empty and writes nothing. Lines for stderr go to
  // `report` (by default stderr itself).
  explicit Saves(keep::Store& kept, Reporter report = {});

  bool Keeping() const;
  QString PathOf(int slot) const;

  // Reads one slot now, on the caller's thread (a file is at most keep::kMaxFileBytes).
  // A damaged file is said once, renamed aside and read as Damaged.
  Slot Read(int slot);

  // A record that would not read back (a field out of its range) is never written: Write
  // says why, and KeepResume's save fails as a kept file's does, said on stderr.
  // Saves now: under the file's lock, written whole, flushed and renamed over the old
  // file. With `expect` (a stamp Read gave), nothing is written when the file no longer
  // holds what it held then: another game saved there meanwhile. Returns an empty string
  // when saved, or why nothing was saved (the old file is whole).
  QString Write(int slot, const Record& r, const QByteArray* expect = nullptr);

  // The place 続きから resumes at, handed to the kept files' writer: saved in the
  // background, at most once a second (at once after a quiet second) and at quit, so the
  // page's turn never waits for the disk. The last place handed over wins.
  void KeepResume(Record r);
  // The same for a place the caller keeps too (the game answers 続きから from it in the
  // same run): shared, never copied.
  void KeepResume(std::shared_ptr<const Record> r);

 private:
  keep::Store& kept_;
  Reporter report_;
  // The files already said on stderr, by path and stamp: a newer game's save (or a
  // damaged file that cannot be moved aside) is said once, however often it is read.
  std::set<QByteArray> said_;
};

}  // namespace saves
