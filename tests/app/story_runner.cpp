// A game that reads the save tests' story and is then killed: it keeps its files under
// ROOT (ROOT/config and ROOT/data), reads up to page PAGE (a, b, c, d or e), saves the
// screen it shows as OUT_PNG, prints "ready" and waits to be killed.
// Usage: towareze-story-runner ROOT PAGE OUT_PNG
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/app/save_fixture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4 || std::strlen(argv[2]) != 1 || argv[2][0] < 'a' || argv[2][0] > 'e') {
    std::fprintf(stderr, "usage: towareze-story-runner ROOT PAGE OUT_PNG\n");
    return 2;
  }
  save_test::SavingGame game(save_test::kScript, save_test::PlacesIn(QString::fromLocal8Bit(argv[1])));
  game.Begin();
  game.ReadTo(static_cast<save_test::Page>(argv[2][0] - 'a'));
  if (!game.Screen().save(QString::fromLocal8Bit(argv[3]))) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
