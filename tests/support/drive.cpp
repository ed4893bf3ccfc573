/*
 * Walks the game through its screens by feeding pointer events to the simulated host and reading
 * the scene from the form's state. WalkTo repeats three steps. Settle runs the virtual clock in 50
 * ms steps until the game waits. sceneOf then tells the scene, and Answer clicks that screen's
 * place. A screen with no answer only advances the clock. colourTaken_ carries the set-up screen's
 * two clicks from one Answer call to the next.
 */
#include "tests/support/drive.h"

namespace drive {

Scene SceneByState(const TForm1& form) {
  switch (form.State.Scene) {
    case scTitle: return Scene::Title;
    case scOrderChoice: return Scene::OrderChoice;
    case scHeroineChoice: return Scene::HeroineChoice;
    case scStory: return Scene::Story;
    case scPicture: return Scene::Picture;
    case scMatchSetup: return Scene::MatchSetup;
    case scMatch: return Scene::Match;
    case scMatchLost: return Scene::MatchLost;
    case scGallery: return Scene::Gallery;
    case scEnding: return Scene::Ending;
    default: return Scene::Unknown;
  }
}

// The default sceneOf holds a reference to the form, so the form must outlive the driver.
Driver::Driver(plat::SimHost& h, TForm1& f) : sceneOf([&f] { return SceneByState(f); }), host(h), form(f) {}

void Driver::Click(Point p) {
  host.Move(p.x, p.y);
  host.Press(p.x, p.y);
  host.Release(p.x, p.y);
}

bool Driver::Settle(int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    if (host.Idle() || host.Closed()) return true;
    if (form.CG_Timer.Enabled() && !form.G_Timer.Enabled()) return true;  // a picture scrolls
    host.Advance(50);
  }
  return false;
}

bool Driver::Answer(Scene s) {
  Point p{};
  // Any other screen resets the flag, so the next set-up screen starts again with a colour.
  if (s != Scene::MatchSetup) colourTaken_ = false;
  switch (s) {
    case Scene::Title: p = seen::kStartButton; break;
    case Scene::OrderChoice: p = choices.orderMode == 1 ? seen::kRandomOrder : seen::kPlayerFirst; break;
    case Scene::HeroineChoice: p = choices.heroine == 1 ? seen::kSecondHeroine : seen::kFirstHeroine; break;
    case Scene::Story: p = seen::kPageButton; break;
    case Scene::Picture: p = {320, 240}; break;
    case Scene::MatchSetup:
      // A colour first, then (in random order) one of the two "!" cards.
      p = colourTaken_ ? seen::CellCentre(choices.card, 6) : seen::CellCentre(choices.colour + 2, 4);
      // With the default choices the first set-up click goes to CellCentre(3, 4) and the next one
      // to CellCentre(6, 6).
      colourTaken_ = true;
      break;
    case Scene::Ending: p = {320, 240}; break;
    default: return false;
  }
  host.Move(p.x, p.y);
  // The pointer has already moved, so the hook sees the hover looks before the press.
  if (beforeClick) beforeClick(s, p);
  host.Press(p.x, p.y);
  host.Release(p.x, p.y);
  return true;
}

bool Driver::WalkTo(Scene target, int maxSteps) {
  for (int step = 0; step < maxSteps && !host.Closed(); ++step) {
    if (!Settle()) return false;
    const Scene s = sceneOf();
    // The scene alone is not enough: Settle also returns while a picture scrolls, and Idle tells
    // the two apart.
    if (s == target && host.Idle()) return true;
    // A screen with no answer still moves the clock on, so it can end by itself; each pass counts
    // against maxSteps.
    if (!Answer(s)) host.Advance(50);
  }
  return false;
}

}  // namespace drive
