// A saved place with every field set, for the save files' tests and their second saving
// game (save_writer.cpp): `n` picks the page, so two places are told apart on disk.
#pragma once
#include <QColor>
#include <QImage>

#include "app/saves.h"

namespace sample {

inline QImage Thumb(int n) {
  QImage image(saves::kThumbW, saves::kThumbH, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 2 + n) & 255, (y * 2) & 255, (x ^ y) & 255));
  return image;
}

inline saves::Record Place(int n, bool withThumb = true) {
  saves::Record r;
  r.place.Route = 2;
  r.place.Heroine = 1;
  r.place.Chapter = 3;
  r.place.ScriptCursor = uint16_t(200 + n);
  r.place.PictureNo = 2;
  r.place.PictureSeen[1] = true;
  r.place.OrderMode = 2;
  for (int i = 0; i < 5; ++i) r.place.Pages.push_back({uint16_t(100 + n + i * 3), uint8_t(1 + i % 3)});
  r.scriptHash = QByteArray(64, 'a');
  r.label = "*heroine_1";
  r.pageInChapter = n;
  r.pageHash = "0123456789abcdef";
  r.savedAt = QDateTime(QDate(2026, 12, 18), QTime(1, 2, 3));
  r.firstLine = QStringLiteral("「おはよう」と%1が言った。").arg(n);
  if (withThumb) r.thumb = Thumb(n);
  r.gameVersion = QStringLiteral("1.0.0");
  return r;
}

}  // namespace sample
