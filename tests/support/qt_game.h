// A started game in the real window (offscreen Qt): a temp folder with a pack, the
// working directory changed into it (the real program reads its pack from there), a
// QtHost and a created, shown TForm1. The working directory is restored afterwards.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/form.h"
#include "platform/qt_host.h"
#include "tests/support/fixture_pack.h"

namespace fixture {

struct QtGame {
  // `kept`: the folders of what the game keeps between runs, opened as the program does
  // before the window is created; without them the game keeps nothing (a fresh run).
  explicit QtGame(const PackRecipe& recipe = PackRecipe(), const keep::Places* kept = nullptr);
  ~QtGame();
  TempGameDir dir;
  std::string oldDir;
  std::unique_ptr<plat::QtHost> host;
  std::unique_ptr<TForm1> form;
};

// Processes the window's events until `done` holds or `ms` milliseconds pass; false when
// time ran out first.
bool WaitFor(const std::function<bool()>& done, int ms);

}  // namespace fixture
