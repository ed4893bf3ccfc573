// What the game keeps between runs, seen from the files on disk and from the game:
//  - a table of stored files as they may be found (absent, empty, truncated, random
//    bytes, huge, another version or kind, unreadable, a pipe or a folder in their place,
//    a bad line) gives the defaults for that file, exactly one line on stderr naming it,
//    the file kept aside byte for byte, the other files' valid content, and a good file
//    again at the next change;
//  - a folder that cannot be written: the game plays on and says so once;
//  - the real window: pages read, the effects setting and a picture seen in one run are
//    there in the next (from a copy of the folder taken while the first still ran, as a
//    killed game leaves it), not for another scenario, and not with a fresh run;
//  - two writer processes at once keep the union; a writer killed mid-save leaves a
//    readable file;
//  - the game program itself uses the XDG folders, and --fresh reads nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QMainWindow>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <functional>
#include <random>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <ctime>
#include <cstring>
#include <QLockFile>
#include <sys/stat.h>
#include <unistd.h>

#include "app/form.h"
#include "app/keep.h"
#include "tests/app/disk.h"
#include "platform/qt_host.h"
#include "tests/story/story_fixture.h"
#include "tests/support/qt_game.h"

namespace {

using disk::ReadAll;
using disk::WriteAll;

QString Sha256Hex(const QByteArray& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

const QByteArray kScenario = "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<GAME>\r\n";

// A second saving game (keep_writer.cpp).
const QString kWriter = QStringLiteral(TOWAREZE_BUILD_DIR "/tests/towareze-keep-writer");

// The script lines a store counts as read.
std::set<uint16_t> ReadLines(const keep::ReadMarks& marks) {
  std::set<uint16_t> lines;
  for (uint n = 0; n < 65536; ++n)
    if (marks.Read(uint16_t(n))) lines.insert(uint16_t(n));
  return lines;
}

// A store on temporary folders, its stderr lines caught (the writer thread says some).
struct TempStore {
  QTemporaryDir root;
  keep::Places places{root.path() + "/config/towareze", root.path() + "/data/towareze"};
  std::mutex m;
  QStringList said;
  std::unique_ptr<keep::Store> store;
  QStringList Lines() {
    std::lock_guard<std::mutex> l(m);
    return said;
  }
  QString Path(const char* file) const {
    return (QLatin1String(file) == QLatin1String(keep::Store::kSettingsFile) ? places.configDir : places.dataDir) + "/" +
           file;
  }
  keep::Store& Open() {
    store = std::make_unique<keep::Store>();
    store->SetReporter([this](const QString& l) {
      std::lock_guard<std::mutex> g(m);
      said << l;
    });
    store->Open(places);
    return *store;
  }
};

// Valid content for each file: what a player had kept.
const QByteArray kGoodSettings = "towareze settings 1\nsound-effects=off\nwindow-zoom=2\nend\n";
const QByteArray kGoodGallery = "towareze pictures-seen 1\n2\nend\n";
QByteArray GoodRead() { return "towareze read-marks 1\n" + Sha256Hex(kScenario).toLatin1() + " 3 7\nend\n"; }

struct Kept {
  bool effects;  // sound-effects
  int zoom;      // window-zoom, an example of a setting another version added
  bool picture2;
  std::set<uint16_t> marks;
};

Kept WhatIsKept(keep::Store& s) {
  s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
  return {s.prefs().soundEffects, s.prefs().windowZoom, s.PictureSeen(2), ReadLines(s.marks())};
}

const Kept kDefaults{true, 0, false, {}};
const Kept kAllGood{false, 2, true, {3, 7}};

// How a stored file may be found. `make` puts it at `path`; it returns the bytes that
// must be kept aside, or nothing when the thing is not a plain file.
struct FileCase {
  const char* name;
  bool reported;  // one line on stderr (every case but absent)
  std::function<std::optional<QByteArray>(const QString& path, const QByteArray& good)> make;
};

std::optional<QByteArray> Bytes(const QString& path, const QByteArray& bytes) {
  WriteAll(path, bytes);
  return bytes;
}

std::vector<FileCase> FileCases() {
  return {
      {"absent", false, [](const QString& path, const QByteArray&) -> std::optional<QByteArray> {
         QDir().mkpath(QFileInfo(path).path());
         return std::nullopt;
       }},
      {"empty", true, [](const QString& p, const QByteArray&) { return Bytes(p, ""); }},
      {"truncated", true, [](const QString& p, const QByteArray& good) { return Bytes(p, good.left(good.size() - 5)); }},
      {"without its last newline", true,
       [](const QString& p, const QByteArray& good) { return Bytes(p, good.left(good.size() - 1)); }},
      {"random bytes", true,
       [](const QString& p, const QByteArray&) {
         std::mt19937 gen(21);
         QByteArray junk;
         for (int i = 0; i < 4096; ++i) junk += char(gen());
         return Bytes(p, junk);
       }},
      {"huge", true,
       [](const QString& p, const QByteArray& good) {
         // Good lines only, but more than the limit: refused for its size.
         const int head = good.indexOf('\n') + 1;
         const QByteArray line = good.mid(head, good.indexOf('\n', head) + 1 - head);
         QByteArray big = good.left(head);
         for (int i = 0; big.size() <= keep::kMaxFileBytes; ++i)
           big += line.contains('=') ? "key" + QByteArray::number(i) + "=on\n" : line;
         return Bytes(p, big + "end\n");
       }},
      {"another version", true,
       [](const QString& p, const QByteArray& good) {
         QByteArray v2 = good;
         v2.replace(" 1\n", " 2\n");
         return Bytes(p, v2);
       }},
      {"another program's file", true, [](const QString& p, const QByteArray&) { return Bytes(p, "[General]\nx=1\n"); }},
      {"a bad line", true,
       [](const QString& p, const QByteArray& good) {
         QByteArray bad = good;
         bad.insert(bad.indexOf('\n') + 1, "3 = what?\n");
         return Bytes(p, bad);
       }},
      {"not UTF-8", true,
       [](const QString& p, const QByteArray& good) {
         QByteArray bad = good;
         bad.insert(bad.indexOf('\n') + 1, "\xff\xfe\n");
         return Bytes(p, bad);
       }},
      {"unreadable (a link to itself)", true,
       [](const QString& p, const QByteArray&) -> std::optional<QByteArray> {
         QDir().mkpath(QFileInfo(p).path());
         EXPECT_EQ(::symlink(QFile::encodeName(p).constData(), QFile::encodeName(p).constData()), 0);
         return std::nullopt;
       }},
      {"unreadable (no permission)", true,
       [](const QString& p, const QByteArray& good) -> std::optional<QByteArray> {
         WriteAll(p, good);
         ::chmod(QFile::encodeName(p).constData(), 0);
         // Root reads it anyway; then the case is a good file, which must not be reported.
         if (::geteuid() == 0) return QByteArray("root");
         return good;
       }},
      {"a pipe in its place", true,
       [](const QString& p, const QByteArray&) -> std::optional<QByteArray> {
         QDir().mkpath(QFileInfo(p).path());
         EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         return std::nullopt;
       }},
      {"a folder in its place", true,
       [](const QString& p, const QByteArray&) -> std::optional<QByteArray> {
         QDir().mkpath(p + "/inside");
         return std::nullopt;
       }},
  };
}

TEST(KeptFiles, EachWayAFileMayBeFoundGivesDefaultsOneLineAndKeepsItAside) {
  const struct {
    const char* file;
    QByteArray good;
  } files[] = {{keep::Store::kSettingsFile, kGoodSettings},
               {keep::Store::kGalleryFile, kGoodGallery},
               {keep::Store::kReadFile, GoodRead()}};
  for (const FileCase& c : FileCases()) {
    for (const auto& file : files) {
      SCOPED_TRACE(std::string(c.name) + " " + file.file);
      TempStore t;
      for (const auto& other : files)
        if (other.file != file.file) WriteAll(t.Path(other.file), other.good);
      const QString path = t.Path(file.file);
      std::optional<QByteArray> aside = c.make(path, file.good);
      const bool rootReadsIt = aside && *aside == "root";
      const bool reported = c.reported && !rootReadsIt;

      keep::Store& s = t.Open();
      const Kept got = WhatIsKept(s);
      // The damaged file's part is the default; the others keep what they held.
      const bool isSettings = file.file == keep::Store::kSettingsFile;
      const bool isGallery = file.file == keep::Store::kGalleryFile;
      const bool isRead = file.file == keep::Store::kReadFile;
      const Kept& settingsFrom = (isSettings && !rootReadsIt) ? kDefaults : kAllGood;
      EXPECT_EQ(got.effects, settingsFrom.effects);
      EXPECT_EQ(got.zoom, settingsFrom.zoom);
      EXPECT_EQ(got.picture2, ((isGallery && !rootReadsIt) ? kDefaults : kAllGood).picture2);
      EXPECT_EQ(got.marks, ((isRead && !rootReadsIt) ? kDefaults : kAllGood).marks);

      ASSERT_EQ(t.Lines().size(), reported ? 1 : 0) << t.Lines().join("\n").toStdString();
      if (reported) {
        EXPECT_TRUE(t.Lines()[0].startsWith("towareze: " + path + " ")) << t.Lines()[0].toStdString();
        // Kept aside, not overwritten: the same bytes (or the same pipe or folder) as .bad.
        const QString bad = path + ".bad";
        QFileInfo info(bad);
        EXPECT_TRUE(info.exists() || info.isSymLink()) << "kept aside as " << bad.toStdString();
        if (aside && !rootReadsIt) {
          ::chmod(QFile::encodeName(bad).constData(), 0600);
          EXPECT_EQ(ReadAll(bad), *aside);
        }
      }

      // The next change writes a good file again, and nothing more is reported.
      if (isSettings) s.Set(&keep::Prefs::soundEffects, false);
      if (isGallery) s.MarkPictureSeen(1);
      if (isRead) s.marks().Mark(9);
      s.Flush();
      EXPECT_EQ(t.Lines().size(), reported ? 1 : 0) << t.Lines().join("\n").toStdString();
      TempStore again;
      again.places = t.places;
      const Kept after = WhatIsKept(again.Open());
      EXPECT_TRUE(again.Lines().isEmpty()) << again.Lines().join("\n").toStdString();
      if (isSettings) {
        EXPECT_FALSE(after.effects);
      }
      if (isGallery) {
        EXPECT_TRUE(again.store->PictureSeen(1));
      }
      if (isRead) {
        EXPECT_TRUE(after.marks.count(9));
      }
      EXPECT_EQ(after.picture2, !isGallery || rootReadsIt) << "picture 2 only from a good gallery file";
    }
  }
}

// Cut anywhere, a kept file is never taken for a shorter good one.
TEST(KeptFiles, EveryCutOfAFileIsSeenAsCut) {
  const QByteArray good = GoodRead();
  for (int cut = 0; cut < good.size(); ++cut) {
    TempStore t;
    WriteAll(t.Path(keep::Store::kReadFile), good.left(cut));
    EXPECT_TRUE(WhatIsKept(t.Open()).marks.empty()) << cut;
    EXPECT_EQ(t.Lines().size(), 1) << cut;
  }
}

// A folder that cannot be written, from the start (a file where the folder should be),
// or after the files were read: the game plays on with what it has and says so once.
TEST(KeptFiles, AFolderThatCannotBeWrittenIsReportedOnceAndPlayGoesOn) {
  {
    TempStore t;
    WriteAll(t.root.path() + "/config", "a file, not a folder");
    WriteAll(t.root.path() + "/data", "a file, not a folder");
    keep::Store& s = t.Open();
    EXPECT_TRUE(t.Lines().isEmpty()) << "nothing kept yet is a first run";
    s.Set(&keep::Prefs::soundEffects, false);
    EXPECT_FALSE(s.prefs().soundEffects) << "the setting holds for this run";
    s.MarkPictureSeen(1);
    s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
    s.marks().Mark(4);
    s.Flush();
    ASSERT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
    EXPECT_TRUE(t.Lines()[0].contains(t.root.path())) << t.Lines()[0].toStdString();
  }
  {
    TempStore t;
    WriteAll(t.Path(keep::Store::kGalleryFile), kGoodGallery);
    WriteAll(t.Path(keep::Store::kReadFile), GoodRead());
    keep::Store& s = t.Open();
    EXPECT_TRUE(WhatIsKept(s).picture2);
    // The folder goes away under the running game and a file takes its place.
    ASSERT_TRUE(QDir().rename(t.places.dataDir, t.places.dataDir + ".moved"));
    WriteAll(t.places.dataDir, "in the way");
    s.MarkPictureSeen(1);
    s.marks().Mark(8);
    s.Flush();
    s.marks().Mark(9);
    s.Flush();
    EXPECT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
    EXPECT_TRUE(s.PictureSeen(1) && s.PictureSeen(2));
    EXPECT_EQ(ReadAll(t.places.dataDir + ".moved/" + keep::Store::kGalleryFile), kGoodGallery) << "left as it was";
  }
  if (::geteuid() != 0) {  // permissions hold only for a user other than root
    TempStore t;
    WriteAll(t.Path(keep::Store::kGalleryFile), kGoodGallery);
    ::chmod(QFile::encodeName(t.places.dataDir).constData(), 0555);
    keep::Store& s = t.Open();
    EXPECT_TRUE(s.PictureSeen(2));
    s.MarkPictureSeen(1);
    s.Flush();
    EXPECT_EQ(t.Lines().size(), 1);
    ::chmod(QFile::encodeName(t.places.dataDir).constData(), 0755);
  }
}

// Preferences: saved in the background, read back by the next run; a key this version
// does not know is kept; a value of the wrong type or range gives the default, said once.
TEST(KeptFiles, PreferencesAreSavedAndKeepKeysOfOtherVersions) {
  TempStore t;
  WriteAll(t.Path(keep::Store::kSettingsFile),
           "towareze settings 1\nauto-advance=maybe\nfuture.thing=\xe6\x97\xa5 1\nwindow-zoom=65\nend\n");
  keep::Store& s = t.Open();
  EXPECT_FALSE(s.prefs().autoAdvance);
  EXPECT_EQ(s.prefs().windowZoom, 0);
  ASSERT_EQ(t.Lines().size(), 2) << "each bad value is said once: " << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(t.Lines()[0].contains("auto-advance=maybe")) << t.Lines()[0].toStdString();
  EXPECT_TRUE(t.Lines()[1].contains("window-zoom=65")) << t.Lines()[1].toStdString();
  s.Set(&keep::Prefs::windowZoom, 3);
  s.Set(&keep::Prefs::autoAdvance, false);  // as it reads: no change, and its bad value stays
  s.Set(&keep::Prefs::soundEffects, false);
  s.Set(&keep::Prefs::windowZoom, 99);  // out of range: not taken
  EXPECT_EQ(s.prefs().windowZoom, 3);
  s.Flush();
  EXPECT_EQ(ReadAll(t.Path(keep::Store::kSettingsFile)),
            "towareze settings 1\nauto-advance=maybe\nfuture.thing=\xe6\x97\xa5 1\nsound-effects=off\nwindow-zoom=3\nend\n");
  EXPECT_EQ(t.Lines().size(), 2);
}

// The scenario's marks are kept under its text: another text starts with none, and its
// marks do not remove the first one's.
TEST(KeptFiles, ReadMarksBelongToTheScenarioText) {
  TempStore t;
  const QByteArray other = kScenario + "more\r\n";
  {
    keep::Store& s = t.Open();
    s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
    EXPECT_TRUE(ReadLines(s.marks()).empty());
    EXPECT_TRUE(s.marks().Mark(3));
    EXPECT_FALSE(s.marks().Mark(3)) << "marked once";
    s.marks().UseScenario(other.constData(), size_t(other.size()));
    EXPECT_TRUE(ReadLines(s.marks()).empty());
    s.marks().Mark(5);
    s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
    EXPECT_EQ(ReadLines(s.marks()), (std::set<uint16_t>{3})) << "this run's marks of the first text";
  }  // saved at quit
  keep::Store& s = t.Open();
  s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
  EXPECT_EQ(ReadLines(s.marks()), (std::set<uint16_t>{3}));
  s.marks().UseScenario(other.constData(), size_t(other.size()));
  EXPECT_EQ(ReadLines(s.marks()), (std::set<uint16_t>{5}));
  EXPECT_TRUE(t.Lines().isEmpty());
}

// ---- a disk that fails, a lock that cannot be had, damage everywhere

// Big enough that no new version fits in what the disk has left in the tests below.
QByteArray BigRead() {
  QByteArray read = "towareze read-marks 1\n" + Sha256Hex(kScenario).toLatin1();
  for (int i = 0; i < 3000; ++i) read += " " + QByteArray::number(i);
  return read + "\nend\n";
}

std::set<uint16_t> Upto(int n) {
  std::set<uint16_t> lines;
  for (int i = 0; i < n; ++i) lines.insert(uint16_t(i));
  return lines;
}

QStringList NewFilesIn(const QString& dir) { return QDir(dir).entryList({"*.new"}, QDir::AllEntries | QDir::System); }

// A save whose write stops short (a file size limit makes the system refuse the bytes
// past it, as a full disk does) leaves every old file byte for byte, is said once with
// the system's reason, and saves everything at the next try once the disk takes it.
TEST(KeptFiles, ASaveThatCannotBeWrittenWholeKeepsTheOldFile) {
  TempStore t;
  const QByteArray settings = "towareze settings 1\nfuture.note=" + QByteArray(700, 'x') + "\nend\n";
  const QByteArray read = BigRead();
  WriteAll(t.Path(keep::Store::kSettingsFile), settings);
  WriteAll(t.Path(keep::Store::kReadFile), read);
  keep::Store& s = t.Open();
  s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));

