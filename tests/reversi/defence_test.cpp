// Level 5's defence against the player's strongest reply.

#include "boards.h"

namespace {

// The computer can play (1,5), scoring 3, or (5,1), scoring 2. Column 6 holds
// a line of the computer's pieces under the player's (6,1): after (1,5) the
// player can take the whole line back from below. (5,1) turns (6,1) and
// leaves the line nothing to close it.
struct DefenceCase {
  const char* name;
  Rows rows;
  Cell withDefence;
  Cell withoutDefence;
};

TEST(Level5Defence, TakesOverOnlyWhenTheReplyOutrunsTheScore) {
  const DefenceCase cases[] = {
      {"line of 5 beats score 3",
       {".....xo.", ".....o..", ".....o..", ".....o..", ".xxo.o..", ".....o..", "........",
        "........"},
       {5, 1}, {1, 5}},
      {"line of 4 beats score 3",
       {".....xo.", ".....o..", ".....o..", ".....o..", ".xxo.o..", "........", "........",
        "........"},
       {5, 1}, {1, 5}},
      {"line of 3 equals score 3: the pick stands",
       {".....xo.", ".....o..", ".....o..", ".....o..", ".xxo....", "........", "........",
        "........"},
       {1, 5}, {1, 5}},
      // The only other move, (4,6), leaves the same line open: nothing is
      // better, so the pick stands.
      {"no move lowers the threat",
       {".....x..", ".....o..", ".....o..", ".....o..", ".xxo.o..", ".....o..", "...x....",
        "...o...."},
       {1, 5}, {1, 5}},
      // PickBestSafe takes the corner (1,1); a reply can win back a longer run
      // than its score, but a corner is never given up for that.
      {"a corner pick stands",
       {"........", ".xo.....", "..o.....", "..oxx...", "..oxx...", ".xxxx...", "........",
        "........"},
       {1, 1}, {1, 1}},
      // (4,3) and (5,3) both lower the threat to the same longest run; (4,3)
      // leaves the smaller loss, (5,3) the higher score: the score wins.
      {"equal threats go to the higher score",
       {"........", "........", "........", "..xxx...", ".ooxo...", "..xx....", "........",
        "........"},
       {5, 3}, {3, 3}},
  };
  for (const DefenceCase& c : cases) {
    for (Level5Defence defence : {Level5Defence::On, Level5Defence::Off}) {
      ReversiState s = ComputerToMove(c.rows, 5);
      FixedRandom random;
      ChooseMove(s, random, defence);
      EXPECT_EQ(Selected(s), defence == Level5Defence::On ? c.withDefence : c.withoutDefence)
          << c.name << (defence == Level5Defence::On ? " with" : " without") << " defence";
    }
  }
}

TEST(Level5Defence, TheGameDefends) {
  ReversiState s = ComputerToMove({".....xo.", ".....o..", ".....o..", ".....o..", ".xxo.o..",
                                   ".....o..", "........", "........"},
                                  5);
  FixedRandom random;
  ChooseMove(s, random);
  EXPECT_EQ(Selected(s), Cell(5, 1));
}

}  // namespace
