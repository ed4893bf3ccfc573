// Fonts and text encoding for the game's text.
#pragma once
#include <QFont>
#include <QString>
#include <string>

namespace plat {

// The game names its font "ＭＳゴシック" (or "MS Gothic"). Those names are mapped to a
// Japanese fixed-width face: IPAGothic, else Noto Sans Mono CJK JP. Call once at start.
void InstallFontSubstitutions();

// The font for a name and a point size at 96 dpi, as the game's text is measured.
QFont GameFont(const QString& name, int points);

// Decodes Shift-JIS script bytes. Bytes that are not valid Shift-JIS become U+FFFD.
QString FromShiftJis(const std::string& bytes);
// The first `maxChars` characters of Shift-JIS bytes, decoding only as many bytes as
// they can take, so a line of megabytes costs no more than a short one.
QString FromShiftJisHead(const std::string& bytes, int maxChars);
// Outside text quoted in a message: the line in quotes when it is short, otherwise its
// first `maxChars` characters and a note of where it was cut. Only the start of the
// bytes is decoded (FromShiftJisHead).
QString QuoteExcerpt(const std::string& bytes, int maxChars = 40);
// Encodes to Shift-JIS; returns false (and leaves `out` partly filled) if some
// character has no Shift-JIS form.
bool ToShiftJis(const QString& text, std::string& out);

}  // namespace plat