  disk::WithFileSizeLimit(512, [&] {
    s.Set(&keep::Prefs::soundEffects, false);
    s.marks().Mark(4000);
    s.Flush();
  });

  EXPECT_EQ(ReadAll(t.Path(keep::Store::kSettingsFile)), settings);
  EXPECT_EQ(ReadAll(t.Path(keep::Store::kReadFile)), read);
  EXPECT_TRUE(NewFilesIn(t.places.configDir).isEmpty() && NewFilesIn(t.places.dataDir).isEmpty());
  ASSERT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(t.Lines()[0].startsWith("towareze: cannot save " + t.Path(keep::Store::kSettingsFile)));
  EXPECT_TRUE(t.Lines()[0].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << t.Lines()[0].toStdString();

  s.Flush();  // the disk takes it again
  ASSERT_EQ(t.Lines().size(), 2) << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(t.Lines()[1].endsWith(" is saved again")) << t.Lines()[1].toStdString();
  TempStore again;
  again.places = t.places;
  const Kept kept = WhatIsKept(again.Open());
  EXPECT_FALSE(kept.effects);
  std::set<uint16_t> want = Upto(3000);
  want.insert(4000);
  EXPECT_EQ(kept.marks, want);
  EXPECT_TRUE(ReadAll(t.Path(keep::Store::kSettingsFile)).contains("future.note=xxx"));
}

// The same on a real full disk: a small tmpfs of a private mount namespace, filled so that
// two pages are left, where a second game saves. Skipped where no such mount can be made.
TEST(KeptFiles, ASaveOnAFullDiskKeepsTheOldFile) {
  QTemporaryDir root;
  for (const char* dir : {"/config", "/data", "/seed", "/out"}) QDir().mkpath(root.path() + dir);
  const QByteArray read = BigRead();
  WriteAll(root.path() + "/seed/read.txt", read);
  std::string probeWhy;
  if (!disk::CanMountSmallDisk(root.path() + "/data", probeWhy))
    GTEST_SKIP() << "no tmpfs can be mounted here: " << probeWhy;
  const char* script = R"(set -e
mount -t tmpfs -o size=64k tmpfs "$1/data"
cp "$1/seed/read.txt" "$1/data/read.txt"
dd if=/dev/zero of="$1/data/filler" bs=4096 2>/dev/null || true
truncate -s -8192 "$1/data/filler"
"$2" "$1/config" "$1/data" 5000 3 1 effects-off 2>"$1/out/stderr" || echo "status $?" >"$1/out/status"
cp "$1/data/read.txt" "$1/out/read.txt"
ls -a "$1/data" >"$1/out/ls"
)";
  QProcess p;
  p.start("unshare", {"-rm", "sh", "-c", script, "sh", root.path(), kWriter});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(ReadAll(root.path() + "/out/read.txt"), read) << "the old file, byte for byte";
  EXPECT_FALSE(ReadAll(root.path() + "/out/ls").contains(".new"));
  EXPECT_FALSE(QFile::exists(root.path() + "/out/status"));
  const QStringList said = QString::fromUtf8(ReadAll(root.path() + "/out/stderr")).split('\n', Qt::SkipEmptyParts);
  const QString readPath = root.path() + "/data/read.txt";
  ASSERT_EQ(said.size(), 2) << said.join("\n").toStdString();
  EXPECT_TRUE(said[0].startsWith("towareze: cannot save " + readPath + " (" + QString::fromLocal8Bit(std::strerror(ENOSPC))))
      << said[0].toStdString();
  EXPECT_TRUE(said[1].startsWith("towareze: what changed in " + readPath + " since it was last saved is not kept"))
      << said[1].toStdString();
}

