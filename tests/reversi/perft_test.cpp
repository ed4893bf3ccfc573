// Move sequences from the opening, counted with the engine's own move search
// and flip marking; known counts for standard rules.

#include "boards.h"

namespace {

TEST(Perft, OpeningDepthsOneToEight) {
  const uint64_t expected[] = {4, 12, 56, 244, 1396, 8200, 55092, 390216};
  ReversiState s;
  ResetBoardArrays(s, 0);
  for (int depth = 1; depth <= 8; ++depth)
    EXPECT_EQ(Perft(s, kPlayer, depth), expected[depth - 1]) << "depth " << depth;
}

TEST(Perft, PassesAndFinishedGames) {
  // The player has no move; the computer has (3,1) and (1,3). The pass is
  // one ply, and so is the player's second pass after either reply.
  const Rows playerPasses = {"ox......", "x.......", "........", "........",
                             "........", "........", "........", "........"};
  ReversiState s = FromRows(playerPasses);
  EXPECT_EQ(Perft(s, kPlayer, 1), 1u);
  EXPECT_EQ(Perft(s, kPlayer, 2), 2u);
  EXPECT_EQ(Perft(s, kPlayer, 3), 2u);
  EXPECT_EQ(Perft(s, kComputer, 1), 2u);
  // Neither side can move: one leaf however deep.
  const Rows stuck = {"x.......", "........", "........", "........",
                      "........", "........", "........", ".......o"};
  EXPECT_EQ(Perft(FromRows(stuck), kPlayer, 5), 1u);
}

}  // namespace
