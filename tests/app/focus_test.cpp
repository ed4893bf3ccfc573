// The game by keys alone, on the game's own data and the simulated host, seen as a
// player sees it: the screen read against the pack's own pictures, and the focus ring
// against a model of it (a line of night indigo outside two lines of lantern gold, around
// the focused button), everything else on the screen exactly as before the keys.
#include <gtest/gtest.h>

#include <QRect>
#include <string>
#include <vector>

#include "app/form.h"
#include "platform/sim_host.h"
#include "scripted_player.h"
#include "tests/story/story_fixture.h"

namespace {

using plat::Key;
using seen::Scene;

constexpr uint32_t kNight = 0x1B1F3A, kGold = 0xE6BE6A;

// The ring's outer rectangles: on the title inside each button's row of the picture (the
// rows touch), elsewhere three pixels outside the choice as drawn.
const QRect kStartRing(273, 225, 98, 25), kExitRing(273, 325, 98, 25);
const QRect kRandomRing(179, 217, 126, 76), kFirstRing(327, 217, 126, 76);
const QRect kSister1Ring(137, 147, 156, 156), kSister2Ring(347, 147, 156, 156);
QRect CellRing(int x, int y) { return QRect(seen::CellLeft(x), seen::CellTop(y), 50, 50); }

class Keys : public ::testing::Test {
 protected:
  Keys() : host(TOWAREZE_BUILD_DIR), form(host), you(host, form) { form.Create(); }
  void SetUp() override {
    ASSERT_EQ(form.Tag, 0) << "the game's data is missing from the build folder";
    you.Settle();
    ASSERT_EQ(you.SeenScene(), Scene::Title);
  }
  QImage Shot() const { return form.ImageBa.Image().copy(); }
  int Clicks() const {
    int n = 0;
    for (const auto& s : host.sounds) n += s.path.size() >= 8 && s.path.compare(s.path.size() - 8, 8, "re_1.wav") == 0;
    return n;
  }
  // Taps a key and lets the game run until it waits for the player again.
  void Tap(Key k) {
    host.Tap(k);
    you.Settle();
  }
  // The screen is `before` with the ring drawn at `ring` (none when null), and nothing
  // else changed; the first pixels that differ from that are named.
  ::testing::AssertionResult RingAt(const QImage& before, const QRect& ring) const {
    const QImage now = form.ImageBa.Image();
    std::string wrong;
    int count = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint32_t want = before.pixel(x, y) & 0xFFFFFF;
        if (!ring.isNull() && ring.contains(x, y)) {
          const int edge = std::min({x - ring.left(), ring.right() - x, y - ring.top(), ring.bottom() - y});
          if (edge == 0) want = kNight;
          else if (edge < 3) want = kGold;
        }
        const uint32_t got = now.pixel(x, y) & 0xFFFFFF;
        if (got != want && count++ < 3) wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ, first at" << wrong;
  }

