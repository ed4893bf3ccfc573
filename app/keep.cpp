// What the game keeps between runs (see keep.h for the files, their format and when
// they are saved; keep_file.h for one file on disk).
#include "app/keep.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "app/keep_file.h"

namespace keep {

const char* const Store::kSettingsFile = "settings.txt";
const char* const Store::kReadFile = "read.txt";
const char* const Store::kGalleryFile = "gallery.txt";

namespace {

// ---- the preferences' keys: the one place that names them

// A preference's key in settings.txt and the values it may take: "on" / "off" for a
// flag, a whole number within [min, max] for a number.
struct PrefKey {
  const char* key;
  bool Prefs::*flag = nullptr;
  int Prefs::*number = nullptr;
  int min = 0, max = 0;
  PrefKey(const char* k, bool Prefs::*f) : key(k), flag(f) {}
  PrefKey(const char* k, int Prefs::*n, int lo, int hi) : key(k), number(n), min(lo), max(hi) {}

  QString Text(const Prefs& p) const {
    if (flag) return p.*flag ? QStringLiteral("on") : QStringLiteral("off");
    return QString::number(p.*number);
  }
  bool Take(const QString& text, Prefs& p) const {
    if (flag) {
      if (text != QLatin1String("on") && text != QLatin1String("off")) return false;
      p.*flag = text == QLatin1String("on");
      return true;
    }
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) return false;
    p.*number = v;
    return true;
  }
};

const PrefKey kPrefKeys[] = {
    {"sound-effects", &Prefs::soundEffects},
    {"sound-volume", &Prefs::soundVolume, 0, 100},
    {"auto-advance", &Prefs::autoAdvance},
    {"window-zoom", &Prefs::windowZoom, 0, 64},
    {"full-screen", &Prefs::fullScreen},
    {"opponent-level", &Prefs::opponentLevel, 0, 6},
    {"mark-last-move", &Prefs::markLastMove},
    {"mark-legal-cells", &Prefs::markLegalCells},
};

// ---- the three files

enum Kind { kSettings, kPictures, kMarks, kKinds };

struct KindInfo {
  const char* file;
  bool inConfig;
  const char* header;
  const char* holds;
};

const KindInfo kInfo[kKinds] = {
    {Store::kSettingsFile, true, "towareze settings 1", "the settings"},
    {Store::kGalleryFile, false, "towareze pictures-seen 1", "the pictures seen"},
    {Store::kReadFile, false, "towareze read-marks 1", "the pages read"},
};

QString DirOf(const Places& p, Kind k) { return kInfo[k].inConfig ? p.configDir : p.dataDir; }
QString PathOf(const Places& p, Kind k) {
  const QString dir = DirOf(p, k);
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QLatin1String(kInfo[k].file);
}

// At most this many scenarios keep their read marks in read.txt; the one in use comes
// first, and others are dropped from the end once the file would pass half its limit.
constexpr int kMaxScenarios = 8;
constexpr int kMaxValueChars = 1024;

bool ValidKey(const QString& key) {
  static const QRegularExpression re(QStringLiteral("^[a-z0-9][a-z0-9.-]{0,63}$"));
  return re.match(key).hasMatch();
}

bool ValidValue(const QString& value) {
  if (value.size() > kMaxValueChars) return false;
  for (QChar c : value)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

bool ParseSettings(const QStringList& body, std::map<QString, QString>& out) {
  for (const QString& line : body) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    const QString key = line.left(eq), value = line.mid(eq + 1);
    if (!ValidKey(key) || !ValidValue(value) || out.count(key)) return false;
    out[key] = value;
  }
  return true;
}

bool ParsePictures(const QStringList& body, std::set<int>& out) {
  for (const QString& line : body) {
    if (line != QLatin1String("1") && line != QLatin1String("2")) return false;
    out.insert(line.toInt());
  }
  return true;
}

// Which script lines are read, for one scenario: one bit a line number.
struct LineSet {
  std::array<uint64_t, 65536 / 64> bits{};
  bool Test(uint16_t n) const { return bits[n >> 6] >> (n & 63) & 1; }
  bool Set(uint16_t n) {
    const uint64_t bit = uint64_t(1) << (n & 63);
    if (bits[n >> 6] & bit) return false;
    bits[n >> 6] |= bit;
    return true;
  }
  void Add(const LineSet& other) {
    for (size_t i = 0; i < bits.size(); ++i) bits[i] |= other.bits[i];
  }
  bool Empty() const {
    return std::all_of(bits.begin(), bits.end(), [](uint64_t w) { return w == 0; });
  }
};

struct MarksFile {
  std::map<QString, LineSet> byScenario;
  std::vector<QString> order;  // as the file had them
};

bool ValidHash(QStringView hash) {
  if (hash.size() != 64) return false;
  for (QChar c : hash)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

bool ParseMarks(const QStringList& body, MarksFile& out) {
  for (const QString& line : body) {
    const QList<QStringView> words = QStringView(line).split(QLatin1Char(' '));
    if (!ValidHash(words.first())) return false;
    const QString hash = words.first().toString();
    // The game never writes more than kMaxScenarios lines; more are checked but not
    // taken, so a file cannot make the game hold more than that many sets of lines.
    LineSet spare;
    LineSet* marks = &spare;
    if (out.byScenario.count(hash) || int(out.order.size()) < kMaxScenarios) {
      if (!out.byScenario.count(hash)) out.order.push_back(hash);
      marks = &out.byScenario[hash];
    }
    for (qsizetype i = 1; i < words.size(); ++i) {
      const QStringView word = words[i];
      if (word.isEmpty() || word.size() > 5) return false;
      uint value = 0;
      for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        value = value * 10 + (c.unicode() - '0');
      }
      if (value > 65535) return false;
      marks->Set(static_cast<uint16_t>(value));
    }
  }
  return true;
}

// The scenario in use first, then the others as the file had them, while the file
// stays well under its limit.
QByteArray ComposeMarks(const MarksFile& marks, const QString& inUse) {
  std::vector<QString> order;
  if (!inUse.isEmpty()) order.push_back(inUse);
  for (const QString& hash : marks.order)
    if (hash != inUse) order.push_back(hash);
  QByteArray body;
  int lines = 0;
  for (const QString& hash : order) {
    const auto it = marks.byScenario.find(hash);
    if (it == marks.byScenario.end() || it->second.Empty()) continue;
    QByteArray line = hash.toLatin1();
    char number[8];
    for (uint n = 0; n < 65536; ++n)
      if (it->second.Test(static_cast<uint16_t>(n))) {
        const int len = std::snprintf(number, sizeof number, " %u", n);
        line.append(number, len);
      }
    if (lines > 0 && (lines >= kMaxScenarios || body.size() + line.size() > kMaxFileBytes / 2)) break;
    body += line + '\n';
    ++lines;
  }
  return body;
}

using Clock = std::chrono::steady_clock;

}  // namespace

