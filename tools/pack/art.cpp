// The game's pictures, rendered to the exact pack sizes.
//
// Illustrations (screens, pictures, portraits, miniatures, board backgrounds, the logo)
// are hand-written SVG files in content/art/, rendered by Qt SVG. Everything that the game
// cuts out by pixel coordinates (buttons, sprite sheets, counters, the board grid, the
// turn slots) is drawn here on top, so that it lands exactly where the game reads it.
// Buttons and marks that land on a screen are painted over a crop of that very screen,
// so their margins match what lies around them.
//
// One look across the game: a dusk palette of night indigo, lantern gold and cream, with
// a colour for each sister — Rinoha warm coral, Yuzeri cool lavender — recurring in her
// portrait, her mark, her board and her miniature. Headings are set in Noto Serif CJK JP,
// labels in Noto Sans CJK JP, both bold.
#include "tools/pack/art.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "gfx/pack_layout.h"

namespace {

using art::kCounterGround;
using art::kFelt;
using art::kKey;
using art::kTallyTray;

QColor C(unsigned rgb, int alpha = 255) {
  QColor c = QColor::fromRgb(QRgb(0xFF000000u | rgb));
  c.setAlpha(alpha);
  return c;
}

// The palette.
constexpr unsigned kNight = 0x1B1F3A;      // deepest indigo
constexpr unsigned kIndigo = 0x2C3160;     // panels
constexpr unsigned kInk = 0x242848;        // lines on cream
constexpr unsigned kCream = 0xFBF3E4;      // paper, labels
constexpr unsigned kCreamShade = 0xEFDDBE;
constexpr unsigned kGold = 0xE6BE6A;       // lantern gold
constexpr unsigned kGoldDeep = 0xB88A3A;
constexpr unsigned kGoldPale = 0xFFE9B8;
constexpr unsigned kWood = 0x6E4A30;
constexpr unsigned kWoodDark = 0x4A2F1E;
constexpr unsigned kWoodLight = 0x9A6C45;
constexpr unsigned kFeltLine = 0x1D4238;

struct Heroine {
  unsigned main, light, deep, pale;
};
constexpr Heroine kRinoha = {0xF0866B, 0xFFC3A8, 0xC5573F, 0xFFE6D8};  // warm coral / peach
constexpr Heroine kYuzeri = {0xA492E0, 0xD3C8F4, 0x6D5CB5, 0xEEE9FC};  // cool lavender
const Heroine& HeroineColours(int h) { return h == 0 ? kRinoha : kYuzeri; }

// ---------------------------------------------------------------------------------------
// Basic helpers

QImage NewImage(int w, int h, QColor fill = Qt::transparent) {
  QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
  im.fill(fill);
  return im;
}

void Smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Draws an SVG file of content/art/ with its view box mapped onto `target` of `im`.
void DrawSvg(QImage& im, const QString& contentDir, const QString& name, QRectF target) {
  const QString path = contentDir + "/art/" + name;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read picture source " + Utf8(path));
  const QByteArray bytes = file.readAll();
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) throw std::runtime_error("not a readable SVG picture: " + Utf8(path));
  // The picture fills its place whole, so it must have its place's proportions: any
  // other would be stretched or squeezed. Within half a pixel of its place is the same.
  const QRectF box = renderer.viewBoxF();
  auto size = [](double w, double h) { return QStringLiteral("%1×%2").arg(w, 0, 'g', 8).arg(h, 0, 'g', 8); };
  if (!(box.width() > 0 && box.height() > 0))
    throw std::runtime_error(Utf8(path) + ": the picture has no size (give its svg element a viewBox)");
  if (std::abs(box.height() * target.width() / box.width() - target.height()) > 0.5)
    throw std::runtime_error(Utf8(QStringLiteral("%1: the picture is %2 but its place in the pack is %3: it would be "
                                                 "stretched to fit; draw it at %3, or in the same proportions")
                                      .arg(path, size(box.width(), box.height()), size(target.width(), target.height()))));
  QPainter p(&im);
  Smooth(p);
  renderer.render(&p, target);
}

// An SVG file of content/art/ rendered at w×h on a transparent picture.
QImage Svg(const QString& contentDir, const QString& name, int w, int h) {
  QImage im = NewImage(w, h);
  DrawSvg(im, contentDir, name, QRectF(0, 0, w, h));
  return im;
}

// An SVG drawn opaque: over a flat ground first, so nothing of the result is see-through.
QImage SvgOpaque(const QString& contentDir, const QString& name, int w, int h, unsigned ground = kNight) {
  QImage im = NewImage(w, h, C(ground));
  QPainter p(&im);
  p.drawImage(0, 0, Svg(contentDir, name, w, h));
  return im;
}

QImage Crop(const QImage& im, int x, int y, int w, int h) { return im.copy(x, y, w, h); }

