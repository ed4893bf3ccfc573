// towareze-soak: many short stories of random input on the game's own data, on the
// simulated host. Presses, moves and releases land anywhere (and often on the buttons,
// the page button and the board's cells), at random moments: during wipes, flips and
// picture scrolls too; so do the page keys, the reader's keys (look back, hide the window,
// auto), Ctrl held to skip, the wheel and the right and middle buttons; menu commands
// (戻る, 最初から, 効果音, オート, the About box) come at random
// moments. After every input event and every timer tick the invariants below are
// checked; the first one that fails is printed with its story and event, and the
// program exits with 1.
//
//   towareze-soak [--stories N] [--events N] [--seed N] [--data DIR]
//
// Invariants (the screen is read against the pack's own pictures, the moves against the
// soak's own rules model, so neither leans on the code under test):
//  - no message box: the game's own data never raises one;
//  - when the player's turn begins (a move or the pass button), the pieces drawn on the
//    board are the pieces in `Board`, and each counter drawn equals the pieces drawn;
//  - every change of the board between two of the player's turns (and to the match's
//    end) is the player's legal move (or a pass) and then at most one legal reply of the
//    computer, each with exactly its flips, from the opening on;
//  - within a match, MatchPhase moves only along the turn cycle (kTurnCycle); only
//    戻る and 最初から reset it;
//  - no handler acts while a guard timer runs: an input event then changes neither the
//    game's state, the screen nor the pointer shape, and a guarded menu command changes
//    nothing either;
//  - a release acts only on its own press: a left release after no press, or after a
//    press that came while a guard timer ran, changes nothing;
//  - at a ready scene (no scene change running) the whole screen is the scene's art with
//    only what may be drawn over it: buttons in one of their looks, the page's window,
//    pieces, digits, tallies, marks, one prompt's lines; so no wipe was left half-drawn
//    and nothing drawn earlier was left behind. Every other story paints each wipe's
//    frames on the watched surface, the others take the unwatched wipe;
//  - after the close box nothing ticks and nothing is painted, played or shown.
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "app/form.h"
#include "platform/sim_host.h"
#include "reversi/random_source.h"
#include "tests/support/rules_model.h"
#include "tests/support/screen_reader.h"

namespace {

// The turn cycle's steps as one event can make them (from, to).
const std::set<std::pair<int, int>> kTurnCycle = {
    {mpIdle, mpPlayer},          {mpIdle, mpComputer},         {mpPlayer, mpPlayerFlips},
    {mpComputer, mpComputerFlips}, {mpComputer, mpComputerPassed}, {mpPlayerFlips, mpPlayerFlipped},
    {mpComputerFlips, mpComputerFlipped}, {mpPlayerFlipped, mpComputer}, {mpPlayerFlipped, mpDecided},
    {mpComputerFlipped, mpToPlayer}, {mpComputerFlipped, mpDecided}, {mpToPlayer, mpPlayer},
    {mpToPlayer, mpPlayerMustPass}, {mpComputerPassed, mpPlayer}, {mpComputerPassed, mpDecided},
    {mpPlayerMustPass, mpComputer}, {mpPlayerMustPass, mpDecided},
};

struct Totals {
  long events = 0, inputs = 0, menus = 0, moves = 0, matches = 0, readyChecks = 0;
};

[[noreturn]] void Fail(int story, long event, const std::string& what) {
  std::fprintf(stderr, "soak: story %d, event %ld: %s\n", story, event, what.c_str());
  std::exit(1);
}

class Story {
 public:
  Story(int number, const std::string& data, const seen::Pack& pack, SeededRandom& random, Totals& totals)
      : n_(number), host_(data), form_(host_), pack_(pack), random_(random), totals_(totals) {
    host_.watchSurface = number % 2 == 0;  // every other story paints each wipe's frames
    host_.timeOfDayBase = random_.Below(86400000);
    form_.Create();
    if (form_.Tag != 0) Fail(n_, 0, "the game did not start: is the game's data in the data folder?");
    host_.afterEvent = [this] { Check(); };
  }