Places StandardPlaces() {
  Places p;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!config.isEmpty()) p.configDir = config + QStringLiteral("/towareze");
  if (!data.isEmpty()) p.dataDir = data + QStringLiteral("/towareze");
  return p;
}

// ---- the writer: a thread of the store's own that does every save

class Store::Writer {
 public:
  Writer(Store& store, MarksFile marks, std::set<int> pictures)
      : store_(store), places_(store.places_), marks_(std::move(marks)), pictures_(std::move(pictures)) {
    thread_ = std::thread([this] { Run(); });
  }

  ~Writer() {
    // At quit another game's save may hold a lock for a moment: a few tries more.
    for (int i = 0; i < 4; ++i) {
      Flush();
      std::lock_guard<std::mutex> l(m_);
      bool held = false;
      EachJob([&](const Job& j) { held = held || (StateOf(j).dirty && StateOf(j).held); });
      if (!held) break;
    }
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Nothing tries again after this: what could not be saved is said.
    EachJob([&](const Job& j) {
      if (StateOf(j).dirty)
        store_.Report(QStringLiteral("towareze: what changed in %1 since it was last saved is not kept (%2)")
                          .arg(PathOfJob(j), StateOf(j).lastWhy));
    });
  }

  void PrefChanged(const QString& key, const QString& value) {
    std::lock_guard<std::mutex> l(m_);
    pendingPrefs_[key] = value;
    Due(files_[kSettings], Clock::now());
  }
  void PictureSeen(int n) {
    std::lock_guard<std::mutex> l(m_);
    pendingPictures_.insert(n);
    Due(files_[kPictures], Clock::now());
  }
  void Marked(const QString& scenario, uint16_t line) {
    std::lock_guard<std::mutex> l(m_);
    pendingMarks_.emplace_back(scenario, line);
    // At most once a second: right away after a quiet second, else a second after the
    // last save of the marks began.
    Due(files_[kMarks], std::max(Clock::now(), lastMarksSave_ + kAtMostEvery));
  }
  // A whole file of the data folder, saved like the read marks: at most once a second.
  void KeepWhole(const QString& name, Compose compose) {
    std::lock_guard<std::mutex> l(m_);
    Whole& w = wholes_[name];
    w.pending = std::move(compose);
    Due(w.state, std::max(Clock::now(), w.begun + kAtMostEvery));
  }
  void ScenarioInUse(const QString& scenario) {
    std::lock_guard<std::mutex> l(m_);
    pendingScenario_ = scenario;
  }

