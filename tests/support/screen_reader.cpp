/*
 * Reads the screen by comparing its pixels byte for byte with pictures cut straight from the pack
 * file. Pack decodes the file's 19 BMPs once. A Screen holds one captured frame, converted to the
 * same three-byte format, and every query comes down to Same, SameKeyed or SameOutside on some
 * rectangle of it. SeenScene picks the scene from fixed probes in a set order. Stray then checks
 * that scene's screen against its art, using a Mask of the places allowed to change and testing
 * each such place for its allowed looks. A Screen keeps a reference to its Pack, so the Pack must
 * outlive it.
 */
#include "tests/support/screen_reader.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace seen {

namespace {

// The pack's pictures in pack order with their sizes; each is a whole 24-bit BMP file,
// the next one starting where it ends, the script after the last.
struct Stored {
  int w, h;
};
// Listed in pack order, so index i here is seen::Item i; Pack checks each decoded picture against
// these sizes.
constexpr Stored kSizes[19] = {{300, 40},  {70, 80},   {640, 480}, {640, 480}, {640, 480}, {640, 480}, {80, 66},
                               {350, 400}, {350, 100}, {407, 50},  {8, 18},    {240, 240}, {230, 35},  {294, 125},
                               {668, 303}, {640, 900}, {640, 480}, {409, 409}, {409, 409}};
// A 54-byte BMP header, then h rows of 3 bytes per pixel padded up to a multiple of 4: {70, 80}
// gives 210 bytes padded to 212, so 54 + 212 × 80 = 17014; {8, 18} gives 24 bytes per row, 486 in
// all.
constexpr qsizetype StoredBytes(const Stored& s) { return 54 + qsizetype((s.w * 3 + 3) / 4 * 4) * s.h; }

// Three bytes per pixel with no padding byte, so one pixel is compared by a 3-byte memcmp and a
// run of w pixels by 3 × w bytes; screens and pictures are both brought into this format.
constexpr QImage::Format kFormat = QImage::Format_BGR888;

// The prompts of the set-up's side panel: their lines at x 470 on rows 170, 195, 230 and
// 255 (an empty line draws nothing), by kind 1 … 4.
const char* const kPrompts[4][4] = {
    {"", "勝負に使用する", "ボタンを選んでね。", ""},
    {"先攻・後攻を", "決めます。", "どちらかの「！」を", "選んでね。"},
    {"先攻です。", "", "勝負スタート！", ""},
    {"後攻です。", "", "勝負スタート！", ""},
};
constexpr int kPromptRows[4] = {170, 195, 230, 255};

}  // namespace

// Left and top are inside the box, right and bottom are not, as Mask::Runs reads them; Runs clamps
// left and right to 0 … 640.
struct Box {
  int l, t, r, b;
};

// Rectangles of the screen left out of a comparison.
class Mask {
 public:
  void Skip(const Box& b) { boxes_.push_back(b); }
  // The columns of row y not left out, as [from, to) runs.
  void Runs(int y, std::vector<std::pair<int, int>>& runs) const {
    // Boxes that cover row y become cuts sorted by left edge, and the runs are the gaps between
    // them. With cuts [25, 145) and [100, 615), x goes 0 → 145 → 615, giving [0, 25) and [615,
    // 640): a cut starting before x opens no gap.
    runs.clear();
    int x = 0;
    std::vector<std::pair<int, int>> cut;
    for (const Box& b : boxes_)
      if (y >= b.t && y < b.b) cut.push_back({std::max(0, b.l), std::min(640, b.r)});
    std::sort(cut.begin(), cut.end());
    for (const auto& [l, r] : cut) {
      if (l > x) runs.push_back({x, l});
      x = std::max(x, r);
    }
    if (x < 640) runs.push_back({x, 640});
  }

 private:
  std::vector<Box> boxes_;
};

namespace {

std::string Where(const char* what, Point p) {
  return std::string(what) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
}

}  // namespace