// A lock that cannot be had: a folder in the place of read.txt's, and settings.txt's held
// by another game (here the test itself). Opening waits for neither, the pages are
// marked read all the same, the folder is said once with what is wrong, a lock held a
// moment is not said at all, and once both are free the next try saves everything.
TEST(KeptFiles, ALockThatCannotBeHadStopsNothingAndLosesNothing) {
  TempStore t;
  WriteAll(t.Path(keep::Store::kSettingsFile), kGoodSettings);
  QDir().mkpath(t.Path(keep::Store::kReadFile) + ".lock");
  QLockFile other(t.Path(keep::Store::kSettingsFile) + ".lock");
  ASSERT_TRUE(other.tryLock(0));
  keep::Store& s = t.Open();
  s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
  for (int line = 0; line < 50; ++line) EXPECT_TRUE(s.marks().Mark(uint16_t(line)));
  s.Set(&keep::Prefs::windowZoom, 4);
  EXPECT_EQ(ReadLines(s.marks()), Upto(50));
  s.Flush();
  ASSERT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(t.Lines()[0].startsWith("towareze: cannot save " + t.Path(keep::Store::kReadFile) + " (its lock file " +
                                      t.Path(keep::Store::kReadFile) + ".lock is in the way"))
      << t.Lines()[0].toStdString();
  EXPECT_EQ(ReadAll(t.Path(keep::Store::kSettingsFile)), kGoodSettings);

  other.unlock();
  ASSERT_TRUE(QDir().rmdir(t.Path(keep::Store::kReadFile) + ".lock"));
  s.Flush();
  EXPECT_EQ(t.Lines().size(), 2) << t.Lines().join("\n").toStdString();
  TempStore again;
  again.places = t.places;
  const Kept kept = WhatIsKept(again.Open());
  EXPECT_EQ(kept.marks, Upto(50));
  EXPECT_EQ(kept.zoom, 4);
  EXPECT_FALSE(kept.effects) << "the other game's setting stays";
}

