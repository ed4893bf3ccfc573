// The turn cycle on positions written as eight rows: flips one by one, counters, passes,
// the end tests, tallies, and the board painter's looks.
#include <cstdio>
#include <cstring>

#include "tests/match/match_fixture.h"

namespace {

using namespace matchfx;
using Names = std::vector<std::string>;

// A match in player-first mode with colour 1 (the player's pieces in row 0 of the sheet,
// the computer's in row 1), at the player's first turn.
struct TurnTest : MatchTest {
  TurnTest() {
    ToSetUp(2);
    ToMatch(1);
  }
  // Puts a position on the board and redraws it, as after a move's flips.
  void Position(const std::vector<std::string>& rows) {
    SetBoard(rows);
    F().CountPieces();
  }
  // The phase with its legal moves marked; Play_Timer ticking at `interval` if asked.
  void Phase(int32_t phase, unsigned playInterval = 0) {
    F().Rv.MatchPhase = phase == mpToPlayer ? mpComputer : phase;
    FindMoves(F().Rv);
    F().Rv.MatchPhase = phase;
    if (playInterval) {
      F().Play_Timer.SetInterval(playInterval);
      F().Play_Timer.SetEnabled(true);
    }
    H().sounds.clear();
  }
};

// The player plays (4,6) below a column of three computer pieces: they turn top row
// first, each in five frames 50 ms apart, effect 3 at each last frame, the next one
// 150 ms after that; both counters change in one tick after the flips, and the computer's move
// follows 400 ms after that.
TEST_F(TurnTest, AMoveTurnsItsPiecesOneAfterAnotherTopRowFirst) {
  Position({"........",
            "...o....",
            "...xx...",
            "...x....",
            "...x....",
            "........",
            "........",
            "........"});
  ASSERT_EQ(F().PlayerCount, 1);
  ASSERT_EQ(F().ComputerCount, 4);
  Phase(mpPlayer);
  ASSERT_EQ(F().Rv.Marks[4][6], 1);

  H().Move(CellX(4), CellY(6));
  EXPECT_EQ(H().cursor, plat::Cursor::HandPoint);
  H().Press(CellX(4), CellY(6));
  EXPECT_EQ(Cell(4, 6), Piece(0, 0)) << "the piece shows at the press";
  EXPECT_EQ(Screen(MiniX(4), MiniY(6)), Miniature(0)) << "its miniature cell lights";
  EXPECT_EQ(H().cursor, plat::Cursor::Default);
  EXPECT_EQ(Effects(H()), Names{"re_3.wav"});
  EXPECT_NE(Screen(28 + 9 * 2 + 4, 452 + 9), kTally);
  H().Release(CellX(7), CellY(7));  // the move is the cell of the press
  EXPECT_EQ(F().Rv.Board[4][6], 1);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayerFlips);
  EXPECT_EQ(Screen(28 + 9 * 2 + 4, 452 + 9), kTally) << "the player's third tally icon";
  EXPECT_TRUE(F().Play_Timer.Enabled());

