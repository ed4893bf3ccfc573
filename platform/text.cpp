#include "platform/text.h"

#include <QStringDecoder>
#include <QStringList>
#include <QStringEncoder>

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

QString FromShiftJis(const std::string& bytes) {
  QStringDecoder dec("Shift_JIS", QStringDecoder::Flag::Stateless);
  if (!dec.isValid()) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  return dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

bool ToShiftJis(const QString& text, std::string& out) {
  QStringEncoder enc("Shift_JIS", QStringEncoder::Flag::Stateless);
  if (!enc.isValid()) return false;
  QByteArray b = enc.encode(text);
  out.assign(b.constData(), size_t(b.size()));
  return !enc.hasError();
}

}  // namespace plat