  void Flush() {
    std::unique_lock<std::mutex> l(m_);
    const uint64_t ask = ++flushAsked_;
    wake_.notify_all();
    idle_.wait(l, [&] { return flushDone_ >= ask; });
  }

 private:
  // The read marks and the whole files are saved at most this often.
  static constexpr auto kAtMostEvery = std::chrono::seconds(1);
  // A lock another game holds is waited for this long at each try; held for longer
  // than kHeldTooLong in all, it is said on stderr (a game stopped in a debugger or by
  // the shell, or a lock file of a crashed game on another machine's shared home).
  static constexpr int kLockWaitMs = 500;
  static constexpr auto kHeldTooLong = std::chrono::seconds(5);

  enum class Outcome { Saved, Held, Failed };

  struct FileState {
    bool dirty = false;
    Clock::time_point due{};
    int failures = 0;             // in a row, for the pause before the next try
    Clock::time_point heldSince{};  // when another game's lock first stopped a save
    bool held = false;
    QString lastWhy = QStringLiteral("not tried");
  };

  // A whole file handed over by name (KeepWhole): the last composer handed over wins.
  struct Whole {
    FileState state;
    Compose pending;          // handed over by the window's thread (under m_)
    Compose compose;          // the writer's own, called off the lock
    Clock::time_point begun{};  // when its last save began
  };

  // A file the writer saves: one of the three kinds, or the whole file `whole`.
  struct Job {
    Kind kind;
    QString whole;  // when kind is kKinds
  };
  // Under m_.
  FileState& StateOf(const Job& j) { return j.kind == kKinds ? wholes_[j.whole].state : files_[j.kind]; }
  QString PathOfJob(const Job& j) const {
    return j.kind == kKinds ? places_.dataDir + QLatin1Char('/') + j.whole : PathOf(places_, j.kind);
  }
  template <class F>
  void EachJob(F f) {
    for (int k = 0; k < kKinds; ++k) f(Job{Kind(k), QString()});
    for (const auto& [name, w] : wholes_) f(Job{kKinds, name});
  }