  const uint64_t start = H().NowMs() + F().Play_Timer.Interval() + 50;
  const uint32_t frames[5] = {Piece(1, 0), Piece(3, 0), Piece(4, 0), Piece(5, 0), Piece(0, 0)};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("piece in row " + std::to_string(3 + k));
    for (int f = 0; f < 5; ++f) {
      const uint64_t at = start + 350 * k + 50 * f;
      H().Advance(at - 1 - H().NowMs());
      EXPECT_EQ(Cell(4, 3 + k), f == 0 ? Piece(0, 1) : frames[f - 1]) << "frame " << f << " not yet";
      H().Advance(1);
      EXPECT_EQ(Cell(4, 3 + k), frames[f]) << "frame " << f + 1;
      EXPECT_EQ(Screen(CellLeft(4), CellTop(3 + k)), BoardBack(0)) << "keyed on the board";
      for (int other = 0; other < 3; ++other)
        if (other != k) {
          EXPECT_EQ(Cell(4, 3 + other), Piece(0, other < k ? 0 : 1));
        }
      if (f == 3) {
        EXPECT_EQ(Screen(MiniX(4), MiniY(3 + k)), kFlash);
      }
      if (f == 4) {
        EXPECT_EQ(Screen(MiniX(4), MiniY(3 + k)), Miniature(0));
        EXPECT_EQ(Effects(H()).size(), size_t(2 + k));
        EXPECT_EQ(H().sounds.back().timeMs, at);
      }
    }
  }
  EXPECT_EQ(Effects(H()), Names(4, "re_3.wav"));
  // Then 100 ms for the search that finds no more pieces and 100 ms for the count.
  const uint64_t counted = start + 700 + 200 + 100 + 50 + 100;
  H().Advance(counted - 1 - H().NowMs());
  EXPECT_EQ(Screen(582, 401), Digit(1));
  EXPECT_EQ(Screen(582, 78), Digit(4));
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayerFlipped);
  H().Advance(1);
  EXPECT_EQ(Screen(582, 401), Digit(5));
  EXPECT_EQ(Screen(582, 78), Digit(1));
  EXPECT_EQ(F().PlayerCount, 5);
  EXPECT_EQ(F().ComputerCount, 1);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputer);
  EXPECT_EQ(Screen(435, 80), kLitMarker) << "the computer's turn marker";
  EXPECT_EQ(Screen(435, 400), Back(435, 400));
  EXPECT_EQ(F().Play_Timer.Interval(), 400u);
  H().Advance(399);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputer);
  H().Advance(1);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputerFlips);
  EXPECT_EQ(F().Rv.Board[F().Rv.SelX][F().Rv.SelY], 2);
  EXPECT_EQ(Cell(F().Rv.SelX, F().Rv.SelY), Piece(0, 1));
}

// A press whose release never came (it went to another window), then a press on another
// legal cell: the first piece and its lit miniature cell go again, and the move is the
// second press's cell only.
TEST_F(TurnTest, APressAfterALostReleaseTakesBackTheFirstPiece) {
  Position({"........",
            "...o....",
            "...xx...",
            "...x....",
            "...x....",
            "........",
            "........",
            "........"});
  Phase(mpPlayer);
  ASSERT_EQ(F().Rv.Marks[4][6], 1);
  ASSERT_EQ(F().Rv.Marks[6][4], 1);
  const uint32_t empty = Cell(4, 6), dim = Screen(MiniX(4), MiniY(6));
  H().Press(CellX(4), CellY(6));
  ASSERT_EQ(Cell(4, 6), Piece(0, 0));
  H().Press(CellX(6), CellY(4));
  EXPECT_EQ(Cell(4, 6), empty) << "the first press's piece is taken back";
  EXPECT_EQ(Screen(MiniX(4), MiniY(6)), dim) << "and its miniature cell dims again";
  EXPECT_EQ(Cell(6, 4), Piece(0, 0));
  H().Release(CellX(6), CellY(4));
  EXPECT_EQ(F().Rv.Board[6][4], 1);
  EXPECT_EQ(F().Rv.Board[4][6], 0);
}

TEST_F(TurnTest, CountersBlankALeadingZeroAndStopAt99) {
  struct Case {
    int value, tens, units;  // tens -1: blank
  } cases[] = {{7, -1, 7}, {64, 6, 4}, {0, -1, 0}, {10, 1, 0}, {99, 9, 9}, {150, 9, 9}};
  for (const Case& c : cases) {
    for (int side : {1, 2}) {
      SCOPED_TRACE(std::to_string(c.value) + " side " + std::to_string(side));
      const int y = (side == 1 ? 384 : 61) + 17;
      F().DrawCount(side, 88);
      F().DrawCount(side, c.value);
      EXPECT_EQ(Screen(582, y), Digit(c.units));
      EXPECT_EQ(Screen(559, y), c.tens < 0 ? Back(559, y) : Digit(c.tens));
    }
  }
}