  plat::SimHost host;
  TForm1 form;
  player::Player you;
};

TEST_F(Keys, TheFocusMovesOverTheTitlesButtonsAndGoesWithThePointer) {
  const QImage title = Shot();
  struct Step {
    Key key;
    QRect ring;
  };
  // The first key focuses the first button; then each key moves it, round the ends.
  const Step steps[] = {
      {Key::Tab, kStartRing},   {Key::Down, kExitRing},  {Key::Down, kStartRing}, {Key::BackTab, kExitRing},
      {Key::Up, kStartRing},    {Key::Left, kExitRing},  {Key::Right, kStartRing}, {Key::Tab, kExitRing},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    Tap(s.key);
    EXPECT_TRUE(RingAt(title, s.ring));
  }
  EXPECT_EQ(Clicks(), 0) << "moving the focus makes no sound";
  // The pointer's use takes the ring away: the title is as it was, pixel for pixel.
  host.Move(10, 10);
  EXPECT_TRUE(RingAt(title, QRect()));
  // A key brings it back at the first button.
  Tap(Key::Down);
  EXPECT_TRUE(RingAt(title, kStartRing));
}

TEST_F(Keys, EscOnTheChoicesGoesBackToTheTitle) {
  for (int keysToHeroine : {0, 1}) {
    SCOPED_TRACE(keysToHeroine ? "the sisters" : "the turn order");
    Tap(Key::Tab);
    Tap(Key::Enter);
    ASSERT_EQ(you.SeenScene(), Scene::OrderChoice);
    if (keysToHeroine) {
      Tap(Key::Tab);
      Tap(Key::Enter);
      ASSERT_EQ(you.SeenScene(), Scene::HeroineChoice);
    }
    Tap(Key::Escape);
    EXPECT_EQ(you.SeenScene(), Scene::Title);
  }
  // The title has no way back: Esc leaves it as it is.
  const QImage title = Shot();
  Tap(Key::Escape);
  EXPECT_TRUE(RingAt(title, QRect()));
}

// A route from the title to the first match by keys alone, each screen seen on the way.
struct Route {
  const char* name;
  std::vector<Key> toOrder;    // on the turn order, before Enter
  QRect orderRing;
  std::vector<Key> toSister;   // on the sisters, before Enter
  QRect sisterRing;
  std::vector<Key> toColour;   // on the colours, before Enter
  QRect colourRing;
  int heroine, colour;
  std::vector<Key> toCard;     // random order: on the "!" cards, before Enter
  QRect cardRing;
};

class KeysRoute : public Keys, public ::testing::WithParamInterface<Route> {};

TEST_P(KeysRoute, FromTheTitleToTheFirstMatchByKeysAlone) {
  const Route& r = GetParam();
  auto focusThenPress = [&](const std::vector<Key>& keys, const QRect& ring) {
    const QImage before = Shot();
    for (Key k : keys) Tap(k);
    EXPECT_TRUE(RingAt(before, ring));
    const int clicks = Clicks();
    host.Tap(Key::Enter);
    EXPECT_EQ(Clicks(), clicks + 1) << "Enter sounds the click of a press";
    you.Settle();
  };
  focusThenPress({Key::Tab}, kStartRing);
  ASSERT_EQ(you.SeenScene(), Scene::OrderChoice);
  EXPECT_EQ(you.Seen().Stray(Scene::OrderChoice, {}), "") << "no ring is left on the new screen";
  focusThenPress(r.toOrder, r.orderRing);
  ASSERT_EQ(you.SeenScene(), Scene::HeroineChoice);
  focusThenPress(r.toSister, r.sisterRing);
  ASSERT_EQ(you.SeenScene(), Scene::Story);
  // The pages turn by Enter, as before; a picture scrolls to its end by itself.
  for (int i = 0; i < 200 && (you.SeenScene() == Scene::Story || you.SeenScene() == Scene::Picture); ++i) {
    if (you.SeenScene() == Scene::Picture)
      host.Advance(200);
    else
      Tap(Key::Enter);
    you.Settle();
  }
  ASSERT_EQ(you.SeenScene(), Scene::MatchSetup);
  const seen::Look look{r.heroine, r.colour};
  focusThenPress(r.toColour, r.colourRing);
  if (!r.toCard.empty()) {
    ASSERT_EQ(you.SeenScene(), Scene::MatchSetup);
    focusThenPress(r.toCard, r.cardRing);
  }
  ASSERT_EQ(you.SeenScene(), Scene::Match);
  // The board shows the opening in the colour chosen, on the sister's board; in random
  // order the computer may have made its first move already.
  model::Board board;
  std::string why;
  ASSERT_TRUE(you.Seen().ReadBoard(look, &board, &why)) << why;
  bool opening = board == model::Opening();
  for (const model::Cell& m : model::Moves(model::Opening(), model::kComputer)) {
    model::Board after = model::Opening();
    model::Play(after, m.x, m.y, model::kComputer);
    opening = opening || (!r.toCard.empty() && board == after);
  }
  EXPECT_TRUE(opening) << board.Text();
  EXPECT_EQ(you.Seen().Stray(Scene::Match, look), "");
  // The corner shows the colour chosen, as after a click (the pointer's hover put it there).
  const QImage& pieces = player::GamePack().Item(seen::kPieces);
  EXPECT_EQ(form.ImageBa.Pixel(494, 401), pieces.pixel(325, 100 * (r.colour - 1) + 25) & 0xFFFFFF)
      << "the corner's preview is the colour chosen";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, KeysRoute,
    ::testing::Values(
        Route{"PlayerFirstFirstSisterPurple", {Key::Tab, Key::Tab}, kFirstRing, {Key::Tab}, kSister1Ring,
              {Key::Tab, Key::Right}, CellRing(4, 4), 0, 2, {}, {}},
        Route{"RandomSecondSisterGreen", {Key::Space}, kRandomRing, {Key::Right, Key::Left}, kSister2Ring,
              {Key::Left, Key::Left}, CellRing(6, 4), 1, 4, {Key::Down}, CellRing(3, 6)}),
    [](const ::testing::TestParamInfo<Route>& i) { return std::string(i.param.name); });

// The ending's one button and the gallery's pictures take the focus too (on a pack of
// flat colours): Enter on the ending goes back to the title, as a click does.
TEST(KeysElsewhere, TheEndingAndTheGallery) {
  story_test::StoryGame g({"*rinoha_0", "<B>", "0", "a1", "<END>"});
  auto ring = [&](const QRect& r) {
    return g.Screen(r.left(), r.top()) == kNight && g.Screen(r.left() + 1, r.top() + 1) == kGold &&
           g.Screen(r.right() - 2, r.bottom() - 2) == kGold;
  };
  g.Begin();
  g.NextPage();
  g.Settle();
  ASSERT_EQ(drive::SceneByState(g.F()), Scene::Ending);
  const QImage ending = g.F().ImageBa.Image().copy();
  g.H().Tap(Key::Tab);
  EXPECT_TRUE(ring(QRect(293, 375, 314, 34))) << "the ring around the line that says where a click goes";
  g.H().Tap(Key::Tab);  // the only choice: the ring stays
  EXPECT_TRUE(ring(QRect(293, 375, 314, 34)));
  g.H().Move(5, 5);
  EXPECT_TRUE(g.F().ImageBa.Image() == ending) << "the pointer takes the ring away";
  g.H().Tap(Key::Space);
  g.H().Tap(Key::Enter);
  g.Settle();
  EXPECT_EQ(drive::SceneByState(g.F()), Scene::Title);

  g.F().State.PictureSeen[1] = g.F().State.PictureSeen[2] = 1;
  g.F().SetScene(scGallery, rtNone);
  g.Settle();
  ASSERT_EQ(drive::SceneByState(g.F()), Scene::Gallery);
  g.H().Tap(Key::Right);
  EXPECT_TRUE(ring(QRect(55, 42, 80, 80))) << "the first picture";
  g.H().Tap(Key::Right);
  EXPECT_TRUE(ring(QRect(280, 117, 80, 80))) << "the second picture";
  EXPECT_FALSE(ring(QRect(55, 42, 80, 80)));
}

}  // namespace