  void Run(int events) {
    for (int e = 0; e < events && !host_.Closed(); ++e) {  // the title's 終了 button ends a story early
      const int r = random_.Below(100);
      uint64_t at = host_.NowMs() + uint64_t(random_.Below(4) == 0 ? 0 : random_.Below(400));
      if (r < 3) {
        ScheduleMenu(at);
      } else if (r < 10) {
        ScheduleKeys(at);
      } else if (r < 60) {
        // A click as a player makes it: press, perhaps a move or two, release (mostly
        // where it was pressed).
        const auto p = Point();
        SchedulePointer(at, 0, p);
        for (int m = random_.Below(3); m > 0; --m) SchedulePointer(at += uint64_t(random_.Below(60)), 1, Point());
        SchedulePointer(at + uint64_t(random_.Below(150)), 2, random_.Below(5) ? p : Point());
      } else {
        SchedulePointer(at, random_.Below(3), Point());
      }
      host_.Advance(uint64_t(random_.Below(700)));
    }
    Close();
  }

 private:
  // A point: anywhere (also just off the screen), or one of the places that do something.
  std::pair<int, int> Point() {
    const int pick = random_.Below(10);
    auto cell = [&](int x, int y) { return std::make_pair(seen::CellLeft(x) + random_.Below(51), seen::CellTop(y) + random_.Below(51)); };
    if (pick < 3) {
      // Anywhere; the title's 終了 ends the story, so a point on it is mostly drawn again.
      const int x = random_.Below(660) - 10, y = random_.Below(500) - 10;
      const bool onExit = form_.State.Scene == scTitle && x >= 273 && x <= 371 && y >= 329 && y <= 354;
      if (!onExit || random_.Below(10) == 0) return {x, y};
      return {x, y - 120};
    }
    if (pick < 6 && form_.State.Scene == scStory) return {540 + random_.Below(90), 435 + random_.Below(20)};
    if (pick < 5 && form_.State.Scene == scMatch) {
      // A cell the player may take, when there is one.
      for (int tries = 0; tries < 64; ++tries) {
        const int x = 1 + random_.Below(8), y = 1 + random_.Below(8);
        if (form_.Rv.Marks[x][y] == kMarkActive) return cell(x, y);
      }
    }
    switch (random_.Below(9)) {
      case 0: return {273 + random_.Below(99), 225 + random_.Below(104)};  // 始める and the gallery (終了 only by chance)
      case 1: return {200 + random_.Below(239), 223 + random_.Below(67)};  // the order choice
      case 2: return {140 + random_.Below(361), 150 + random_.Below(151)};  // the portraits
      case 3:
      case 4: return {540 + random_.Below(90), 435 + random_.Below(20)};  // the page button
      case 5: return {336 + random_.Below(79), 450 + random_.Below(23)};  // the pass button
      case 6: return cell(3 + random_.Below(4), 4);                        // the colours
      case 7: return cell(random_.Below(2) ? 3 : 6, 6);                    // the "!" cards
      default: return cell(1 + random_.Below(8), 1 + random_.Below(8));
    }
  }

  struct Snapshot {
    int32_t scene, hitCode, phase, selX, selY;
    uint8_t colour, firstMover;
    plat::Cursor cursor;
    QImage screen;
    int32_t board[9][9];
  };
  Snapshot Take() {
    Snapshot s{form_.State.Scene, form_.State.HitCode, form_.Rv.MatchPhase, form_.Rv.SelX, form_.Rv.SelY,
               form_.PieceColour, form_.FirstMover, host_.cursor, std::as_const(form_.ImageBa).Image(), {}};
    std::memcpy(s.board, form_.Rv.Board, sizeof s.board);
    return s;
  }
  bool Guarded() const { return form_.G_Timer.Enabled() || form_.Play_Timer.Enabled() || form_.Koma_Timer.Enabled(); }