QFont Sans(double px, bool bold = true) {
  QFont f(QStringLiteral("Noto Sans CJK JP"));
  f.setPixelSize(qRound(px));
  f.setWeight(bold ? QFont::Bold : QFont::Medium);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QFont Serif(double px, bool bold = true) {
  QFont f(QStringLiteral("Noto Serif CJK JP"));
  f.setPixelSize(qRound(px));
  f.setWeight(bold ? QFont::Bold : QFont::Medium);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// The outline of a text, its inked box centred on `centre`: labels sit visually centred
// whatever the font's ascent and descent.
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  path.translate(centre - box.center());
  return path;
}

// A text, centred, with a soft darker edge under it so it reads on any ground.
void Label(QPainter& p, const QString& text, const QFont& font, QPointF centre, QColor fill,
           QColor edge = Qt::transparent, double edgeWidth = 0, QPointF shadow = QPointF()) {
  const QPainterPath path = TextPath(text, font, centre);
  p.save();
  if (edge.alpha() > 0 && edgeWidth > 0) {
    p.setPen(QPen(edge, edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(edge);
    p.drawPath(path.translated(shadow));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
  p.restore();
}

QPainterPath RoundRect(QRectF r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// Four-pointed sparkle.
QPainterPath Sparkle(QPointF c, double r, double waist = 0.22) {
  QPainterPath path;
  const double w = r * waist;
  path.moveTo(c.x(), c.y() - r);
  path.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
  path.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
  path.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
  path.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
  path.closeSubpath();
  return path;
}

QImage ToRgb888(const QImage& im) { return im.convertToFormat(QImage::Format_RGB888); }

// ---------------------------------------------------------------------------------------
// Keyed cells. The content is drawn with antialiasing on a transparent picture; then each
// pixel is snapped: faint coverage becomes the key, everything else is made opaque over a
// matte in the sprite's own outline colour, so no edge ever leans towards the key colour.

constexpr int kKeyThreshold = 72;

void PutKeyed(QImage& sheet, int x0, int y0, const QImage& content, QColor matte) {
  for (int y = 0; y < content.height(); ++y) {
    for (int x = 0; x < content.width(); ++x) {
      const QRgb px = content.pixel(x, y);  // premultiplied source, returned unpremultiplied
      const int a = qAlpha(px);
      QRgb out;
      if (a < kKeyThreshold) {
        out = 0xFF000000u | kKey;
      } else {
        auto mix = [&](int s, int m) { return (s * a + m * (255 - a) + 127) / 255; };
        out = qRgb(mix(qRed(px), matte.red()), mix(qGreen(px), matte.green()), mix(qBlue(px), matte.blue()));
        if ((out & 0xFFFFFFu) == kKey) out ^= 0x000100u;  // never the key by chance
      }
      sheet.setPixel(x0 + x, y0 + y, out);
    }
  }
  sheet.setPixel(x0, y0, 0xFF000000u | kKey);
}

bool IsKey(const QImage& sheet, int x, int y) { return (sheet.pixel(x, y) & 0xFFFFFFu) == kKey; }

// ---------------------------------------------------------------------------------------
// Shared screen pictures (several items are cut from or painted over them).

QImage Backdrop(const QString& dir) { return SvgOpaque(dir, QStringLiteral("backdrop.svg"), 640, 480); }
// The title: the two sisters at either side of the buttons.
QImage TitleBase(const QString& dir) {
  QImage im = SvgOpaque(dir, QStringLiteral("title.svg"), 640, 480);
  DrawSvg(im, dir, QStringLiteral("rinoha.svg"), QRectF(-28, 214, 300, 300));
  DrawSvg(im, dir, QStringLiteral("yuzeri.svg"), QRectF(368, 214, 300, 300));
  return im;
}
QImage Picture1(const QString& dir) { return SvgOpaque(dir, QStringLiteral("picture1.svg"), 640, 900); }
// Picture 2: the room at sunset, the two sisters side by side on the far side of the low
// table, drawn as on the title, then the table and board in front of them.
QImage Picture2(const QString& dir) {
  QImage im = SvgOpaque(dir, QStringLiteral("picture2.svg"), 640, 480);
  DrawSvg(im, dir, QStringLiteral("yuzeri.svg"), QRectF(295, 46, 240, 240));
  DrawSvg(im, dir, QStringLiteral("rinoha.svg"), QRectF(105, 46, 240, 240));
  DrawSvg(im, dir, QStringLiteral("picture2_table.svg"), QRectF(0, 0, 640, 480));
  return im;
}

// Board cell geometry of the board screen: 50-pixel cells on a 51-pixel pitch, the grid's
// lines at x 13 … 421 and y 35 … 443.
constexpr int kBoardLeft = 13, kBoardTop = 35, kPitch = 51, kBoardSpan = 409;

// Turn slots beside the board: the computer's at the top, the player's at the bottom.
constexpr QRect kComputerSlot(429, 46, 12, 66);
constexpr QRect kPlayerSlot(429, 369, 12, 66);

void PaintEmptySlot(QPainter& p, QRect r) {
  p.fillRect(r, C(0x12152A));
  p.fillRect(QRect(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2), C(0x191D36));
  p.fillRect(QRect(r.x() + 5, r.y() + 4, 2, r.height() - 8), C(0x2A2F52));
}

// The lit turn marker: a lantern-gold bar with an arrow at each end. It is shown on either
// side, so it points at nothing in particular and reads as "this side moves".
void PaintLitSlot(QPainter& p, QRect r) {
  p.save();
  p.fillRect(r, C(0x12152A));
  QLinearGradient g(r.left(), 0, r.right() + 1, 0);
  g.setColorAt(0, C(0xC58A2E));
  g.setColorAt(0.45, C(0xFFE7A6));
  g.setColorAt(1, C(0xC58A2E));
  Smooth(p);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2), 4, 4);
  p.setBrush(C(0x7A4A12));
  const double cx = r.x() + r.width() / 2.0;
  for (int k = 0; k < 3; ++k) {
    const double cy = r.y() + 18 + 15 * k;
    QPainterPath d;
    d.moveTo(cx - 3.5, cy - 3);
    d.lineTo(cx + 3.5, cy - 3);
    d.lineTo(cx, cy + 3);
    d.closeSubpath();
    p.drawPath(d);
  }
  p.restore();
}

QImage BoardScreen(const QString& dir) {
  QImage im = SvgOpaque(dir, QStringLiteral("board_screen.svg"), 640, 480);
  QPainter p(&im);

  // The set-up board: a wooden frame, dark lines and flat felt cells.
  p.fillRect(QRect(8, 30, 419, 419), C(kWoodDark));
  p.fillRect(QRect(9, 31, 417, 417), C(kWood));
  p.fillRect(QRect(10, 32, 415, 2), C(kWoodLight));
  p.fillRect(QRect(10, 32, 2, 415), C(kWoodLight));
  p.fillRect(QRect(kBoardLeft, kBoardTop, kBoardSpan, kBoardSpan), C(kFeltLine));
  for (int cy = 0; cy < 8; ++cy)
    for (int cx = 0; cx < 8; ++cx)
      p.fillRect(QRect(kBoardLeft + 1 + kPitch * cx, kBoardTop + 1 + kPitch * cy, 50, 50), C(kFelt));
  // Tally trays: computer's at the top, player's at the bottom.
  for (int y : {9, 452}) {
    p.fillRect(QRect(26, y - 2, 291, 22), C(0x433A63));
    p.fillRect(QRect(27, y - 1, 289, 20), C(0x15122A));
    p.fillRect(QRect(28, y, 287, 18), C(kTallyTray));
  }

  // Counter boxes, plain fields in the digits' own ground.
  for (int y : {61, 384}) {
    p.fillRect(QRect(543, y - 5, 56, 45), C(0x6A5A3A));
    p.fillRect(QRect(544, y - 4, 54, 43), C(kCounterGround));
  }

  // Prompt area: plain and dark, reaching the screen's right edge for long lines; the
  // miniature shows in it during play. A gold rule above and below.
  p.fillRect(QRect(443, 112, 197, 1), C(kGoldDeep));
  p.fillRect(QRect(443, 335, 197, 1), C(kGoldDeep));
  p.fillRect(QRect(443, 113, 197, 222), C(0x14182E));

  // Colour-preview box: an empty frame around (469,376)–(519,426).
  p.fillRect(QRect(465, 372, 58, 58), C(0x6A5A3A));
  p.fillRect(QRect(466, 373, 56, 56), C(0x0F1226));
  p.fillRect(QRect(469, 376, 50, 50), C(0x1A1E38));

  // Turn slots: empty at the top, lit at the bottom (the game cuts the marker from there).
  for (QRect r : {kComputerSlot, kPlayerSlot}) p.fillRect(r.adjusted(-2, -2, 2, 2), C(0x5A4B33));
  PaintEmptySlot(p, kComputerSlot);
  PaintLitSlot(p, kPlayerSlot);
  return im;
}

// ---------------------------------------------------------------------------------------
// Buttons

enum class Look { Normal, Pressed, Hover };

// A cream pill with a gold rim: the one button look of the game.
void PaintButton(QPainter& p, QRectF r, Look look, const QString& text, double px,
                 unsigned accent = kRinoha.main) {
  p.save();
  Smooth(p);
  const double radius = std::min(r.height() / 2.0, 12.0);
  const QPointF shift = look == Look::Pressed ? QPointF(0, 1) : QPointF();
  // drop shadow
  if (look != Look::Pressed) {
    p.setPen(Qt::NoPen);
    p.setBrush(C(0x000000, 90));
    p.drawPath(RoundRect(r.translated(0, 1.5), radius));
  }
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  switch (look) {
    case Look::Normal:
      g.setColorAt(0, C(0xFFFBF2));
      g.setColorAt(1, C(kCreamShade));
      break;
    case Look::Pressed:
      g.setColorAt(0, C(0xD9A957));
      g.setColorAt(1, C(0xF2CE86));
      break;
    case Look::Hover:
      g.setColorAt(0, C(0xFFF4D6));
      g.setColorAt(1, C(kGoldPale));
      break;
  }
  const QRectF face = r.translated(shift);
  p.setBrush(g);
  p.setPen(QPen(look == Look::Hover ? C(accent) : C(kGoldDeep), look == Look::Hover ? 2.0 : 1.2));
  p.drawPath(RoundRect(face.adjusted(0.6, 0.6, -0.6, -0.6), radius));
  if (look == Look::Hover) {
    p.setPen(Qt::NoPen);
    p.setBrush(C(accent));
    p.drawPath(Sparkle(QPointF(face.left() + 9, face.center().y()), 4.5));
    p.drawPath(Sparkle(QPointF(face.right() - 9, face.center().y()), 4.5));
  }
  Label(p, text, Sans(px), face.center(), C(look == Look::Pressed ? 0x3A2410 : kInk));
  p.restore();
}

QImage TitleButtons(const QString& dir) {
  const QImage title = TitleBase(dir);
  QImage im = NewImage(294, 125);
  QPainter p(&im);
  const QString labels[5] = {QStringLiteral("はじめから"), QString(), QString(), QStringLiteral("ギャラリー"),
                             QStringLiteral("おわる")};
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int x = 98 * col, y = 25 * row;
      p.drawImage(x, y, Crop(title, 273, 225 + 25 * row, 98, 25));
      if (labels[row].isEmpty()) continue;  // rows the game never reads: title art only
      p.save();
      p.translate(x, y);
      PaintButton(p, QRectF(3, 1.5, 92, 21), static_cast<Look>(col), labels[row], 12.5);
      p.restore();
    }
  }
  return im;
}

QImage PageButton() {
  QImage sheet(70, 80, QImage::Format_RGB32);
  for (int row = 0; row < 2; ++row) {
    const bool pressed = row == 1;
    QImage cell = NewImage(70, 20);
    QPainter p(&cell);
    Smooth(p);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, pressed ? C(0xDDAF5C) : C(0xFFFBF2));
    g.setColorAt(1, pressed ? C(0xF4D28E) : C(kCreamShade));
    p.setPen(QPen(C(0x5A3E1C), 1.4));
    p.setBrush(g);
    p.drawPath(RoundRect(QRectF(0.9, 0.9, 68.2, 18.2), 8.5));
    const QPointF shift = pressed ? QPointF(0.5, 1) : QPointF();
    Label(p, QStringLiteral("つぎへ"), Sans(11), QPointF(30, 10) + shift, C(kInk));
    QPainterPath arrow;
    arrow.moveTo(50, 6.5);
    arrow.lineTo(58, 10);
    arrow.lineTo(50, 13.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(C(kRinoha.deep));
    p.drawPath(arrow.translated(shift));
    p.end();
    PutKeyed(sheet, 0, 20 * row, cell, C(0x5A3E1C));
    PutKeyed(sheet, 0, 40 + 20 * row, cell, C(0x5A3E1C));  // the rows nothing reads: copies
  }
  return sheet;
}

QImage PassButton(const QString& dir) {
  const QImage screen = BoardScreen(dir);
  QImage im = NewImage(80, 66, C(kNight));
  QPainter p(&im);
  for (int s = 0; s < 2; ++s) {
    p.drawImage(0, 24 * s, Crop(screen, 335, 449, 80, 24));
    p.save();
    p.translate(0, 24 * s);
    PaintButton(p, QRectF(3, 2, 74, 20), s == 0 ? Look::Normal : Look::Pressed, QStringLiteral("パス"), 13);
    p.restore();
  }
  // The computer's pass mark, over the top bar where it lands.
  p.drawImage(0, 48, Crop(screen, 337, 9, 74, 18));
  Smooth(p);
  p.setPen(QPen(C(0xFFF4E6), 1));
  p.setBrush(C(kRinoha.deep));
  p.drawPath(RoundRect(QRectF(1.5, 48.5, 71, 17), 8.5));
  Label(p, QStringLiteral("あいてはパス"), Sans(10.5), QPointF(37, 57), C(0xFFF8EE));
  return im;
}

QImage OrderChoice(const QString& dir) {
  const QImage back = Backdrop(dir);
  QImage im = NewImage(240, 240, C(kNight));
  QPainter p(&im);
  Smooth(p);
  // Heading.
  p.drawImage(0, 0, Crop(back, 200, 100, 240, 30));
  Label(p, QStringLiteral("先攻・後攻の決め方"), Serif(19), QPointF(120, 14), C(kCream), C(kNight, 200), 3);
  p.setPen(QPen(C(kGold), 1));
  p.drawLine(QPointF(14, 27.5), QPointF(226, 27.5));
  p.setPen(Qt::NoPen);
  p.setBrush(C(kGold));
  p.drawPath(Sparkle(QPointF(120, 27.5), 3));

  // Options: faces inside the clickable parts (x 18…106 of the left cell, 21…108 of the
  // right one, y 3…69), the backdrop around them.
  const QString titles[2] = {QStringLiteral("ランダム"), QStringLiteral("先攻")};
  const QString notes[2] = {QStringLiteral("くじで決める"), QStringLiteral("あなたから")};
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < 2; ++i) {
      const int x = 120 * i, y = 30 + 70 * row;
      const Look look = row == 0 ? Look::Normal : row == 1 ? Look::Hover : Look::Pressed;
      p.drawImage(x, y, Crop(back, i == 0 ? 182 : 330, 220, 120, 70));
      p.save();
      p.translate(x, y);
      const QRectF face = i == 0 ? QRectF(19, 4, 87, 63) : QRectF(21.5, 4, 87, 63);
      const QPointF shift = look == Look::Pressed ? QPointF(0, 1) : QPointF();
      if (look != Look::Pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x000000, 90));
        p.drawPath(RoundRect(face.translated(0, 2), 10));
      }
      QLinearGradient g(face.topLeft(), face.bottomLeft());
      g.setColorAt(0, look == Look::Pressed ? C(0xDDAF5C) : look == Look::Hover ? C(0xFFF6DE) : C(0xFFFBF2));
      g.setColorAt(1, look == Look::Pressed ? C(0xF4D28E) : look == Look::Hover ? C(kGoldPale) : C(kCreamShade));
      p.setBrush(g);
      p.setPen(QPen(look == Look::Hover ? C(kRinoha.main) : C(kGoldDeep), look == Look::Hover ? 2.2 : 1.3));
      p.drawPath(RoundRect(face.translated(shift).adjusted(0.7, 0.7, -0.7, -0.7), 10));
      const QPointF c = face.center() + shift;
      Label(p, titles[i], Sans(i == 0 ? 16 : 19), c + QPointF(0, -8), C(kInk));
      Label(p, notes[i], Sans(10, false), c + QPointF(0, 15), C(0x6A5A48));
      if (look == Look::Hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(C(kRinoha.main));
        p.drawPath(Sparkle(face.topRight() + QPointF(-9, 9), 5));
      }
      p.restore();
    }
  }
  return im;
}