  // Under m_. A file waiting out the pause after a failed try keeps its pause.
  void Due(FileState& f, Clock::time_point when) {
    const bool waiting = f.dirty;
    const Clock::time_point before = f.due;
    if (!f.dirty) f.due = when;
    else if (f.failures == 0 && !f.held) f.due = std::min(f.due, when);
    f.dirty = true;
    // The writer already sleeps until a file that waits is due: it is woken only for a
    // file that was not waiting, or one now due sooner (a page turn then costs no wake-up).
    if (!waiting || f.due < before) wake_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      const bool flushing = flushAsked_ > flushDone_;
      const uint64_t round = flushAsked_;
      const Clock::time_point now = Clock::now();
      std::vector<Job> due;
      Clock::time_point next = Clock::time_point::max();
      EachJob([&](const Job& j) {
        const FileState& f = StateOf(j);
        if (!f.dirty) return;
        if (flushing || f.due <= now) due.push_back(j);
        else next = std::min(next, f.due);
      });
      if (due.empty() && !flushing) {
        if (stop_) return;
        if (next == Clock::time_point::max()) wake_.wait(l);
        else wake_.wait_until(l, next);
        continue;
      }
      for (const Job& j : due) {
        StateOf(j).dirty = false;
        Collect(j);
        Whole* whole = j.kind == kKinds ? &wholes_[j.whole] : nullptr;
        l.unlock();
        QString why;
        Outcome outcome = Outcome::Failed;
        try {
          outcome = whole ? SaveWhole(PathOfJob(j), whole->compose, why) : Save(j.kind, why);
        } catch (const std::exception& e) {
          why = QString::fromUtf8(e.what());
        }
        l.lock();
        Settle(j, outcome, why);
      }
      if (flushing) {
        flushDone_ = round;
        idle_.notify_all();
      }
    }
  }

  // Under m_: takes what the window's thread handed over into the writer's own copy.
  void Collect(const Job& j) {
    if (j.kind == kKinds) {
      Whole& w = wholes_[j.whole];
      if (w.pending) w.compose = std::move(w.pending);
      w.pending = nullptr;
      w.begun = Clock::now();
      return;
    }
    switch (j.kind) {
      case kSettings:
        for (auto& [key, value] : pendingPrefs_) prefChanges_[key] = value;
        pendingPrefs_.clear();
        break;
      case kPictures:
        pictures_.insert(pendingPictures_.begin(), pendingPictures_.end());
        pendingPictures_.clear();
        break;
      case kMarks:
        lastMarksSave_ = Clock::now();
        if (!pendingScenario_.isEmpty()) inUse_ = pendingScenario_;
        for (const auto& [scenario, line] : pendingMarks_) {
          if (!marks_.byScenario.count(scenario)) marks_.order.push_back(scenario);
          marks_.byScenario[scenario].Set(line);
        }
        pendingMarks_.clear();
        break;
      default:
        break;
    }
  }

  // Under m_: what a save's outcome means for the next try and for the player.
  void Settle(const Job& j, Outcome outcome, const QString& why) {
    FileState& f = StateOf(j);
    const QString path = PathOfJob(j);
    const Clock::time_point now = Clock::now();
    if (outcome == Outcome::Saved) {
      f.failures = 0;
      f.held = false;
      failing_.erase(path);
      if (failing_.empty() && failureSaid_) {
        failureSaid_ = false;
        store_.Report(QStringLiteral("towareze: %1 is saved again").arg(path));
      }
      return;
    }
    f.lastWhy = why;
    // Tried again later, with what changes meanwhile.
    const auto pause = outcome == Outcome::Held ? std::chrono::seconds(1)
                                                : std::chrono::seconds(1 << std::min(f.failures, 4));
    if (outcome == Outcome::Failed) ++f.failures;
    f.dirty = true;
    f.due = now + pause;
    if (outcome == Outcome::Held) {
      if (!f.held) {
        f.held = true;
        f.heldSince = now;
      }
      // A moment's wait for another game's save is no failure.
      if (now - f.heldSince < kHeldTooLong) return;
      f.lastWhy = QStringLiteral("another game has held its lock for more than %1 seconds")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(kHeldTooLong).count());
    }
    failing_.insert(path);
    if (failureSaid_) return;
    failureSaid_ = true;
    store_.Report(QStringLiteral("towareze: cannot save %1 (%2); the file keeps what it held, the game plays on "
                                 "and tries again")
                      .arg(path, f.lastWhy));
  }

  // Makes the file's folder and takes its lock: Saved when both are had.
  static Outcome Take(const QString& path, QLockFile& lock, QString& why) {
    why = file::MakeFolderOf(path);
    if (!why.isEmpty()) return Outcome::Failed;
    const file::LockResult got = file::TakeLock(lock, path, kLockWaitMs);
    if (got.held) {
      why = QStringLiteral("another game holds its lock");
      return Outcome::Held;
    }
    if (!got.taken) {
      why = got.why;
      return Outcome::Failed;
    }
    return Outcome::Saved;
  }

  // One save of a whole file: composed first (off the lock), then written over the file.
  static Outcome SaveWhole(const QString& path, const Compose& compose, QString& why) {
    if (!compose) return Outcome::Saved;
    const QByteArray bytes = compose(why);
    if (!why.isEmpty()) return Outcome::Failed;
    QLockFile lock(path + QStringLiteral(".lock"));
    const Outcome taken = Take(path, lock, why);
    if (taken != Outcome::Saved) return taken;
    why = file::WriteWhole(path, bytes);
    return why.isEmpty() ? Outcome::Saved : Outcome::Failed;
  }

  // One save of one file, off the window's thread.
  Outcome Save(Kind k, QString& why) {
    const QString path = PathOf(places_, k);
    QLockFile lock(path + QStringLiteral(".lock"));
    const Outcome taken = Take(path, lock, why);
    if (taken != Outcome::Saved) return taken;
    // What another game saved meanwhile is merged in before the file is replaced.
    file::ReadResult r = file::Read(path, QLatin1String(kInfo[k].header));
    std::map<QString, QString> settingsOnDisk;
    if (r.got == file::Got::Ok) {
      bool ok = true;
      if (k == kSettings) ok = ParseSettings(r.body, settingsOnDisk);
      if (k == kPictures) {
        std::set<int> parsed;
        ok = ParsePictures(r.body, parsed);
        if (ok) pictures_.insert(parsed.begin(), parsed.end());
      }
      if (k == kMarks) {
        MarksFile parsed;
        ok = ParseMarks(r.body, parsed);
        if (ok)
          for (const QString& hash : parsed.order) {
            if (!marks_.byScenario.count(hash)) marks_.order.push_back(hash);
            marks_.byScenario[hash].Add(parsed.byScenario[hash]);
          }
      }
      if (!ok) {
        r.got = file::Got::Bad;
        r.why = QStringLiteral("holds a line that is not one of %1").arg(QLatin1String(kInfo[k].holds));
      }
    }
    if (r.got == file::Got::Bad) {
      const QString aside = file::SetAside(path);
      store_.Report(QStringLiteral("towareze: %1 %2; %3")
                        .arg(path, r.why,
                             aside.isEmpty() ? QStringLiteral("it cannot be moved aside and is not replaced")
                                             : QStringLiteral("the file is kept as %1").arg(aside)));
      if (aside.isEmpty()) {
        why = QStringLiteral("a damaged file is in its place");
        return Outcome::Failed;
      }
    }
    QByteArray bytes = QByteArray(kInfo[k].header) + '\n';
    if (k == kSettings) {
      // The file as another game may have left it, with this run's changes over it: a
      // setting this run did not change keeps the other game's value.
      for (const auto& [key, value] : prefChanges_) settingsOnDisk[key] = value;
      for (const auto& [key, value] : settingsOnDisk) bytes += (key + QLatin1Char('=') + value).toUtf8() + '\n';
    } else if (k == kPictures) {
      for (int n : pictures_) bytes += QByteArray::number(n) + '\n';
    } else {
      bytes += ComposeMarks(marks_, inUse_);
    }
    bytes += "end\n";
    why = file::WriteWhole(path, bytes);
    return why.isEmpty() ? Outcome::Saved : Outcome::Failed;
  }

  Store& store_;
  const Places places_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable wake_, idle_;
  // Handed over by the window's thread (under m_).
  std::map<QString, QString> pendingPrefs_;
  std::set<int> pendingPictures_;
  std::vector<std::pair<QString, uint16_t>> pendingMarks_;
  QString pendingScenario_;
  FileState files_[kKinds];
  uint64_t flushAsked_ = 0, flushDone_ = 0;
  bool stop_ = false;
  Clock::time_point lastMarksSave_{};
  std::map<QString, Whole> wholes_;  // by name in the data folder
  std::set<QString> failing_;  // the paths of the files whose last try failed
  bool failureSaid_ = false;  // a failure has been said, and no save has ended it yet
  // The writer's own (its thread only).
  std::map<QString, QString> prefChanges_;  // this run's changes, laid over the file
  MarksFile marks_;
  QString inUse_;
  std::set<int> pictures_;
};

