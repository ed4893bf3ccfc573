// The four sound effects on the simulated host, which records each file it is asked to play.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_pack.h"

namespace {

// The size check comes first so that size() minus tail.size() cannot wrap around; an empty tail
// always matches.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PlayEffect, EachCallPlaysItsOwnFileOnce) {
  fixture::Game game;
  for (int n : {1, 2, 3, 4, 1}) game.form->PlayEffect(n);
  const auto& sounds = game.host.sounds;
  ASSERT_EQ(sounds.size(), 5u);
  // The expected files follow the call order, and the last repeats the first, so a repeated effect
  // is recorded again each time it plays.
  const char* files[] = {"/wav/re_1.wav", "/wav/re_2.wav", "/wav/re_3.wav", "/wav/re_4.wav", "/wav/re_1.wav"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(EndsWith(sounds[i].path, files[i])) << sounds[i].path;
    // rfind from position 0 can only match at the start, so this checks that the path begins with
    // the game folder.
    EXPECT_EQ(sounds[i].path.rfind(game.dir.Path(), 0), 0u) << "resolved under the game's folder";
  }
}

TEST(PlayEffect, OffInTheMenuSilencesEveryEffect) {
  fixture::Game game;
  game.ToTitle();
  ASSERT_TRUE(game.host.ClickMenu(game.form->OFF1));
  ASSERT_TRUE(game.form->OFF1.Checked());
  for (int n = 1; n <= 4; ++n) game.form->PlayEffect(n);
  game.host.Press(300, 235);  // the start button's press plays no click either
  EXPECT_TRUE(game.host.sounds.empty());

  // Switching back on restores the effects, so the single call adds exactly one record.
  ASSERT_TRUE(game.host.ClickMenu(game.form->ON1));
  game.form->PlayEffect(2);
  EXPECT_EQ(game.host.sounds.size(), 1u);
}

TEST(PlayEffect, AMissingFileIsSkippedSilently) {
  fixture::Game game;
  game.dir.Remove("wav/re_3.wav");
  for (int n = 1; n <= 4; ++n) game.form->PlayEffect(n);
  ASSERT_EQ(game.host.sounds.size(), 3u);
  for (const auto& s : game.host.sounds) EXPECT_FALSE(EndsWith(s.path, "re_3.wav"));
  EXPECT_TRUE(game.host.messages.empty());

  // A second game built with no sound files: all four calls record nothing and raise no message
  // box.
  fixture::Game silent(fixture::PackRecipe(), true, /*withSounds=*/false);
  for (int n = 1; n <= 4; ++n) silent.form->PlayEffect(n);
  EXPECT_TRUE(silent.host.sounds.empty());
  EXPECT_TRUE(silent.host.messages.empty());
}

}  // namespace