// ---------------------------------------------------------------------------------------
// Pieces: four colour blocks, each with the player's row and the computer's row.

struct Stone {
  QColor face, faceHi, rim, line;
};

const Stone kComputerStone = {C(0x3A3C5C), C(0x7E82AE), C(0x1E1F33), C(0x12121E)};
const std::array<Stone, 4> kPlayerStones = {{
    {C(0xF6C62E), C(0xFFF3B0), C(0xC0901A), C(0x4A3208)},  // yellow
    {C(0x9A5ED8), C(0xD9B8FA), C(0x673199), C(0x2A1244)},  // purple
    {C(0xE2483D), C(0xFFB3A2), C(0xA42A22), C(0x3E0E0A)},  // red
    {C(0xA5D43A), C(0xE9FFAE), C(0x6E981A), C(0x26380A)},  // yellow-green
}};

// A stone seen from above and slightly in front: a rim under a round face. `squeeze`
// narrows it for the turning frames; the silhouette never leaves the settled stone's.
QImage StoneCell(const Stone& s, double squeeze, bool corner) {
  QImage cell = NewImage(50, 50);
  QPainter p(&cell);
  Smooth(p);
  const double rx = 20.5 * squeeze, ry = 19.5;
  const QPointF face(25, 23.5), rim(25, 26.5);
  p.setPen(QPen(s.line, 1.4));
  p.setBrush(s.rim);
  p.drawEllipse(rim, rx, ry);
  p.setPen(Qt::NoPen);
  QRadialGradient g(face + QPointF(-7 * squeeze, -8), 26);
  g.setColorAt(0, s.faceHi);
  g.setColorAt(0.55, s.face);
  g.setColorAt(1, s.face.darker(112));
  p.setBrush(g);
  p.drawEllipse(face, rx - 0.4, ry - 0.4);
  // a soft sheen
  p.setBrush(C(0xFFFFFF, 70));
  p.drawEllipse(face + QPointF(-6 * squeeze, -8), 7 * squeeze, 4);
  p.setPen(QPen(s.line, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(face, rx - 0.4, ry - 0.4);
  if (corner) {
    // The corner look: a lantern-gold ring and a sparkle, the same silhouette as a stone.
    p.setPen(QPen(C(0xF6D77E), 2.2));
    p.drawEllipse(face, 13.5, 12.8);
    p.setPen(Qt::NoPen);
    p.setBrush(C(0xFFF0B8));
    p.drawPath(Sparkle(face, 7.5));
  }
  return cell;
}

QImage Pieces() {
  QImage sheet(350, 400, QImage::Format_RGB32);
  sheet.fill(0xFF000000u | kKey);
  for (int c = 0; c < 4; ++c) {
    const Stone& mine = kPlayerStones[c];
    for (int side = 0; side < 2; ++side) {
      const int y = 100 * c + 50 * side;
      const Stone& own = side == 0 ? mine : kComputerStone;
      const Stone& other = side == 0 ? kComputerStone : mine;
      // x 0 settled, 50/150/200/250 turning from the other side's look to this row's,
      // x 100 never read, x 300 the corner look.
      PutKeyed(sheet, 0, y, StoneCell(own, 1.0, false), own.line);
      PutKeyed(sheet, 50, y, StoneCell(other, 0.62, false), other.line);
      PutKeyed(sheet, 150, y, StoneCell(other, 0.2, false), other.line);
      PutKeyed(sheet, 200, y, StoneCell(own, 0.2, false), own.line);
      PutKeyed(sheet, 250, y, StoneCell(own, 0.62, false), own.line);
      PutKeyed(sheet, 300, y, StoneCell(own, 1.0, true), own.line);
      sheet.setPixel(100, y, 0xFF000000u | kKey);
      // The settled stone is drawn over frame 4 without clearing: frame 4 may only
      // show where the settled stone covers it.
      for (int py = 0; py < 50; ++py)
        for (int px = 0; px < 50; ++px)
          if (IsKey(sheet, px, y + py)) sheet.setPixel(250 + px, y + py, 0xFF000000u | kKey);
    }
  }
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Flip cards: the "！" cards and the reveal of who moves first. Every frame is a full
// cell (felt around a card), so each hides whatever frame came before it.

void PaintCardFace(QPainter& p, int kind, bool first) {
  // kind 0: the "！" face; 1: the verdict face.
  const QRectF card(7, 4, 36, 42);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  if (kind == 0) {
    g.setColorAt(0, C(0xFFF8EA));
    g.setColorAt(1, C(kCreamShade));
  } else {
    g.setColorAt(0, C(0xFFFDF6));
    g.setColorAt(1, first ? C(kRinoha.pale) : C(kYuzeri.pale));
  }
  p.setPen(QPen(C(kGoldDeep), 1.6));
  p.setBrush(g);
  p.drawPath(RoundRect(card, 5));
  p.setPen(QPen(C(kGold), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(RoundRect(card.adjusted(3, 3, -3, -3), 3));
  if (kind == 0) {
    Label(p, QStringLiteral("！"), Sans(30), card.center(), C(kRinoha.deep));
  } else {
    const QColor ink = first ? C(0xC4452E) : C(0x4C3FA0);
    Label(p, first ? QStringLiteral("先") : QStringLiteral("後"), Sans(16.5), card.center() + QPointF(0, -9), ink);
    Label(p, QStringLiteral("攻"), Sans(16.5), card.center() + QPointF(0, 9.5), ink);
  }
}

// One 50×50 frame: felt, then a card turned to `squeeze` of its width.
QImage FlipCell(int kind, bool first, double squeeze, bool glow = false) {
  QImage cell = NewImage(50, 50, C(kFelt));
  QPainter p(&cell);
  Smooth(p);
  if (glow) {
    QRadialGradient g(QPointF(25, 25), 30);
    g.setColorAt(0, C(kGoldPale, 150));
    g.setColorAt(1, C(kGoldPale, 0));
    p.fillRect(QRect(0, 0, 50, 50), g);
  }
  p.translate(25, 0);
  p.scale(squeeze, 1);
  p.translate(-25, 0);
  PaintCardFace(p, kind, first);
  return cell;
}

QImage FlipFrames() {
  QImage sheet(350, 100, QImage::Format_RGB32);
  sheet.fill(0xFF000000u | kKey);
  for (int row = 0; row < 2; ++row) {
    const bool first = row == 0;
    const int y = 50 * row;
    PutKeyed(sheet, 0, y, FlipCell(0, first, 1.0), C(kFelt));
    // The "！" card turns on its upright axis and shows the verdict on its other side.
    PutKeyed(sheet, 50, y, FlipCell(0, first, 0.6), C(kFelt));
    PutKeyed(sheet, 100, y, FlipCell(0, first, 0.15), C(kFelt));
    PutKeyed(sheet, 150, y, FlipCell(1, first, 0.15), C(kFelt));
    PutKeyed(sheet, 200, y, FlipCell(1, first, 0.5), C(kFelt));
    PutKeyed(sheet, 250, y, FlipCell(1, first, 0.85, true), C(kFelt));
    PutKeyed(sheet, 300, y, FlipCell(1, first, 1.0, true), C(kFelt));
  }
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Small pieces of the side panel

QImage Digits() {
  QImage im = NewImage(230, 35, C(kCounterGround));
  QPainter p(&im);
  Smooth(p);
  for (int d = 0; d < 10; ++d) {
    const QPointF c(23 * d + 11.5, 17.5);
    Label(p, QString::number(d), Sans(29), c + QPointF(0, 1), C(0x000000, 160));
    QLinearGradient g(0, 5, 0, 30);
    g.setColorAt(0, C(0xFFF6DC));
    g.setColorAt(1, C(kGold));
    const QPainterPath path = TextPath(QString::number(d), Sans(29), c);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
  }
  return im;
}

QImage TallyIcon() {
  QImage im = NewImage(8, 18, C(kTallyTray));
  QPainter p(&im);
  Smooth(p);
  QLinearGradient g(1, 0, 7, 0);
  g.setColorAt(0, C(0xB88A3A));
  g.setColorAt(0.4, C(0xFFE9B0));
  g.setColorAt(1, C(0x9A6A22));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 6, 16), 3, 3);
  p.setBrush(C(0x6A4512));
  p.drawRect(QRectF(1, 8.5, 6, 1));
  return im;
}

QImage LossBanner() {
  QImage im = NewImage(407, 50, C(kNight));
  QPainter p(&im);
  Smooth(p);
  QLinearGradient g(0, 0, 0, 50);
  g.setColorAt(0, C(0x3A3570));
  g.setColorAt(0.5, C(0x23254A));
  g.setColorAt(1, C(0x181A35));
  p.fillRect(QRect(0, 0, 407, 50), g);
  p.fillRect(QRect(0, 3, 407, 2), C(kGold));
  p.fillRect(QRect(0, 45, 407, 2), C(kGold));
  p.fillRect(QRect(0, 7, 407, 1), C(kGoldDeep));
  p.fillRect(QRect(0, 42, 407, 1), C(kGoldDeep));
  Label(p, QStringLiteral("負けちゃった…"), Serif(24), QPointF(203.5, 24.5), C(kCream), C(0x000000, 170), 3,
        QPointF(0, 1));
  p.setPen(Qt::NoPen);
  p.setBrush(C(kGold));
  for (double x : {80.0, 327.0}) p.drawPath(Sparkle(QPointF(x, 25), 6));
  p.setBrush(C(kGoldPale));
  for (double x : {62.0, 345.0}) p.drawPath(Sparkle(QPointF(x, 25), 3));
  return im;
}

// ---------------------------------------------------------------------------------------
// The parts atlas

QString FigureFile(int h) { return h == 0 ? QStringLiteral("rinoha.svg") : QStringLiteral("yuzeri.svg"); }

// A portrait card over the backdrop: her card, her figure inside its rounded edge; `lit` is
// the look under the pointer.
QImage Portrait(const QString& dir, const QImage& back, int h, bool lit) {
  const Heroine& hc = HeroineColours(h);
  const QPainterPath cardShape = RoundRect(QRectF(6, 6, 138, 138), 14);
  QImage card = Svg(dir, h == 0 ? QStringLiteral("card_rinoha.svg") : QStringLiteral("card_yuzeri.svg"), 150, 150);
  DrawSvg(card, dir, FigureFile(h), QRectF(0, 0, 150, 150));
  {
    QPainter c(&card);
    Smooth(c);
    if (lit) {
      c.setCompositionMode(QPainter::CompositionMode_SourceAtop);
      c.fillRect(card.rect(), C(0xFFFFFF, 36));
    }
    QImage mask = NewImage(150, 150);
    {
      QPainter m(&mask);
      Smooth(m);
      m.fillPath(cardShape, Qt::black);
    }
    c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    c.drawImage(0, 0, mask);
  }
  QImage im = Crop(back, h == 0 ? 140 : 350, 150, 150, 150).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&im);
  Smooth(p);
  if (lit) {
    QRadialGradient glow(QPointF(75, 75), 80);
    glow.setColorAt(0.75, C(hc.light, 170));
    glow.setColorAt(1, C(hc.light, 0));
    p.fillRect(QRect(0, 0, 150, 150), glow);
  }
  p.drawImage(0, 0, card);
  if (lit) {
    // A frame in her colour and sparkles.
    p.setPen(QPen(C(kGoldPale), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundRect(QRectF(6.5, 6.5, 137, 137), 14));
    p.setPen(QPen(C(hc.main), 1.5));
    p.drawPath(RoundRect(QRectF(9.5, 9.5, 131, 131), 12));
    p.setPen(Qt::NoPen);
    p.setBrush(C(0xFFFFFF));
    p.drawPath(Sparkle(QPointF(20, 22), 8));
    p.drawPath(Sparkle(QPointF(132, 118), 6));
    p.setBrush(C(kGoldPale));
    p.drawPath(Sparkle(QPointF(128, 24), 4));
  }
  return im;
}

// A board miniature: her figure over a bright ground of her own, placed so that her eyes
// sit inside cells of the game's 23-pixel grid.
QImage Miniature(const QString& dir, int h) {
  QImage im = SvgOpaque(dir, h == 0 ? QStringLiteral("mini_rinoha.svg") : QStringLiteral("mini_yuzeri.svg"), 184, 184,
                        HeroineColours(h).light);
  DrawSvg(im, dir, FigureFile(h), QRectF(17.5, 18, 150, 150));
  return im;
}

// The sister's mark on the board screen: her colour and her flower (Rinoha) or moon (Yuzeri).
void PaintHeroineMark(QPainter& p, int h, QRectF r) {
  const Heroine& hc = HeroineColours(h);
  p.save();
  Smooth(p);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, C(hc.light));
  g.setColorAt(1, C(hc.main));
  p.setPen(QPen(C(kCream), 1.2));
  p.setBrush(g);
  p.drawPath(RoundRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 5));
  const QPointF c = r.center();
  p.setPen(Qt::NoPen);
  if (h == 0) {
    p.setBrush(C(0xFFFFFF));
    for (int k = 0; k < 5; ++k) {
      const double a = (-90 + 72 * k) * M_PI / 180;
      p.drawEllipse(c + QPointF(std::cos(a) * 4.2, std::sin(a) * 4.2), 3.4, 3.4);
    }
    p.setBrush(C(hc.deep));
    p.drawEllipse(c, 2.2, 2.2);
  } else {
    QPainterPath moon;
    moon.addEllipse(c + QPointF(-1, 0), 7.5, 7.5);
    QPainterPath bite;
    bite.addEllipse(c + QPointF(2.6, -2.2), 6.4, 6.4);
    p.setBrush(C(0xFFFFFF));
    p.drawPath(moon.subtracted(bite));
    p.drawPath(Sparkle(c + QPointF(6.5, 4.5), 3));
  }
  p.restore();
}

void PaintChapterMark(QPainter& p, int chapter, QRectF r) {
  p.save();
  Smooth(p);
  p.setPen(QPen(C(kGold), 1.2));
  p.setBrush(C(0x23284C));
  p.drawPath(RoundRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 5));
  Label(p, QString::number(chapter), Sans(15), r.center() + QPointF(-6, 0), C(kGoldPale));
  Label(p, QStringLiteral("章"), Sans(11), r.center() + QPointF(7, 1), C(kCream));
  p.restore();
}

// The flash that lights a miniature cell while a piece turns: a lantern spark.
void PaintFlash(QPainter& p, QRectF r, unsigned tint) {
  p.save();
  Smooth(p);
  QRadialGradient g(r.center(), r.width() * 0.75);
  g.setColorAt(0, C(0xFFFFFF));
  g.setColorAt(0.5, C(tint));
  g.setColorAt(1, C(kGoldDeep));
  p.fillRect(r, g);
  p.setPen(Qt::NoPen);
  p.setBrush(C(0xFFFFFF));
  p.drawPath(Sparkle(r.center(), r.width() * 0.45));
  p.restore();
}

// A 74×74 thumbnail: a square of the picture with a thin cream frame.
QImage Thumbnail(const QImage& picture, QRect square) {
  QImage im = NewImage(74, 74, C(kCream));
  QPainter p(&im);
  Smooth(p);
  p.fillRect(QRect(0, 0, 74, 74), C(kGoldDeep));
  p.fillRect(QRect(1, 1, 72, 72), C(kCream));
  p.drawImage(QRectF(3, 3, 68, 68), picture.copy(square).scaled(68, 68, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return im;
}

QImage PartsSheet(const QString& dir) {
  const QImage back = Backdrop(dir);
  const QImage screen = BoardScreen(dir);
  QImage im = NewImage(668, 303, C(kNight));
  QPainter p(&im);
  for (int h = 0; h < 2; ++h) {
    p.drawImage(150 * h, 0, Portrait(dir, back, h, false));
    p.drawImage(150 * h, 150, Portrait(dir, back, h, true));
  }
  p.drawImage(300, 0, Miniature(dir, 0));
  p.drawImage(484, 0, Miniature(dir, 1));

  // The heroine-choice heading over the backdrop it lands on.
  p.drawImage(300, 184, Crop(back, 136, 50, 368, 45));
  p.save();
  Smooth(p);
  p.translate(300, 184);
  Label(p, QStringLiteral("妹をえらぶ"), Serif(26), QPointF(184, 20), C(kCream), C(kNight, 210), 4);
  p.setPen(QPen(C(kGold), 1.2));
  p.drawLine(QPointF(24, 21.5), QPointF(108, 21.5));
  p.drawLine(QPointF(260, 21.5), QPointF(344, 21.5));
  p.setPen(Qt::NoPen);
  p.setBrush(C(kRinoha.main));
  p.drawPath(Sparkle(QPointF(18, 21.5), 5));
  p.setBrush(C(kYuzeri.main));
  p.drawPath(Sparkle(QPointF(350, 21.5), 5));
  p.restore();

  // Gallery thumbnails of pictures 1 and 2 (picture 1 from its final view).
  p.drawImage(300, 229, Thumbnail(Picture1(dir), QRect(80, 50, 480, 480)));
  p.drawImage(374, 229, Thumbnail(Picture2(dir), QRect(80, 0, 480, 480)));

  // Heroine marks and chapter marks, over the corner of the board screen they land on.
  for (int h = 0; h < 2; ++h) {
    p.drawImage(448, 229 + 21 * h, Crop(screen, 560, 11, 28, 21));
    PaintHeroineMark(p, h, QRectF(448, 229 + 21 * h, 28, 21));
  }
  for (int ch = 1; ch <= 2; ++ch) {
    p.drawImage(476, 229 + 26 * (ch - 1), Crop(screen, 590, 8, 34, 26));
    PaintChapterMark(p, ch, QRectF(476, 229 + 26 * (ch - 1), 34, 26));
  }
  PaintFlash(p, QRectF(510, 229, 23, 23), kGold);
  PaintFlash(p, QRectF(533, 229, 23, 23), kYuzeri.light);
  return im;
}

// ---------------------------------------------------------------------------------------
// Screens and pictures

QImage Logo(const QString& dir) {
  QImage im = Crop(Backdrop(dir), 170, 220, 300, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&im);
  p.drawImage(0, 0, Svg(dir, QStringLiteral("logo.svg"), 300, 40));
  return im;
}

QImage Title(const QString& dir) { return TitleBase(dir); }

QImage Gallery(const QString& dir) { return SvgOpaque(dir, QStringLiteral("gallery.svg"), 640, 480); }

// A sister's board: her picture, then the grid of 50-pixel cells on a 51-pixel pitch.
QImage BoardBack(const QString& dir, int h) {
  QImage im = SvgOpaque(dir, h == 0 ? QStringLiteral("board_rinoha.svg") : QStringLiteral("board_yuzeri.svg"), 409,
                        409, HeroineColours(h).pale);
  QPainter p(&im);
  const QColor line = C(HeroineColours(h).deep);
  for (int k = 0; k <= 8; ++k) {
    p.fillRect(QRect(kPitch * k, 0, 1, 409), line);
    p.fillRect(QRect(0, kPitch * k, 409, 1), line);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(line);
  for (int sx : {2, 6})
    for (int sy : {2, 6}) p.drawRect(QRect(kPitch * sx - 1, kPitch * sy - 1, 3, 3));
  return im;
}

}  // namespace

QImage RenderPackItem(int index, const QString& contentDir) {
  QImage im;
  switch (index) {
    case 0: im = Logo(contentDir); break;
    case 1: im = PageButton(); break;
    case 2: im = Backdrop(contentDir); break;
    case 3: im = Title(contentDir); break;
    case 4: im = Gallery(contentDir); break;
    case 5: im = BoardScreen(contentDir); break;
    case 6: im = PassButton(contentDir); break;
    case 7: im = Pieces(); break;
    case 8: im = FlipFrames(); break;
    case 9: im = LossBanner(); break;
    case 10: im = TallyIcon(); break;
    case 11: im = OrderChoice(contentDir); break;
    case 12: im = Digits(); break;
    case 13: im = TitleButtons(contentDir); break;
    case 14: im = PartsSheet(contentDir); break;
    case 15: im = Picture1(contentDir); break;
    case 16: im = Picture2(contentDir); break;
    case 17: im = BoardBack(contentDir, 0); break;
    case 18: im = BoardBack(contentDir, 1); break;
    default: throw std::runtime_error("no pack picture with index " + std::to_string(index));
  }
  const PackItem& item = kPackItems[index];
  if (im.width() != item.width || im.height() != item.height)
    throw std::runtime_error(std::string("picture ") + item.name + " came out at the wrong size");
  return ToRgb888(im);
}