// Ten damaged files kept already: the eleventh replaces the oldest of them, the others
// stay, and saving goes on without a word more.
TEST(KeptFiles, WhenEveryBadNameIsTakenTheOldestGoes) {
  TempStore t;
  const QString path = t.Path(keep::Store::kGalleryFile);
  auto badName = [&](int i) { return i == 1 ? path + ".bad" : path + QString(".%1.bad").arg(i); };
  const time_t now = ::time(nullptr);
  for (int i = 1; i <= 9; ++i) {
    WriteAll(badName(i), "damage " + QByteArray::number(i));
    const time_t when = now - (i == 4 ? 5000 : 1000 - i);  // .4.bad is the oldest
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(badName(i)).constData(), times, 0), 0);
  }
  WriteAll(path, "the newest damage\n");
  keep::Store& s = t.Open();
  ASSERT_EQ(t.Lines().size(), 1);
  EXPECT_TRUE(t.Lines()[0].endsWith("the file is kept as " + badName(4))) << t.Lines()[0].toStdString();
  for (int i = 1; i <= 9; ++i)
    EXPECT_EQ(ReadAll(badName(i)), i == 4 ? "the newest damage\n" : "damage " + QByteArray::number(i)) << i;
  s.MarkPictureSeen(1);
  s.Flush();
  EXPECT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
  TempStore again;
  again.places = t.places;
  EXPECT_TRUE(again.Open().PictureSeen(1));
  EXPECT_TRUE(again.Lines().isEmpty()) << again.Lines().join("\n").toStdString();
}

