#include "platform/text.h"

#include <QStringDecoder>
#include <QStringList>
#include <QStringEncoder>
#include <cstdint>

namespace plat {

void InstallFontSubstitutions() {
  const QStringList faces{QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")};
  QFont::insertSubstitutions(QStringLiteral("ＭＳゴシック"), faces);
  QFont::insertSubstitutions(QStringLiteral("MS Gothic"), faces);
}

QFont GameFont(const QString& name, int points) {
  static const bool installed = (InstallFontSubstitutions(), true);
  (void)installed;
  QFont f(name);
  f.setStyleHint(QFont::TypeWriter);
  // Point sizes are taken at 96 dpi, rounded as the game's text has always been measured.
  f.setPixelSize(std::max(1, (points * 96 + 36) / 72));
  return f;
}

namespace {

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsHalfWidthKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Decodes well-formed Shift-JIS characters (no ASCII among them). A character that the
// code page does not assign becomes U+FFFD. The converter marks those with U+FFFD or
// with the control character U+001A, and an error flag that sticks to the converter, so
// on an error the run is decoded again one character at a time.
QString DecodeRun(const char* p, size_t n) {
  QStringDecoder dec("Shift_JIS", QStringDecoder::Flag::Stateless);
  if (!dec.isValid()) return QString(qsizetype(n), QChar(0xFFFD));
  QString run = dec.decode(QByteArrayView(p, qsizetype(n)));
  if (!dec.hasError() && !run.contains(QChar(0x1A))) return run;
  run.clear();
  for (size_t i = 0; i < n;) {
    const size_t len = IsLeadByte(uint8_t(p[i])) ? 2 : 1;
    QStringDecoder one("Shift_JIS", QStringDecoder::Flag::Stateless);
    const QString ch = one.decode(QByteArrayView(p + i, qsizetype(len)));
    const bool ok = !one.hasError() && ch.size() == 1 && ch[0] != QChar(0x1A) && ch[0] != QChar(0xFFFD);
    run += ok ? ch[0] : QChar(0xFFFD);
    i += len;
  }
  return run;
}

}  // namespace

QString FromShiftJis(const std::string& bytes) {
  // Bytes below 0x80 are ASCII as they stand (the converter's table would move a few
  // control characters). Every other character is decoded by the converter; a byte that
  // starts no character, or a lead byte whose next byte cannot follow it, becomes U+FFFD
  // on its own, and that next byte starts the next character.
  const size_t n = bytes.size();
  QString text;
  text.reserve(qsizetype(n));
  size_t i = 0;
  while (i < n) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b < 0x80) {
      text += QChar(b);
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n) {
      const uint8_t c = uint8_t(bytes[j]);
      if (IsLeadByte(c) && j + 1 < n && IsTrailByte(uint8_t(bytes[j + 1])))
        j += 2;
      else if (IsHalfWidthKana(c))
        j += 1;
      else
        break;
    }
    if (j == i) {
      text += QChar(0xFFFD);
      ++i;
    } else {
      text += DecodeRun(bytes.data() + i, j - i);
      i = j;
    }
  }
  return text;
}

bool ToShiftJis(const QString& text, std::string& out) {
  // ASCII is written as it stands, as FromShiftJis reads it; runs of other characters go
  // through the converter.
  QStringEncoder enc("Shift_JIS", QStringEncoder::Flag::Stateless);
  if (!enc.isValid()) return false;
  out.clear();
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i].unicode() < 0x80) {
      out += char(text[i].unicode());
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < text.size() && text[j].unicode() >= 0x80) ++j;
    const QByteArray b = enc.encode(QStringView(text).mid(i, j - i));
    out.append(b.constData(), size_t(b.size()));
    i = j;
  }
  return !enc.hasError();
}

QString FromShiftJisHead(const std::string& bytes, int maxChars) {
  if (maxChars < 0) maxChars = 0;
  // A character takes one or two bytes: this many bytes decode to more than maxChars
  // characters whenever the text is longer, and a character cut at the end is dropped.
  const size_t window = 2 * size_t(maxChars) + 2;
  return FromShiftJis(bytes.size() <= window ? bytes : bytes.substr(0, window)).left(maxChars);
}

QString QuoteExcerpt(const std::string& bytes, int maxChars) {
  if (maxChars < 1) maxChars = 1;
  // One character more than is quoted tells whether the text goes on past the cut.
  const QString head = FromShiftJisHead(bytes, maxChars + 1);
  if (head.size() <= maxChars) return QLatin1Char('\'') + head + QLatin1Char('\'');
  return QStringLiteral("'%1…' (cut after %2 characters of a line of %3 bytes)")
      .arg(head.left(maxChars))
      .arg(maxChars)
      .arg(qulonglong(bytes.size()));
}

}  // namespace plat
