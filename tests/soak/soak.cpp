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
// Invariants:
//  - no message box: the game's own data never raises one;
//  - while the player is to move (or must pass), the two counters equal the pieces on
//    the board;
//  - within a match, MatchPhase moves only along the turn cycle (kTurnCycle); only
//    戻る and 最初から reset it;
//  - no handler acts while a guard timer runs: an input event then changes neither the
//    game's state, the screen nor the pointer shape, and a guarded menu command changes
//    nothing either;
//  - at a ready scene (no scene change running) the screen is the finished scene: the
//    part that no button, page or piece is drawn over equals the composed scene in
//    BackBuffer, pixel for pixel, so no wipe was left half-drawn;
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

// Whether the screen equals BackBuffer in the rows [top, bottom) and columns [left, right).
bool SameAsBackBuffer(TForm1& f, int left, int top, int right, int bottom) {
  const plat::Bitmap& a = f.ImageBa;
  const plat::Bitmap& b = *f.BackBuffer;
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  if (a.Format() == b.Format() && a.Format() == plat::PixelFormat::pf24bit) {
    for (int y = top; y < bottom; ++y)
      if (std::memcmp(a.ScanLine(y) + 3 * left, b.ScanLine(y) + 3 * left, size_t(3 * (right - left))) != 0)
        return false;
    return true;
  }
  for (int y = top; y < bottom; y += 3)
    for (int x = left; x < right; x += 3)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

class Story {
 public:
  Story(int number, const std::string& data, SeededRandom& random, Totals& totals)
      : n_(number), host_(data), form_(host_), random_(random), totals_(totals) {
    host_.watchSurface = number % 4 == 0;  // every fourth story paints each wipe's frames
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
    auto cell = [&](int x, int y) { return std::make_pair(14 + 51 * (x - 1) + random_.Below(51), 36 + 51 * (y - 1) + random_.Below(51)); };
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
    ScheduleInput(at, what, [this, x = x, y = y, kind, button] {
      const int32_t phase = form_.Rv.MatchPhase;
      if (kind == 0) host_.DeliverInput(plat::InputEvent::Press, [&] { host_.events.mouseDown(button, x, y); });
      if (kind == 1) host_.DeliverInput(plat::InputEvent::Move, [&] { host_.events.mouseMove(x, y); });
      if (kind == 2) host_.DeliverInput(plat::InputEvent::Release, [&] { host_.events.mouseUp(button, x, y); });
      if (kind == 2 && phase == mpPlayer && form_.Rv.MatchPhase == mpPlayerFlips) ++totals_.moves;
    });
  }

  // A page key, a reader's key (look back, hide, auto), Ctrl held for a while, or a
  // turn of the wheel.
  void ScheduleKeys(uint64_t at) {
    const int pick = random_.Below(10);
    if (pick < 4) {
      static const plat::Key keys[] = {plat::Key::Enter, plat::Key::Space,  plat::Key::Right,    plat::Key::Down,
                                       plat::Key::Left,  plat::Key::Up,     plat::Key::PageUp,   plat::Key::PageDown,
                                       plat::Key::H,     plat::Key::A,      plat::Key::Escape};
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

  // An input event at `at`; under a guard timer it must change nothing.
  void ScheduleInput(uint64_t at, const std::string& what, std::function<void()> deliver) {
    host_.ScheduleAt(at, [this, what, deliver] {
      ++totals_.inputs;
      const bool guarded = Guarded();
      const Snapshot before = Take();
      deliver();
      if (guarded) {
        const Snapshot after = Take();
        const bool same = before.scene == after.scene && before.hitCode == after.hitCode &&
                          before.phase == after.phase && before.selX == after.selX && before.selY == after.selY &&
                          before.colour == after.colour && before.firstMover == after.firstMover &&
                          before.cursor == after.cursor && before.screen == after.screen &&
                          std::memcmp(before.board, after.board, sizeof before.board) == 0;
        if (!same)
          Fail(n_, totals_.events, "an input event (" + what + ") acted while a guard timer ran, in scene " +
                                       std::to_string(before.scene));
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
    if (!host_.messages.empty())
      Fail(n_, totals_.events, "a message box: " + host_.messages.front().toStdString());

    // The counters, while the player is to move.
    if (scene == scMatch && (phase == mpPlayer || phase == mpPlayerMustPass)) {
      int player = 0, computer = 0;
      for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 8; ++y) {
          player += form_.Rv.Board[x][y] == kPlayer;
          computer += form_.Rv.Board[x][y] == kComputer;
        }
      if (form_.PlayerCount != player || form_.ComputerCount != computer)
        Fail(n_, totals_.events, "counters " + std::to_string(form_.PlayerCount) + "/" +
                                     std::to_string(form_.ComputerCount) + " but the board holds " +
                                     std::to_string(player) + "/" + std::to_string(computer));
    }

    // The turn cycle, from the match's first move on (its opening sets the first phase).
    if (scene != scMatch || reset_) inMatch_ = false;
    if (inMatch_ && lastScene_ == scMatch && phase != lastPhase_ && !kTurnCycle.count({lastPhase_, phase}))
      Fail(n_, totals_.events, "MatchPhase went from " + std::to_string(lastPhase_) + " to " + std::to_string(phase));
    if (scene == scMatch && !inMatch_ && (phase == mpPlayer || phase == mpComputer)) {
      inMatch_ = true;
      ++totals_.matches;
    }
    reset_ = false;
    lastScene_ = scene;
    lastPhase_ = phase;

    // A ready scene shows the finished scene where nothing is drawn over it.
    if (!form_.G_Timer.Enabled() && !host_.Closed()) {
      bool same = true;
      switch (scene) {
        case scTitle: same = SameAsBackBuffer(form_, 0, 0, 640, 220); break;
        case scOrderChoice: same = SameAsBackBuffer(form_, 0, 0, 640, 215); break;
        case scHeroineChoice: same = SameAsBackBuffer(form_, 0, 0, 640, 45); break;
        case scStory:
          // Above the message window, but for the tab on its top-left corner (the mode).
          same = SameAsBackBuffer(form_, 0, 0, 640, 362) && SameAsBackBuffer(form_, 140, 362, 640, 375);
          break;
        case scMatchSetup:
        case scMatch: same = SameAsBackBuffer(form_, 0, 0, 13, 480); break;
        default: return;
      }
      ++totals_.readyChecks;
      if (!same) Fail(n_, totals_.events, "a half-drawn screen at the ready scene " + std::to_string(scene));
    }
  }

  void Close() {
    host_.CloseBox();
    if (!host_.Closed()) Fail(n_, totals_.events, "the close box did not close the window");
    for (plat::Timer* t : {&form_.G_Timer, &form_.CG_Timer, &form_.Play_Timer, &form_.Koma_Timer, &form_.Skip_Timer,
                           &form_.Auto_Timer})
      if (t->Enabled()) Fail(n_, totals_.events, "a timer runs after close");
    auto due = [this] {
      for (plat::Timer* t : {&form_.G_Timer, &form_.CG_Timer, &form_.Play_Timer, &form_.Koma_Timer,
                             &form_.Skip_Timer, &form_.Auto_Timer})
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
  SeededRandom& random_;
  Totals& totals_;
  int32_t lastScene_ = scBoot, lastPhase_ = mpIdle;
  bool inMatch_ = false, reset_ = false;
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
  SeededRandom random(seed);
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  for (int s = 1; s <= stories; ++s) {
    Story story(s, data, random, totals);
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
