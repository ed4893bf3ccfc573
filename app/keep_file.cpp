// One kept file on disk: reading, atomic writing, setting aside, the lock (keep_file.h).
#include "app/keep_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/keep.h"

namespace keep::file {

namespace {

QString Reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray Name(const QString& path) { return QFile::encodeName(path); }

}  // namespace

QString Printable(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (c == U'\\') {
      out += QLatin1String("\\\\");
    } else if (QChar::isPrint(c) && c != 0xFFFD) {
      out += QString::fromUcs4(&c, 1);
    } else if (c < 0x100) {
      out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    } else {
      out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
  }
  return out;
}

ReadResult ReadBytes(const QString& path, QByteArray& bytes) {
  ReadResult r;
  bytes.clear();
  const QByteArray name = Name(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    const int err = errno;
    struct stat lst {};
    if (err == ENOENT && ::lstat(name.constData(), &lst) != 0) return r;  // nothing there: a first run
    r.got = Got::Bad;
    r.why = QStringLiteral("cannot be read (%1)").arg(Reason(err));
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
    r.why = QStringLiteral("cannot be read (%1)").arg(Reason(errno));
    return r;
  }
  // One byte more than the file had, to see a file that grows while it is read.
  bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
  qint64 got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.why = QStringLiteral("cannot be read (%1)").arg(Reason(errno));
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
  bytes.truncate(static_cast<qsizetype>(got));
  r.got = Got::Ok;
  return r;
}

ReadResult Parse(const QByteArray& bytes, const QString& header) {
  ReadResult r;
  r.got = Got::Bad;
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
    // The first line is the file's, not ours: quoted so that no byte of it reaches the
    // terminal as a command.
    r.why = lines.first().startsWith(kind)
                ? QStringLiteral("is of another version (\"%1\")").arg(Printable(QStringView(lines.first()).left(60)))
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

ReadResult Read(const QString& path, const QString& header) {
  QByteArray bytes;
  const ReadResult got = ReadBytes(path, bytes);
  return got.got == Got::Ok ? Parse(bytes, header) : got;
}

QString WriteWhole(const QString& path, const QByteArray& bytes) {
  // A file kept as a link to elsewhere (a player's managed dotfiles) is written where the
  // link points, and the link stays.
  const QFileInfo info(path);
  const QString target = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : path;
  const QByteArray name = Name(target);
  const QByteArray temp = name + ".new";
  // The file's own permissions carry over; a new file gets the usual ones (umask).
  struct stat old {};
  const bool hadFile = ::stat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);
  // A NAME.new left by a game killed mid-write is ours to replace: we hold the lock.
  if (::unlink(temp.constData()) != 0 && errno != ENOENT) return Reason(errno);
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Reason(errno);
  int err = 0;
  if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  qint64 done = 0;
  while (!err && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else if (n == 0) err = ENOSPC;
    else done += n;
  }
  // The data must be on the disk before the name points at it: a full disk or a failing
  // one answers here at the latest.
  if (!err && ::fdatasync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (!err && ::rename(temp.constData(), name.constData()) != 0) err = errno;
  if (err) {
    ::unlink(temp.constData());
    return Reason(err);
  }
  // And the new name itself, so a power cut after the save does not bring the old back.
  const int slash = name.lastIndexOf('/');
  const QByteArray dir = slash > 0 ? name.left(slash) : QByteArray(".");
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return QString();
}

QString MakeFolderOf(const QString& path) {
  const QString dir = QFileInfo(path).path();
  if (QDir().mkpath(dir)) return QString();
  const int err = ::mkdir(Name(dir).constData(), 0755) == 0 ? 0 : errno;
  return QStringLiteral("cannot make its folder%1").arg(err ? QStringLiteral(": ") + Reason(err) : QString());
}

QString SetAside(const QString& path) {
  const QByteArray from = Name(path);
  // The free names first; then, oldest first, the taken ones.
  struct Taken {
    QString name;
    struct timespec when;
  };
  QVector<Taken> taken;
  for (int i = 1; i <= 9; ++i) {
    const QString aside = i == 1 ? path + QStringLiteral(".bad") : path + QStringLiteral(".%1.bad").arg(i);
    struct stat st {};
    if (::lstat(Name(aside).constData(), &st) == 0) {
      taken.push_back({aside, st.st_mtim});
      continue;
    }
    if (errno != ENOENT) continue;
    if (::rename(from.constData(), Name(aside).constData()) == 0) return aside;
    return QString();
  }
  std::stable_sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) {
    return a.when.tv_sec != b.when.tv_sec ? a.when.tv_sec < b.when.tv_sec : a.when.tv_nsec < b.when.tv_nsec;
  });
  // rename() replaces a file at once; a folder in the way is skipped for the next oldest.
  for (const Taken& t : taken)
    if (::rename(from.constData(), Name(t.name).constData()) == 0) return t.name;
  return QString();
}

LockResult TakeLock(QLockFile& lock, const QString& path, int waitMs) {
  LockResult r;
  if (lock.tryLock(waitMs)) {
    r.taken = true;
    return r;
  }
  const QString lockPath = path + QStringLiteral(".lock");
  const QByteArray lockName = Name(lockPath);
  if (lock.error() == QLockFile::LockFailedError) {
    struct stat st {};
    if (::lstat(lockName.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
      r.why = QStringLiteral("its lock file %1 is in the way: it is not a plain file").arg(lockPath);
      return r;
    }
    qint64 pid = 0;
    QString host, app;
    if (waitMs > 0 && !lock.getLockInfo(&pid, &host, &app) && lock.removeStaleLockFile() && lock.tryLock(0)) {
      r.taken = true;
      return r;
    }
    r.held = true;
    return r;
  }
  // The lock file cannot be made: find out why from the system, by making one by hand.
  int err = 0;
  const int fd = ::open(lockName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = errno;
  } else {
    if (::write(fd, "0\n", 2) != 2) err = errno ? errno : ENOSPC;
    if (::close(fd) != 0 && !err) err = errno;
    ::unlink(lockName.constData());
  }
  r.why = err ? QStringLiteral("cannot make its lock file: %1").arg(Reason(err))
              : QStringLiteral("cannot make its lock file");
  return r;
}

}  // namespace keep::file
