// Saved places: the file format, reading a slot and saving one (saves.h).
#include "app/saves.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <exception>
#include <map>

#include "app/keep.h"
#include "app/keep_file.h"

namespace saves {

namespace {

const char kHeader[] = "towareze save 1";
const char kKind[] = "towareze save ";
const char kDateForm[] = "yyyy-MM-ddTHH:mm:ss";
constexpr int kMaxLabel = 64;
constexpr int kMaxFirstLine = 640;
constexpr int kMaxVersion = 64;
constexpr int kThumbBytes = kThumbW * kThumbH * 3;
constexpr int kThumbBase64 = kThumbBytes / 3 * 4;  // a whole number of groups: no padding
const char kThumbSize[] = "128x96 ";
static_assert(kThumbW == 128 && kThumbH == 96, "kThumbSize names the thumbnail's size");
// How long a Write waits for another game's save of the same slot.
constexpr int kLockWaitMs = 500;

// ---- the values' forms

// A plain decimal number: digits only, no sign, no leading zero, at most `max`.
bool Number(QStringView text, uint max, uint& out) {
  if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text[0] == QLatin1Char('0'))) return false;
  quint64 v = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  if (v > max) return false;
  out = uint(v);
  return true;
}

bool LowerHex(QStringView text, int size) {
  if (text.size() != size) return false;
  for (QChar c : text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

// Printable ASCII, a space included.
bool Ascii(QStringView text, int minSize, int maxSize) {
  if (text.size() < minSize || text.size() > maxSize) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

// One line of text as the screen shows it: no control characters.
bool OneLine(QStringView text, int maxSize) {
  if (text.size() > maxSize) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

bool Date(QStringView text, QDateTime& out) {
  // The form first: QDate and QTime alone take more than one form.
  static const char kForm[] = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != qsizetype(sizeof kForm - 1)) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    if (kForm[i] == 'd' ? !digit : text[i] != QLatin1Char(kForm[i])) return false;
  }
  const QDate date = QDate::fromString(text.left(10).toString(), QStringLiteral("yyyy-MM-dd"));
  const QTime time = QTime::fromString(text.mid(11).toString(), QStringLiteral("HH:mm:ss"));
  if (!date.isValid() || !time.isValid()) return false;
  // A time the local clock skips (the player moved since) is still the save's time.
  out = QDateTime(date, time);
  return out.isValid();
}

bool Pages(QStringView text, std::deque<Reader::PageRecord>& out) {
  out.clear();
  if (text.isEmpty()) return false;
  for (const QStringView page : text.tokenize(QLatin1Char(' '))) {
    if (out.size() == Reader::kPageLogSize) return false;
    const qsizetype colon = page.indexOf(QLatin1Char(':'));
    uint first = 0, lines = 0;
    if (colon < 0 || !Number(page.left(colon), 65535, first) || !Number(page.mid(colon + 1), 3, lines) ||
        lines < 1 || first + lines - 1 > 65535)
      return false;
    out.push_back({uint16_t(first), uint8_t(lines)});
  }
  return true;
}

bool Seen(QStringView text, bool (&seen)[2]) {
  seen[0] = seen[1] = false;
  if (text.isEmpty()) return true;
  for (const QStringView word : text.tokenize(QLatin1Char(' '))) {
    uint n = 0;
    if (!Number(word, 2, n) || n < 1 || seen[n - 1]) return false;
    seen[n - 1] = true;
  }
  return true;
}

bool Thumb(QStringView text, QImage& out) {
  const QLatin1String size(kThumbSize);
  if (!text.startsWith(size) || text.size() != size.size() + kThumbBase64) return false;
  const QByteArray base64 = text.mid(size.size()).toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != kThumbBytes) return false;
  QImage image(kThumbW, kThumbH, QImage::Format_RGB32);
  if (image.isNull()) return false;
  const auto* rgb = reinterpret_cast<const uchar*>(decoded.decoded.constData());
  for (int y = 0; y < kThumbH; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kThumbW; ++x, rgb += 3) row[x] = qRgb(rgb[0], rgb[1], rgb[2]);
  }
  out = image;
  return true;
}

// The thumbnail as 128·96 RGB bytes, row by row.
QByteArray ThumbBytes(const QImage& thumb) {
  QImage image = thumb.size() == QSize(kThumbW, kThumbH)
                     ? thumb
                     : thumb.scaled(kThumbW, kThumbH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_RGB888);
  QByteArray bytes;
  bytes.reserve(kThumbBytes);
  for (int y = 0; y < kThumbH; ++y)
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), kThumbW * 3);
  return bytes;
}

