/*
 * Sets up a shown game window inside a temporary pack folder and tears it down in reverse: the
 * working directory changes before the host and form exist, and is restored after both are gone.
 */
#include "tests/support/qt_game.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>
#include <unistd.h>

namespace fixture {

QtGame::QtGame(const PackRecipe& recipe, const keep::Places* kept) : dir(true, recipe) {
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) oldDir = buf;
  EXPECT_EQ(::chdir(dir.Path().c_str()), 0);
  host = std::make_unique<plat::QtHost>(QStringLiteral("トワレーゼ 体験版"));
  form = std::make_unique<TForm1>(*host);
  if (kept) form->Kept.Open(*kept);
  form->Create();
  host->AddWindowItems(form->N1);
  host->Show();
}

QtGame::~QtGame() {
  form.reset();
  host.reset();
  if (!oldDir.empty()) (void)::chdir(oldDir.c_str());
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    // Waits in 10 ms steps while events run, so a condition that becomes true is seen at most
    // about 10 ms late.
    QTest::qWait(10);
  }
  return true;
}

}  // namespace fixture