// The player without a legal move: the pass button; presses beside it are silent and
// change nothing; its press and release give the turn to the computer, whose marker
// takes the button away.
TEST_F(TurnTest, ThePlayerWithoutAMovePressesThePassButton) {
  Position({"o.......",
            ".x......",
            "..x.....",
            "...x....",
            "....x...",
            ".....x..",
            "......x.",
            "xo.....x"});
  Phase(mpToPlayer, 400);
  H().Advance(400);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayerMustPass);
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_EQ(Screen(375, 460), kPassNormal);
  for (auto [x, y] : {std::pair{CellX(3), CellY(8)}, {CellX(5), CellY(5)}, {334, 460}}) {
    H().Click(x, y);
    EXPECT_EQ(F().Rv.MatchPhase, mpPlayerMustPass);
    EXPECT_TRUE(H().sounds.empty());
    EXPECT_FALSE(F().Play_Timer.Enabled());
  }
  H().cursor = plat::Cursor::HandPoint;
  H().Press(380, 460);
  EXPECT_EQ(Screen(375, 460), kPassPressed);
  EXPECT_EQ(Effects(H()), Names{"re_1.wav"});
  H().Release(0, 0);
  EXPECT_EQ(H().cursor, plat::Cursor::Default);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputer);
  EXPECT_EQ(Screen(375, 460), Back(375, 460)) << "the button is gone with the computer's marker";
  EXPECT_EQ(Screen(435, 80), kLitMarker);
  EXPECT_TRUE(F().Play_Timer.Enabled());
  H().Advance(399);
  EXPECT_EQ(F().Rv.Board[3][8], 0);
  H().Advance(1);
  EXPECT_EQ(F().Rv.Board[3][8], 2) << "the computer's only move";
}

// The computer without a legal move: its pass mark, and 400 ms later the player's turn
// without a press; the player's marker takes the mark away.
TEST_F(TurnTest, TheComputerWithoutAMovePassesByItself) {
  Position({"x.......",
            ".o......",
            "..o.....",
            "...o....",
            "....o...",
            ".....o..",
            "......o.",
            "ox.....o"});
  Phase(mpComputer, 400);
  H().Advance(400);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputerPassed);
  EXPECT_EQ(Screen(374, 18), kPassMark);
  EXPECT_TRUE(F().Play_Timer.Enabled());
  H().Advance(399);
  EXPECT_EQ(F().Rv.MatchPhase, mpComputerPassed);
  H().Advance(1);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
  EXPECT_FALSE(F().Play_Timer.Enabled());
  EXPECT_EQ(Screen(374, 18), Back(374, 18));
  EXPECT_EQ(Screen(435, 400), kLitMarker);
  EXPECT_EQ(F().Rv.Marks[3][8], 1);
  EXPECT_EQ(CountCells(F().Rv, 1), 1);
}

