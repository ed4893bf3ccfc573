// A scripted player for the screens, walking the game with the tests' one driver: it
// starts the game, takes the order and heroine buttons, turns pages, watches part of
// each picture, chooses a colour and plays a few moves of the first match, wins each
// match through the hidden result command, reads on to the story's last page and the
// ending and opens the gallery. The screen is taken when the state shows a named scene
// ready for the player, with the pointer resting on the place the player is about to
// click, and the pictures are written once the run has taken them all: a run that fails
// writes none. Paths stay the bytes the system gave, so a folder whose name is not UTF-8
// is written to as it is.
#include "tools/screens/screens.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  explicit Player(const std::set<std::string>& wanted) : wanted_(wanted) {
    walk_.choices.orderMode = 2;  // the player moves first
    walk_.beforeClick = [this](Scene s, drive::Point) {
      if (s == Scene::OrderChoice) Take("order");
      if (s == Scene::HeroineChoice) Take("heroine");
      if (s == Scene::MatchSetup && form_.PieceColour == 0) Take("setup");
    };
  }

  std::string Run() {
    // The game keeps its files in a folder of the run's own, so the save screen shows a
    // slot saved; nothing of the player's own is read or written.
    if (wanted_.count("save") && keepDir_.isValid())
      form_.Kept.Open({keepDir_.path() + "/config", keepDir_.path() + "/data"});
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
          if (pages_ == kStoryPage + 1) TakeSaveScreen();
          if (AtTheLastPage()) Take("closing");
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

  // The pictures taken, in the order taken: the file's name and its PNG bytes.
  std::vector<std::pair<std::string, QByteArray>> pictures;

 private:
  bool MissingBesides(const std::string& name) const {
    for (const std::string& n : wanted_)
      if (n != name && !taken_.count(n)) return true;
    return false;
  }

  // The page on the screen is the story's last: the next line is the ending's tag.
  bool AtTheLastPage() const {
    const int cursor = form_.State.ScriptCursor;
    return cursor > 0 && cursor < form_.ScriptLines->Count() && form_.ScriptLines->Get(cursor) == "<END>";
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

  // The save screen opened on a story page, with the page saved in its first slot; then
  // left, which puts the page back.
  void TakeSaveScreen() {
    if (!wanted_.count("save") || taken_.count("save")) return;
    if (!host_.ClickMenu(form_.Save_Btn1) || !form_.Saving.IsOpen()) {
      error_ = "the save screen did not open";
      return;
    }
    host_.Tap(plat::Key::Enter);
    Take("save");
    host_.Tap(plat::Key::Escape);
  }

  void Take(const std::string& name) {
    if (!wanted_.count(name) || taken_.count(name) || !error_.empty()) return;
    taken_.insert(name);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!form_.ImageBa.Image().convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG")) {
      error_ = "cannot encode the picture of " + name + " as PNG";
      return;
    }
    pictures.emplace_back(name + ".png", png);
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

  QTemporaryDir keepDir_;
  plat::SimHost host_;
  TForm1 form_{host_};
  drive::Driver walk_{host_, form_};
  std::set<std::string> wanted_;
  std::set<std::string> taken_;
  std::string error_;
  int pages_ = 0;
  int moves_ = 0;
  int stories_ = 0;  // stories started
  bool galleryOpened_ = false;
};

// Makes `dir` and the folders above it that are missing; empty, or what went wrong.
std::string MakeFolders(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      return "cannot create " + dir + ": " + std::strerror(errno);
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return "cannot create " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot create " + dir + ": " + std::strerror(ENOTDIR);
  return std::string();
}

// Writes one whole file; empty, or the system's reason it could not. A file cut short
// by a failed write is removed.
std::string WriteWhole(const std::string& path, const QByteArray& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::strerror(errno);
  errno = 0;
  const bool wrote = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
  int e = errno;
  const bool closed = std::fclose(f) == 0;
  if (wrote && closed) return std::string();
  if (wrote) e = errno;
  std::remove(path.c_str());
  return e != 0 ? std::strerror(e) : "the system gave no reason";
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

}  // namespace

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {"logo",  "title", "order", "heroine", "story",
                                                 "picture", "setup", "match", "closing", "ending", "gallery", "save"};
  return names;
}

std::string Render(const std::string& outDir, const std::vector<std::string>& wanted,
                   std::vector<std::string>* written) {
  if (written) written->clear();
  std::set<std::string> names(wanted.begin(), wanted.end());
  if (names.empty()) names.insert(Names().begin(), Names().end());
  for (const std::string& n : names)
    if (std::find(Names().begin(), Names().end(), n) == Names().end()) return "unknown scene: " + n;
  std::string dir = outDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (const std::string error = MakeFolders(dir); !error.empty()) return error;
  Player player(names);
  if (const std::string error = player.Run(); !error.empty()) return error;
  // Every picture, in the order taken. A write that fails ends the writing, and the
  // error says which pictures were written before it and which were not.
  std::vector<std::string> done;
  for (size_t i = 0; i < player.pictures.size(); ++i) {
    const std::string path = dir + "/" + player.pictures[i].first;
    const std::string reason = WriteWhole(path, player.pictures[i].second);
    if (reason.empty()) {
      done.push_back(path);
      continue;
    }
    std::vector<std::string> rest;
    for (size_t j = i; j < player.pictures.size(); ++j) rest.push_back(dir + "/" + player.pictures[j].first);
    if (written) *written = done;
    return "cannot write " + path + ": " + reason + " (" +
           (done.empty() ? std::string("nothing written before it") : "written before it: " + Join(done)) +
           "; not written: " + Join(rest) + ")";
  }
  if (written) *written = done;
  return std::string();
}

}  // namespace screens