// Reads the whole file, then decodes picture i from the bytes right after picture i − 1, its
// length taken from kSizes rather than from the BMP header. The first short or mis-sized picture
// sets error_ and stops, leaving it and every later item a null image; bytes after the last
// picture are not read.
Pack::Pack(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) {
    error_ = "cannot read " + path;
    return;
  }
  const QByteArray bytes = f.readAll();
  qsizetype at = 0;
  for (int i = 0; i < 19; ++i) {
    const qsizetype n = StoredBytes(kSizes[i]);
    if (at + n > bytes.size()) {
      error_ = "the pack ends inside picture " + std::to_string(i);
      return;
    }
    QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.constData() + at), int(n), "BMP");
    if (img.width() != kSizes[i].w || img.height() != kSizes[i].h) {
      error_ = "picture " + std::to_string(i) + " is not a " + std::to_string(kSizes[i].w) + "x" +
               std::to_string(kSizes[i].h) + " BMP";
      return;
    }
    // Converted once here, so every comparison against the screen is a plain byte compare.
    items_[i] = img.convertToFormat(kFormat);
    at += n;
  }
}

const char* SceneName(Scene s) {
  switch (s) {
    case Scene::Title: return "title";
    case Scene::OrderChoice: return "order choice";
    case Scene::HeroineChoice: return "heroine choice";
    case Scene::Story: return "story";
    case Scene::Picture: return "picture";
    case Scene::MatchSetup: return "match set-up";
    case Scene::Match: return "match";
    case Scene::MatchLost: return "lost match";
    case Scene::Gallery: return "gallery";
    case Scene::Ending: return "ending";
    default: return "unknown";
  }
}

// A screen already in kFormat is kept as it is; any other is converted, so every comparison can
// read three bytes per pixel.
Screen::Screen(const Pack& pack, const QImage& screen)
    : pack_(pack), img_(screen.format() == kFormat ? screen : screen.convertToFormat(kFormat)) {}

// A rectangle reaching outside the screen or the source counts as different rather than being
// clipped. Each row is one memcmp of 3 × w bytes from column dx or sx, so a scan line's padding
// never takes part.
bool Screen::Same(int dx, int dy, const QImage& src, int sx, int sy, int w, int h) const {
  if (dx < 0 || dy < 0 || dx + w > img_.width() || dy + h > img_.height() || sx < 0 || sy < 0 ||
      sx + w > src.width() || sy + h > src.height())
    return false;
  for (int j = 0; j < h; ++j)
    if (std::memcmp(img_.constScanLine(dy + j) + 3 * dx, src.constScanLine(sy + j) + 3 * sx, size_t(3 * w)) != 0)
      return false;
  return true;
}