  void SchedulePointer(uint64_t at, int kind, std::pair<int, int> point) {
    const auto [x, y] = point;
    const int b = random_.Below(24);
    const plat::MouseButton button = b < 2 ? plat::MouseButton::Right : b < 3 ? plat::MouseButton::Middle : plat::MouseButton::Left;
    const std::string what = std::string(kind == 0 ? "press" : kind == 1 ? "move" : "release") + " at " +
                             std::to_string(x) + "," + std::to_string(y);
    const int leftPointer = button == plat::MouseButton::Left && kind != 1 ? kind : -1;
    ScheduleInput(at, what, [this, x = x, y = y, kind, button] {
      const int32_t phase = form_.Rv.MatchPhase;
      if (kind == 0) host_.DeliverInput(plat::InputEvent::Press, [&] { host_.events.mouseDown(button, x, y); });
      if (kind == 1) host_.DeliverInput(plat::InputEvent::Move, [&] { host_.events.mouseMove(x, y); });
      if (kind == 2) host_.DeliverInput(plat::InputEvent::Release, [&] { host_.events.mouseUp(button, x, y); });
      if (kind == 2 && phase == mpPlayer && form_.Rv.MatchPhase == mpPlayerFlips) ++totals_.moves;
    }, leftPointer);
  }

  // A page key, a reader's key (look back, hide, auto), Ctrl held for a while, or a
  // turn of the wheel.
  void ScheduleKeys(uint64_t at) {
    const int pick = random_.Below(10);
    if (pick < 4) {
      static const plat::Key keys[] = {plat::Key::Enter, plat::Key::Space,  plat::Key::Right,    plat::Key::Down,
                                       plat::Key::Left,  plat::Key::Up,     plat::Key::PageUp,   plat::Key::PageDown,
                                       plat::Key::H,     plat::Key::A,      plat::Key::Escape, plat::Key::Tab,
                                       plat::Key::BackTab};
      const plat::Key key = keys[random_.Below(int(sizeof keys / sizeof keys[0]))];
      ScheduleInput(at, "page key down", [this, key] { host_.DeliverInput(plat::InputEvent::KeyDown, [&] { host_.events.keyDown(key); }); });
      ScheduleInput(at + uint64_t(random_.Below(200)), "page key up", [this, key] { host_.DeliverInput(plat::InputEvent::KeyUp, [&] { host_.events.keyUp(key); }); });
    } else if (pick < 7) {
      ScheduleInput(at, "Ctrl down", [this] { host_.DeliverInput(plat::InputEvent::KeyDown, [&] { host_.events.keyDown(plat::Key::Control); }); });
      ScheduleInput(at + uint64_t(random_.Below(4000)), "Ctrl up", [this] { host_.DeliverInput(plat::InputEvent::KeyUp, [&] { host_.events.keyUp(plat::Key::Control); }); });
    } else {
      const int notches = random_.Below(2) ? 1 + random_.Below(3) : -1 - random_.Below(3);
      ScheduleInput(at, "wheel", [this, notches] { host_.DeliverInput(plat::InputEvent::Wheel, [&] { host_.events.wheel(notches); }); });
    }
  }

  // An input event at `at`; under a guard timer it must change nothing, and so must a
  // left release whose own press was not taken. `leftPointer` is 0 for a left press, 2
  // for a left release, -1 for anything else.
  void ScheduleInput(uint64_t at, const std::string& what, std::function<void()> deliver, int leftPointer = -1) {
    host_.ScheduleAt(at, [this, what, deliver, leftPointer] {
      ++totals_.inputs;
      const bool guarded = Guarded();
      const bool orphan = leftPointer == 2 && !pressTaken_;
      if (leftPointer == 0) pressTaken_ = !guarded;
      if (leftPointer == 2) pressTaken_ = false;
      const Snapshot before = Take();
      inputEvent_ = true;
      deliver();
      if (guarded || orphan) {
        const Snapshot after = Take();
        // An orphan release may forget the target of an earlier press (HitCode): that shows nowhere.
        const bool same = before.scene == after.scene && (orphan || before.hitCode == after.hitCode) &&
                          before.phase == after.phase && before.selX == after.selX && before.selY == after.selY &&
                          before.colour == after.colour && before.firstMover == after.firstMover &&
                          before.cursor == after.cursor && before.screen == after.screen &&
                          std::memcmp(before.board, after.board, sizeof before.board) == 0;
        if (!same)
          Fail(n_, totals_.events,
               "an input event (" + what + ") acted " +
                   (guarded ? std::string("while a guard timer ran") : std::string("without a taken press of its own")) +
                   ", in scene " + std::to_string(before.scene));
      }
    });
  }