// Bytes of a damaged file reach the terminal only as printable text.
TEST(KeptFiles, WhatADamagedFileSaysIsQuoted) {
  const struct {
    const char* name;
    QByteArray file;
    QString shown;
  } cases[] = {
      {"escapes in the first line", "towareze settings 2\x1b]2;owned\x07\x1b[2J\\\nend\n",
       "\"towareze settings 2\\x1b]2;owned\\x07\\x1b[2J\\\\\""},
      {"a direction mark in a value", "towareze settings 1\nwindow-zoom=\xe2\x80\xae" "2\xc2\x9b\nend\n",
       "window-zoom=\\u{202e}2\\x9b is not a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempStore t;
    WriteAll(t.Path(keep::Store::kSettingsFile), c.file);
    t.Open();
    ASSERT_EQ(t.Lines().size(), 1);
    const QString line = t.Lines()[0];
    EXPECT_TRUE(line.contains(c.shown)) << line.toStdString();
    for (const char32_t ch : line.toUcs4()) EXPECT_TRUE(QChar::isPrint(ch)) << "U+" << std::hex << uint32_t(ch);
  }
}

// Two games open at once, each changing its own preferences and reading its own pages,
// each saving: the file holds both games' changes, and neither writes back what it read
// at its start over the other's.
TEST(KeptFiles, TwoGamesOpenAtOnceKeepBothGamesChanges) {
  TempStore t;
  WriteAll(t.Path(keep::Store::kSettingsFile), "towareze settings 1\nfull-screen=on\nend\n");
  keep::Store a, b;
  for (keep::Store* s : {&a, &b}) {
    s->SetReporter([&](const QString& l) { ADD_FAILURE() << l.toStdString(); });
    s->Open(t.places);
    s->marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
  }
  a.Set(&keep::Prefs::soundEffects, false);
  a.marks().Mark(3);
  a.Flush();
  b.Set(&keep::Prefs::windowZoom, 3);
  b.marks().Mark(5);
  b.MarkPictureSeen(2);
  b.Flush();
  a.Set(&keep::Prefs::autoAdvance, true);
  a.MarkPictureSeen(1);
  a.Flush();
  keep::Store& c = t.Open();
  const Kept kept = WhatIsKept(c);
  EXPECT_FALSE(kept.effects);
  EXPECT_EQ(kept.zoom, 3);
  EXPECT_TRUE(c.prefs().autoAdvance);
  EXPECT_TRUE(c.prefs().fullScreen);
  EXPECT_EQ(kept.marks, (std::set<uint16_t>{3, 5}));
  EXPECT_TRUE(c.PictureSeen(1) && c.PictureSeen(2));
}

// ---- two processes

using fixture::WaitFor;


QProcess* StartWriter(const keep::Places& p, QStringList args) {
  auto* proc = new QProcess;
  proc->start(kWriter, QStringList{p.configDir, p.dataDir} + args);
  EXPECT_TRUE(proc->waitForStarted(5000));
  return proc;
}

// A game killed between making a lock file and writing its details into it leaves an empty
// lock: the next save takes it as stale after the wait, instead of failing for half a minute.
TEST(KeptFiles, AnEmptyLockLeftByAKilledGameDoesNotStopTheNextSave) {
  TempStore t;
  QDir().mkpath(t.places.dataDir);
  WriteAll(t.Path(keep::Store::kReadFile) + ".lock", "");
  keep::Store& s = t.Open();
  s.marks().UseScenario(kScenario.constData(), size_t(kScenario.size()));
  s.marks().Mark(5);
  s.Flush();
  EXPECT_TRUE(t.Lines().isEmpty()) << t.Lines().join("\n").toStdString();
  EXPECT_EQ(WhatIsKept(t.Open()).marks, (std::set<uint16_t>{5}));
}

TEST(KeptFiles, TwoGamesSavingAtOnceKeepTheUnion) {
  TempStore t;
  // Each writer marks its own 60 lines one save at a time, sees one picture and changes
  // one setting of its own.
  std::unique_ptr<QProcess> a(StartWriter(t.places, {"1000", "60", "1", "effects-off"}));
  std::unique_ptr<QProcess> b(StartWriter(t.places, {"2000", "60", "2", "zoom-3"}));
  for (QProcess* p : {a.get(), b.get()}) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(p->readAllStandardError(), "") << "nothing to report";
  }
  keep::Store& s = t.Open();
  std::set<uint16_t> want;
  for (int i = 0; i < 60; ++i) want.insert({uint16_t(1000 + i), uint16_t(2000 + i)});
  const Kept kept = WhatIsKept(s);
  EXPECT_EQ(kept.marks, want);
  EXPECT_TRUE(s.PictureSeen(1) && s.PictureSeen(2));
  EXPECT_FALSE(kept.effects);
  EXPECT_EQ(kept.zoom, 3);
  EXPECT_TRUE(t.Lines().isEmpty()) << t.Lines().join("\n").toStdString();
}