// The pass picture damaged in the pack file just before a pass: the pass button when the
// player must pass, the computer's pass mark when the computer must. One box tells of it,
// nothing goes on ticking behind it, and the match goes on: a press where the pass button
// belongs passes (its pressed look fails too, a second box), and the computer's pass gives
// the player the turn. The player sees it by the pieces: the computer's only move at
// (3,8), and the player's own piece placed at (3,8).
TEST_F(TurnTest, ADamagedPassPictureShowsOnceAndTheMatchGoesOn) {
  struct Case {
    const char* name;
    std::vector<std::string> board;
    int32_t phase;  // the tick that meets the damaged picture
  } cases[] = {{"the pass button", {"o.......", ".x......", "..x.....", "...x....", "....x...", ".....x..", "......x.", "xo.....x"}, mpToPlayer},
               {"the computer's pass mark", {"x.......", ".o......", "..o.....", "...o....", "....o...", ".....o..", "......o.", "ox.....o"}, mpComputer}};
  std::vector<uint8_t> pack;
  {
    std::FILE* f = std::fopen((game.dir.Path() + "/data/towareze.red").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int c;
    while ((c = std::fgetc(f)) != EOF) pack.push_back(uint8_t(c));
    std::fclose(f);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged = pack;
    damaged[size_t(ofsPassButton)] = 'X';
    game.dir.WriteFile("data/towareze.red", pack);
    Position(c.board);
    Phase(c.phase, 400);
    H().messages.clear();
    game.dir.WriteFile("data/towareze.red", damaged);
    H().Advance(400);
    ASSERT_EQ(H().messages.size(), 1u);
    EXPECT_NE(H().messages[0].indexOf(QString::number(ofsPassButton)), -1) << H().messages[0].toStdString();
    if (c.phase == mpToPlayer) {
      H().Advance(5000);
      EXPECT_TRUE(H().Idle()) << "nothing ticks while the player must pass";
      EXPECT_EQ(Cell(3, 8), Back(CellX(3), CellY(8))) << "the computer waits for the pass";
      H().Click(375, 461);  // where the pass button belongs
      H().Advance(400);
      EXPECT_EQ(Cell(3, 8), Piece(0, 1)) << "the computer's only move, after the pass";
      EXPECT_EQ(H().messages.size(), 2u) << "the pressed look's box, and no more";
    } else {
      H().Advance(400);
      EXPECT_EQ(Screen(435, 400), kLitMarker) << "the player's turn, after the computer's pass";
      EXPECT_TRUE(H().Idle());
      H().Click(CellX(3), CellY(8));
      EXPECT_EQ(Cell(3, 8), Piece(0, 0)) << "the player's piece";
      EXPECT_EQ(H().messages.size(), 1u);
    }
    F().Play_Timer.SetEnabled(false);
    F().Koma_Timer.SetEnabled(false);
  }
}

// Neither side can move though cells are free: judged at once, by either pass.
TEST_F(TurnTest, NeitherSideAbleToMoveIsJudgedAtOnce) {
  const std::vector<std::string> stuck = {"o.......", ".x......", "..x.....", "...x....",
                                          "....x...", ".....x..", "......x.", ".......x"};
  // The computer passes; at the next tick the player cannot move either.
  Position(stuck);
  Phase(mpComputer, 400);
  H().Advance(400);
  ASSERT_EQ(F().Rv.MatchPhase, mpComputerPassed);
  H().Advance(400);
  EXPECT_EQ(F().Rv.MatchPhase, mpDecided);
  EXPECT_EQ(F().MatchResult, 3);
  EXPECT_TRUE(F().Play_Timer.Enabled());
  F().Play_Timer.SetEnabled(false);

  // The player passes; the computer cannot move either.
  Position(stuck);
  Phase(mpToPlayer, 400);
  H().Advance(400);
  ASSERT_EQ(F().Rv.MatchPhase, mpPlayerMustPass);
  H().Click(380, 460);
  EXPECT_EQ(F().Rv.MatchPhase, mpDecided);
  EXPECT_EQ(F().MatchResult, 3);
  EXPECT_TRUE(F().Play_Timer.Enabled());
  H().Advance(400);
  EXPECT_EQ(F().State.Scene, scMatchLost);
}

// A pass press while the player still has a move (the button was never shown) is no pass.
TEST_F(TurnTest, GiveTurnToTheComputerWithAMoveLeftDoesNothing) {
  Phase(mpPlayer);
  ASSERT_EQ(CountCells(F().Rv, 1), 4);
  F().GiveTurn(2);
  EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
  EXPECT_FALSE(F().Play_Timer.Enabled());
}

// The 33rd piece of a side, the opening's two included, takes its icon from the other
// side's row, at that row's next free place.
TEST_F(TurnTest, TalliesOverflowIntoTheOtherRow) {
  struct Case {
    int side, player, computer;
    int x, y;  // where the icon lands
    int playerAfter, computerAfter;
  } cases[] = {{1, 31, 5, 28 + 9 * 31, 452, 32, 5},
               {1, 32, 5, 28 + 9 * 5, 9, 32, 6},
               {2, 10, 32, 28 + 9 * 10, 452, 11, 32},
               {2, 40, 32, 28 + 9 * 40, 452, 41, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + ": " + std::to_string(c.player) + "/" + std::to_string(c.computer));
    F().ImageBa.Image().fill(Qt::black);
    F().TallyPlayer = c.player;
    F().TallyComputer = c.computer;
    F().DrawTally(c.side);
    EXPECT_EQ(Screen(c.x, c.y), kTally);
    EXPECT_EQ(Screen(c.x + 7, c.y + 17), kTally);
    EXPECT_EQ(Screen(c.x + 8, c.y), 0u);
    EXPECT_EQ(F().TallyPlayer, c.playerAfter);
    EXPECT_EQ(F().TallyComputer, c.computerAfter);
  }
}

// The settled corner look is for the redraw after each move; a piece placed or turned
// on a corner uses the normal look.
TEST_F(TurnTest, CornerCellsRedrawnByTheCountUseTheCornerLook) {
  Position({"o......x",
            "o.......",
            "........",
            "........",
            "........",
            "........",
            "........",
            "x......o"});
  EXPECT_EQ(Cell(1, 1), Piece(6, 0));
  EXPECT_EQ(Cell(8, 8), Piece(6, 0));
  EXPECT_EQ(Cell(8, 1), Piece(6, 1));
  EXPECT_EQ(Cell(1, 8), Piece(6, 1));
  EXPECT_EQ(Cell(1, 2), Piece(0, 0));
  EXPECT_EQ(Cell(3, 6), BoardBack(0)) << "empty cells are not drawn";
  EXPECT_EQ(F().PlayerCount, 3);
  EXPECT_EQ(F().ComputerCount, 2);
  F().DrawCell(1, 1, 4);
  EXPECT_EQ(Cell(1, 1), Piece(0, 0));
  F().DrawCell(8, 1, 3);
  EXPECT_EQ(Cell(8, 1), Piece(1, 1));
}

// Every code of the board painter: its source, whether the cell is cleared from
// BackBuffer first, and what it does to the miniature cell.
TEST_F(TurnTest, DrawCellCodes) {
  F().PieceColour = 2;  // the player's row 2, the computer's row 3
  constexpr uint32_t kOnScreen = 0x123456, kUnder = 0x654321, kMiniOnScreen = 0x0A0B0C;
  enum Mini { Untouched, Lit, Dimmed, Flash };
  struct Case {
    int code;
    uint32_t centre;  // 0: nothing drawn
    bool cleared;
    Mini mini;
    int komaTag = 0;
  } cases[] = {
      {0, Piece(0, 2), true, Untouched},   {1, Piece(0, 3), true, Untouched},  {2, Piece(1, 2), true, Untouched},
      {3, Piece(1, 3), true, Untouched},   {4, Piece(0, 2), false, Lit},       {5, Piece(0, 3), false, Dimmed},
      {8, Piece(3, 2), true, Untouched},   {9, Piece(3, 3), true, Untouched},  {10, Piece(4, 2), true, Untouched},
      {11, Piece(4, 3), true, Untouched},  {12, Piece(5, 2), true, Flash},     {13, Piece(5, 3), true, Flash},
      {18, Piece(0, 0), false, Untouched}, {20, Piece(0, 2), false, Untouched}, {27, Piece(0, 4), false, Untouched},
      {28, Piece(0, 6), false, Untouched}, {22, Frame(0, 0), false, Untouched}, {23, Frame(0, 1), false, Untouched},
      {24, Frame(1, 0), false, Untouched, 6}, {25, Frame(3, 1), false, Untouched, 8},
      {24, Frame(6, 0), false, Untouched, 11}, {25, 0, false, Untouched, 12},  // frame 7 is past the sheet
      {6, 0, false, Untouched},            {7, 0, false, Untouched},           {14, 0, false, Untouched},
      {19, 0, false, Untouched},           {21, 0, false, Untouched},          {29, 0, false, Untouched},
      {-1, 0, false, Untouched},
  };
  const int x = 2, y = 7;
  const plat::Rect cell{CellLeft(x), CellTop(y), CellLeft(x) + 50, CellTop(y) + 50};
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " tag " + std::to_string(c.komaTag));
    QPainter(&F().ImageBa.Image()).fillRect(cell.Left, cell.Top, 50, 50, QColor(0x12, 0x34, 0x56));
    QPainter(&F().BackBuffer->Image()).fillRect(cell.Left, cell.Top, 50, 50, QColor(0x65, 0x43, 0x21));
    QPainter(&F().ImageBa.Image()).fillRect(446, 147, 184, 184, QColor(0x0A, 0x0B, 0x0C));
    F().Koma_Timer.Tag = c.komaTag;
    H().cursor = plat::Cursor::HandPoint;
    H().sounds.clear();
    F().DrawCell(x, y, c.code);
    EXPECT_EQ(Cell(x, y), c.centre ? c.centre : kOnScreen);
    EXPECT_EQ(Screen(cell.Left, cell.Top), c.cleared ? kUnder : kOnScreen);
    const uint32_t mini = Screen(MiniX(x), MiniY(y));
    switch (c.mini) {
      case Untouched: EXPECT_EQ(mini, kMiniOnScreen); break;
      case Lit: EXPECT_EQ(mini, F().MiniBoard->Pixel(23 + 10, 138 + 10)); break;
      case Dimmed: EXPECT_EQ(mini, Back(MiniX(x), MiniY(y))); break;
      case Flash: EXPECT_EQ(mini, kFlash); break;
    }
    EXPECT_EQ(Screen(MiniX(x + 1), MiniY(y)), kMiniOnScreen) << "only the cell's own miniature";
    EXPECT_EQ(Effects(H()), c.mini == Lit || c.mini == Dimmed ? Names{"re_3.wav"} : Names{});
    if (c.centre) {
      EXPECT_EQ(H().cursor, plat::Cursor::Default);
    }
  }
}

