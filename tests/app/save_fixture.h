// A game that keeps its files in the test's folders, on a fixture pack with a story of
// two chapters: pages, a tall picture, a wipe and a match. The save tests and the story
// runner (a game the tests kill) play the same story.
#pragma once
#include <QImage>
#include <QString>
#include <string>
#include <utility>

#include "app/form.h"
#include "platform/sim_host.h"
#include "tests/story/story_fixture.h"

namespace save_test {

// Chapter 0: page a (3 lines), page b (2), the tall picture 1, page c (3), page d (1) over
// the picture's final view, a wipe, page e, the match. Chapter 1: page g, the ending.
const story_test::Lines kScript = {"*rinoha_0", "<B>", "0",  "a1", "a2",  "a3", "b1", "b2",    "<CG>",
                                   "1",         "c1",  "c2", "c3", "d1",  "<CG2>", "e1", "<GAME>", "*rinoha_1",
                                   "<B>",       "0",   "g1", "<END>"};
// The pages in reading order, by their first line; the picture comes between b and c.
enum Page { kA = 0, kB, kC, kD, kE };
constexpr uint16_t kPageFirst[] = {3, 6, 10, 13, 15};

inline keep::Places PlacesIn(const QString& root) { return {root + "/config", root + "/data"}; }

struct SavingGame {
  fixture::TempGameDir dir;
  plat::SimHost host;
  TForm1 form;
  SavingGame(const story_test::Lines& script, const keep::Places& places)
      : dir(true, story_test::Recipe(script)), host(dir.Path()), form(host) {
    form.Kept.Open(places);
    form.Create();
    host.Advance(500 + 1000 + 1000 + 300 + 50);  // to the ready title
  }
  TForm1& F() { return form; }
  plat::SimHost& H() { return host; }
  QImage Screen() const { return std::as_const(form.ImageBa).Image().copy(); }
  void Settle() {
    for (int i = 0; i < 20000 && form.G_Timer.Enabled(); ++i) host.Advance(1);
  }
  // The first sister's story from its start, as her pick does.
  void Begin() {
    form.State.OrderMode = 2;
    form.State.Heroine = 0;
    form.State.Chapter = 0;
    form.State.ScriptCursor = 0;
    form.SetScene(scStory, rtHeroine);
    Settle();
  }
  // Turns pages (cutting the picture short) until page `p` is on the screen.
  void ReadTo(Page p) {
    for (int i = 0; i < 20 && !(form.State.Scene == scStory && !form.Reading.Pages().empty() &&
                                form.Reading.Pages().back().First == kPageFirst[p]);
         ++i) {
      if (form.State.Scene == scPicture) host.Click(320, 240);
      else host.Click(560, 445);
      Settle();
    }
  }
};

// Pixels that differ between two screens.
inline int Differ(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace save_test