  void ScheduleMenu(uint64_t at) {
    plat::MenuItem* items[] = {&form_.ReSet_Btn1, &form_.Start_Btn1, &form_.ON1,
                               &form_.OFF1,       &form_.About_Btn1, &form_.Auto_Btn1};
    plat::MenuItem* item = items[random_.Below(6)];
    host_.ScheduleAt(at, [this, item] {
      if (!item->Reachable() || !item->OnClick) return;
      ++totals_.menus;
      const bool sceneChange = form_.G_Timer.Enabled();
      const bool aboutGuard = sceneChange || form_.CG_Timer.Enabled() || form_.Play_Timer.Enabled();
      const int32_t scene = form_.State.Scene, phase = form_.Rv.MatchPhase;
      const bool on = form_.ON1.Checked(), autoOn = form_.Auto_Btn1.Checked();
      const size_t abouts = host_.abouts.size();
      host_.Deliver([item] { item->OnClick(*item); });
      if (item == &form_.ReSet_Btn1 || item == &form_.Start_Btn1) reset_ = true;
      if (sceneChange && (form_.State.Scene != scene || form_.Rv.MatchPhase != phase || form_.ON1.Checked() != on ||
                          form_.Auto_Btn1.Checked() != autoOn))
        Fail(n_, totals_.events, "a menu command acted during a scene change");
      if (aboutGuard && host_.abouts.size() != abouts) Fail(n_, totals_.events, "the About box opened while guarded");
    });
  }

  // After every input event and timer tick.
  void Check() {
    ++totals_.events;
    const int32_t scene = form_.State.Scene, phase = form_.Rv.MatchPhase;
    const bool input = inputEvent_;
    inputEvent_ = false;
    if (!host_.messages.empty())
      Fail(n_, totals_.events, "a message box: " + host_.messages.front().toStdString());

    // The turn cycle, from the match's first move on (its opening sets the first phase).
    const bool phaseChanged = scene == scMatch && (lastScene_ != scMatch || phase != lastPhase_);
    if (scene != scMatch || reset_) inMatch_ = false;
    if (inMatch_ && lastScene_ == scMatch && phase != lastPhase_ && !kTurnCycle.count({lastPhase_, phase}))
      Fail(n_, totals_.events, "MatchPhase went from " + std::to_string(lastPhase_) + " to " + std::to_string(phase));
    if (scene == scMatch && !inMatch_ && (phase == mpPlayer || phase == mpComputer)) {
      inMatch_ = true;
      settled_ = model::Opening();
      firstTurn_ = true;
      ++totals_.matches;
    }
    reset_ = false;
    lastScene_ = scene;
    lastPhase_ = phase;

    // Where the player's turn begins and where the match is decided: the board drawn, the
    // board held, the counters and the moves since the player's last turn.
    if (inMatch_ && phaseChanged && (phase == mpPlayer || phase == mpPlayerMustPass || phase == mpDecided))
      CheckBoard(phase != mpDecided);

    // A ready scene shows its art and only what may be drawn over it: checked whenever
    // the scene becomes ready, after every input event and when a match's phase changes.
    // The screen a scene change starts from (the wipe blends it out) is still the old
    // scene's, finished: what a wipe shows for a second must not be half-drawn either.
    // A match's end draws its banner first, so a match is left out.
    const bool ready = !form_.G_Timer.Enabled() && !host_.Closed();
    // The keyboard's focus ring is drawn over a ready screen's art on purpose (its own
    // pixels are checked in tests/app/focus_test.cpp): no stray is looked for under it.
    const bool ring = form_.Keys.Focused() != 0;
    if (wasReady_ && !ready && !ring && leftScene_ != scMatch && leftScene_ != scene) {
      const seen::Scene seenAs = SceneOf(leftScene_);
      if (seenAs != seen::Scene::Unknown) {
        ++totals_.readyChecks;
        const seen::Screen screen(pack_, std::as_const(form_.ImageBa).Image());
        const std::string stray = screen.Stray(seenAs, Look());
        if (!stray.empty())
          Fail(n_, totals_.events, std::string("the ") + seen::SceneName(seenAs) + " that a scene change leaves shows " + stray);
      }
    }
    leftScene_ = scene;
    // Only a screen that changed since the last check is looked at again.
    const qint64 key = std::as_const(form_.ImageBa).Image().cacheKey();
    if (ready && !ring && key != checkedKey_ && (input || !wasReady_ || phaseChanged)) {
      checkedKey_ = key;
      const seen::Scene seenAs = SceneOf(scene);
      if (seenAs != seen::Scene::Unknown) {
        ++totals_.readyChecks;
        const seen::Screen screen(pack_, std::as_const(form_.ImageBa).Image());
        const std::string stray = screen.Stray(seenAs, Look());
        if (!stray.empty())
          Fail(n_, totals_.events, std::string("the ready ") + seen::SceneName(seenAs) + " shows " + stray);
      }
    }
    wasReady_ = ready;
  }