bool Screen::SameKeyed(int dx, int dy, const QImage& src, int sx, int sy, int w, int h, const QImage& under, int ux,
                       int uy) const {
  if (dx < 0 || dy < 0 || dx + w > img_.width() || dy + h > img_.height() || sx < 0 || sy < 0 ||
      sx + w > src.width() || sy + h > src.height())
    return false;
  const bool hasUnder = !under.isNull();
  // The same bounds rule holds for `under`: a region that does not fit fails the whole comparison.
  if (hasUnder && (ux < 0 || uy < 0 || ux + w > under.width() || uy + h > under.height())) return false;
  // The key colour is the cut-out's top-left pixel. A source pixel of that colour is see-through:
  // the screen there must equal `under` at the same offset, or may show anything when `under` is
  // null. Every other pixel must equal the source exactly.
  const uchar* key = src.constScanLine(sy) + 3 * sx;
  for (int j = 0; j < h; ++j) {
    const uchar* s = src.constScanLine(sy + j) + 3 * sx;
    const uchar* d = img_.constScanLine(dy + j) + 3 * dx;
    const uchar* u = hasUnder ? under.constScanLine(uy + j) + 3 * ux : nullptr;
    for (int i = 0; i < w; ++i, s += 3, d += 3) {
      const bool keyed = s[0] == key[0] && s[1] == key[1] && s[2] == key[2];
      if (keyed) {
        if (u && std::memcmp(d, u + 3 * i, 3) != 0) return false;
      } else if (std::memcmp(d, s, 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

// Reads 640 × 480 of the screen and of `art` from row artTop, so both must hold that many pixels.
bool Screen::SameOutside(const QImage& art, int artTop, const Mask& skip, Point* at) const {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < 480; ++y) {
    const uchar* d = img_.constScanLine(y);
    const uchar* a = art.constScanLine(artTop + y);
    // A whole-row compare comes first, so an unchanged row skips the mask. Only a differing row is
    // split into runs, and only a differing run is searched pixel by pixel, so `at` is the first
    // difference in reading order.
    if (std::memcmp(d, a, 640 * 3) == 0) continue;
    skip.Runs(y, runs);
    for (const auto& [l, r] : runs) {
      if (std::memcmp(d + 3 * l, a + 3 * l, size_t(3 * (r - l))) == 0) continue;
      for (int x = l; x < r; ++x)
        if (std::memcmp(d + 3 * x, a + 3 * x, 3) != 0) {
          if (at) *at = {x, y};
          return false;
        }
    }
  }
  return true;
}

int Screen::FindPicture1Row() const {
  const QImage& p = pack_.Item(kPicture1);
  // Picture 1 is 640 × 900, so a 480-row view can start at rows 0 … 420. Only the screen's top row
  // is tested here, and the first matching start is returned.
  for (int s = 0; s <= 420; ++s)
    if (std::memcmp(img_.constScanLine(0), p.constScanLine(s), 640 * 3) == 0) return s;
  return -1;
}

bool Screen::PageButtonShown() const {
  const QImage& b = pack_.Item(kPageButtonArt);
  // No `under` is given, so the button's see-through pixels may show anything; its two looks are
  // stacked 20 rows apart in its art.
  return SameKeyed(540, 435, b, 0, 0, 70, 20, QImage(), 0, 0) || SameKeyed(540, 435, b, 0, 20, 70, 20, QImage(), 0, 0);
}

bool Screen::PassButtonShown() const {
  const QImage& b = pack_.Item(kPassButtonArt);
  // The pass button's two looks are 24 rows apart; row 48 of the same art holds the computer's
  // pass mark.
  return Same(335, 449, b, 0, 0, 80, 24) || Same(335, 449, b, 0, 24, 80, 24);
}

bool Screen::ComputerPassMarkShown() const { return Same(337, 9, pack_.Item(kPassButtonArt), 0, 48, 74, 18); }

Scene Screen::SeenScene() const {
  // Checks run in this order and the first match wins: the title's top 220 rows, then the
  // gallery's top 40 rows, then the board screen's 13-column left strip, which settles among the
  // three board scenes before any other scene is tried.
  if (Same(0, 0, pack_.Item(kTitle), 0, 0, 640, 220)) return Scene::Title;
  if (Same(0, 0, pack_.Item(kGallery), 0, 0, 640, 40)) return Scene::Gallery;
  const QImage& board = pack_.Item(kBoardScreen);
  if (Same(0, 0, board, 0, 0, 13, 480)) {
    if (Same(14, 189, pack_.Item(kLossBanner), 0, 0, 407, 50)) return Scene::MatchLost;
    // Row 0 of either board back at (13, 35) means the board is drawn, so the scene is a match.
    // The loss banner is tested before it, and a board screen showing neither is the set-up.
    for (int h : {kBoardBack1, kBoardBack2})
      if (Same(13, 35, pack_.Item(h), 0, 0, 409, 1)) return Scene::Match;
    return Scene::MatchSetup;
  }
  if (Same(200, 100, pack_.Item(kOrderChoice), 0, 0, 240, 30)) return Scene::OrderChoice;
  if (Same(136, 50, pack_.Item(kPartsSheet), 300, 184, 368, 45)) return Scene::HeroineChoice;
  if (PageButtonShown()) return Scene::Story;
  // A picture counts when the whole screen equals picture 2, or picture 1 from the row
  // FindPicture1Row found.
  const int s = FindPicture1Row();
  if ((s >= 0 && Same(0, 0, pack_.Item(kPicture1), 0, s, 640, 480)) || Same(0, 0, pack_.Item(kPicture2), 0, 0, 640, 480))
    return Scene::Picture;
  // Returning here keeps a screen with the logo at (170, 220) from reaching the ending's test,
  // which looks only at the top 190 rows.
  if (Same(170, 220, pack_.Item(kLogo), 0, 0, 300, 40)) return Scene::Unknown;  // the start-up's logo
  if (Same(0, 0, pack_.Item(kBackdrop), 0, 0, 640, 190)) return Scene::Ending;
  return Scene::Unknown;
}

int Screen::CellAt(int x, int y, const Look& look) const {
  const QImage& back = pack_.Item(look.heroine == 1 ? kBoardBack2 : kBoardBack1);
  const QImage& pieces = pack_.Item(kPieces);
  // The board back is drawn with its top-left at (13, 35), so cell (x, y) sits at (l, t) on screen
  // and at (ux, uy) in the back, one pixel inside the grid lines. For cell (3, 2): l = 116, t =
  // 87, ux = 103, uy = 52.
  const int l = CellLeft(x), t = CellTop(y), ux = 1 + 51 * (x - 1), uy = 1 + 51 * (y - 1);
  if (Same(l, t, back, ux, uy, 50, 50)) return model::kEmpty;
  // Each colour has a 100-row band of the pieces sheet, with the player's look at its top and the
  // computer's 50 rows lower; colour 3, computer gives sy = 250. Corner cells also accept the look
  // at column 300.
  const int row = 100 * (look.colour - 1);
  const bool corner = (x == 1 || x == 8) && (y == 1 || y == 8);
  for (int side : {model::kPlayer, model::kComputer}) {
    const int sy = row + (side == model::kComputer ? 50 : 0);
    // Keyed against the back, so the piece's see-through pixels must show the board exactly.
    if (SameKeyed(l, t, pieces, 0, sy, 50, 50, back, ux, uy)) return side;
    if (corner && SameKeyed(l, t, pieces, 300, sy, 50, 50, back, ux, uy)) return side;
  }
  return -1;
}

bool Screen::ReadBoard(const Look& look, model::Board* board, std::string* why) const {
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x) {
      // Cells are read row by row; the first unreadable cell stops the read, leaving `board`
      // filled only up to it.
      const int v = CellAt(x, y, look);
      if (v < 0) {
        if (why) *why = "cell " + std::to_string(x) + "," + std::to_string(y) + " shows no piece and no empty cell";
        return false;
      }
      board->Set(x, y, v);
    }
  return true;
}

int Screen::Counter(int side) const {
  // Side 1 reads the lower box and any other side the upper. Units are digit d at column 23 × d of
  // the digit sheet. The tens box either still shows the board screen's art (a blank digit, read
  // as 0) or a digit 1 … 9; tens 2 and units 7 give 27.
  const int y = side == 1 ? 384 : 61;
  const QImage& digits = pack_.Item(kDigits);
  int units = -1, tens = -1;
  for (int d = 0; d <= 9 && units < 0; ++d)
    if (Same(571, y, digits, 23 * d, 0, 23, 35)) units = d;
  if (Same(548, y, pack_.Item(kBoardScreen), 548, y, 23, 35)) tens = 0;  // no leading zero
  for (int d = 1; d <= 9 && tens < 0; ++d)
    if (Same(548, y, digits, 23 * d, 0, 23, 35)) tens = d;
  return units < 0 || tens < 0 ? -1 : 10 * tens + units;
}

int Screen::TurnShown() const {
  const QImage& art = pack_.Item(kBoardScreen);
  // The art holds the lit look in the player's slot (row 369) and the empty look in the computer's
  // (row 46); each slot on screen is compared with both.
  auto slot = [&](int top) {
    if (Same(429, top, art, 429, 369, 12, 66)) return 1;  // lit
    if (Same(429, top, art, 429, 46, 12, 66)) return 0;   // empty
    return -1;
  };
  const int computer = slot(46), player = slot(369);
  // Computer lit and player empty gives 2; both empty gives 0; both lit, or either slot
  // unreadable, gives -1.
  if (computer < 0 || player < 0 || (computer && player)) return -1;
  return player ? 1 : computer ? 2 : 0;
}

int Screen::Tallies(int side) const {
  const int y = side == 1 ? 452 : 9;
  const QImage& icon = pack_.Item(kTallyIcon);
  const QImage& art = pack_.Item(kBoardScreen);
  int n = 0;
  bool ended = false;
  // There are 32 slots 9 pixels apart from x 28: an 8-pixel icon, then a 1-pixel gap that must
  // always show the art, the last at x 315. Icons must run unbroken from the left: after the first
  // slot showing bare art, a later icon fails the art check and the row reads -1.
  for (int k = 0; k < 32; ++k) {
    const int x = 28 + 9 * k;
    if (!Same(x + 8, y, art, x + 8, y, 1, 18)) return -1;  // the gap between icons
    if (!ended && Same(x, y, icon, 0, 0, 8, 18)) {
      ++n;
    } else if (Same(x, y, art, x, y, 8, 18)) {
      ended = true;
    } else {
      return -1;
    }
  }
  return n;
}

std::string Screen::StoryStray() const {
  Mask m;
  m.Skip({25, 380, 615, 460});  // the message window with its text and page button
  m.Skip({25, 362, 145, 380});  // the reader's mode tab on the window's corner (SKIP, AUTO, BACK n)
  const int s = FindPicture1Row();
  Point at{};
  // The background may be the backdrop, picture 2, or picture 1 from the row found. Only the
  // backdrop comparison fills `at`, so the message names the backdrop's first difference.
  if (SameOutside(pack_.Item(kBackdrop), 0, m, &at)) return "";
  if (SameOutside(pack_.Item(kPicture2), 0, m, nullptr)) return "";
  if (s >= 0 && SameOutside(pack_.Item(kPicture1), s, m, nullptr)) return "";
  return Where("the story's background differs from the backdrop", at);
}

std::string Screen::BoardScreenStray(bool setup, const Look& look) const {
  const QImage& art = pack_.Item(kBoardScreen);
  const QImage& parts = pack_.Item(kPartsSheet);
  Mask m;
  // These places are skipped for both board scenes; the marks and the turn slots are then checked
  // on their own.
  m.Skip({560, 11, 588, 32});
  m.Skip({590, 8, 624, 34});
  m.Skip({429, 46, 441, 112});
  m.Skip({429, 369, 441, 435});
  m.Skip({469, 376, 519, 426});  // the colour preview, from the first hover on
  // Each mark has two looks in the parts sheet, 21 and 26 rows apart.
  if (!Same(560, 11, parts, 448, 229, 28, 21) && !Same(560, 11, parts, 448, 250, 28, 21)) return "no heroine mark";
  if (!Same(590, 8, parts, 476, 229, 34, 26) && !Same(590, 8, parts, 476, 255, 34, 26)) return "no chapter mark";
  const int turn = TurnShown();
  // In the set-up neither slot may be lit.
  if (turn < 0 || (setup && turn != 0)) return "a turn slot shows neither the marker nor the empty slot";
  Point at{};
  if (setup) {
    m.Skip({116, 189, 319, 239});  // the colour buttons
    m.Skip({116, 291, 166, 341});  // the "!" cards
    m.Skip({269, 291, 319, 341});
    m.Skip({460, 116, 640, 316});  // the prompts, checked below
    if (!SameOutside(art, 0, m, &at)) return Where("the set-up's screen differs from its art", at);
    // The prompt strip shows the art but for the lines of one prompt (or of none), and
    // each line of that prompt shows in its place.
    for (int kind = 0; kind <= 4; ++kind) {
      Mask p;
      p.Skip({0, 0, 640, 116});
      p.Skip({0, 316, 640, 480});
      p.Skip({0, 116, 460, 316});
      p.Skip({469, 376, 519, 426});
      bool linesShow = true;
      if (kind > 0)
        for (int row = 0; row < 4; ++row) {
          const int n = int(QString::fromUtf8(kPrompts[kind - 1][row]).size());
          if (n == 0) continue;
          // The box is 20 pixels per UTF-16 unit of the line, from x 466 with margins, clamped at
          // the screen's edge. Five units give 466 … 574; nine give 654, clamped to 640. It spans
          // 2 rows above the line's row to 22 rows below it.
          const Box line{466, kPromptRows[row] - 2, std::min(640, 470 + 20 * n + 4), kPromptRows[row] + 22};
          p.Skip(line);
          linesShow = linesShow && !Same(line.l, line.t, art, line.l, line.t, line.r - line.l, line.b - line.t);
        }
      if (linesShow && SameOutside(art, 0, p, &at)) return "";
    }
    // `at` holds the first difference of the last SameOutside that ran; kind 0 always runs one.
    return Where("the prompt strip shows more than one prompt's lines", at);
  }
  // Play: the board and the side panel.
  m.Skip({13, 35, 422, 444});   // the board, checked below
  m.Skip({28, 9, 316, 27});     // the tally rows
  m.Skip({28, 452, 316, 470});
  m.Skip({337, 9, 411, 27});    // the computer's pass mark
  m.Skip({335, 449, 415, 473}); // the pass button
  m.Skip({548, 61, 594, 96});   // the counters
  m.Skip({548, 384, 594, 419});
  m.Skip({446, 147, 630, 331}); // the miniature
  if (!SameOutside(art, 0, m, &at)) return Where("the board screen differs from its art", at);
  const QImage& back = pack_.Item(look.heroine == 1 ? kBoardBack2 : kBoardBack1);
  // The board area is masked above, so only its nine vertical and nine horizontal grid lines are
  // checked, against the back at 0, 51 … 408.
  for (int k = 0; k < 9; ++k) {  // the grid lines of the heroine's board
    if (!Same(13 + 51 * k, 35, back, 51 * k, 0, 1, 409)) return "a grid line of the board differs from the board";
    if (!Same(13, 35 + 51 * k, back, 0, 51 * k, 409, 1)) return "a grid line of the board differs from the board";
  }
  if (Tallies(1) < 0 || Tallies(2) < 0) return "a tally row shows more than icons";
  // Each of these places shows either its bare art or the one thing allowed there.
  if (!Same(337, 9, art, 337, 9, 74, 18) && !ComputerPassMarkShown()) return "the pass mark's place shows something else";
  if (!Same(335, 449, art, 335, 449, 80, 24) && !PassButtonShown()) return "the pass button's place shows something else";
  // The counters show a number each, or (during the opening, before the first count) nothing.
  for (int y : {61, 384})
    if (Counter(y == 384 ? 1 : 2) < 0 && !Same(548, y, art, 548, y, 46, 35)) return "a counter shows no number";
  return "";
}

std::string Screen::Stray(Scene scene, const Look& look) const {
  Point at{};
  switch (scene) {
    case Scene::Title: {
      const QImage& art = pack_.Item(kTitle);
      const QImage& buttons = pack_.Item(kTitleButtons);
      Mask m;
      m.Skip({273, 225, 371, 250});
      m.Skip({273, 300, 371, 350});
      if (!SameOutside(art, 0, m, &at)) return Where("the title differs from its art", at);
      // Rows 0, 3 and 4 of the buttons sheet sit at y 225, 300 and 325 on screen, each in three
      // looks at columns 0, 98 and 196; row 3 may also show the bare art.
      for (int r : {0, 3, 4}) {
        const int y = 225 + 25 * r;
        bool ok = r == 3 && Same(273, y, art, 273, y, 98, 25);
        for (int c = 0; c < 3 && !ok; ++c) ok = Same(273, y, buttons, 98 * c, 25 * r, 98, 25);
        if (!ok) return "title button row " + std::to_string(r) + " shows none of its looks";
      }
      return "";
    }
    case Scene::OrderChoice: {
      const QImage& art = pack_.Item(kOrderChoice);
      Mask m;
      m.Skip({200, 100, 440, 130});
      m.Skip({182, 220, 302, 290});
      m.Skip({330, 220, 450, 290});
      if (!SameOutside(pack_.Item(kBackdrop), 0, m, &at)) return Where("the order choice differs from the backdrop", at);
      if (!Same(200, 100, art, 0, 0, 240, 30)) return "no heading";
      // Each option has three looks stacked 70 rows apart below the 30-row heading, the left one
      // from column 0 and the right one from column 120.
      for (int side = 0; side < 2; ++side) {
        bool ok = false;
        for (int look = 0; look < 3 && !ok; ++look)
          ok = Same(side ? 330 : 182, 220, art, 120 * side, 30 + 70 * look, 120, 70);
        if (!ok) return "an order option shows none of its looks";
      }
      return "";
    }
    case Scene::HeroineChoice: {
      const QImage& parts = pack_.Item(kPartsSheet);
      Mask m;
      m.Skip({136, 50, 504, 95});
      m.Skip({140, 150, 290, 300});
      m.Skip({350, 150, 500, 300});
      // The question's band is skipped but not checked.
      m.Skip({200, 375, 480, 410});  // the question
      if (!SameOutside(pack_.Item(kBackdrop), 0, m, &at)) return Where("the heroine choice differs from the backdrop", at);
      // Portrait h has two looks, at rows 0 and 150 of column 150 × h.
      for (int h = 0; h < 2; ++h)
        if (!Same(h ? 350 : 140, 150, parts, 150 * h, 0, 150, 150) && !Same(h ? 350 : 140, 150, parts, 150 * h, 150, 150, 150))
          return "a portrait shows neither of its looks";
      return "";
    }
    case Scene::Story: return StoryStray();
    case Scene::Picture: {
      // The same whole-picture test SeenScene uses.
      const int s = FindPicture1Row();
      if ((s >= 0 && Same(0, 0, pack_.Item(kPicture1), 0, s, 640, 480)) || Same(0, 0, pack_.Item(kPicture2), 0, 0, 640, 480))
        return "";
      return "the picture is not whole";
    }
    case Scene::Gallery: {
      const QImage& art = pack_.Item(kGallery);
      Mask m;
      m.Skip({58, 45, 132, 119});
      m.Skip({283, 120, 357, 194});
      if (!SameOutside(art, 0, m, &at)) return Where("the gallery differs from its wall", at);
      for (int n = 0; n < 2; ++n) {
        // Each thumbnail place shows either the bare wall or thumbnail n from the parts sheet at
        // column 300 + 74 × n, row 229.
        const int x = n ? 283 : 58, y = n ? 120 : 45;
        if (!Same(x, y, art, x, y, 74, 74) && !Same(x, y, pack_.Item(kPartsSheet), 300 + 74 * n, 229, 74, 74))
          return "a thumbnail's place shows neither the wall nor the thumbnail";
      }
      return "";
    }
    case Scene::Ending: {
      Mask m;
      // The ending's two text bands are skipped, and nothing in them is checked.
      m.Skip({95, 195, 560, 232});
      m.Skip({295, 375, 620, 412});
      if (!SameOutside(pack_.Item(kBackdrop), 0, m, &at)) return Where("the ending differs from the backdrop", at);
      return "";
    }
    case Scene::MatchSetup: return BoardScreenStray(true, look);
    case Scene::Match: return BoardScreenStray(false, look);
    // The lost match and unknown scenes get no check.
    default: return "";
  }
}

}  // namespace seen
