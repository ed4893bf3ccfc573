// Whole stories with the game's own data, played by the scripted player with pointer
// events only: the title, the turn-order choice, a heroine, every page, the pictures,
// and every match won on the board, to the ending, the title and the gallery. Also a
// match lost by playing, and 戻る at random moments of a match.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "app/form.h"
#include "platform/sim_host.h"
#include "reversi/random_source.h"
#include "scripted_player.h"

namespace {

using player::Player;
using player::Record;

class Game : public ::testing::Test {
 protected:
  Game() : host(TOWAREZE_BUILD_DIR), form(host), you(host, form) { form.Create(); }
  void SetUp() override { ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder"; }
  plat::SimHost host;
  TForm1 form;
  Player you;
};

class PlayThrough : public Game, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(PlayThrough, WinsEveryMatchByPlayingToTheEndingAndTheGallery) {
  const int orderMode = std::get<0>(GetParam()), heroine = std::get<1>(GetParam());
  const Record rec = you.PlayStory(orderMode, heroine, player::Aim::Win, uint32_t(7 + orderMode + 2 * heroine));
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(rec.ended);
  EXPECT_EQ(rec.matchesWon, 2);
  EXPECT_EQ(rec.matchesLost, 0);
  EXPECT_EQ(rec.chapterMarks, (std::vector<int>{1, 2}));
  EXPECT_GT(rec.moves, 20);
  EXPECT_GE(rec.pictures, 1);
  EXPECT_GT(rec.pages, 10);
  ASSERT_EQ(you.SeenScene(), seen::Scene::Title);
  EXPECT_TRUE(form.Start_Btn1.IsEnabled());