  seen::Look Look() const { return {form_.State.Heroine == 1 ? 1 : 0, form_.PieceColour >= 1 && form_.PieceColour <= 4 ? form_.PieceColour : 1}; }

  // The scene a screen of `scene` must show; the gallery shows a picture whole once its
  // thumbnail was clicked.
  seen::Scene SceneOf(int32_t scene) const {
    switch (scene) {
      case scTitle: return seen::Scene::Title;
      case scOrderChoice: return seen::Scene::OrderChoice;
      case scHeroineChoice: return seen::Scene::HeroineChoice;
      case scStory: return seen::Scene::Story;
      case scPicture: return seen::Scene::Picture;
      case scMatchSetup: return seen::Scene::MatchSetup;
      case scMatch: return seen::Scene::Match;
      case scGallery: return form_.Gallery.Showing() ? seen::Scene::Picture : seen::Scene::Gallery;
      case scEnding: return seen::Scene::Ending;
      default: return seen::Scene::Unknown;
    }
  }

  // The board as drawn must be `Board`, the counters must count it, and the change since
  // the player's last turn must be the player's legal move (or a pass when it has none)
  // and then at most one legal reply, each with exactly its flips.
  void CheckBoard(bool playersTurn) {
    model::Board held;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) held.Set(x, y, form_.Rv.Board[x][y]);
    if (playersTurn) {
      const seen::Screen screen(pack_, std::as_const(form_.ImageBa).Image());
      model::Board drawn;
      std::string why;
      if (!screen.ReadBoard(Look(), &drawn, &why)) Fail(n_, totals_.events, "at the player's turn " + why);
      if (drawn != held)
        Fail(n_, totals_.events, "the board drawn " + drawn.Text() + " is not the board held " + held.Text());
      const int player = screen.Counter(1), computer = screen.Counter(2);
      if (player != drawn.Count(model::kPlayer) || computer != drawn.Count(model::kComputer))
        Fail(n_, totals_.events, "the counters drawn " + std::to_string(player) + "/" + std::to_string(computer) +
                                     " but the board shows " + std::to_string(drawn.Count(model::kPlayer)) + "/" +
                                     std::to_string(drawn.Count(model::kComputer)) + " pieces");
      if (screen.TurnShown() != 1) Fail(n_, totals_.events, "the player's turn without the player's turn marker");
    }
    // The player's move (a pass only without one, or before the computer's first move),
    // then the computer's reply when it has one.
    std::vector<model::Board> afterPlayer;
    for (const model::Cell& m : model::Moves(settled_, model::kPlayer)) {
      model::Board t = settled_;
      model::Play(t, m.x, m.y, model::kPlayer);
      afterPlayer.push_back(t);
    }
    if (afterPlayer.empty() || firstTurn_) afterPlayer.push_back(settled_);
    bool explained = firstTurn_ && held == settled_;  // the player opens the match
    for (const model::Board& c : afterPlayer) {
      const std::vector<model::Cell> replies = model::Moves(c, model::kComputer);
      if (replies.empty() || !playersTurn) explained = explained || c == held;
      for (const model::Cell& r : replies) {
        model::Board t = c;
        model::Play(t, r.x, r.y, model::kComputer);
        explained = explained || t == held;
      }
    }
    if (!explained)
      Fail(n_, totals_.events, "the board went from " + settled_.Text() + " to " + held.Text() +
                                   ", which no legal move and reply with their flips explain");
    settled_ = held;
    firstTurn_ = false;
  }