// The face's first line as one line of text: what cannot be shown on one line goes.
QString FaceLine(const QString& text) {
  QString line;
  for (QChar c : text) {
    if (line.size() >= kMaxFirstLine) break;
    line += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QLatin1Char(' ') : c;
  }
  // A lone half of a pair at the cut is no character.
  if (!line.isEmpty() && line.back().isHighSurrogate()) line.chop(1);
  return line;
}

// The header of a newer format: "towareze save N", N a plain number above kFormat.
bool NewerFormat(const QByteArray& bytes, uint& format) {
  qsizetype end = bytes.indexOf('\n');
  if (end < 0) end = bytes.size();
  QByteArray first = bytes.left(end);
  if (first.endsWith('\r')) first.chop(1);
  if (!first.startsWith(kKind)) return false;
  return Number(QString::fromLatin1(first.mid(int(sizeof kKind - 1))), 999999999, format) && format > uint(kFormat);
}

QByteArray StampOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What the file at `path` holds now, as a stamp: empty when there is none, the hash of
// its bytes, or (a file that cannot be read) why, which no hash is like.
QByteArray StampAt(const QString& path) {
  QByteArray bytes;
  const keep::file::ReadResult r = keep::file::ReadBytes(path, bytes);
  if (r.got == keep::file::Got::Missing) return QByteArray();
  if (r.got == keep::file::Got::Bad) return "unread: " + r.why.toUtf8();
  return StampOf(bytes);
}

// Takes the slot's lock, waiting up to kLockWaitMs for another game's save. The lock is
// tried every few milliseconds (a lock's own wait looks ever more seldom), so a game that
// saves over and over does not keep this one out; the last try also clears a lock left
// by a killed game.
keep::file::LockResult TakeLockSoon(QLockFile& lock, const QString& path) {
  constexpr int kLastTryMs = 50;
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const keep::file::LockResult got = keep::file::TakeLock(lock, path, 0);
    if (!got.held) return got;  // taken, or it cannot be had
    if (waited.elapsed() >= kLockWaitMs - kLastTryMs) break;
    QThread::msleep(5);
  }
  return keep::file::TakeLock(lock, path, kLastTryMs);
}

}  // namespace

bool Record::operator==(const Record& o) const {
  if (thumb.isNull() != o.thumb.isNull()) return false;
  if (!thumb.isNull() && thumb.convertToFormat(QImage::Format_RGB32) != o.thumb.convertToFormat(QImage::Format_RGB32))
    return false;
  return place == o.place && scriptHash == o.scriptHash && label == o.label && pageInChapter == o.pageInChapter &&
         pageHash == o.pageHash && savedAt == o.savedAt && firstLine == o.firstLine && gameVersion == o.gameVersion;
}

QByteArray Encode(const Record& r) {
  QByteArray out = QByteArray(kHeader) + '\n';
  auto line = [&out](const char* key, const QByteArray& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
  };
  const Progress& p = r.place;
  line("version", r.gameVersion.toUtf8());
  line("saved", r.savedAt.toLocalTime().toString(QLatin1String(kDateForm)).toUtf8());
  line("script", r.scriptHash);
  line("label", r.label);
  line("page", QByteArray::number(r.pageInChapter));
  line("page-hash", r.pageHash);
  line("route", QByteArray::number(p.Route));
  line("heroine", QByteArray::number(p.Heroine));
  line("chapter", QByteArray::number(p.Chapter));
  line("cursor", QByteArray::number(p.ScriptCursor));
  line("picture", QByteArray::number(p.PictureNo));
  QByteArray seen;
  for (int n = 1; n <= 2; ++n)
    if (p.PictureSeen[n - 1]) seen += (seen.isEmpty() ? "" : " ") + QByteArray::number(n);
  line("seen", seen);
  line("order", QByteArray::number(p.OrderMode));
  QByteArray pages;
  pages.reserve(qsizetype(p.Pages.size()) * 8);
  char page[16];
  for (const Reader::PageRecord& rec : p.Pages) {
    const int n = std::snprintf(page, sizeof page, "%s%u:%u", pages.isEmpty() ? "" : " ", uint(rec.First),
                                uint(rec.Lines));
    pages.append(page, n);
  }
  line("pages", pages);
  line("first-line", FaceLine(r.firstLine).toUtf8());
  if (!r.thumb.isNull()) line("thumb", kThumbSize + ThumbBytes(r.thumb).toBase64());
  out += "end\n";
  return out;
}