TEST(KeptFiles, AGameKilledWhileSavingLeavesAReadableFile) {
  TempStore t;
  // Marks of an older scenario text make every save write some 350 KB, so a kill lands
  // in the middle of a write often.
  const QByteArray older = "an older scenario";
  QByteArray ballast = "towareze read-marks 1\n" + Sha256Hex(older).toLatin1();
  for (int i = 0; i < 60000; ++i) ballast += " " + QByteArray::number(i);
  WriteAll(t.Path(keep::Store::kReadFile), ballast + "\nend\n");
  std::mt19937 gen(7);
  size_t before = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Marks line after line without end, one save each, until it is killed.
    std::unique_ptr<QProcess> w(StartWriter(t.places, {QString::number(round * 500), "0", "1", "effects-off"}));
    // Once its first save is done it is saving all the time: killed at some moment of a
    // save.
    ASSERT_TRUE(WaitFor([&] { return w->canReadLine(); }, 30000));
    QTest::qWait(int(gen() % 150));
    ::kill(pid_t(w->processId()), SIGKILL);
    ASSERT_TRUE(w->waitForFinished(5000));
    keep::Store& s = t.Open();
    const size_t now = WhatIsKept(s).marks.size();
    EXPECT_TRUE(t.Lines().isEmpty()) << t.Lines().join("\n").toStdString();
    EXPECT_GT(now, before) << "what was saved stays, and at least one more line";
    s.marks().UseScenario(older.constData(), size_t(older.size()));
    EXPECT_EQ(ReadLines(s.marks()).size(), 60000u) << "and the older marks";
    before = now;
  }
  EXPECT_TRUE(QDir(t.places.dataDir).entryList({"*.bad"}, QDir::AllEntries | QDir::System).isEmpty());
}

// ---- the real window

fixture::PackRecipe WithAPicture(const std::string& firstPage = "page 1") {
  fixture::PackRecipe recipe;
  recipe.script = "*rinoha_0\r\n<B>\r\n0\r\n" + firstPage +
                  "\r\n<CG2>\r\npage 2\r\n<CG>\r\n2\r\npage 3\r\n<CG2>\r\npage 4\r\n<CG2>\r\npage 5\r\n<GAME>\r\n";
  return recipe;
}

constexpr int kButtonX = 300, kGalleryY = 312;

struct GameRun {
  explicit GameRun(const keep::Places* kept, const std::string& firstPage = "page 1")
      : game(WithAPicture(firstPage), kept) {}
  fixture::QtGame game;
  TForm1& F() { return *game.form; }
  QWidget* View() { return game.host->ScreenView(); }
  bool Ready() { return !F().G_Timer.Enabled(); }
  QImage Shown() { return View()->grab().toImage(); }
  bool GalleryButtonShown() {
    return Shown().pixel(kButtonX, kGalleryY) ==
           (0xFF000000u | fixture::ItemColour(fixture::ItemIndex(ofsTitleButtons)));
  }
  QAction* Action(const plat::MenuItem& m) { return game.host->ActionOf(&m); }
  void ToTitle() {
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scTitle && Ready(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(game.host->Window()));
  }
  void BeginStory() {
    F().State.Heroine = 0;
    F().State.Chapter = 0;
    F().State.ScriptCursor = 0;
    F().SetScene(scStory, rtHeroine);
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scStory && Ready(); }, 5000));
  }
  void TurnPage() {
    QTest::keyClick(View(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return F().State.Scene == scStory && Ready(); }, 5000));
  }
  // Holds Ctrl and returns the cursor where the skip stopped.
  uint16_t SkipWithCtrl() {
    QTest::keyPress(View(), Qt::Key_Control);
    QTest::qWait(int(Reader::kCtrlAloneMs) + 100);  // held alone: the skip starts
    EXPECT_TRUE(WaitFor([&] { return !F().Reading.Skipping() && F().State.Scene == scStory && Ready(); }, 30000));
    QTest::qWait(300);
    const uint16_t at = F().State.ScriptCursor;
    QTest::keyRelease(View(), Qt::Key_Control);
    return at;
  }
};

