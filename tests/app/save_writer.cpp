// A second saving game, for the save files' tests of two games at once, a full disk and a
// game killed while its resume place waits to be saved.
// Usage: towareze-save-writer DATA_DIR slots N,M,... COUNT
//          saves sample places 1 … COUNT into each slot in turn; a failure is said on
//          stderr and ends it with status 1;
//        towareze-save-writer DATA_DIR resume FIRST COUNT
//          hands the resume places FIRST … FIRST+COUNT-1 over, 50 ms apart, prints
//          "handed" and waits to be killed.
#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "app/keep.h"
#include "app/saves.h"
#include "tests/app/save_sample.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: towareze-save-writer DATA_DIR slots|resume ARG COUNT\n");
    return 2;
  }
  keep::Store store;
  store.Open({QString(), QString::fromLocal8Bit(argv[1])});
  saves::Saves saves(store);
  const int count = QString::fromLocal8Bit(argv[4]).toInt();
  if (!std::strcmp(argv[2], "slots")) {
    const QStringList numbers = QString::fromLocal8Bit(argv[3]).split(',');
    for (int i = 1; i <= count; ++i)
      for (const QString& slot : numbers) {
        const QString why = saves.Write(slot.toInt(), sample::Place(i));
        if (!why.isEmpty()) {
          std::fprintf(stderr, "%s\n", why.toUtf8().constData());
          return 1;
        }
      }
    return 0;
  }
  if (!std::strcmp(argv[2], "resume")) {
    const int first = QString::fromLocal8Bit(argv[3]).toInt();
    for (int i = first; i < first + count; ++i) {
      saves.KeepResume(sample::Place(i, false));
      QThread::msleep(50);
    }
    std::printf("handed\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(60);
  }
  return 2;
}
