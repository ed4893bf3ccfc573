// A second game's saving, for the tests of two games at once and of a game killed while
// saving: marks script lines read one save at a time, sees a picture and changes a
// setting, in the folders given, under the same scenario text as keep_test.cpp.
// Usage: towareze-keep-writer CONFIG_DIR DATA_DIR FIRST COUNT PICTURE SETTING
// COUNT 0 marks on (FIRST, FIRST+1, ...) until the process is killed. Each line saved is
// printed once its save is done.
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "app/keep.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 7) {
    std::fprintf(stderr, "usage: towareze-keep-writer CONFIG_DIR DATA_DIR FIRST COUNT PICTURE SETTING\n");
    return 2;
  }
  keep::Store store;
  store.Open({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});
  static const char kScenario[] = "*rinoha_0\r\n<B>\r\n0\r\nhello\r\n<GAME>\r\n";
  (void)store.UseScenario(kScenario, sizeof kScenario - 1);
  store.settings().SetInt(QString::fromLocal8Bit(argv[6]), 1);
  store.MarkPictureSeen(QString::fromLocal8Bit(argv[5]).toInt());
  const int first = QString::fromLocal8Bit(argv[3]).toInt(), count = QString::fromLocal8Bit(argv[4]).toInt();
  for (int i = 0; count == 0 || i < count; ++i) {
    store.MarkRead(static_cast<uint16_t>(first + i));
    std::printf("%d\n", first + i);  // saved
    std::fflush(stdout);
  }
  return 0;
}
