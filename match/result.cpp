// The end of a match: the judgement of the two piece counts, the banner of a match not
// won, and the hand-over at the next Play_Timer tick, back to the story after a win or
// through the lost-match screen to the title otherwise. The forced-result menu command
// sets the counts itself and then uses the same judgement.
#include "app/form.h"

namespace {
constexpr uint8_t kToBackBuffer = 1;
constexpr plat::Rect kBoardRegion{13, 0, 421, 480};
// The two counters, tens and units digits: the final count stays with the banner.
constexpr plat::Rect kCounters[2] = {{548, 384, 594, 419}, {548, 61, 594, 96}};
}  // namespace

void TForm1::Play_TimerTimer() {
  // One row per phase of the turn cycle; a phase without a row does nothing.
  switch (Rv.MatchPhase) {
    case mpComputer:
      ComputerTurn();
      break;
    case mpPlayerFlips:
    case mpComputerFlips:
      // The flips go on on Koma_Timer, from the step in its Tag (0: the next piece).
      Play_Timer.SetEnabled(false);
      Koma_Timer.SetEnabled(true);
      break;
    case mpToPlayer:
      StartTurn(1);
      break;
    case mpComputerPassed:
      GiveTurn(1);
      break;
    case mpDecided:
      HandOverMatch();
      break;
    case mpPlayerFlipped:
    case mpComputerFlipped:
      AnimateStep(5);
      break;
    default:
      break;
  }
}

void TForm1::JudgeMatch() {
  if (PlayerCount <= ComputerCount)
    MatchResult = 3;  // lost, or drawn on the board: either way not won
  else if (PlayerCount >= 54 && PlayerCount <= 64)
    MatchResult = 1;
  else
    MatchResult = 2;
  // The hand-over comes at the next tick; a running timer keeps its interval and phase.
  // The timer runs and the match is decided before the banner is drawn: should the
  // banner's picture be damaged, its box shows once and the match still ends.
  if (!Play_Timer.Enabled()) Play_Timer.SetEnabled(true);
  ShowMatchOutcome();
}

void TForm1::ShowMatchOutcome() {
  Rv.MatchPhase = mpDecided;
  if (MatchResult == 3) {
    // BackBuffer takes the final position as the screen shows it, with the banner over
    // it; the screen itself stays as it is until the lost-match screen wipes it in.
    BackBuffer->CopyRect(kBoardRegion, ImageBa, kBoardRegion);
    for (const plat::Rect& r : kCounters) BackBuffer->CopyRect(r, ImageBa, r);
    CopyPackRect(plat::Rect{0, 0, 407, 50}, plat::Rect{14, 189, 421, 239}, ofsLossBanner, kToBackBuffer);
  }
}

void TForm1::HandOverMatch() {
  Play_Timer.SetEnabled(false);
  if (MatchResult == 3)
    SetScene(scMatchLost, rtNone);
  else
    SetScene(scStory, State.Route);  // the story goes on at the chapter the game tag raised
}
