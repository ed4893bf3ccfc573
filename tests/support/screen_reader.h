// Reading the game's screen as a player sees it. The references are the pack's own
// pictures, decoded by Qt's BMP reader straight from the pack file (not through the
// game's pack code): the pieces, the digits, the turn marker, the buttons and the
// screens' art. From a screen's pixels the reader tells the scene, the board, the
// counters, whose turn the marker shows, and whether a ready screen shows anything
// beyond what may legitimately be drawn over its art.
#pragma once
#include <QImage>
#include <cstdint>
#include <string>

#include "tests/support/rules_model.h"

namespace seen {

// ---- where things are on the screen

// The top-left pixel of board cell (x, y), 1 … 8, and the one cell-centre function of
// the tests: every test that points at a cell points at its centre.
constexpr int CellLeft(int x) { return 14 + 51 * (x - 1); }
constexpr int CellTop(int y) { return 36 + 51 * (y - 1); }
struct Point {
  int x, y;
};
constexpr Point CellCentre(int x, int y) { return {CellLeft(x) + 25, CellTop(y) + 25}; }

// Buttons a player clicks, at the middle of their faces.
constexpr Point kStartButton{320, 237}, kGalleryButton{320, 315}, kExitButton{320, 341};
constexpr Point kRandomOrder{244, 256}, kPlayerFirst{395, 256};
constexpr Point kFirstHeroine{215, 225}, kSecondHeroine{350 + 75, 225};
constexpr Point kPageButton{575, 445}, kPassButton{375, 461};

// ---- the pack's pictures

class Pack {
 public:
  // Reads every picture of the pack file at `path`; Error() tells what failed.
  explicit Pack(const std::string& path);
  const std::string& Error() const { return error_; }
  // Picture `index` (pack order, 0 … 18) in the screen's pixel format.
  const QImage& Item(int index) const { return items_[index]; }

 private:
  QImage items_[19];
  std::string error_;
};

// Pack order, as the pack tool writes it.
enum Item {
  kLogo, kPageButtonArt, kBackdrop, kTitle, kGallery, kBoardScreen, kPassButtonArt, kPieces, kFlipFrames,
  kLossBanner, kTallyIcon, kOrderChoice, kDigits, kTitleButtons, kPartsSheet, kPicture1, kPicture2,
  kBoardBack1, kBoardBack2
};

enum class Scene { Unknown, Title, OrderChoice, HeroineChoice, Story, Picture, MatchSetup, Match, MatchLost, Gallery, Ending };
const char* SceneName(Scene s);

// The match as the player chose it: the heroine (0, 1) picks the board, the colour (1 … 4) the pieces.
struct Look {
  int heroine = 0;
  int colour = 1;
};

class Mask;

class Screen {
 public:
  Screen(const Pack& pack, const QImage& screen);

  // The scene the screen shows (when it is ready: no wipe in the middle).
  Scene SeenScene() const;

  // One board cell: kEmpty, kPlayer, kComputer, or -1 when the cell shows none of those
  // looks exactly (a turning frame, a stray drawing).
  int CellAt(int x, int y, const Look& look) const;
  // The whole board; false (with the first unreadable cell in `why`) when a cell shows
  // none of the three looks.
  bool ReadBoard(const Look& look, model::Board* board, std::string* why = nullptr) const;
  // The counter of side 1 (the player) or 2 (the computer) as its digits show it; -1
  // when the boxes show something else.
  int Counter(int side) const;
  // The side whose slot shows the lit turn marker: 1 the player, 2 the computer, 0 none;
  // -1 when a slot shows neither the marker nor the empty slot, or both are lit.
  int TurnShown() const;
  bool PassButtonShown() const;      // the pass button, normal or pressed
  bool ComputerPassMarkShown() const;
  bool PageButtonShown() const;      // the page button, normal or pressed, on the story screen
  // The icons in a side's tally row (from the left), -1 when the row shows something else.
  int Tallies(int side) const;

  // What a ready screen of `scene` shows beyond its art and the things legitimately drawn
  // over it; empty when nothing. For the board screens, `look` names the board back.
  std::string Stray(Scene scene, const Look& look) const;

  // Pixel comparisons: the screen at (dx, dy) against (sx, sy, w, h) of `src`, hard or
  // keyed (the key is the cut-out's own top-left colour; keyed pixels must show `under`
  // at (ux, uy) …).
  bool Same(int dx, int dy, const QImage& src, int sx, int sy, int w, int h) const;
  bool SameKeyed(int dx, int dy, const QImage& src, int sx, int sy, int w, int h, const QImage& under, int ux,
                 int uy) const;

  const QImage& Image() const { return img_; }

 private:
  // The screen (0, 0, 640, 480) against `art` from its row artTop, leaving out the
  // rectangles of `skip`; the first differing pixel in `at`.
  bool SameOutside(const QImage& art, int artTop, const Mask& skip, Point* at) const;
  int FindPicture1Row() const;
  std::string StoryStray() const;
  std::string BoardScreenStray(bool setup, const Look& look) const;
  const Pack& pack_;
  QImage img_;
};

}  // namespace seen
