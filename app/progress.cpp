// Taking the story's place from the game and putting it back (app/progress.h).
#include "app/progress.h"

#include <QCryptographicHash>
#include <stdexcept>
#include <string>

#include "app/form.h"

namespace {

// TForm1::TagIndex's numbers for the tags that decide the scene behind the pages.
constexpr int kTagBackdrop = 1, kTagPicture = 2, kTagGame = 3, kTagEnd = 4;
// A page has one to three lines.
constexpr int kMostPageLines = 3;

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error("the saved place does not fit: " + why); }

}  // namespace

bool Progress::operator==(const Progress& o) const {
  return Route == o.Route && Heroine == o.Heroine && Chapter == o.Chapter && ScriptCursor == o.ScriptCursor &&
         PictureNo == o.PictureNo && PictureSeen[0] == o.PictureSeen[0] && PictureSeen[1] == o.PictureSeen[1] &&
         OrderMode == o.OrderMode && Pages == o.Pages;
}

std::optional<Progress> Progress::Capture(const TForm1& form) {
  const TGameState& s = form.State;
  if (s.Scene != scStory || form.G_Timer.Enabled() || form.Reading.Pages().empty()) return std::nullopt;
  Progress p;
  p.Route = s.Route;
  p.Heroine = s.Heroine;
  p.Chapter = s.Chapter;
  p.ScriptCursor = s.ScriptCursor;
  p.PictureNo = s.PictureNo;
  p.PictureSeen[0] = s.PictureSeen[1] > 0;
  p.PictureSeen[1] = s.PictureSeen[2] > 0;
  p.OrderMode = s.OrderMode;
  p.Pages = form.Reading.Pages();
  return p;
}

int Progress::Check(TForm1& form) const {
  if (form.Tag != 0 || !form.ScriptLines) Refuse("the game has no script");

  // ---- the record against the script, before anything changes
  const plat::StringList& script = *form.ScriptLines;
  if (Route != rtHeroine) Refuse("no heroine's story is read");
  if (Heroine > 1) Refuse("heroine " + std::to_string(Heroine) + " has no story");
  if (OrderMode > 2) Refuse("turn order " + std::to_string(OrderMode) + " is no choice");
  if (PictureNo > 2) Refuse("picture " + std::to_string(PictureNo) + " does not exist");
  if (Pages.empty()) Refuse("no page is shown");
  if (Pages.size() > Reader::kPageLogSize) Refuse("more pages than are kept for looking back");
  for (const Reader::PageRecord& page : Pages)
    if (page.Lines < 1 || page.Lines > kMostPageLines || long(page.First) + page.Lines > script.Count())
      Refuse("a page at line " + std::to_string(page.First) + " lies outside the script");
  const Reader::PageRecord& live = Pages.back();
  if (long(live.First) + live.Lines != ScriptCursor) Refuse("the cursor is not past the page shown");
  // FindLabel reads the route, the heroine and the chapter from the game's state.
  const TGameState before = form.State;
  form.State.Route = Route;
  form.State.Heroine = Heroine;
  const uint16_t label = form.FindLabel(Chapter);
  form.State = before;
  if (label == 0 || live.First < label)
    Refuse("chapter " + std::to_string(Chapter) + " does not hold line " + std::to_string(live.First));
  // The scene behind the page: the last "<B>" or "<CG>" of the chapter before it, and
  // no end of the chapter between its label and the page.
  int scene = 0;  // 0 the backdrop, n picture n's final view
  bool sceneFound = false;
  for (long i = long(live.First) + live.Lines - 1; i >= label; --i) {
    const int tag = TForm1::TagIndex(script.Get(i));
    if (tag == kTagGame || tag == kTagEnd) Refuse("the chapter ends before line " + std::to_string(live.First));
    if (i >= live.First && tag != 0) Refuse("the page at line " + std::to_string(live.First) + " holds a tag");
    if (sceneFound || i >= live.First) continue;
    if (tag == kTagBackdrop) {
      sceneFound = true;
    } else if (tag == kTagPicture) {
      scene = plat::StrToInt(script.Get(i + 1));
      if (scene != 1 && scene != 2) Refuse("the picture before the page is not picture 1 or 2");
      sceneFound = true;
    }
  }

  return scene;
}

bool Progress::Restore(TForm1& form) const {
  if (form.Tag != 0 || !form.ScriptLines) Refuse("the game has no script");
  if (form.G_Timer.Enabled() || form.CG_Timer.Enabled() || form.Play_Timer.Enabled() || form.Koma_Timer.Enabled())
    return false;
  const int scene = Check(form);

  // ---- the story's state, as a new story resets it, then the record's
  form.Reading.RestorePages(std::deque<Reader::PageRecord>(Pages.begin(), Pages.end() - 1));
  form.Rv.MatchPhase = mpIdle;
  form.TurnFaults = 0;
  form.MatchResult = 0;
  form.State.HitCode = hcNone;
  form.State.Heroine = Heroine;
  form.State.Chapter = Chapter;
  form.State.OrderMode = OrderMode;
  for (int n = 1; n <= 2; ++n)
    if (PictureSeen[n - 1] && form.State.PictureSeen[n] == 0) form.State.PictureSeen[n] = 1;
  form.State.Route = Route;

  // ---- the scene behind the page into BackBuffer; the story's entry wipes to it and
  // its ready phase draws the page at the cursor, as after a picture
  if (scene == 0) {
    form.LoadScreen(ofsBackdrop);
  } else {
    form.State.PictureNo = static_cast<uint8_t>(scene);
    form.ShowPicture(form.State.PictureNo);
    form.EndPicture();
  }
  form.State.PictureNo = PictureNo;
  form.State.ScriptCursor = Pages.back().First;
  form.SetScene(scStory, Route);
  return true;
}

std::vector<Reader::PageRecord> ChapterPages(const plat::StringList& script, uint16_t start) {
  std::vector<Reader::PageRecord> pages;
  const long count = script.Count();
  long at = start;
  if (start == 0 || at >= count) return pages;
  // The opening line: a tag is carried out below; any other line is passed over unseen.
  if (TForm1::TagIndex(script.Get(at)) == 0) ++at;
  while (at < count && at <= 0xFFFF) {
    const int tag = TForm1::TagIndex(script.Get(at));
    if (tag == kTagGame || tag == kTagEnd) break;
    if (tag == kTagBackdrop || tag == kTagPicture) {
      at += 2;  // the tag and its parameter
      continue;
    }
    if (tag != 0) {  // "<CG2>"
      ++at;
      continue;
    }
    int lines = 1;
    while (lines < kMostPageLines && at + lines < count && TForm1::TagIndex(script.Get(at + lines)) == 0) ++lines;
    pages.push_back({static_cast<uint16_t>(at), static_cast<uint8_t>(lines)});
    at += lines;
  }
  return pages;
}

QByteArray PageHash(const plat::StringList& script, const Reader::PageRecord& page) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (long i = page.First; i < long(page.First) + page.Lines && i < script.Count(); ++i) {
    hash.addData(QByteArrayView(script.Get(i).data(), static_cast<qsizetype>(script.Get(i).size())));
    hash.addData(QByteArrayView("\n", 1));
  }
  return hash.result().left(8).toHex();
}