  // The gallery button now shows; a click on it opens the gallery with both thumbnails,
  // each the pack's own thumbnail of its picture, on the bare wall.
  const seen::Screen title = you.Seen();
  EXPECT_TRUE(title.Same(273, 300, player::GamePack().Item(seen::kTitleButtons), 0, 75, 98, 25) ||
              title.Same(273, 300, player::GamePack().Item(seen::kTitleButtons), 196, 75, 98, 25))
      << "the gallery button in its normal or hover look";
  you.Click(seen::kGalleryButton);
  you.Settle();
  const seen::Screen gallery = you.Seen();
  ASSERT_EQ(gallery.SeenScene(), seen::Scene::Gallery);
  const QImage& parts = player::GamePack().Item(seen::kPartsSheet);
  EXPECT_TRUE(gallery.Same(58, 45, parts, 300, 229, 74, 74)) << "the first picture's thumbnail";
  EXPECT_TRUE(gallery.Same(283, 120, parts, 374, 229, 74, 74)) << "the second picture's thumbnail";
  EXPECT_EQ(gallery.Stray(seen::Scene::Gallery, {}), "");
  ASSERT_TRUE(host.ClickMenu(form.ReSet_Btn1));  // 戻る
  you.Settle();
  EXPECT_EQ(you.SeenScene(), seen::Scene::Title);
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(BothRoutesBothOrders, PlayThrough,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1)));

TEST_F(Game, AMatchLostByPlayingShowsTheBannerThenTheTitle) {
  int lostScreens = 0;
  host.onFrame = [&](const plat::SimHost::Frame&, const plat::Bitmap&) {
    if (form.State.Scene == scMatchLost) ++lostScreens;
  };
  const Record rec = you.PlayStory(2, 1, player::Aim::Lose);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(rec.matchesLost, 1);
  EXPECT_EQ(rec.matchesWon, 0);
  EXPECT_FALSE(rec.ended);
  EXPECT_GT(lostScreens, 0) << "the lost-match screen was wiped in";
  EXPECT_EQ(form.State.Scene, scTitle);
  EXPECT_TRUE(form.Start_Btn1.IsEnabled());
  EXPECT_TRUE(host.messages.empty());
}

// 戻る at random moments of a match (the opening, the player's turn, the flips, the
// computer's turn): the title comes back, no match timer runs on, and a new story plays
// its first match again.
TEST_F(Game, BackAtRandomMomentsOfAMatchReturnsToTheTitle) {
  SeededRandom random(2026);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // To the first match.
    you.ToMatch(round % 2 ? 1 : 2, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(form.State.Scene, scMatch);
    // Play a few turns, then press 戻る at a random virtual moment.
    Record rec;
    const int turns = random.Below(4);
    for (int t = 0; t < turns && you.SeenScene() == seen::Scene::Match; ++t) {
      you.Settle();
      if (you.PlayersTurnShown()) you.PlayTurn(player::Aim::Win, rec);
      ASSERT_FALSE(HasFatalFailure());
    }
    if (round % 2 == 0 && you.PlayersTurnShown() && host.Idle()) {
      // In the middle of the player's own move: the flips and the computer's reply.
      const std::vector<player::Cell> offered = you.OfferedCells();
      if (!offered.empty()) you.Click(seen::CellCentre(offered[0].x, offered[0].y));
    }
    host.Advance(uint64_t(random.Below(1500)));
    // 戻る is refused during a scene change; the player tries again a moment later.
    for (int i = 0; i < 50 && form.State.Scene != scTitle; ++i) {
      host.ClickMenu(form.ReSet_Btn1);
      if (form.State.Scene != scTitle) host.Advance(100);
    }
    you.Settle();
    ASSERT_EQ(form.State.Scene, scTitle);
    EXPECT_FALSE(form.Play_Timer.Enabled());
    EXPECT_FALSE(form.Koma_Timer.Enabled());
    EXPECT_EQ(form.Rv.MatchPhase, mpIdle);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front().toStdString();
  }
}

// A line of the player's moves, in the first match of the first sister's story with the
// player moving first, after which the player has no move while the computer still has:
// the game's computer answers the same way each time on the virtual clock. Found by
// DISABLED_FindALineToAPass below; run it again (--gtest_also_run_disabled_tests) when
// the computer or the walk to the match changes.
// (Random legal moves from seed 9.)
const std::vector<model::Cell> kLineToAPass = {
    {3, 4}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {7, 3}, {6, 8}, {2, 2}, {4, 7}, {7, 4}, {8, 6}, {7, 8}, {7, 2}, {8, 3}, {2, 3},
    {7, 7}, {3, 8}, {6, 1}, {2, 5}, {6, 3}, {7, 1}, {3, 6}, {5, 2}, {4, 1}, {2, 4}, {2, 7}, {4, 3}, {1, 3}, {3, 7}, {1, 6}};

// A player that runs out of moves sees no hand pointer and presses the pass button: the
// computer moves again, and the match goes on to its end.
TEST_F(Game, ThePlayerWithoutAMovePressesThePassButton) {
  you.ToMatch(2, 0);
  ASSERT_FALSE(HasFatalFailure());
  Record rec;
  for (const model::Cell& c : kLineToAPass) {
    ASSERT_TRUE(you.PlayersTurnShown());
    you.PlayTurn(player::Aim::Win, rec, &c);
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(you.PlayersTurnShown());
  EXPECT_TRUE(you.OfferedCells().empty()) << "the line leads to a position without a move";
  EXPECT_TRUE(you.Seen().PassButtonShown());
  you.PlayMatch(player::Aim::Win, rec);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(rec.passes, 1);
  EXPECT_NE(you.SeenScene(), seen::Scene::Match) << "the match came to its end";
  EXPECT_TRUE(host.messages.empty());
}

// Plays random legal moves from many seeds until a line reaches a position where the
// player must pass while the match goes on, and prints it for kLineToAPass.
TEST_F(Game, DISABLED_FindALineToAPass) {
  for (uint32_t seed = 1; seed < 400; ++seed) {
    plat::SimHost h(TOWAREZE_BUILD_DIR);
    TForm1 f(h);
    f.Create();
    Player p(h, f);
    p.ToMatch(2, 0);
    ASSERT_FALSE(HasFatalFailure());
    SeededRandom random(seed);
    std::vector<model::Cell> line;
    Record rec;
    for (int turn = 0; turn < 40 && p.PlayersTurnShown(); ++turn) {
      const std::vector<model::Cell> offered = p.OfferedCells();
      if (offered.empty()) {
        std::string text;
        for (const model::Cell& c : line) text += "{" + std::to_string(c.x) + ", " + std::to_string(c.y) + "}, ";
        std::printf("seed %u: %s\n", seed, text.c_str());
        return;
      }
      const model::Cell c = offered[size_t(random.Below(int32_t(offered.size())))];
      line.push_back(c);
      p.PlayTurn(player::Aim::Win, rec, &c);
      ASSERT_FALSE(HasFatalFailure());
    }
  }
  FAIL() << "no line to a pass";
}

}  // namespace
