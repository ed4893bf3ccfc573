// A second saving game, for the tests of games saving at once and of a game killed while
// saving: marks script lines read, sees a picture and changes a preference, in the
// folders given, under the same scenario text as keep_test.cpp. Each line is saved at
// once (a flush after each), as many saves as lines.
// Usage: towareze-keep-writer CONFIG_DIR DATA_DIR FIRST COUNT PICTURE PREF
// PREF: effects-off, auto-on, zoom-3 or full-screen-on. COUNT 0 marks on (FIRST,
// FIRST+1, ...) until the process is killed. Each line saved is printed once its save is
// done.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>

#include "app/keep.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 7) {
    std::fprintf(stderr, "usage: towareze-keep-writer CONFIG_DIR DATA_DIR FIRST COUNT PICTURE PREF\n");
    return 2;
  }
  keep::Store store;
  store.Open({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});
  static const char kScenario[] = "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<GAME>\r\n";
  store.marks().UseScenario(kScenario, sizeof kScenario - 1);
  const char* pref = argv[6];
  if (!std::strcmp(pref, "effects-off")) store.Set(&keep::Prefs::soundEffects, false);
  else if (!std::strcmp(pref, "auto-on")) store.Set(&keep::Prefs::autoAdvance, true);
  else if (!std::strcmp(pref, "zoom-3")) store.Set(&keep::Prefs::windowZoom, 3);
  else if (!std::strcmp(pref, "full-screen-on")) store.Set(&keep::Prefs::fullScreen, true);
  else return 2;
  store.MarkPictureSeen(QString::fromLocal8Bit(argv[5]).toInt());
  const int first = QString::fromLocal8Bit(argv[3]).toInt(), count = QString::fromLocal8Bit(argv[4]).toInt();
  for (int i = 0; count == 0 || i < count; ++i) {
    store.marks().Mark(static_cast<uint16_t>(first + i));
    store.Flush();
    std::printf("%d\n", first + i);  // saved
    std::fflush(stdout);
  }
  return 0;
}
