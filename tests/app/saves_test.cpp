// The saved places on disk, seen from the files and what they hold:
//  - a full place written to a slot comes back whole in the next run, the small picture
//    pixel for pixel; a hand-written file reads as the fields it spells out, and the game
//    writes that very file again;
//  - each way a save may be found damaged is read as damaged, said once, kept aside as
//    NAME.bad, and the slot is then empty; a newer game's save is left as it is;
//  - a short write and a full disk keep the old save whole and say why;
//  - two games saving at once keep both; a slot another game saved in since it was read,
//    or is saving in just now, is not written over;
//  - a store that keeps nothing writes no file anywhere;
//  - the resume place: at most once a second, on disk even when the game is killed
//    without a flush, and at the store's end.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/keep.h"
#include "app/saves.h"
#include "tests/app/disk.h"
#include "tests/app/save_sample.h"
#include "tests/support/qt_game.h"

namespace {

using fixture::WaitFor;

const QString kWriter = QStringLiteral(TOWAREZE_BUILD_DIR "/tests/towareze-save-writer");

using disk::ReadAll;
using disk::WriteAll;

QStringList Entries(const QString& dir, const QString& pattern) {
  return QDir(dir).entryList({pattern}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A kept files' store on a temporary data folder and the saves over it, the lines they
// say caught (the writer thread says some).
struct TempSaves {
  QTemporaryDir root;
  QString data = root.path() + "/data/towareze";
  QString dir = data + "/saves";
  std::mutex m;
  QStringList said;
  std::unique_ptr<keep::Store> store;
  std::unique_ptr<saves::Saves> saves;
  explicit TempSaves(bool open = true) {
    if (open) Open();
  }
  saves::Saves& Open() {
    saves.reset();
    store = std::make_unique<keep::Store>();
    const auto catcher = [this](const QString& l) {
      std::lock_guard<std::mutex> g(m);
      said << l;
    };
    store->SetReporter(catcher);
    store->Open({QString(), data});
    saves = std::make_unique<saves::Saves>(*store, catcher);
    return *saves;
  }
  QStringList Lines() {
    std::lock_guard<std::mutex> l(m);
    return said;
  }
};

// The thumbnail line of the hand-written file: bytes 0, 7, 14, … (mod 256), RGB row by row.
QByteArray PatternRgb() {
  QByteArray rgb(saves::kThumbW * saves::kThumbH * 3, '\0');
  for (int i = 0; i < rgb.size(); ++i) rgb[i] = char((i * 7) & 255);
  return rgb;
}

// A save as a player's disk may hold it, written by hand in the order the game writes.
const QByteArray kHandWritten =
    "towareze save 1\n"
    "version=0.9.2\n"
    "saved=2026-03-04T05:06:07\n"
    "script=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n"
    "label=*rinoha_2\n"
    "page=7\n"
    "page-hash=fedcba9876543210\n"
    "route=1\n"
    "heroine=0\n"
    "chapter=2\n"
    "cursor=345\n"
    "picture=1\n"
    "seen=1\n"
    "order=1\n"
    "pages=300:1 303:2 306:3\n"
    "first-line=\xe3\x80\x8c\xe6\x89\x8b\xe6\x9b\xb8\xe3\x81\x8d\xe3\x80\x8d\n";  // 「手書き」
QByteArray HandWritten() { return kHandWritten + "thumb=128x96 " + PatternRgb().toBase64() + "\nend\n"; }
QByteArray HandWrittenNoThumb() { return kHandWritten + "end\n"; }

QByteArray Replace(QByteArray bytes, const QByteArray& line, const QByteArray& with) {
  EXPECT_TRUE(bytes.contains(line + "\n")) << line.constData();
  return bytes.replace(line + "\n", with);
}

// ---- the format

TEST(SaveFiles, AHandWrittenFileReadsAsItSpellsAndIsWrittenAlike) {
  saves::Record r;
  QString why;
  ASSERT_EQ(saves::Decode(HandWritten(), r, why), saves::Decoded::Ok) << why.toStdString();
  EXPECT_EQ(r.gameVersion, "0.9.2");
  EXPECT_EQ(r.savedAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  EXPECT_EQ(r.scriptHash, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_EQ(r.label, "*rinoha_2");
  EXPECT_EQ(r.pageInChapter, 7);
  EXPECT_EQ(r.pageHash, "fedcba9876543210");
  EXPECT_EQ(r.place.Route, 1);
  EXPECT_EQ(r.place.Heroine, 0);
  EXPECT_EQ(r.place.Chapter, 2);
  EXPECT_EQ(r.place.ScriptCursor, 345);
  EXPECT_EQ(r.place.PictureNo, 1);
  EXPECT_TRUE(r.place.PictureSeen[0]);
  EXPECT_FALSE(r.place.PictureSeen[1]);
  EXPECT_EQ(r.place.OrderMode, 1);
  const std::deque<Reader::PageRecord> pages{{300, 1}, {303, 2}, {306, 3}};
  EXPECT_EQ(r.place.Pages, pages);
  EXPECT_EQ(r.firstLine, QStringLiteral("「手書き」"));
  ASSERT_EQ(r.thumb.size(), QSize(saves::kThumbW, saves::kThumbH));
  const QByteArray rgb = PatternRgb();
  for (int y = 0; y < saves::kThumbH; ++y)
    for (int x = 0; x < saves::kThumbW; ++x) {
      const int at = (y * saves::kThumbW + x) * 3;
      ASSERT_EQ(r.thumb.pixel(x, y), qRgb(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2]))) << x << "," << y;
    }
  // The game writes the same bytes for it; a key of a later version is passed over.
  EXPECT_EQ(saves::Encode(r), HandWritten());
  saves::Record later;
  const QByteArray withLaterKey = Replace(HandWritten(), "order=1", "order=1\nvoice-volume=80\n");
  ASSERT_EQ(saves::Decode(withLaterKey, later, why), saves::Decoded::Ok) << why.toStdString();
  EXPECT_TRUE(later == r);
  // Without its thumbnail (the resume place) it is as good.
  ASSERT_EQ(saves::Decode(HandWrittenNoThumb(), later, why), saves::Decoded::Ok) << why.toStdString();
  EXPECT_TRUE(later.thumb.isNull());
}

// Cut anywhere, a save is never taken for a shorter good one.
TEST(SaveFiles, EveryCutOfASaveIsDamaged) {
  const QByteArray good = HandWrittenNoThumb();
  for (int cut = 0; cut < good.size(); ++cut) {
    saves::Record r;
    QString why;
    EXPECT_EQ(saves::Decode(good.left(cut), r, why), saves::Decoded::Damaged) << cut;
    EXPECT_FALSE(why.isEmpty());
  }
}

// Each field the game compares: a place that differs in any one is not the same place.
TEST(SaveFiles, PlacesThatDifferInOneFieldAreNotTheSame) {
  const saves::Record base = sample::Place(4);
  EXPECT_TRUE(base == sample::Place(4));
  const std::function<void(saves::Record&)> changes[] = {
      [](saves::Record& r) { r.place.Chapter++; },
      [](saves::Record& r) { r.place.Pages.back().Lines = 3 - r.place.Pages.back().Lines % 3; },
      [](saves::Record& r) { r.scriptHash[0] = 'b'; },
      [](saves::Record& r) { r.label = "*other"; },
      [](saves::Record& r) { r.pageInChapter++; },
      [](saves::Record& r) { r.pageHash[15] = '0'; },
      [](saves::Record& r) { r.savedAt = r.savedAt.addSecs(1); },
      [](saves::Record& r) { r.firstLine += "x"; },
      [](saves::Record& r) { r.thumb.setPixel(5, 5, qRgb(1, 2, 3)); },
      [](saves::Record& r) { r.thumb = QImage(); },
      [](saves::Record& r) { r.gameVersion = "2"; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    saves::Record r = sample::Place(4);
    changes[i](r);
    EXPECT_FALSE(r == base) << i;
  }
}

// ---- the slots on disk

TEST(SaveFiles, AFullPlaceComesBackWholeInTheNextRun) {
  TempSaves t;
  saves::Record full = sample::Place(9);
  full.place.Pages.clear();
  for (size_t i = 0; i < Reader::kPageLogSize; ++i) full.place.Pages.push_back({uint16_t(65000 + i % 533), uint8_t(1 + i % 3)});
  full.place.PictureSeen[0] = true;
  const struct {
    int slot;
    const char* file;
  } places[] = {{1, "slot-01.sav"}, {12, "slot-12.sav"}, {saves::kQuickSlot, "quick.sav"},
               {saves::kResumeSlot, "resume.sav"}};
  for (const auto& s : places) {
    EXPECT_EQ(t.saves->PathOf(s.slot), t.dir + "/" + s.file);
    EXPECT_EQ(t.saves->Write(s.slot, full), "");
  }
  EXPECT_EQ(t.saves->PathOf(13), "");
  EXPECT_NE(t.saves->Write(13, full), "") << "no such slot";
  EXPECT_EQ(Entries(t.dir, "*").size(), 4u) << Entries(t.dir, "*").join(" ").toStdString();

  TempSaves next(false);
  next.data = t.data;
  next.Open();
  for (const auto& s : places) {
    SCOPED_TRACE(s.file);
    const saves::Slot got = next.saves->Read(s.slot);
    ASSERT_EQ(got.state, saves::SlotState::Ok) << got.why.toStdString();
    EXPECT_FALSE(got.stamp.isEmpty());
    EXPECT_EQ(got.record.place.Pages, full.place.Pages);
    EXPECT_TRUE(got.record.place == full.place);
    EXPECT_EQ(got.record.firstLine, full.firstLine);
    EXPECT_TRUE(got.record == full);
    for (int y = 0; y < saves::kThumbH; ++y)
      for (int x = 0; x < saves::kThumbW; ++x)
        ASSERT_EQ(got.record.thumb.pixel(x, y) | 0xFF000000u, full.thumb.pixel(x, y) | 0xFF000000u) << x << "," << y;
  }
  EXPECT_EQ(next.saves->Read(2).state, saves::SlotState::Empty);
  EXPECT_TRUE(next.Lines().isEmpty()) << next.Lines().join("\n").toStdString();
}

// How a save may be found: each is damaged, said once, kept aside byte for byte, and the
// slot then reads as empty and takes a save.
TEST(SaveFiles, EachDamagedSaveIsSaidOnceKeptAsideAndTheSlotIsThenEmpty) {
  const QByteArray good = HandWrittenNoThumb();
  QByteArray manyPages = "pages=1:1";
  for (size_t i = 1; i <= Reader::kPageLogSize; ++i) manyPages += " 1:1";
  struct Case {
    const char* name;
    QByteArray bytes;
    enum Kind { kFile, kFolder, kPipe, kUnreadable } kind = kFile;  // what is in the file's place
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut short, no end line", good.left(good.size() - 4)},
      {"not UTF-8", Replace(good, "first-line=\xe3\x80\x8c\xe6\x89\x8b\xe6\x9b\xb8\xe3\x81\x8d\xe3\x80\x8d",
                            "first-line=\xe3\x80\xff\n")},
      {"a NUL byte", Replace(good, "page=7", QByteArray("page=7\0\n", 8))},
      {"another kind's header", Replace(good, "towareze save 1", "towareze settings 1\n")},
      {"format 0", Replace(good, "towareze save 1", "towareze save 0\n")},
      {"over 1 MiB", good.left(good.size() - 4) + "note=" + QByteArray(keep::kMaxFileBytes, 'x') + "\nend\n"},
      {"a folder in its place", "", Case::kFolder},
      {"a pipe in its place", "", Case::kPipe},
      {"unreadable", good, Case::kUnreadable},
      {"something after end", good + "route=2\n"},
      {"a line that is not key=value", Replace(good, "order=1", "order=1\nhello\n")},
      {"a key twice", Replace(good, "order=1", "order=1\norder=2\n")},
      {"a key missing", Replace(good, "label=*rinoha_2", "")},
      {"a thumbnail of the wrong length", good.left(good.size() - 4) + "thumb=128x96 AAAA\nend\n"},
      {"a thumbnail that is not base64",
       good.left(good.size() - 4) + "thumb=128x96 *" + PatternRgb().toBase64().mid(1) + "\nend\n"},
      {"a page past the last line", Replace(good, "pages=300:1 303:2 306:3", "pages=300:1 65535:2\n")},
      {"a page of no lines", Replace(good, "pages=300:1 303:2 306:3", "pages=300:0\n")},
      {"a page of four lines", Replace(good, "pages=300:1 303:2 306:3", "pages=300:4\n")},
      {"no pages", Replace(good, "pages=300:1 303:2 306:3", "pages=\n")},
      {"more pages than are kept", Replace(good, "pages=300:1 303:2 306:3", manyPages + "\n")},
      {"a chapter past 255", Replace(good, "chapter=2", "chapter=256\n")},
      {"a cursor past 65535", Replace(good, "cursor=345", "cursor=65536\n")},
      {"a number with a sign", Replace(good, "cursor=345", "cursor=+345\n")},
      {"a number with a leading zero", Replace(good, "page=7", "page=07\n")},
      {"a third heroine", Replace(good, "heroine=0", "heroine=2\n")},
      {"a picture seen twice", Replace(good, "seen=1", "seen=1 1\n")},
      {"a day that is not", Replace(good, "saved=2026-03-04T05:06:07", "saved=2026-02-30T05:06:07\n")},
      {"a time with a zone", Replace(good, "saved=2026-03-04T05:06:07", "saved=2026-03-04T05:06:07Z\n")},
      {"an upper-case hash", Replace(good, "page-hash=fedcba9876543210", "page-hash=FEDCBA9876543210\n")},
      {"a short script hash", Replace(good, "script=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                                      "script=0123456789abcdef\n")},
      {"an empty label", Replace(good, "label=*rinoha_2", "label=\n")},
      {"a label of 65 characters", Replace(good, "label=*rinoha_2", "label=*" + QByteArray(64, 'a') + "\n")},
      {"a first line with a tab", Replace(good, "first-line=\xe3\x80\x8c\xe6\x89\x8b\xe6\x9b\xb8\xe3\x81\x8d\xe3\x80\x8d",
                                          "first-line=a\tb\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempSaves t;
    const QString path = t.saves->PathOf(5);
    if (c.kind == c.kFolder) {
      ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    } else if (c.kind == c.kPipe) {
      QDir().mkpath(t.dir);
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      WriteAll(path, c.bytes);
    }
    if (c.kind == c.kUnreadable) {
      if (::geteuid() == 0) continue;  // root reads it all the same
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    }
    const saves::Slot got = t.saves->Read(5);
    EXPECT_EQ(got.state, saves::SlotState::Damaged);
    EXPECT_FALSE(got.why.isEmpty());
    ASSERT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
    EXPECT_TRUE(t.Lines()[0].startsWith("towareze: " + path + " ")) << t.Lines()[0].toStdString();
    EXPECT_TRUE(t.Lines()[0].endsWith("the file is kept as " + path + ".bad")) << t.Lines()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    if (c.kind == c.kFolder) {
      EXPECT_TRUE(QFileInfo(path + ".bad").isDir());
    } else if (c.kind == c.kPipe) {
      struct stat st {};
      EXPECT_TRUE(::lstat(QFile::encodeName(path + ".bad").constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else {
      ::chmod(QFile::encodeName(path + ".bad").constData(), 0600);
      EXPECT_EQ(ReadAll(path + ".bad"), c.bytes);
    }
    // The slot is empty now, and takes a save with what it was read as.
    EXPECT_EQ(t.saves->Read(5).state, saves::SlotState::Empty);
    EXPECT_EQ(t.saves->Write(5, sample::Place(1), &got.stamp), "");
    EXPECT_EQ(t.saves->Read(5).state, saves::SlotState::Ok);
    EXPECT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
  }
}

TEST(SaveFiles, ANewerGamesSaveIsLeftAsItIs) {
  for (const char* format : {"2", "123456"}) {
    SCOPED_TRACE(format);
    TempSaves t;
    const QString path = t.saves->PathOf(saves::kQuickSlot);
    const QByteArray bytes = QByteArray("towareze save ") + format + "\nwhatever it holds\n\xff\xfe\n";
    WriteAll(path, bytes);
    for (int read = 0; read < 2; ++read) {
      const saves::Slot got = t.saves->Read(saves::kQuickSlot);
      EXPECT_EQ(got.state, saves::SlotState::Newer);
      EXPECT_EQ(got.why, QString("made by a newer version of the game (format %1)").arg(format));
    }
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_TRUE(Entries(t.dir, "*.bad").isEmpty());
    ASSERT_EQ(t.Lines().size(), 1) << "said once, however often it is read";
    EXPECT_TRUE(t.Lines()[0].startsWith("towareze: " + path + " is made by a newer version")) << t.Lines()[0].toStdString();
  }
}

// A write the system stops short (a file size limit refuses the bytes past it, as a full
// disk does) keeps the old save byte for byte and says why; the next write saves.
TEST(SaveFiles, AShortWriteKeepsTheOldSave) {
  TempSaves t;
  ASSERT_EQ(t.saves->Write(3, sample::Place(1)), "");
  const QString path = t.saves->PathOf(3);
  const QByteArray old = ReadAll(path);
  QString why;
  disk::WithFileSizeLimit(512, [&] { why = t.saves->Write(3, sample::Place(2)); });
  EXPECT_TRUE(why.contains(path) && why.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << why.toStdString();
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_TRUE(Entries(t.dir, "*.new").isEmpty());
  EXPECT_EQ(t.saves->Write(3, sample::Place(2)), "");
  EXPECT_TRUE(t.saves->Read(3).record == sample::Place(2));
}

// The same on a real full disk: a small tmpfs of a private mount namespace, filled so
// that two pages are left, where a second game saves over a slot. Skipped where no such
// mount can be made.
TEST(SaveFiles, ASaveOnAFullDiskKeepsTheOldSave) {
  QTemporaryDir root;
  for (const char* dir : {"/data", "/seed", "/out"}) QDir().mkpath(root.path() + dir);
  TempSaves seed;
  ASSERT_EQ(seed.saves->Write(1, sample::Place(7)), "");
  const QByteArray old = ReadAll(seed.saves->PathOf(1));
  WriteAll(root.path() + "/seed/slot-01.sav", old);
  std::string why;
  if (!disk::CanMountSmallDisk(root.path() + "/data", why)) GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
  const char* script = R"(set -e
mount -t tmpfs -o size=64k tmpfs "$1/data"
mkdir -p "$1/data/saves"
cp "$1/seed/slot-01.sav" "$1/data/saves/slot-01.sav"
dd if=/dev/zero of="$1/data/filler" bs=4096 2>/dev/null || true
truncate -s -8192 "$1/data/filler"
"$2" "$1/data" slots 1 1 2>"$1/out/stderr" || echo "status $?" >"$1/out/status"
cp "$1/data/saves/slot-01.sav" "$1/out/slot-01.sav"
ls -a "$1/data/saves" >"$1/out/ls"
)";
  QProcess p;
  p.start("unshare", {"-rm", "sh", "-c", script, "sh", root.path(), kWriter});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(ReadAll(root.path() + "/out/slot-01.sav"), old) << "the old save, byte for byte";
  EXPECT_FALSE(ReadAll(root.path() + "/out/ls").contains(".new"));
  EXPECT_EQ(ReadAll(root.path() + "/out/status"), "status 1\n");
  const QString said = QString::fromUtf8(ReadAll(root.path() + "/out/stderr"));
  EXPECT_TRUE(said.startsWith("cannot write " + root.path() + "/data/saves/slot-01.sav (" +
                              QString::fromLocal8Bit(std::strerror(ENOSPC))))
      << said.toStdString();
}

TEST(SaveFiles, TwoGamesSavingAtOnceKeepBothSaves) {
  TempSaves t;
  // Each saves its own slot and a slot they share, twenty times over.
  QProcess a, b;
  a.start(kWriter, {t.data, "slots", "1,3", "20"});
  b.start(kWriter, {t.data, "slots", "2,3", "20"});
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(p->readAllStandardError(), "");
  }
  for (int slot : {1, 2, 3}) {
    const saves::Slot got = t.saves->Read(slot);
    ASSERT_EQ(got.state, saves::SlotState::Ok) << slot << got.why.toStdString();
    EXPECT_TRUE(got.record == sample::Place(20)) << slot;
  }
  EXPECT_EQ(Entries(t.dir, "*.sav*").size(), 3u) << Entries(t.dir, "*.sav*").join(" ").toStdString();
  EXPECT_TRUE(t.Lines().isEmpty());
}

// A slot read by one game and saved in by another since: the first game's save is
// refused and the other's stays; read again, it saves. A slot another game is saving in
// just now (it holds the lock) is refused too, and left as it was.
TEST(SaveFiles, ASlotAnotherGameSavedInSinceItWasReadIsNotWrittenOver) {
  TempSaves mine;
  TempSaves other(false);
  other.data = mine.data;
  other.Open();
  for (const bool hadOne : {false, true}) {
    SCOPED_TRACE(hadOne);
    const int slot = hadOne ? 4 : 5;
    if (hadOne) {
      ASSERT_EQ(mine.saves->Write(slot, sample::Place(1)), "");
    }
    const saves::Slot shown = mine.saves->Read(slot);
    ASSERT_EQ(other.saves->Write(slot, sample::Place(2)), "");
    const QString why = mine.saves->Write(slot, sample::Place(3), &shown.stamp);
    EXPECT_TRUE(why.contains("another game saved")) << why.toStdString();
    EXPECT_TRUE(mine.saves->Read(slot).record == sample::Place(2));
    const saves::Slot again = mine.saves->Read(slot);
    EXPECT_EQ(mine.saves->Write(slot, sample::Place(3), &again.stamp), "");
    EXPECT_TRUE(other.saves->Read(slot).record == sample::Place(3));
  }
  const QString path = mine.saves->PathOf(6);
  QLockFile held(path + ".lock");
  ASSERT_TRUE(held.tryLock(0));
  const QString why = mine.saves->Write(6, sample::Place(1));
  EXPECT_TRUE(why.contains("another game is saving")) << why.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(mine.Lines().isEmpty() && other.Lines().isEmpty());
}

// A fresh run (no data folder; or only a config folder) reads no slot, writes none, says
// why on a save, and leaves no file anywhere: not in the desktop's folders, not here.
TEST(SaveFiles, AStoreThatKeepsNothingWritesNoFile) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
  const QString oldDir = QDir::currentPath();
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/share"));
  ASSERT_TRUE(QDir::setCurrent(home.path()));
  for (const bool configOnly : {false, true}) {
    SCOPED_TRACE(configOnly);
    auto store = std::make_unique<keep::Store>();
    if (configOnly) store->Open({home.path() + "/config", QString()});
    saves::Saves s(*store, [](const QString& line) { ADD_FAILURE() << line.toStdString(); });
    EXPECT_FALSE(s.Keeping());
    EXPECT_EQ(s.PathOf(1), "");
    EXPECT_TRUE(s.Write(1, sample::Place(1)).contains("nothing is kept")) << s.Write(1, sample::Place(1)).toStdString();
    EXPECT_EQ(s.Read(1).state, saves::SlotState::Empty);
    s.KeepResume(sample::Place(1, false));
    store->Flush();
    store.reset();
  }
  QStringList files;
  for (QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    files << it.next();
  QDir::setCurrent(oldDir);
  qputenv("HOME", oldHome);
  if (oldData.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
  EXPECT_TRUE(files.isEmpty()) << files.join(" ").toStdString();
}

// ---- the resume place

saves::Record ResumeOnDisk(const QString& path, QString* why = nullptr) {
  saves::Record r;
  QString w;
  if (saves::Decode(ReadAll(path), r, w) != saves::Decoded::Ok) r = saves::Record();
  if (why) *why = w;
  return r;
}

// Places handed over as fast as pages turn reach the disk at most once a second, the last
// one at the store's end.
TEST(SaveFiles, TheResumePlaceIsSavedAtMostOnceASecondAndAtTheEnd) {
  TempSaves t;
  const QString path = t.saves->PathOf(saves::kResumeSlot);
  // Every save is a new file renamed over the old one: each is seen as a new inode.
  std::set<ino_t> files;
  auto look = [&] {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) files.insert(st.st_ino);
  };
  QElapsedTimer clock;
  clock.start();
  for (int page = 1; page <= 30; ++page) {
    t.saves->KeepResume(sample::Place(page, false));
    for (int i = 0; i < 5; ++i) {
      look();
      QTest::qWait(10);
    }
  }
  look();
  const qint64 took = clock.elapsed();
  EXPECT_GE(files.size(), 1u);
  // One save at once, then one a second at most (a loaded machine saves fewer).
  EXPECT_LE(qint64(files.size()), 1 + took / 1000 + 1) << took << " ms";
  EXPECT_LT(ResumeOnDisk(path).pageInChapter, 30);
  t.store.reset();  // the game ends: the last place is saved
  QString why;
  EXPECT_TRUE(ResumeOnDisk(path, &why) == sample::Place(30, false)) << why.toStdString();
  EXPECT_TRUE(t.Lines().isEmpty()) << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(Entries(t.dir, "*.new").isEmpty());
}

// A resume place that cannot be saved (a folder where its lock goes) is said once, the
// game plays on, and it is saved at the next try once the way is clear, which is said too.
TEST(SaveFiles, AResumePlaceThatCannotBeSavedIsSaidOnceAndSavedLater) {
  TempSaves t;
  const QString path = t.saves->PathOf(saves::kResumeSlot);
  ASSERT_TRUE(QDir().mkpath(path + ".lock"));
  t.saves->KeepResume(sample::Place(1, false));
  t.store->Flush();
  t.saves->KeepResume(sample::Place(2, false));
  t.store->Flush();
  ASSERT_EQ(t.Lines().size(), 1) << t.Lines().join("\n").toStdString();
  EXPECT_TRUE(t.Lines()[0].startsWith("towareze: cannot save " + path + " (its lock file")) << t.Lines()[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
  ASSERT_TRUE(QDir().rmdir(path + ".lock"));
  t.store->Flush();
  ASSERT_EQ(t.Lines().size(), 2) << t.Lines().join("\n").toStdString();
  EXPECT_EQ(t.Lines()[1], "towareze: " + path + " is saved again");
  EXPECT_TRUE(ResumeOnDisk(path) == sample::Place(2, false));
}

// A game killed (SIGKILL: no flush, no destructor) a moment after its last page turned
// leaves that page as the place to resume.
TEST(SaveFiles, TheResumePlaceOutlivesAKilledGame) {
  TempSaves t;
  const QString path = t.saves->PathOf(saves::kResumeSlot);
  QProcess w;
  w.start(kWriter, {t.data, "resume", "1", "10"});
  ASSERT_TRUE(WaitFor([&] { return w.canReadLine(); }, 30000));
  EXPECT_TRUE(WaitFor([&] { return ResumeOnDisk(path).pageInChapter == 10; }, 5000));
  ::kill(pid_t(w.processId()), SIGKILL);
  ASSERT_TRUE(w.waitForFinished(5000));
  QString why;
  EXPECT_TRUE(ResumeOnDisk(path, &why) == sample::Place(10, false)) << why.toStdString();
  const saves::Slot got = t.saves->Read(saves::kResumeSlot);
  EXPECT_EQ(got.state, saves::SlotState::Ok) << got.why.toStdString();
}

}  // namespace