// Code 26 keeps only the chosen colour in the colour row: the strip from the cell's left
// edge to x 319 comes back from BackBuffer and the colour's piece is drawn again.
TEST_F(TurnTest, ChosenColourClearsTheButtonRow) {
  for (uint8_t colour = 1; colour <= 4; ++colour) {
    SCOPED_TRACE(int(colour));
    F().PieceColour = colour;
    F().ImageBa.Image().fill(QColor(0x12, 0x34, 0x56));
    F().DrawCell(3, 4, 26);
    for (int col = 3; col <= 6; ++col)
      EXPECT_EQ(Cell(col, 4), col == colour + 2 ? Piece(0, 2 * (colour - 1)) : Back(CellX(col), CellY(4)));
    EXPECT_EQ(Screen(268, 210), Back(268, 210)) << "the grid line between two buttons";
    EXPECT_EQ(Screen(319, 200), 0x123456u);
    EXPECT_EQ(Screen(115, 200), 0x123456u);
    EXPECT_EQ(Screen(200, 188), 0x123456u);
    EXPECT_EQ(Screen(200, 239), 0x123456u);
  }
}

// A selection off the board never reaches the board arrays.
TEST_F(TurnTest, ASelectionOffTheBoardChangesNothing) {
  Phase(mpPlayer);
  for (auto [sx, sy] : {std::pair{0, 3}, {9, 3}, {3, 0}, {3, 9}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(sx) + "," + std::to_string(sy));
    F().Rv.MatchPhase = mpPlayer;
    F().Rv.SelX = sx;
    F().Rv.SelY = sy;
    const ReversiState before = F().Rv;
    const int tally = F().TallyPlayer;
    H().Release(CellX(4), CellY(3));
    F().PlacePiece(1);
    F().AnimateStep(4);
    F().Play_Timer.SetEnabled(false);
    EXPECT_EQ(std::memcmp(before.Board, F().Rv.Board, sizeof before.Board), 0);
    EXPECT_EQ(std::memcmp(before.Marks, F().Rv.Marks, sizeof before.Marks), 0);
    EXPECT_EQ(std::memcmp(before.EvalTable, F().Rv.EvalTable, sizeof before.EvalTable), 0);
    EXPECT_EQ(F().Rv.MatchPhase, mpPlayer);
    EXPECT_EQ(F().TallyPlayer, tally);
  }
}

}  // namespace