// ---- the read marks

struct ReadMarks::Lines : LineSet {};

ReadMarks::ReadMarks() : lines_(std::make_shared<Lines>()) {}

void ReadMarks::UseScenario(const char* text, size_t size) {
  scenario_ = QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(text, static_cast<qsizetype>(size)), QCryptographicHash::Sha256).toHex());
  // A fresh run knows only what it reads after the script was (re)read.
  if (!store_ || !store_->Keeping()) byScenario_.clear();
  std::shared_ptr<Lines>& lines = byScenario_[scenario_];
  if (!lines) lines = std::make_shared<Lines>();
  lines_ = lines;
  if (store_) store_->ScenarioInUse(scenario_);
}

void ReadMarks::Forget() {
  scenario_.clear();
  lines_ = std::make_shared<Lines>();
}

bool ReadMarks::Read(uint16_t line) const { return lines_->Test(line); }

bool ReadMarks::Mark(uint16_t line) {
  if (!lines_->Set(line)) return false;
  if (store_ && !scenario_.isEmpty()) store_->MarkedRead(scenario_, line);
  return true;
}

// ---- Store

Store::Store() {
  marks_.store_ = this;
  report_ = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
}

Store::~Store() { writer_.reset(); }

void Store::Report(const QString& line) const {
  if (report_) report_(line);
}

