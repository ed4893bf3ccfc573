// The buttons and choices each screen offers, in reading order, with their names and
// where they are: what the keyboard's focus moves over (app/focus) and what the screen
// reader is told (app/access). Each is taken as a click at its point, through the
// pointer handlers, so a key or a screen reader's press runs what a click runs.
#pragma once
#include <vector>

#include "platform/access.h"

class TForm1;

namespace choices {

// Ids of the choices (kept while a choice stays on the screen).
enum : int {
  chStart = 1,
  chGallery = 3,
  chExit = 4,
  chNextPage = 5,
  chPass = 9,
  chOrderRandom = 17,
  chOrderFirst = 18,
  chFirstSister = 20,
  chSecondSister = 21,
  chColour = 30,   // + colour 1 … 4
  chCard = 40,     // + the card's column, 3 or 6
  chPicture = 50,  // + picture number 1, 2
  chToTitle = 60,
};

struct Choice {
  plat::SpokenButton button;
  // The focus ring's band lies this far outside the choice's rectangle (0: on its edge,
  // inside it, where the next choice is drawn right beside it).
  int ringOutset = 3;
};

// The choices of the screen now, when it takes input (no scene change, computer turn or
// animation running, no press held); empty otherwise. The match's pass button is listed
// while the player must pass; a story page's button while the page is live.
std::vector<Choice> OnScreen(const TForm1& form);

// Whether the screen takes input now: no scene change, computer turn or animation runs.
bool TakesInput(const TForm1& form);

}  // namespace choices
