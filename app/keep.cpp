// What the game keeps between runs (see keep.h for the files and their format).
#include "app/keep.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace keep {

const char* const Store::kSettingsFile = "settings.txt";
const char* const Store::kReadFile = "read.txt";
const char* const Store::kGalleryFile = "gallery.txt";

namespace {

// At most this many scenarios keep their read marks in read.txt; the one in use comes
// first, and others are dropped from the end once the file would pass half its limit.
constexpr int kMaxScenarios = 8;
constexpr int kLockWaitMs = 2000;
constexpr int kMaxValueChars = 1024;

QString Errno() { return QString::fromLocal8Bit(std::strerror(errno)); }

enum class Got { Missing, Ok, Bad };

struct ReadResult {
  Got got = Got::Missing;
  QStringList body;  // the lines between the header and "end"
  QString why;       // for Bad: what is wrong, as the end of a sentence about the file
};

// Reads a kept file whole, never more than kMaxFileBytes, never waiting on a pipe.
ReadResult ReadKept(const QString& path, const QString& header) {
  ReadResult r;
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    const int err = errno;
    struct stat lst {};
    if (err == ENOENT && ::lstat(name.constData(), &lst) != 0) return r;  // nothing there: a first run
    errno = err;
    r.got = Got::Bad;
    r.why = QStringLiteral("cannot be read (%1)").arg(Errno());
    return r;
  }
  r.got = Got::Bad;
  if (!S_ISREG(st.st_mode)) {
    r.why = QStringLiteral("is not a plain file");
    return r;
  }
  if (st.st_size > kMaxFileBytes) {
    r.why = QStringLiteral("is larger than %1 bytes").arg(kMaxFileBytes);
    return r;
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.why = QStringLiteral("cannot be read (%1)").arg(Errno());
    return r;
  }
  // One byte more than the file had, to see a file that grows while it is read.
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
  qint64 got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.why = QStringLiteral("cannot be read (%1)").arg(Errno());
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  if (got == bytes.size()) {
    r.why = QStringLiteral("grew while it was read");
    return r;
  }
  bytes.truncate(static_cast<int>(got));
  if (bytes.contains('\0')) {
    r.why = QStringLiteral("is not text");
    return r;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) {
    r.why = QStringLiteral("is not UTF-8 text");
    return r;
  }
  QStringList lines = text.split(QLatin1Char('\n'));
  const bool endsWithNewline = !lines.isEmpty() && lines.last().isEmpty();
  if (endsWithNewline) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (lines.isEmpty() || lines.first().isEmpty()) {
    r.why = QStringLiteral("is empty");
    return r;
  }
  if (lines.first() != header) {
    const QString kind = header.section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ');
    r.why = lines.first().startsWith(kind) ? QStringLiteral("is of another version (\"%1\")").arg(lines.first().left(60))
                                           : QStringLiteral("is not a \"%1\" file").arg(header);
    return r;
  }
  if (lines.size() < 2 || lines.last() != QLatin1String("end") || !endsWithNewline) {
    r.why = QStringLiteral("is cut short (no \"end\" line)");
    return r;
  }
  r.got = Got::Ok;
  r.body = lines.mid(1, lines.size() - 2);
  return r;
}

// Renames a file that cannot be taken to NAME.bad, or NAME.2.bad … NAME.9.bad when
// those are taken already. Returns the new name, or empty when it could not be moved.
QString SetAside(const QString& path) {
  for (int i = 1; i <= 9; ++i) {
    const QString aside = i == 1 ? path + QStringLiteral(".bad") : path + QStringLiteral(".%1.bad").arg(i);
    struct stat st {};
    if (::lstat(QFile::encodeName(aside).constData(), &st) == 0) continue;
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) return aside;
    return QString();
  }
  return QString();
}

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