namespace {

// Reads one kind of file at start, on the window's thread: it never waits for a lock.
// A damaged file is set aside under the lock when the lock is free at once; else it is
// left for the writer, which sets it aside at its first save.
template <class Take>
void LoadKind(const Places& places, Kind k, const std::function<void(const QString&)>& report, Take take) {
  const QString path = PathOf(places, k);
  if (path.isEmpty() || !QFileInfo(DirOf(places, k)).isDir()) return;  // nothing kept yet
  const QString header = QLatin1String(kInfo[k].header);
  auto readAndTake = [&] {
    file::ReadResult r = file::Read(path, header);
    if (r.got == file::Got::Ok && !take(r.body)) {
      r.got = file::Got::Bad;
      r.why = QStringLiteral("holds a line that is not one of %1").arg(QLatin1String(kInfo[k].holds));
    }
    return r;
  };
  file::ReadResult r = readAndTake();
  if (r.got != file::Got::Bad) return;
  QLockFile lock(path + QStringLiteral(".lock"));
  QString aside;
  if (file::TakeLock(lock, path, 0).taken) {
    // Another game may have mended it just now.
    r = readAndTake();
    if (r.got != file::Got::Bad) return;
    aside = file::SetAside(path);
  }
  report(QStringLiteral("towareze: %1 %2; %3 start from nothing; %4")
             .arg(path, r.why, QLatin1String(kInfo[k].holds),
                  aside.isEmpty() ? QStringLiteral("the file is left as it is")
                                  : QStringLiteral("the file is kept as %1").arg(aside)));
}

}  // namespace

void Store::Open(const Places& places) {
  writer_.reset();
  places_ = places;
  const auto report = [this](const QString& line) { Report(line); };
  MarksFile marks;
  try {
    std::map<QString, QString> settings;
    LoadKind(places_, kSettings, report, [&](const QStringList& body) {
      settings.clear();
      return ParseSettings(body, settings);
    });
    for (const PrefKey& pref : kPrefKeys) {
      const auto it = settings.find(QLatin1String(pref.key));
      if (it == settings.end() || pref.Take(it->second, prefs_)) continue;
      Report(QStringLiteral("towareze: %1: %2=%3 is not a value of that setting; %4 is used")
                 .arg(PathOf(places_, kSettings), QLatin1String(pref.key),
                      file::Printable(QStringView(it->second).left(40)), pref.Text(prefs_)));
    }
    LoadKind(places_, kPictures, report, [&](const QStringList& body) {
      std::set<int> parsed;
      if (!ParsePictures(body, parsed)) return false;
      pictures_.insert(parsed.begin(), parsed.end());
      return true;
    });
    LoadKind(places_, kMarks, report, [&](const QStringList& body) {
      marks = MarksFile();
      return ParseMarks(body, marks);
    });
  } catch (const std::exception& e) {
    Report(QStringLiteral("towareze: what the game keeps could not be read (%1)").arg(QString::fromUtf8(e.what())));
  }
  for (const auto& [hash, lines] : marks.byScenario) {
    auto kept = std::make_shared<ReadMarks::Lines>();
    kept->Add(lines);
    marks_.byScenario_[hash] = kept;
  }
  if (Keeping()) writer_ = std::make_unique<Writer>(*this, std::move(marks), pictures_);
}

void Store::SetPrefs(const Prefs& prefs) {
  for (const PrefKey& pref : kPrefKeys) {
    const QString before = pref.Text(prefs_), after = pref.Text(prefs);
    if (before == after) continue;
    if (!pref.Take(after, prefs_)) continue;  // out of its range: not taken, not kept
    if (writer_) writer_->PrefChanged(QLatin1String(pref.key), after);
  }
}

void Store::MarkPictureSeen(int n) {
  if ((n != 1 && n != 2) || pictures_.count(n)) return;
  pictures_.insert(n);
  if (writer_) writer_->PictureSeen(n);
}

void Store::MarkedRead(const QString& scenario, uint16_t line) {
  if (writer_) writer_->Marked(scenario, line);
}

void Store::ScenarioInUse(const QString& scenario) {
  if (writer_) writer_->ScenarioInUse(scenario);
}

void Store::KeepWhole(const QString& name, Compose compose) {
  if (writer_ && !places_.dataDir.isEmpty()) writer_->KeepWhole(name, std::move(compose));
}

void Store::Flush() {
  if (writer_) writer_->Flush();
}

}  // namespace keep
