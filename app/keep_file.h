// One kept file on disk, below the store (keep.h): read whole and checked, written whole
// and atomically, set aside when damaged, and its lock. Each call answers with the
// system's reason when it fails; none throws.
#pragma once
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace keep::file {

enum class Got { Missing, Ok, Bad };

struct ReadResult {
  Got got = Got::Missing;
  QStringList body;  // the lines between the header and "end"
  QString why;       // for Bad: what is wrong, as the end of a sentence about the file
};

// Reads a kept file whole, never more than kMaxFileBytes, never waiting on a pipe, and
// checks its header line and its closing "end" line.
ReadResult Read(const QString& path, const QString& header);

// Read's two halves. ReadBytes: the file's bytes, never more than kMaxFileBytes, never
// waiting on a pipe (Ok with an empty body; Missing; Bad with why). Parse: bytes checked
// as text with `header` and a closing "end" line.
ReadResult ReadBytes(const QString& path, QByteArray& bytes);
ReadResult Parse(const QByteArray& bytes, const QString& header);

// Replaces the file at `path` by `bytes`: written whole into NAME.new beside it (under
// the file's lock, so no other game writes NAME.new meanwhile), flushed to the disk,
// checked, and only then renamed over the old file. Any failure (a short write, no space,
// an error at the flush or the close) removes NAME.new and leaves the old file as it
// was. Returns an empty string, or the system's reason.
QString WriteWhole(const QString& path, const QByteArray& bytes);

// Makes the folder the file at `path` goes into, with its parents. Returns an empty
// string, or why it cannot be made ("cannot make its folder: " and the system's reason).
QString MakeFolderOf(const QString& path);

// Renames a file that cannot be taken to NAME.bad, or NAME.2.bad … NAME.9.bad when
// those are taken already; when all ten are taken, the damaged file replaces the oldest
// of them, so the newest damage is kept and saving goes on. Returns the new name, or
// empty when it could not be moved.
QString SetAside(const QString& path);

// Text from outside (a damaged file's first line, a value) made safe for a terminal:
// every character that does not print (control characters, escape, direction marks) and
// every backslash is written as \xNN or \u{NNNN}.
QString Printable(QStringView text);

// Takes `path`.lock. A lock another game holds is waited for `waitMs`; a lock file that
// still names no owner after the wait is one a game was killed while making (a live game
// writes its details as soon as it has made the file) and is removed. With waitMs 0 it
// never waits and never removes anything.
struct LockResult {
  bool taken = false;
  bool held = false;  // another game holds it; not a failure of this one
  QString why;        // when neither: why the lock cannot be had (the system's reason)
};
LockResult TakeLock(QLockFile& lock, const QString& path, int waitMs);

}  // namespace keep::file