bool ValidHash(const QString& hash) {
  if (hash.size() != 64) return false;
  for (QChar c : hash)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

bool ParseLineNumber(const QString& word, uint16_t& out) {
  if (word.isEmpty() || word.size() > 5) return false;
  for (QChar c : word)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const uint value = word.toUInt();
  if (value > 65535) return false;
  out = static_cast<uint16_t>(value);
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


// Takes a kept file's lock, waiting a while for another game's save. A lock file that
// still names no owner after the wait is one a game was killed while making (a live game
// writes its details as soon as it has made the file): it is taken as stale and removed,
// where Qt would otherwise wait for it to grow old.
bool TakeLock(QLockFile& lock) {
  if (lock.tryLock(kLockWaitMs)) return true;
  qint64 pid = 0;
  QString host, app;
  if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &app)) return false;
  return lock.removeStaleLockFile() && lock.tryLock(0);
}

}  // namespace

// One kind of kept file: where it is, its header, what it holds (for the messages), and
// how its body is taken into the store and written from it.
struct Store::Kind {
  const char* file;
  bool inConfig;
  const char* header;
  const char* holds;
  bool (Store::*take)(const QStringList& body, bool atLoad);
  QStringList (Store::*compose)() const;
  QString Dir(const Places& p) const { return inConfig ? p.configDir : p.dataDir; }
  QString Path(const Places& p) const {
    return Dir(p).isEmpty() ? QString() : Dir(p) + QLatin1Char('/') + QLatin1String(file);
  }
};

const Store::Kind Store::kSettings{Store::kSettingsFile, true, "towareze settings 1", "the settings",
                                   &Store::TakeSettings, &Store::ComposeSettings};
const Store::Kind Store::kMarks{Store::kReadFile, false, "towareze read-marks 1", "the pages read",
                                &Store::TakeMarks, &Store::ComposeMarks};
const Store::Kind Store::kPictures{Store::kGalleryFile, false, "towareze pictures-seen 1", "the pictures seen",
                                   &Store::TakePictures, &Store::ComposePictures};

Places StandardPlaces() {
  Places p;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!config.isEmpty()) p.configDir = config + QStringLiteral("/towareze");
  if (!data.isEmpty()) p.dataDir = data + QStringLiteral("/towareze");
  return p;
}

// ---- Store

Store::Store() {
  settings_.store_ = this;
  report_ = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
}

QString Store::PathOf(const char* file) const {
  for (const Kind* kind : {&kSettings, &kMarks, &kPictures})
    if (!std::strcmp(kind->file, file)) return kind->Path(places_);
  return QString();
}

void Store::Report(const QString& line) const {
  if (report_) report_(line);
}

void Store::CannotWrite(const QString& path, const QString& why) {
  if (writeReported_) return;
  writeReported_ = true;
  Report(QStringLiteral("towareze: cannot save %1 (%2); the game plays on, but what changes is not kept")
             .arg(path, why));
}

void Store::Open(const Places& places) {
  places_ = places;
  for (const Kind* kind : {&kSettings, &kMarks, &kPictures}) Load(*kind);
}

void Store::Load(const Kind& kind) {
  const QString path = kind.Path(places_);
  try {
    if (path.isEmpty() || !QFileInfo(kind.Dir(places_)).isDir()) return;  // nothing kept yet
    // Under the lock, so a file another game is replacing is never taken for damaged;
    // without it (a folder that cannot be written), the file is only read.
    QLockFile lock(path + QStringLiteral(".lock"));
    const bool locked = TakeLock(lock);
    ReadResult r = ReadKept(path, QLatin1String(kind.header));
    if (r.got == Got::Ok && !(this->*kind.take)(r.body, true)) {
      r.got = Got::Bad;
      r.why = QStringLiteral("holds a line that is not one of %1").arg(QLatin1String(kind.holds));
    }
    if (r.got != Got::Bad) return;
    const QString aside = locked ? SetAside(path) : QString();
    Report(QStringLiteral("towareze: %1 %2; %3 start from nothing; %4")
               .arg(path, r.why, QLatin1String(kind.holds),
                    aside.isEmpty() ? QStringLiteral("the file is left as it is")
                                    : QStringLiteral("the file is kept as %1").arg(aside)));
  } catch (const std::exception& e) {
    Report(QStringLiteral("towareze: %1 could not be read (%2)").arg(path, QString::fromUtf8(e.what())));
  }
}