Decoded Decode(const QByteArray& bytes, Record& out, QString& why) {
  try {
    if (bytes.size() > keep::kMaxFileBytes) {
      why = QStringLiteral("is larger than %1 bytes").arg(keep::kMaxFileBytes);
      return Decoded::Damaged;
    }
    uint format = 0;
    if (NewerFormat(bytes, format)) {
      why = QStringLiteral("made by a newer version of the game (format %1)").arg(format);
      return Decoded::Newer;
    }
    const keep::file::ReadResult text = keep::file::Parse(bytes, QLatin1String(kHeader));
    if (text.got != keep::file::Got::Ok) {
      why = text.why;
      return Decoded::Damaged;
    }
    std::map<QString, QString> values;
    for (const QString& l : text.body) {
      const qsizetype eq = l.indexOf(QLatin1Char('='));
      const QString key = l.left(eq);
      bool keyOk = eq > 0 && key.size() <= 64 && key[0] != QLatin1Char('-');
      for (QChar c : key)
        keyOk = keyOk && ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'));
      if (!keyOk) {
        why = QStringLiteral("holds a line that is not key=value");
        return Decoded::Damaged;
      }
      if (!values.emplace(key, l.mid(eq + 1)).second) {
        why = QStringLiteral("holds \"%1\" twice").arg(key);
        return Decoded::Damaged;
      }
    }
    Record r;
    Progress& p = r.place;
    // Each key the game knows: its value is taken by `take`, or the file is damaged.
    // Every key but "thumb" must be there; keys a later version adds are passed over.
    const struct {
      const char* key;
      std::function<bool(QStringView)> take;
    } kKeys[] = {
        {"version", [&](QStringView v) { r.gameVersion = v.toString(); return Ascii(v, 0, kMaxVersion); }},
        {"saved", [&](QStringView v) { return Date(v, r.savedAt); }},
        {"script", [&](QStringView v) { r.scriptHash = v.toLatin1(); return LowerHex(v, 64); }},
        {"label", [&](QStringView v) { r.label = v.toLatin1(); return Ascii(v, 1, kMaxLabel); }},
        {"page", [&](QStringView v) { uint n = 0; bool ok = Number(v, 65535, n); r.pageInChapter = int(n); return ok; }},
        {"page-hash", [&](QStringView v) { r.pageHash = v.toLatin1(); return LowerHex(v, 16); }},
        {"route", [&](QStringView v) { uint n = 0; bool ok = Number(v, 255, n); p.Route = uint8_t(n); return ok; }},
        {"heroine", [&](QStringView v) { uint n = 0; bool ok = Number(v, 1, n); p.Heroine = uint8_t(n); return ok; }},
        {"chapter", [&](QStringView v) { uint n = 0; bool ok = Number(v, 255, n); p.Chapter = uint8_t(n); return ok; }},
        {"cursor", [&](QStringView v) { uint n = 0; bool ok = Number(v, 65535, n); p.ScriptCursor = uint16_t(n); return ok; }},
        {"picture", [&](QStringView v) { uint n = 0; bool ok = Number(v, 2, n); p.PictureNo = uint8_t(n); return ok; }},
        {"seen", [&](QStringView v) { return Seen(v, p.PictureSeen); }},
        {"order", [&](QStringView v) { uint n = 0; bool ok = Number(v, 2, n); p.OrderMode = uint8_t(n); return ok; }},
        {"pages", [&](QStringView v) { return Pages(v, p.Pages); }},
        {"first-line", [&](QStringView v) { r.firstLine = v.toString(); return OneLine(v, kMaxFirstLine); }},
        {"thumb", [&](QStringView v) { return Thumb(v, r.thumb); }},
    };
    for (const auto& k : kKeys) {
      const auto it = values.find(QLatin1String(k.key));
      if (it == values.end()) {
        if (QLatin1String(k.key) == QLatin1String("thumb")) continue;
        why = QStringLiteral("has no \"%1\" line").arg(QLatin1String(k.key));
        return Decoded::Damaged;
      }
      if (!k.take(it->second)) {
        why = QStringLiteral("holds a \"%1\" that is not one").arg(QLatin1String(k.key));
        return Decoded::Damaged;
      }
    }
    out = std::move(r);
    return Decoded::Ok;
  } catch (const std::exception& e) {
    why = QStringLiteral("cannot be read (%1)").arg(QString::fromUtf8(e.what()));
    return Decoded::Damaged;
  }
}

// ---- the slots on disk

Saves::Saves(keep::Store& kept, Reporter report) : kept_(kept), report_(std::move(report)) {
  if (!report_) report_ = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
}

bool Saves::Keeping() const { return !kept_.Where().dataDir.isEmpty(); }

QString Saves::PathOf(int slot) const {
  if (!Keeping()) return QString();
  const QString dir = kept_.Where().dataDir + QStringLiteral("/saves/");
  if (slot == kQuickSlot) return dir + QStringLiteral("quick.sav");
  if (slot == kResumeSlot) return dir + QStringLiteral("resume.sav");
  if (slot >= 1 && slot <= kSlots) return dir + QStringLiteral("slot-%1.sav").arg(slot, 2, 10, QLatin1Char('0'));
  return QString();
}

