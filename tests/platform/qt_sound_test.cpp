// The real host's sound player: it works on a thread of its own, keeps one effect, and a
// new effect replaces the one before. The checks run on the player's own thread.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/qt_host.h"
#include "platform/wav.h"
#include "tests/support/fixture_pack.h"

namespace {

struct Effect {
  QString file;
  QThread* thread;
  QSoundEffect::Status status;
};

// The effects the player holds, looked at on the player's thread.
std::vector<Effect> EffectsOf(QObject* player) {
  std::vector<Effect> out;
  QMetaObject::invokeMethod(
      player,
      [&] {
        for (QSoundEffect* e : player->findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly))
          out.push_back({e->source().toLocalFile(), e->thread(), e->status()});
      },
      Qt::BlockingQueuedConnection);
  return out;
}

// Waits without running the game thread's events: the player must get on alone.
bool WaitBlocked(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(10);
  }
  return true;
}

TEST(QtSound, PlaysOnItsOwnThreadWhileTheGameThreadIsBusyAndANewEffectReplacesTheLast) {
  fixture::TempGameDir dir(/*withPack=*/false);
  plat::QtHost host(QStringLiteral("sound"));
  QObject* player = host.SoundPlayer();
  ASSERT_NE(player->thread(), QThread::currentThread());

  const QString first = QString::fromStdString(dir.Path() + "/wav/re_1.wav");
  const QString second = QString::fromStdString(dir.Path() + "/wav/re_4.wav");
  host.PlaySound(first.toStdString());
  // This thread sleeps (as in a wipe) and processes nothing; the player starts anyway.
  std::vector<Effect> now;
  ASSERT_TRUE(WaitBlocked([&] { return !(now = EffectsOf(player)).empty(); }, 5000));
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].file, first);
  EXPECT_EQ(now[0].thread, player->thread()) << "made on the sound thread";

  host.PlaySound(second.toStdString());
  ASSERT_TRUE(WaitBlocked(
      [&] {
        now = EffectsOf(player);
        return now.size() == 1 && now[0].file == second;
      },
      5000))
      << "the first effect is stopped and released, the second one plays";
  EXPECT_EQ(now[0].thread, player->thread());

  // A file that does not exist or is no sound is handed over all the same and fails
  // quietly on the player's side.
  host.PlaySound(dir.Path() + "/wav/none.wav");
  ASSERT_TRUE(WaitBlocked(
      [&] {
        now = EffectsOf(player);
        return now.size() == 1 && now[0].file.endsWith("none.wav");
      },
      5000));
}

// A game folder whose name is Latin-1 bytes, not UTF-8 ("déjà"): the effect the game asks
// for by its path relative to the working directory reaches the player as that folder's
// own bytes, a path the WAV reader opens and reads, and the player loads it.
TEST(QtSound, AnEffectInAFolderWhoseNameIsNotUtf8IsFoundAndLoaded) {
  fixture::TempGameDir dir(/*withPack=*/false);
  const std::string latin1 = dir.Path() + "/d\xe9j\xe0";
  ASSERT_EQ(::mkdir(latin1.c_str(), 0755), 0);
  ASSERT_EQ(::rename((dir.Path() + "/wav").c_str(), (latin1 + "/wav").c_str()), 0);
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(latin1.c_str()), 0);
  plat::QtHost host(QStringLiteral("sound"));
  host.PlaySound("wav/re_1.wav");  // as the game passes it: relative to its folder
  EXPECT_EQ(host.LastSoundFile(), latin1 + "/wav/re_1.wav");
  EXPECT_EQ(plat::WavProblem(host.LastSoundFile()), "") << "the WAV reader reads the file at that path";
  std::vector<Effect> now;
  const bool loaded = WaitBlocked(
      [&] {
        now = EffectsOf(host.SoundPlayer());
        return now.size() == 1 && now[0].status != QSoundEffect::Loading && now[0].status != QSoundEffect::Null;
      },
      5000);
  EXPECT_EQ(::chdir(old), 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(now[0].status, QSoundEffect::Ready) << "the effect's file was found and read";
}

}  // namespace
