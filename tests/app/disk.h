// The disk as the kept files' and the saves' tests meet it: files read and written whole,
// a write the system stops short, and a small disk of the test's own that can be filled.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

namespace disk {

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs `run` with the files this process writes limited to `bytes`: the system refuses
// the bytes past it (EFBIG), as a full disk does.
inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& run) {
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = bytes;
  const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  run();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
}

// Whether a small tmpfs can be mounted on `dir` in a private mount namespace (unshare
// -rm), where a test fills it; `why` says what stops it.
inline bool CanMountSmallDisk(const QString& dir, std::string& why) {
  QProcess probe;
  probe.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\"", "sh", dir});
  if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return true;
  why = probe.readAllStandardError().toStdString();
  return false;
}

}  // namespace disk