// What the next run of this scenario would count as read (a store that changes nothing
// writes nothing).
std::set<uint16_t> MarksOnDisk(const keep::Places& places) {
  keep::Store s;
  s.SetReporter([](const QString&) {});
  s.Open(places);
  s.marks().UseScenario(WithAPicture().script.data(), WithAPicture().script.size());
  return ReadLines(s.marks());
}

void CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + "/" + name, to + "/" + name);
}

TEST(KeptInTheWindow, PagesReadEffectsOffAndPicturesSeenSurviveARestart) {
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  const keep::Places killed{root.path() + "/config.copy", root.path() + "/data.copy"};
  uint16_t afterPage4 = 0;
  {
    GameRun run(&places);
    run.ToTitle();
    EXPECT_FALSE(run.GalleryButtonShown());
    run.Action(run.F().OFF1)->trigger();
    run.BeginStory();
    for (int i = 0; i < 3; ++i) run.TurnPage();  // pages 2, 3 (over picture 2) and 4
    afterPage4 = run.F().State.ScriptCursor;
    // The pages read reach the disk within a second or so: a game killed after that ...
    EXPECT_TRUE(WaitFor([&] { return MarksOnDisk(places) == ReadLines(run.F().Kept.marks()); }, 10000));
    // ... leaves the folders as they are now.
    CopyFolder(places.configDir, killed.configDir);
    CopyFolder(places.dataDir, killed.dataDir);
  }
  {
    GameRun run(&killed);
    run.ToTitle();
    EXPECT_TRUE(run.GalleryButtonShown()) << "the picture seen in the last run";
    EXPECT_TRUE(run.Action(run.F().OFF1)->isChecked());
    EXPECT_FALSE(run.Action(run.F().ON1)->isChecked());
    EXPECT_EQ(run.Action(run.F().BGM_Btn1)->text(), QStringLiteral("効果音 OFF"));
    run.BeginStory();
    EXPECT_EQ(run.SkipWithCtrl(), afterPage4 + 2) << "the read pages turn by themselves up to page 5";
  }
  {
    GameRun run(&killed, "page one");  // another scenario text: nothing read yet
    run.ToTitle();
    EXPECT_TRUE(run.GalleryButtonShown());
    run.BeginStory();
    const uint16_t first = run.F().State.ScriptCursor;
    EXPECT_EQ(run.SkipWithCtrl(), first);
  }
  {
    GameRun run(nullptr);  // a fresh run
    run.ToTitle();
    EXPECT_FALSE(run.GalleryButtonShown());
    EXPECT_TRUE(run.Action(run.F().ON1)->isChecked());
    run.BeginStory();
    const uint16_t first = run.F().State.ScriptCursor;
    EXPECT_EQ(run.SkipWithCtrl(), first);
  }
}

// The scrolling picture's read mark lasts over a restart: on the second reading, Ctrl
// turns the read pages and cuts the read picture short up to the first unread page.
TEST(KeptInTheStory, ThePictureReadInOneRunIsSkippedInTheNext) {
  // Page a (3 lines), b, a wipe, c, picture 1, d, a wipe, e.
  const story_test::Lines script = {"*rinoha_0", "<B>", "0", "a1", "a2", "a3", "b1", "<CG2>", "c1",
                                    "<CG>",      "1",   "d1", "<CG2>", "e1", "<GAME>"};
  constexpr uint16_t kAfterD = 12, kAfterE = 14;
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  struct Run {
    fixture::TempGameDir dir;
    plat::SimHost host;
    TForm1 form;
    explicit Run(const fixture::PackRecipe& recipe, const keep::Places& places)
        : dir(true, recipe), host(dir.Path()), form(host) {
      form.Kept.Open(places);
      form.Create();
      host.Advance(3000);
      form.State.Heroine = 0;
      form.State.Chapter = 0;
      form.State.ScriptCursor = 0;
      form.SetScene(scStory, rtHeroine);
      Settle();
    }
    void Settle() {
      for (int i = 0; i < 20000 && form.G_Timer.Enabled(); ++i) host.Advance(1);
    }
  };
  {
    Run first(story_test::Recipe(script), places);
    for (int i = 0; i < 10 && first.form.State.ScriptCursor < kAfterD; ++i) {
      if (first.form.State.Scene == scPicture) first.host.Click(320, 240);  // cut short
      else first.host.Click(560, 445);                                      // the page button
      first.Settle();
    }
    ASSERT_EQ(first.form.State.ScriptCursor, kAfterD);
  }  // quits: what is not saved yet is saved
  Run second(story_test::Recipe(script), places);
  second.host.KeyDown(plat::Key::Control);
  second.host.Advance(Reader::kCtrlAloneMs + 5);  // Ctrl held alone: the skip begins
  ASSERT_TRUE(second.form.Reading.Skipping());
  for (int t = 0; t < 20000 && second.form.Reading.Skipping(); t += 5) second.host.Advance(5);
  EXPECT_FALSE(second.form.Reading.Skipping());
  EXPECT_EQ(second.form.State.Scene, scStory) << "the skip did not stop at the picture";
  EXPECT_EQ(second.form.State.ScriptCursor, kAfterE) << "it stops at page e, the first unread";
}