void Store::Save(const Kind& kind) {
  const QString path = kind.Path(places_);
  if (path.isEmpty()) return;  // a fresh run keeps nothing
  try {
    if (!QDir().mkpath(kind.Dir(places_))) return CannotWrite(path, QStringLiteral("cannot make its folder"));
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!TakeLock(lock))
      return CannotWrite(path, lock.error() == QLockFile::LockFailedError ? QStringLiteral("another game holds its lock")
                                                                          : QStringLiteral("cannot make its lock file"));
    // What another game saved meanwhile is merged in before the file is replaced.
    settingsOnDisk_.clear();
    ReadResult r = ReadKept(path, QLatin1String(kind.header));
    if (r.got == Got::Ok && !(this->*kind.take)(r.body, false)) {
      r.got = Got::Bad;
      r.why = QStringLiteral("holds a line that is not one of %1").arg(QLatin1String(kind.holds));
    }
    if (r.got == Got::Bad) {
      const QString aside = SetAside(path);
      Report(QStringLiteral("towareze: %1 %2; %3")
                 .arg(path, r.why,
                      aside.isEmpty() ? QStringLiteral("it is left as it is and not replaced")
                                      : QStringLiteral("the file is kept as %1").arg(aside)));
      if (aside.isEmpty()) return CannotWrite(path, QStringLiteral("a damaged file is in its place"));
    }
    QByteArray bytes = QByteArray(kind.header) + '\n';
    for (const QString& line : (this->*kind.compose)()) bytes += line.toUtf8() + '\n';
    bytes += "end\n";
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return CannotWrite(path, out.errorString());
    if (out.write(bytes) != bytes.size()) {
      const QString why = out.errorString();
      out.cancelWriting();
      return CannotWrite(path, why);
    }
    if (!out.commit()) return CannotWrite(path, out.errorString());
  } catch (const std::exception& e) {
    CannotWrite(path, QString::fromUtf8(e.what()));
  }
}

void Store::MarkPictureSeen(int n) {
  if ((n != 1 && n != 2) || pictures_.count(n)) return;
  pictures_.insert(n);
  Save(kPictures);
}

std::set<uint16_t> Store::UseScenario(const char* text, size_t size) {
  if (!Keeping()) return {};  // a fresh run: what was read is known only in this run
  scenario_ = QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(text, static_cast<qsizetype>(size)), QCryptographicHash::Sha256).toHex());
  RememberScenario(scenario_);
  const auto it = marks_.find(scenario_);
  return it == marks_.end() ? std::set<uint16_t>() : it->second;
}

void Store::RememberScenario(const QString& hash) {
  if (std::find(scenarioOrder_.begin(), scenarioOrder_.end(), hash) == scenarioOrder_.end())
    scenarioOrder_.push_back(hash);
}

void Store::MarkRead(uint16_t line) {
  if (scenario_.isEmpty()) return;
  if (!marks_[scenario_].insert(line).second) return;
  Save(kMarks);
}

// ---- each file's body

bool Store::TakeSettings(const QStringList& body, bool atLoad) {
  std::map<QString, QString> parsed;
  if (!ParseSettings(body, parsed)) return false;
  (atLoad ? settings_.values_ : settingsOnDisk_) = std::move(parsed);
  return true;
}

QStringList Store::ComposeSettings() const {
  // The file as another game may have left it, with this run's changes over it.
  std::map<QString, QString> all = settingsOnDisk_;
  for (const auto& [key, value] : settings_.changed_) all[key] = value;
  QStringList lines;
  for (const auto& [key, value] : all) lines << key + QLatin1Char('=') + value;
  return lines;
}

