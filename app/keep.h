// What the game keeps between runs: the player's preferences, the pages read (for the
// skip) and the pictures seen (for the gallery). The places a player saved and the place
// 続きから resumes at are files of their own (saves.h); the resume place is saved by this
// store's writer (KeepWhole). The matches and the title's flow start anew in every run.
//
// Three small UTF-8 text files, each a header line, its body and a closing "end" line:
//   CONFIG/towareze/settings.txt   "towareze settings 1", then key=value lines
//   DATA/towareze/read.txt         "towareze read-marks 1", then per scenario one line:
//                                  the SHA-256 of the script text (64 hex digits) and the
//                                  numbers of the script lines read, separated by spaces
//   DATA/towareze/gallery.txt      "towareze pictures-seen 1", then one picture number a line
// CONFIG and DATA are the desktop's config and data folders ($XDG_CONFIG_HOME, by default
// ~/.config, and $XDG_DATA_HOME, by default ~/.local/share). How each file is read,
// written and set aside: keep_file.h.
//
// The window's thread never touches a file after Open: it asks and changes what is in
// memory, and a writer thread of the store's own saves. When it saves:
//  - the preferences and the pictures seen: at once, in the background;
//  - the pages read: at most once a second (a page read after a quiet second at once,
//    the pages that follow it with the next save, a second after that one began), so a
//    game that is killed loses at most the pages of its last second;
//  - everything not yet saved: at Flush, which the store's destructor runs at quit.
// A save holds a lock file beside the file (NAME.lock), reads the file again, merges
// (read marks and pictures seen only grow; the settings keep the other game's values for
// keys this run did not change, and keys this version does not know) and replaces the
// file atomically, so two games running at once lose nothing and a crash or a full disk
// mid-write leaves the old file whole. A save that fails (no space, a read-only folder, a
// lock another game keeps for more than a few seconds) is said once on stderr and tried
// again a little later; once it succeeds again, that is said too, and a new failure
// after it is said again.
//
// A file that is missing is a first run. A file that cannot be taken as it is (empty,
// truncated, not text, another kind or version, over 1 MiB, unreadable, not a plain file)
// gives the defaults for what it held, one line on stderr, and is renamed NAME.bad (or
// NAME.2.bad … NAME.9.bad; when all ten are taken, the oldest of them is replaced) rather
// than overwritten. Nothing here throws or shows a box.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace keep {

// Files larger than this are refused without being read.
constexpr qint64 kMaxFileBytes = 1 << 20;

// The folders the files live in. An empty folder keeps nothing: nothing is read from it
// and nothing is written (a fresh run, and every test that does not set one).
struct Places {
  QString configDir;  // settings.txt
  QString dataDir;    // read.txt, gallery.txt
};

// The desktop's places: $XDG_CONFIG_HOME/towareze and $XDG_DATA_HOME/towareze (Qt's
// generic config and data locations).
Places StandardPlaces();

// The player's preferences, as the game uses them. Each field has one line in the table
// of keys in keep.cpp (kPrefKeys: its key in settings.txt and the values it may take);
// a new preference is a field here and a line there.
struct Prefs {
  bool soundEffects = true;  // 効果音
  int soundVolume = 100;     // 音量, in percent: 0, 25, 50, 75 or 100
  bool autoAdvance = false;  // オート, as the player last chose it
  int windowZoom = 0;        // the window's zoom; 0: the largest that fits the screen
  bool fullScreen = false;   // 全画面
  int opponentLevel = 0;     // レベル: 0 おまかせ (level 3 in every match), 1 … 6
  bool markLastMove = false;   // 最後の一手に印
  bool markLegalCells = false; // 置ける場所に点
};

class Store;

// The script lines read: those that began a page or held a picture tag when they were
// shown, in this run and, for the same script text, in earlier runs. Line numbers stay
// the same when a route is read again from the title; another script text starts unread.
// Asking and marking cost the same however much was read, and never touch a file.
class ReadMarks {
 public:
  ReadMarks();
  // The script now read, by its text: the lines read of it in earlier runs count as read.
  // Marks kept for another text are not used (but stay kept). In a run that keeps
  // nothing, the lines read before the script is read anew are forgotten.
  void UseScenario(const char* text, size_t size);
  // No script in use (while one is being loaded): no line counts as read.
  void Forget();
  bool Read(uint16_t line) const;
  // The hash of the script text in use (SHA-256, 64 lowercase hex digits; empty: none).
  const QString& Scenario() const { return scenario_; }
  // Marks a line read; true when it had not been read before.
  bool Mark(uint16_t line);

 private:
  friend class Store;
  struct Lines;
  Store* store_ = nullptr;
  std::map<QString, std::shared_ptr<Lines>> byScenario_;  // every text met, by its hash
  QString scenario_;                                       // the hash of the text in use
  std::shared_ptr<Lines> lines_;                           // its lines (never null)
};

class Store {
 public:
  // Where the lines for stderr go; tests catch them. It is called from the writer thread
  // too (one call at a time).
  using Reporter = std::function<void(const QString& line)>;

  Store();
  ~Store();  // saves what is not saved yet (Flush)
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Set before Open.
  void SetReporter(Reporter reporter) { report_ = std::move(reporter); }
  // Reads what is kept in `places`, once, before the window is created, and starts the
  // writer. It never waits for another game's lock.
  void Open(const Places& places);
  bool Keeping() const { return !places_.dataDir.isEmpty() || !places_.configDir.isEmpty(); }
  const Places& Where() const { return places_; }

  // The preferences: as kept, with this run's changes. A change is saved in the
  // background; only the fields that changed are written over the file.
  const Prefs& prefs() const { return prefs_; }
  void SetPrefs(const Prefs& prefs);
  template <class T>
  void Set(T Prefs::*field, T value) {
    Prefs p = prefs_;
    p.*field = value;
    SetPrefs(p);
  }

  ReadMarks& marks() { return marks_; }

  // Pictures seen in earlier runs or this one (n is 1 or 2), and the record of one more.
  bool PictureSeen(int n) const { return pictures_.count(n) > 0; }
  void MarkPictureSeen(int n);

  // Saves a whole file of the data folder, `name` inside it ("saves/resume.sav"), made
  // by `compose` on the writer's thread: at most once a second (at once after a quiet
  // second), under the file's lock, written whole and atomically, tried again and said
  // on stderr as the other files are, and at Flush. The file is replaced, not merged;
  // the last composer handed over for a name wins. `compose` returns the file's bytes,
  // or sets `why` when there is nothing it can save (a failure, said and tried again).
  // A store that keeps nothing does nothing.
  using Compose = std::function<QByteArray(QString& why)>;
  void KeepWhole(const QString& name, Compose compose);

  // Writes everything not saved yet, now, and waits for it: one try for each file (a
  // lock another game holds is waited for half a second). At quit, and in tests.
  void Flush();

  // The file names inside the folders.
  static const char* const kSettingsFile;
  static const char* const kReadFile;
  static const char* const kGalleryFile;

 private:
  friend class ReadMarks;
  class Writer;
  void Report(const QString& line) const;
  void LoadPrefs();
  void LoadPictures();
  void LoadMarks();
  void MarkedRead(const QString& scenario, uint16_t line);
  void ScenarioInUse(const QString& scenario);

  Places places_;
  Reporter report_;
  Prefs prefs_;
  std::set<int> pictures_;
  ReadMarks marks_;
  std::unique_ptr<Writer> writer_;  // null when nothing is kept
};

}  // namespace keep
