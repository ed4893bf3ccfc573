// Renders the game's SVG icon to PNG files of the given sizes, for the desktop's icon
// theme: render_icon ICON.svg OUTDIR SIZE... writes OUTDIR/SIZExSIZE.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: render_icon ICON.svg OUTDIR SIZE...\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  for (int i = 3; i < argc; ++i) {
    // toInt gives 0 for text that is not a whole number, so "abc" or "12px" fails the 1..1024
    // check below. An error here exits with sizes listed before it already written.
    const int size = QString::fromLatin1(argv[i]).toInt();
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "render_icon: bad size %s\n", argv[i]);
      return 2;
    }
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so clear them to transparent before the SVG is
    // scaled over the whole image.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    // Painting must end before the image is saved.
    p.end();
    // Both %1 take the same size, so size 48 writes OUTDIR/48x48.png.
    const QString path = out.filePath(QStringLiteral("%1x%1.png").arg(size));
    if (!img.save(path, "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
