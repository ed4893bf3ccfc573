// Whole stories with the game's own data, played by the scripted player with pointer
// events only: the title, the turn-order choice, a heroine, every page, the pictures,
// and every match won on the board, to the ending, the title and the gallery. Also a
// match lost by playing, and 戻る at random moments of a match.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "reversi/position.h"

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
  EXPECT_EQ(rec.chapters, (std::vector<int>{0, 1, 2}));
  EXPECT_GT(rec.moves, 20);
  EXPECT_GE(rec.pictures, 1);
  EXPECT_GT(rec.pages, 10);
  ASSERT_EQ(form.State.Scene, scTitle);
  EXPECT_TRUE(form.Start_Btn1.IsEnabled());
  EXPECT_EQ(form.State.PictureSeen[1], 1);
  EXPECT_EQ(form.State.PictureSeen[2], 1);

  // The gallery button now shows; a click on it opens the gallery with both thumbnails.
  const plat::Bitmap titleScreen = form.ImageBa;
  you.Click(320, 315);
  you.Settle();
  ASSERT_EQ(form.State.Scene, scGallery);
  for (int n = 1; n <= 2; ++n) {
    const TForm1::Point p = TForm1::ThumbPos(n, 3);
    EXPECT_NE(form.ImageBa.Pixel(p.x + 37, p.y + 37), form.BackBuffer->Pixel(0, 0)) << "thumbnail " << n;
  }
  EXPECT_NE(form.ImageBa.Pixel(320, 315), titleScreen.Pixel(320, 315));
  ASSERT_TRUE(host.ClickMenu(form.ReSet_Btn1));  // 戻る
  you.Settle();
  EXPECT_EQ(form.State.Scene, scTitle);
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
    for (int step = 0; step < 400 && form.State.Scene != scMatch; ++step) {
      you.Settle();
      switch (form.State.Scene) {
        case scTitle: you.Click(300, 237); break;
        case scOrderChoice: you.Click(round % 2 ? 244 : 395, 256); break;
        case scHeroineChoice: you.Click(215, 225); break;
        case scStory: you.Click(560, 445); break;
        case scPicture: you.Click(320, 240); break;
        case scMatchSetup:
          you.Click(player::CellX(4), player::CellY(4));
          you.Settle();
          if (form.State.Scene == scMatchSetup) you.Click(player::CellX(3), player::CellY(6));
          break;
        default: break;
      }
    }
    ASSERT_EQ(form.State.Scene, scMatch);
    // Play a few turns, then press 戻る at a random virtual moment.
    Record rec;
    const int turns = random.Below(4);
    for (int t = 0; t < turns && form.State.Scene == scMatch; ++t) {
      you.Settle();
      if (form.State.Scene == scMatch) you.PlayTurn(player::Aim::Win, rec);
      ASSERT_FALSE(HasFatalFailure());
    }
    if (round % 2 == 0 && form.State.Scene == scMatch && host.Idle()) {
      // In the middle of the player's own move: the flips and the computer's reply.
      const std::vector<player::Cell> offered = you.OfferedCells();
      if (!offered.empty()) you.Click(player::CellX(offered[0].x), player::CellY(offered[0].y));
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

// A position, met in random games, where the player has one move, the computer one
// reply, and then the player none while the computer still has some.
std::string PositionBeforeAPass() {
  SeededRandom random(11);
  for (int game = 0; game < 5000; ++game) {
    ReversiState s;
    ResetBoardArrays(s, 0);
    int side = kPlayer;
    for (int ply = 0; ply < 70; ++ply) {
      const auto moves = player::Moves(s, side);
      if (side == kPlayer && moves.size() == 1) {
        ReversiState t = s;
        PlayMove(t, moves[0].x, moves[0].y, kPlayer);
        const auto replies = player::Moves(t, kComputer);
        if (replies.size() == 1) {
          ReversiState u = t;
          PlayMove(u, replies[0].x, replies[0].y, kComputer);
          if (player::Moves(u, kPlayer).empty() && !player::Moves(u, kComputer).empty()) return BoardText(s);
        }
      }
      if (moves.empty()) {
        if (player::Moves(s, 3 - side).empty()) break;
      } else {
        const auto& m = moves[size_t(random.Below(int32_t(moves.size())))];
        PlayMove(s, m.x, m.y, side);
      }
      side = 3 - side;
    }
  }
  return std::string();
}

// A player that runs out of moves sees no hand pointer and presses the pass button: the
// computer moves again, and the match goes on to its end.
TEST_F(Game, ThePlayerWithoutAMovePressesThePassButton) {
  const std::string position = PositionBeforeAPass();
  ASSERT_FALSE(position.empty());
  for (int step = 0; step < 400 && !(form.State.Scene == scMatch && host.Idle()); ++step) {
    you.Settle();
    switch (form.State.Scene) {
      case scTitle: you.Click(300, 237); break;
      case scOrderChoice: you.Click(395, 256); break;
      case scHeroineChoice: you.Click(215, 225); break;
      case scStory: you.Click(560, 445); break;
      case scMatchSetup: you.Click(player::CellX(3), player::CellY(4)); break;
      default: break;
    }
  }
  ASSERT_EQ(form.Rv.MatchPhase, mpPlayer);
  // The board is set to the position; the match goes on from there.
  ASSERT_TRUE(LoadPosition(form.Rv, position));
  form.Rv.MatchPhase = mpPlayer;
  FindMoves(form.Rv);
  Record rec;
  for (int turn = 0; turn < 40 && form.State.Scene == scMatch; ++turn) {
    you.PlayTurn(player::Aim::Win, rec);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_GE(rec.passes, 1);
  EXPECT_NE(form.State.Scene, scMatch) << "the match came to its end";
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