// オート stops by itself at a match set-up and when the reader looks back: the menu's
// check goes off, and settings.txt on disk says so too, so the next run starts with it
// off as the menu last showed it.
TEST(KeptInTheWindow, AutoAsTheMenuShowsItIsWhatTheNextRunFinds) {
  QTemporaryDir root;
  const keep::Places places{root.path() + "/config", root.path() + "/data"};
  auto onDisk = [&] {
    QFile f(places.configDir + "/" + keep::Store::kSettingsFile);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("auto-advance=")) return QString::fromLatin1(line.mid(13));
    return QString();
  };
  struct Stop {
    const char* name;
    std::function<void(GameRun&)> act;
  };
  const Stop stops[] = {
      {"looking back", [](GameRun& run) { QTest::keyClick(run.View(), Qt::Key_Up); }},
      {"the match set-up",
       [](GameRun& run) {
         for (int i = 0; i < 10 && run.F().State.Scene != scMatchSetup; ++i) {
           QTest::keyClick(run.View(), Qt::Key_Return);
           ASSERT_TRUE(WaitFor([&] { return run.Ready(); }, 5000));
         }
         ASSERT_EQ(run.F().State.Scene, scMatchSetup);
       }},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    {
      GameRun run(&places);
      run.ToTitle();
      run.BeginStory();
      run.TurnPage();  // a page to look back at
      QTest::keyClick(run.View(), Qt::Key_A);
      EXPECT_TRUE(run.Action(run.F().Auto_Btn1)->isChecked());
      // The store saves a change in the background, at once: wait for the file.
      EXPECT_TRUE(WaitFor([&] { return onDisk() == "on"; }, 5000));
      stop.act(run);
      EXPECT_FALSE(run.Action(run.F().Auto_Btn1)->isChecked()) << "auto stopped by itself";
      EXPECT_TRUE(WaitFor([&] { return onDisk() == "off"; }, 5000)) << "and the kept value with it";
    }
    GameRun next(&places);
    next.ToTitle();
    EXPECT_FALSE(next.Action(next.F().Auto_Btn1)->isChecked()) << "the next run starts with auto off";
  }
  // Chosen on and left on, it is on in the next run.
  {
    GameRun run(&places);
    run.ToTitle();
    run.BeginStory();
    QTest::keyClick(run.View(), Qt::Key_A);
  }
  GameRun next(&places);
  next.ToTitle();
  EXPECT_TRUE(next.Action(next.F().Auto_Btn1)->isChecked());
  EXPECT_EQ(onDisk(), "on");
}

// ---- the program

const QString kGame = QStringLiteral(TOWAREZE_BUILD_DIR "/towareze");

struct GameProcess {
  QProcess p;
  GameProcess(const QString& home, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home + "/home");
    env.insert("XDG_CONFIG_HOME", home + "/xdg-config");
    env.insert("XDG_DATA_HOME", home + "/xdg-data");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(TOWAREZE_BUILD_DIR);
    p.start(kGame, args);
    EXPECT_TRUE(p.waitForStarted(5000));
  }
  ~GameProcess() {
    p.kill();
    p.waitForFinished(5000);
  }
};

// The game's stderr without the line that says no sound server answers: the tests run
// without one, and that line is the sound's, not the kept files'.
QByteArray WithoutTheSoundLine(const QByteArray& err) {
  QByteArray out;
  for (const QByteArray& line : err.split('\n'))
    if (!line.isEmpty() && !line.contains("no sound server or sound device answers")) out += line + "\n";
  return out;
}

TEST(KeptByTheProgram, UsesTheXdgFoldersAndFreshReadsNothing) {
  QTemporaryDir home;
  QDir().mkpath(home.path() + "/home");
  QDir().mkpath(home.path() + "/runtime");
  QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString gallery = home.path() + "/xdg-data/towareze/gallery.txt";
  const QString settings = home.path() + "/xdg-config/towareze/settings.txt";
  {
    GameProcess help(home.path(), {"--help"});
    ASSERT_TRUE(help.p.waitForFinished(10000));
    const QString out = QString::fromUtf8(help.p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(gallery)) << out.toStdString();
    EXPECT_TRUE(out.contains(settings)) << out.toStdString();
    EXPECT_TRUE(out.contains("--fresh"));
  }
  WriteAll(gallery, "garbage\n");
  {
    GameProcess fresh(home.path(), {"--fresh"});
    QTest::qWait(2500);
    EXPECT_EQ(fresh.p.state(), QProcess::Running);
    EXPECT_EQ(WithoutTheSoundLine(fresh.p.readAllStandardError()), "");
    EXPECT_EQ(ReadAll(gallery), "garbage\n") << "--fresh reads nothing kept";
  }
  {
    GameProcess game(home.path(), {});
    game.p.setReadChannel(QProcess::StandardError);
    QString line;
    ASSERT_TRUE(WaitFor(
        [&] {
          while (game.p.canReadLine()) {
            line = QString::fromUtf8(WithoutTheSoundLine(game.p.readLine())).trimmed();
            if (!line.isEmpty()) return true;
          }
          return false;
        },
        10000));
    EXPECT_TRUE(line.startsWith("towareze: " + gallery + " ")) << line.toStdString();
    EXPECT_EQ(ReadAll(gallery + ".bad"), "garbage\n");
    EXPECT_EQ(game.p.state(), QProcess::Running) << "the game plays on";
  }
  EXPECT_TRUE(QDir(home.path() + "/home").isEmpty()) << "nothing written in the home folder itself";
}

}  // namespace
