// A scripted player for the screens, walking the game with the tests' one driver: it
// starts the game, takes the order and heroine buttons, turns pages, watches part of
// each picture, chooses a colour and plays a few moves of the first match, wins each
// match through the hidden result command, reads on to the ending and opens the gallery.
// The screen is saved when the state shows a named scene ready for the player, with the
// pointer resting on the place the player is about to click.
#include "tools/screens/screens.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include "app/form.h"
#include "platform/sim_host.h"
#include "tests/support/drive.h"

namespace screens {

namespace {

using drive::Scene;

// Moves the player makes in the first match before its picture is taken.
constexpr int kMatchMoves = 3;
// The story page whose picture is taken (counted over the whole run).
constexpr int kStoryPage = 3;

class Player {
 public:
  Player(const std::string& outDir, const std::set<std::string>& wanted) : outDir_(outDir), wanted_(wanted) {
    walk_.choices.orderMode = 2;  // the player moves first
    walk_.beforeClick = [this](Scene s, drive::Point) {
      if (s == Scene::OrderChoice) Take("order");
      if (s == Scene::HeroineChoice) Take("heroine");
      if (s == Scene::MatchSetup && form_.PieceColour == 0) Take("setup");
    };
  }

  std::string Run() {
    form_.Create();
    if (form_.Tag != 0 || !host_.messages.empty()) return Failure("the game did not start");
    // The boot tick shows the logo and hands over to the title one second later.
    for (int i = 0; i < 500 && form_.State.Scene == scBoot; ++i) host_.Advance(10);
    if (form_.State.Scene == scTitle && form_.G_Timer.Tag == 0) Take("logo");
    if (!Settle()) return error_;

    for (int step = 0; step < 5000 && !Done(); ++step) {
      const Scene scene = drive::SceneByState(form_);
      switch (scene) {
        case Scene::Title: {
          Take("title");
          // Back at the title after a story: when that story left a scene unseen (a
          // scenario whose first sister shows no picture, say), the other sister's story
          // is played too; then the gallery, once a picture has been seen.
          const bool seen = form_.State.PictureSeen[1] > 0 || form_.State.PictureSeen[2] > 0;
          if (stories_ == 0 || (stories_ == 1 && (!seen || MissingBesides("gallery")))) {
            walk_.Answer(scene);  // start
          } else if (seen && !galleryOpened_) {
            galleryOpened_ = true;
            walk_.Click(seen::kGalleryButton);
          } else {
            return Missing();
          }
          break;
        }
        case Scene::HeroineChoice:
          walk_.choices.heroine = stories_ == 0 ? 0 : 1;  // the first sister, then the second
          walk_.choices.colour = 1;
          walk_.Answer(scene);
          ++stories_;
          break;
        case Scene::Story:
          if (++pages_ == kStoryPage) Take("story");
          walk_.Answer(scene);
          break;
        case Scene::Picture:
          WatchPicture();
          break;
        case Scene::OrderChoice:
        case Scene::MatchSetup:
          walk_.Answer(scene);
          break;
        case Scene::Match:
          PlayMatch();
          break;
        case Scene::Ending:
          Take("ending");
          walk_.Answer(scene);
          break;
        case Scene::Gallery:
          Take("gallery");
          return Missing();  // the gallery is the last scene of the run
        default:
          return Failure("the game stopped in scene " + std::to_string(form_.State.Scene));
      }
      if (!error_.empty() || !Settle()) return error_;
    }
    return Missing();
  }

  std::vector<std::string> written;

 private:
  bool MissingBesides(const std::string& name) const {
    for (const std::string& n : wanted_)
      if (n != name && !taken_.count(n)) return true;
    return false;
  }

  bool Done() const { return std::all_of(wanted_.begin(), wanted_.end(), [&](auto& n) { return taken_.count(n); }); }

  // Lets the game run until it waits for the player again. A picture's scroll is left
  // running: a press can cut it short at any time.
  bool Settle() {
    for (int i = 0; i < 4000; ++i) {
      if (!host_.messages.empty()) {
        error_ = "the game showed a message: " + host_.messages.front().toStdString();
        return false;
      }
      if (!form_.G_Timer.Enabled() && !form_.Koma_Timer.Enabled() && !form_.Play_Timer.Enabled()) return true;
      host_.Advance(50);
    }
    error_ = "the game never waited for the player (scene " + std::to_string(form_.State.Scene) + ")";
    return false;
  }

  // The picture scrolls up to its top; its picture is taken halfway, then a press cuts
  // the scroll short.
  void WatchPicture() {
    const int start = form_.ScrollY;
    while (form_.CG_Timer.Enabled() && form_.ScrollY > start / 2 && host_.messages.empty()) host_.Advance(10);
    Take("picture");
    walk_.Answer(Scene::Picture);
  }

  // The first match is played for a few moves (the first legal cell each time, so the
  // run is the same every time), then every match is won through the result command.
  void PlayMatch() {
    if (form_.Rv.MatchPhase == mpPlayer && moves_ < kMatchMoves && !taken_.count("match")) {
      for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 8; ++x)
          if (form_.Rv.Marks[x][y] == 1) {
            ++moves_;
            walk_.Click(seen::CellCentre(x, y));
            return;
          }
    }
    if (form_.Rv.MatchPhase != mpPlayer && form_.Rv.MatchPhase != mpPlayerMustPass) {
      host_.Advance(50);
      return;
    }
    Take("match");
    host_.Deliver([this] { form_.W_Btn1Click(form_.W_Btn1); });
  }

  void Take(const std::string& name) {
    if (!wanted_.count(name) || taken_.count(name) || !error_.empty()) return;
    taken_.insert(name);
    const QString path = QDir(QString::fromStdString(outDir_)).filePath(QString::fromStdString(name) + ".png");
    if (!form_.ImageBa.Image().convertToFormat(QImage::Format_RGB888).save(path, "PNG")) {
      error_ = "cannot write " + path.toStdString();
      return;
    }
    written.push_back(path.toStdString());
  }

  std::string Failure(const std::string& what) {
    if (error_.empty()) error_ = what;
    return error_;
  }

  std::string Missing() {
    if (!error_.empty()) return error_;
    std::string missing;
    for (const std::string& n : wanted_)
      if (!taken_.count(n)) missing += (missing.empty() ? "" : ", ") + n;
    return missing.empty() ? std::string() : "the game never reached: " + missing;
  }

  plat::SimHost host_;
  TForm1 form_{host_};
  drive::Driver walk_{host_, form_};
  std::string outDir_;
  std::set<std::string> wanted_;
  std::set<std::string> taken_;
  std::string error_;
  int pages_ = 0;
  int moves_ = 0;
  int stories_ = 0;  // stories started
  bool galleryOpened_ = false;
};

}  // namespace

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {"logo",  "title", "order", "heroine", "story",
                                                 "picture", "setup", "match", "ending",  "gallery"};
  return names;
}

std::string Render(const std::string& outDir, const std::vector<std::string>& wanted,
                   std::vector<std::string>* written) {
  std::set<std::string> names(wanted.begin(), wanted.end());
  if (names.empty()) names.insert(Names().begin(), Names().end());
  for (const std::string& n : names)
    if (std::find(Names().begin(), Names().end(), n) == Names().end()) return "unknown scene: " + n;
  if (!QDir().mkpath(QString::fromStdString(outDir))) return "cannot create " + outDir;
  Player player(outDir, names);
  const std::string error = player.Run();
  if (written) *written = player.written;
  return error;
}

}  // namespace screens