bool Store::TakePictures(const QStringList& body, bool) {
  std::set<int> parsed;
  for (const QString& line : body) {
    if (line != QLatin1String("1") && line != QLatin1String("2")) return false;
    parsed.insert(line.toInt());
  }
  pictures_.insert(parsed.begin(), parsed.end());
  return true;
}

QStringList Store::ComposePictures() const {
  QStringList lines;
  for (int n : pictures_) lines << QString::number(n);
  return lines;
}

bool Store::TakeMarks(const QStringList& body, bool) {
  std::map<QString, std::set<uint16_t>> parsed;
  std::vector<QString> order;
  for (const QString& line : body) {
    const QStringList words = line.split(QLatin1Char(' '));
    if (!ValidHash(words.first())) return false;
    std::set<uint16_t>& marks = parsed[words.first()];
    if (marks.empty()) order.push_back(words.first());
    for (int i = 1; i < words.size(); ++i) {
      uint16_t n = 0;
      if (!ParseLineNumber(words[i], n)) return false;
      marks.insert(n);
    }
  }
  for (const QString& hash : order) {
    RememberScenario(hash);
    marks_[hash].insert(parsed[hash].begin(), parsed[hash].end());
  }
  return true;
}

QStringList Store::ComposeMarks() const {
  // The scenario in use first, then the others as the file had them, while the file
  // stays well under its limit.
  std::vector<QString> order;
  if (!scenario_.isEmpty()) order.push_back(scenario_);
  for (const QString& hash : scenarioOrder_)
    if (hash != scenario_) order.push_back(hash);
  QStringList lines;
  qint64 size = 0;
  for (const QString& hash : order) {
    const auto it = marks_.find(hash);
    if (it == marks_.end() || it->second.empty()) continue;
    QString line = hash;
    for (uint16_t n : it->second) line += QLatin1Char(' ') + QString::number(n);
    if (!lines.isEmpty() && (lines.size() >= kMaxScenarios || size + line.size() > kMaxFileBytes / 2)) break;
    size += line.size() + 1;
    lines << line;
  }
  return lines;
}

// ---- Settings

bool Settings::Bool(const QString& key, bool fallback) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (it->second == QLatin1String("on")) return true;
  if (it->second == QLatin1String("off")) return false;
  ReportBadValue(key, fallback ? QStringLiteral("on") : QStringLiteral("off"));
  return fallback;
}

int Settings::Int(const QString& key, int fallback, int min, int max) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  bool ok = false;
  const int v = it->second.toInt(&ok);
  if (ok && v >= min && v <= max) return v;
  ReportBadValue(key, QString::number(fallback));
  return fallback;
}

QString Settings::Text(const QString& key, const QString& fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Settings::SetBool(const QString& key, bool value) { Set(key, value ? QStringLiteral("on") : QStringLiteral("off")); }
void Settings::SetInt(const QString& key, int value) { Set(key, QString::number(value)); }
void Settings::SetText(const QString& key, const QString& value) { Set(key, value); }

void Settings::Set(const QString& key, const QString& value) {
  if (!ValidKey(key) || !ValidValue(value)) {
    store_->Report(QStringLiteral("towareze: the setting \"%1\" cannot hold that value; it is not kept").arg(key.left(64)));
    return;
  }
  const auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  values_[key] = value;
  changed_[key] = value;
  reported_.erase(key);
  store_->Save(Store::kSettings);
}

void Settings::ReportBadValue(const QString& key, const QString& fallback) const {
  if (!reported_.insert(key).second) return;
  store_->Report(QStringLiteral("towareze: %1: %2=%3 is not a value of that setting; %4 is used")
                     .arg(store_->PathOf(Store::kSettingsFile), key, values_.at(key).left(40), fallback));
}

}  // namespace keep