  void Close() {
    host_.CloseBox();
    if (!host_.Closed()) Fail(n_, totals_.events, "the close box did not close the window");
    std::vector<const plat::Timer*> timers = form_.Reading.Timers();
    timers.insert(timers.end(), {&form_.G_Timer, &form_.CG_Timer, &form_.Play_Timer, &form_.Koma_Timer});
    for (const plat::Timer* t : timers)
      if (t->Enabled()) Fail(n_, totals_.events, "a timer runs after close");
    auto due = [this, timers] {
      for (const plat::Timer* t : timers)
        if (host_.IsDue(*t)) return true;
      return false;
    };
    const size_t frames = host_.frames.size(), sounds = host_.sounds.size(), boxes = host_.messages.size();
    const int repaints = host_.repaints;
    const long events = totals_.events;
    host_.Advance(5000);
    if (totals_.events != events || host_.frames.size() != frames || host_.sounds.size() != sounds ||
        host_.messages.size() != boxes || host_.repaints != repaints || due())
      Fail(n_, totals_.events,
           "something ticked after close (events " + std::to_string(totals_.events - events) + ", frames " +
               std::to_string(host_.frames.size() - frames) + ", sounds " + std::to_string(host_.sounds.size() - sounds) +
               ", boxes " + std::to_string(host_.messages.size() - boxes) + ", repaints " +
               std::to_string(host_.repaints - repaints) + ", a timer due " + std::to_string(due()) + ")");
  }

  int n_;
  plat::SimHost host_;
  TForm1 form_;
  const seen::Pack& pack_;
  SeededRandom& random_;
  Totals& totals_;
  int32_t lastScene_ = scBoot, lastPhase_ = mpIdle;
  bool inMatch_ = false, reset_ = false;
  bool pressTaken_ = false, inputEvent_ = false, wasReady_ = false, firstTurn_ = false;
  model::Board settled_;
  qint64 checkedKey_ = 0;
  int32_t leftScene_ = scBoot;
};

}  // namespace

int main(int argc, char** argv) {
  int stories = 180, events = 600;
  uint32_t seed = 1;
  std::string data = TOWAREZE_BUILD_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "soak: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--stories")
      stories = std::atoi(next());
    else if (a == "--events")
      events = std::atoi(next());
    else if (a == "--seed")
      seed = uint32_t(std::strtoul(next(), nullptr, 10));
    else if (a == "--data")
      data = next();
    else {
      std::fprintf(stderr, "usage: towareze-soak [--stories N] [--events N] [--seed N] [--data DIR]\n");
      return 2;
    }
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const seen::Pack pack(data + "/data/towareze.red");
  if (!pack.Error().empty()) {
    std::fprintf(stderr, "soak: %s\n", pack.Error().c_str());
    return 1;
  }
  SeededRandom random(seed);
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  for (int s = 1; s <= stories; ++s) {
    Story story(s, data, pack, random, totals);
    story.Run(events);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "soak: %d stories, %ld events (%ld inputs, %ld menu commands, the rest timer ticks), %ld ready-screen checks, "
      "%ld matches begun, %ld moves by the player; %.1f s, %.1f ms per 1,000 events\n",
      stories, totals.events, totals.inputs, totals.menus, totals.readyChecks, totals.matches, totals.moves, seconds,
      totals.events ? 1000.0 * 1000.0 * seconds / double(totals.events) : 0.0);
  return 0;
}
