// The one way tests and tools walk the game to a scene: pointer events at the places a
// player clicks, answering each screen on the way (start, the turn order, a heroine, the
// page button, a press on a picture, a colour and a card at the set-up, the ending's
// click), on the simulated host's virtual clock.
#pragma once
#include <functional>

#include "app/form.h"
#include "platform/sim_host.h"
#include "tests/support/screen_reader.h"

namespace drive {

using seen::Point;
using seen::Scene;

// How the screens on the way are answered.
struct Choices {
  int orderMode = 2;  // 1 random order, 2 the player moves first
  int heroine = 0;    // 0 the first sister, 1 the second
  int colour = 1;     // 1 … 4: the colour button in column colour + 2 of row 4
  int card = 6;       // 3 or 6: the column of the "!" card picked in random order
};

// The scene by the game's own state, for the tests that play on packs of flat colours.
Scene SceneByState(const TForm1& form);

class Driver {
 public:
  Driver(plat::SimHost& host, TForm1& form);

  // How the scene is told: by the game's state unless set (the scripted player sets it
  // to what the screen shows).
  std::function<Scene()> sceneOf;
  // Called once the pointer rests on a place to click, before the press (the screens
  // tool takes its pictures there, with the hover looks showing).
  std::function<void(Scene, Point)> beforeClick;
  Choices choices;

  // Moves to p, presses and releases there.
  void Click(Point p);
  // Runs the game until it waits for the player (nothing due on the clock, or a picture
  // scrolling); false when it never does within `maxSteps` steps of 50 ms.
  bool Settle(int maxSteps = 4000);
  // The player's answer to the screen `s`; false for a screen with no answer here (a
  // match, the gallery, a lost match, an unknown screen).
  bool Answer(Scene s);
  // Answers screen after screen until `target` shows with the game waiting; false when
  // it does not come within `maxSteps` answers.
  bool WalkTo(Scene target, int maxSteps = 400);

  plat::SimHost& host;
  TForm1& form;

 private:
  bool colourTaken_ = false;
};

}  // namespace drive