Slot Saves::Read(int slot) {
  Slot s;
  const QString path = PathOf(slot);
  if (path.isEmpty()) return s;
  try {
    // The file read and decoded into `s`; false when there is none.
    auto readNow = [&] {
      s = Slot();
      QByteArray bytes;
      const keep::file::ReadResult r = keep::file::ReadBytes(path, bytes);
      if (r.got == keep::file::Got::Missing) return false;
      Decoded got = Decoded::Damaged;
      if (r.got == keep::file::Got::Bad) {
        s.why = r.why;
        s.stamp = "unread: " + r.why.toUtf8();
      } else {
        got = Decode(bytes, s.record, s.why);
        s.stamp = StampOf(bytes);
      }
      s.state = got == Decoded::Ok ? SlotState::Ok : got == Decoded::Newer ? SlotState::Newer : SlotState::Damaged;
      if (s.state != SlotState::Ok) s.record = Record();
      return true;
    };
    if (!readNow()) return s;
    // A damaged file is set aside under its lock, once it is sure that no other game
    // saved a good one there meanwhile.
    QLockFile lock(path + QStringLiteral(".lock"));
    QString aside;
    if (s.state == SlotState::Damaged && keep::file::TakeLock(lock, path, 0).taken) {
      if (!readNow()) return s;
      if (s.state == SlotState::Damaged) {
        aside = keep::file::SetAside(path);
        if (!aside.isEmpty()) s.stamp.clear();  // the slot holds nothing now
      }
    }
    if (s.state == SlotState::Ok) return s;
    // A file left in its place is said once; one moved aside is gone, and said.
    if (aside.isEmpty() && !said_.insert(path.toUtf8() + '\n' + s.stamp).second) return s;
    if (s.state == SlotState::Newer)
      report_(QStringLiteral("towareze: %1 is %2; it is left as it is").arg(path, s.why));
    if (s.state == SlotState::Damaged)
      report_(QStringLiteral("towareze: %1 %2; %3")
                  .arg(path, s.why,
                       aside.isEmpty() ? QStringLiteral("the file is left as it is")
                                       : QStringLiteral("the file is kept as %1").arg(aside)));
  } catch (const std::exception& e) {
    s = Slot();
    s.state = SlotState::Damaged;
    s.why = QStringLiteral("cannot be read (%1)").arg(QString::fromUtf8(e.what()));
  }
  return s;
}

QString Saves::Write(int slot, const Record& r, const QByteArray* expect) {
  try {
    if (!Keeping()) return QStringLiteral("nothing is kept in this run");
    const QString path = PathOf(slot);
    if (path.isEmpty()) return QStringLiteral("there is no slot %1").arg(slot);
    // A file the game could not read back is not written over a good one.
    const QByteArray bytes = Encode(r);
    Record back;
    QString why;
    if (Decode(bytes, back, why) != Decoded::Ok)
      return QStringLiteral("the place cannot be saved: the file would not be readable (it %1)").arg(why);
    why = keep::file::MakeFolderOf(path);
    if (!why.isEmpty()) return QStringLiteral("%1 %2").arg(path, why);
    QLockFile lock(path + QStringLiteral(".lock"));
    const keep::file::LockResult got = TakeLockSoon(lock, path);
    if (got.held) return QStringLiteral("another game is saving in %1 just now").arg(path);
    if (!got.taken) return QStringLiteral("%1 %2").arg(path, got.why);
    if (expect && StampAt(path) != *expect)
      return QStringLiteral("another game saved in %1 since it was shown; nothing is saved over it").arg(path);
    why = keep::file::WriteWhole(path, bytes);
    if (!why.isEmpty()) return QStringLiteral("cannot write %1 (%2)").arg(path, why);
    return QString();
  } catch (const std::exception& e) {
    return QStringLiteral("the place cannot be saved (%1)").arg(QString::fromUtf8(e.what()));
  }
}

void Saves::KeepResume(Record r) { KeepResume(std::make_shared<const Record>(std::move(r))); }

void Saves::KeepResume(std::shared_ptr<const Record> r) {
  if (!Keeping() || !r) return;
  kept_.KeepWhole(QStringLiteral("saves/resume.sav"), [r = std::move(r)](QString& why) {
    QByteArray bytes = Encode(*r);
    Record back;
    QString damaged;
    if (Decode(bytes, back, damaged) != Decoded::Ok) {
      why = QStringLiteral("the place would not be readable: it %1").arg(damaged);
      return QByteArray();
    }
    return bytes;
  });
}

}  // namespace saves
