// What the game keeps between runs: the player's settings, the pages read (for the skip)
// and the pictures seen (for the gallery). Nothing else is kept: the story's progress, the
// matches and the title's flow start anew in every run.
//
// Three small UTF-8 text files, each a header line, its body and a closing "end" line:
//   CONFIG/towareze/settings.txt   "towareze settings 1", then key=value lines
//   DATA/towareze/read.txt         "towareze read-marks 1", then per scenario one line:
//                                  the SHA-256 of the script text (64 hex digits) and the
//                                  numbers of the script lines read, separated by spaces
//   DATA/towareze/gallery.txt      "towareze pictures-seen 1", then one picture number a line
// CONFIG and DATA are the desktop's config and data folders ($XDG_CONFIG_HOME, by default
// ~/.config, and $XDG_DATA_HOME, by default ~/.local/share).
//
// Every change is saved at once, so a game that is killed keeps what it had saved. A save
// holds a lock file beside the file (NAME.lock), reads the file again, merges (read marks
// and pictures seen only grow; settings keep the other game's values for keys this game
// did not change) and replaces the file atomically, so two games running at once lose
// nothing and a crash mid-write leaves the old file or the new one.
//
// A file that is missing is a first run. A file that cannot be taken as it is (empty,
// truncated, not text, another kind or version, over 1 MiB, unreadable, not a plain file)
// gives the defaults for what it held, one line on stderr, and is renamed NAME.bad (or
// NAME.2.bad …) rather than overwritten. A folder that cannot be written: the game plays
// on and says so once on stderr. Nothing here throws or shows a box.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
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

class Store;

// The player's settings: key → value, with typed reads and a save on every change. Keys
// are lower-case words with '-' or '.', e.g. "sound-effects". A key that is not in the
// file, or whose value is not of the asked type or range, reads as the fallback given.
// Keys this version does not know are kept as they are.
class Settings {
 public:
  bool Bool(const QString& key, bool fallback) const;  // "on" / "off"
  int Int(const QString& key, int fallback, int min, int max) const;
  QString Text(const QString& key, const QString& fallback) const;
  void SetBool(const QString& key, bool value);
  void SetInt(const QString& key, int value);
  void SetText(const QString& key, const QString& value);  // one line, no control characters

 private:
  friend class Store;
  void Set(const QString& key, const QString& value);
  void ReportBadValue(const QString& key, const QString& fallback) const;
  Store* store_ = nullptr;
  std::map<QString, QString> values_;   // as loaded, with this run's changes
  std::map<QString, QString> changed_;  // this run's changes, laid over the file at a save
  mutable std::set<QString> reported_;  // keys whose bad value has been reported
};

class Store {
 public:
  // Where the lines for stderr go; tests catch them.
  using Reporter = std::function<void(const QString& line)>;

  Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Reads what is kept in `places`, once, before the window is created.
  void Open(const Places& places);
  void SetReporter(Reporter reporter) { report_ = std::move(reporter); }
  bool Keeping() const { return !places_.dataDir.isEmpty() || !places_.configDir.isEmpty(); }
  const Places& Where() const { return places_; }

  Settings& settings() { return settings_; }

  // Pictures seen in earlier runs (n is 1 or 2), and the record of one more.
  bool PictureSeen(int n) const { return pictures_.count(n) > 0; }
  void MarkPictureSeen(int n);

  // The scenario now read, by its text: returns the script lines read in earlier runs of
  // this same text. Marks kept for another text are not used (but are kept).
  std::set<uint16_t> UseScenario(const char* text, size_t size);
  void MarkRead(uint16_t line);

  // The file names inside the folders.
  static const char* const kSettingsFile;
  static const char* const kReadFile;
  static const char* const kGalleryFile;

 private:
  friend class Settings;
  struct Kind;
  static const Kind kSettings, kMarks, kPictures;
  void Load(const Kind& kind);
  void Save(const Kind& kind);
  bool TakeSettings(const QStringList& body, bool atLoad);
  QStringList ComposeSettings() const;
  bool TakePictures(const QStringList& body, bool atLoad);
  QStringList ComposePictures() const;
  bool TakeMarks(const QStringList& body, bool atLoad);
  QStringList ComposeMarks() const;
  void RememberScenario(const QString& hash);
  QString PathOf(const char* file) const;
  void Report(const QString& line) const;
  void CannotWrite(const QString& path, const QString& why);

  Places places_;
  Reporter report_;
  bool writeReported_ = false;
  Settings settings_;
  std::map<QString, QString> settingsOnDisk_;  // read back at a save, under this run's changes
  std::set<int> pictures_;
  // Read marks by scenario hash, and the order the scenarios had in the file.
  std::map<QString, std::set<uint16_t>> marks_;
  std::vector<QString> scenarioOrder_;  // every scenario met, in the file's order
  QString scenario_;  // the hash of the script in use; empty before one is read
};

}  // namespace keep
