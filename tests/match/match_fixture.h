// A game on a fixture pack whose match sheets have one flat colour per cut-out, so every
// look of a board cell, digit, mark and miniature is a known pixel; and helpers to drive
// the board screen on the simulated host.
#pragma once
#include <gtest/gtest.h>

#include <QPainter>
#include <string>
#include <vector>

#include "reversi/random_source.h"
#include "tests/support/fixture_pack.h"
#include "tests/support/screen_reader.h"

namespace matchfx {

using fixture::ItemColour;
using fixture::ItemIndex;

// The see-through colour every keyed cell of the sheets has in its top-left pixel.
constexpr uint32_t kKey = 0x00FF00;
// ofsPieces cell in column c (x = 50c) and row r (y = 50r).
inline uint32_t Piece(int c, int r) { return 0x800000u | uint32_t(c) << 12 | uint32_t(r) << 4 | 0x1u; }
// ofsFlipFrames cell in column c and row r.
inline uint32_t Frame(int c, int r) { return 0x400000u | uint32_t(c) << 12 | uint32_t(r) << 4 | 0x2u; }
inline uint32_t Digit(int d) { return 0x200000u | uint32_t(d) << 8 | 0x3u; }
inline uint32_t HeroineMark(int h) { return 0xE00000u | uint32_t(h) << 4 | 0x4u; }
inline uint32_t ChapterMark(int c) { return 0xE10000u | uint32_t(c) << 4 | 0x5u; }
inline uint32_t Miniature(int h) { return h == 0 ? 0x60A0C0u : 0xA06040u; }
constexpr uint32_t kFlash = 0x8090A0;
constexpr uint32_t kLitMarker = 0x33CC33;  // the board art's lit slot, which becomes TurnMarker
constexpr uint32_t kPassNormal = 0xAA0001, kPassPressed = 0xAA0002, kPassMark = 0xAA0003;
inline const uint32_t kBoardScreen = ItemColour(ItemIndex(ofsBoardScreen));
inline const uint32_t kTally = ItemColour(ItemIndex(ofsTallyIcon));
inline uint32_t BoardBack(int h) { return ItemColour(ItemIndex(h == 0 ? ofsBoardBack1 : ofsBoardBack2)); }
// A colour darkened to 40/255, as the dim miniature shows it.
inline uint32_t Dim(uint32_t c) {
  auto ch = [&](int s) { return ((c >> s) & 0xFF) * 0x28 / 255 << s; };
  return ch(16) | ch(8) | ch(0);
}

inline void Fill(QImage& img, int l, int t, int r, int b, uint32_t rgb) {
  QPainter p(&img);
  p.fillRect(QRect(l, t, r - l, b - t), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

inline fixture::PackRecipe MatchPack() {
  fixture::PackRecipe recipe;
  recipe.paint = [](int index, QImage& img) {
    if (index == ItemIndex(ofsPieces) || index == ItemIndex(ofsFlipFrames)) {
      const bool pieces = index == ItemIndex(ofsPieces);
      for (int c = 0; c < 7; ++c)
        for (int r = 0; r < (pieces ? 8 : 2); ++r) {
          Fill(img, 50 * c, 50 * r, 50 * c + 50, 50 * r + 50, pieces ? Piece(c, r) : Frame(c, r));
          img.setPixel(50 * c, 50 * r, QColor(0, 255, 0).rgb());
        }
    } else if (index == ItemIndex(ofsDigits)) {
      for (int d = 0; d < 10; ++d) Fill(img, 23 * d, 0, 23 * d + 23, 35, Digit(d));
    } else if (index == ItemIndex(ofsPartsSheet)) {
      for (int h = 0; h < 2; ++h) {
        Fill(img, 300 + 184 * h, 0, 484 + 184 * h, 184, Miniature(h));
        Fill(img, 448, 229 + 21 * h, 476, 250 + 21 * h, HeroineMark(h));
      }
      for (int c = 1; c <= 2; ++c) Fill(img, 476, 229 + 26 * (c - 1), 510, 255 + 26 * (c - 1), ChapterMark(c));
      Fill(img, 510, 229, 533, 252, kFlash);
    } else if (index == ItemIndex(ofsBoardScreen)) {
      Fill(img, 429, 369, 441, 435, kLitMarker);
    } else if (index == ItemIndex(ofsPassButton)) {
      Fill(img, 0, 0, 80, 24, kPassNormal);
      Fill(img, 0, 24, 80, 48, kPassPressed);
      Fill(img, 0, 48, 74, 66, kPassMark);
    }
  };
  return recipe;
}

// Board cell (x, y): its top-left pixel (keyed in every sprite, so it shows what lay
// under the sprite) and its centre.
using seen::CellLeft;
using seen::CellTop;
inline int CellX(int x) { return seen::CellCentre(x, 1).x; }
inline int CellY(int y) { return seen::CellCentre(1, y).y; }
// The centre of miniature cell (x, y) on the screen, and in MiniBoard.
inline int MiniX(int x) { return 446 + 23 * (x - 1) + 10; }
inline int MiniY(int y) { return 147 + 23 * (y - 1) + 10; }

inline std::vector<std::string> Effects(const plat::SimHost& host) {
  std::vector<std::string> names;
  for (const auto& s : host.sounds) names.push_back(s.path.substr(s.path.rfind('/') + 1));
  return names;
}

struct MatchTest : ::testing::Test {
  MatchTest() : game(MatchPack()) {
    game.ToTitle();
    EXPECT_EQ(F().State.Scene, scTitle);
  }
  TForm1& F() { return *game.form; }
  plat::SimHost& H() { return game.host; }
  uint32_t Screen(int x, int y) { return F().ImageBa.Pixel(x, y); }
  uint32_t Back(int x, int y) { return F().BackBuffer->Pixel(x, y); }
  uint32_t Cell(int x, int y) { return Screen(CellX(x), CellY(y)); }

  // Sets the next turn-order draw: the one made at the virtual time now + `afterMs`.
  void FixDraw(int32_t orderDraw, uint64_t afterMs = 0) {
    const int want = orderDraw == 2 ? 1 : 0;
    for (int64_t b = 12 * 3600 * 1000;; ++b) {
      if (DrawBelow(NextSeed(uint32_t(b + int64_t(H().NowMs() + afterMs))), 2) == want) {
        H().timeOfDayBase = b;
        return;
      }
    }
  }
  // The board set-up of a story's match, entered from the title, run to its ready state.
  void ToSetUp(uint8_t orderMode, uint8_t heroine = 0, uint8_t chapter = 1) {
    F().State.OrderMode = orderMode;
    F().State.Heroine = heroine;
    F().State.Chapter = chapter;
    F().SetScene(scMatchSetup, rtHeroine);
    H().RunUntilIdle();
    ASSERT_EQ(F().State.Scene, scMatchSetup);
    ASSERT_FALSE(F().G_Timer.Enabled());
  }
  // From the set-up: takes colour `colour` and, in random mode, picks the "!" in column
  // `pick` with the draw fixed to `draw`; runs to the end of the opening (StartMatch).
  void ToMatch(int colour, int draw = 1, int pick = 3) {
    if (F().State.OrderMode == 1) FixDraw(draw);
    H().Click(CellX(colour + 2), CellY(4));
    if (F().State.OrderMode == 1) {
      ASSERT_EQ(F().State.Scene, scMatchSetup);
      H().Click(CellX(pick), CellY(6));
      ASSERT_EQ(F().FirstMover, draw);
    }
    // Reveal, wipe, ready phase and the opening: until Koma_Timer has put the fourth piece.
    for (int i = 0; i < 10000 && !(F().State.Scene == scMatch && F().Rv.MatchPhase != mpIdle); ++i) H().Advance(1);
    ASSERT_NE(F().Rv.MatchPhase, mpIdle);
    ASSERT_FALSE(F().Koma_Timer.Enabled());
  }
  // Places a position written as eight rows of "." empty, "o" player, "x" computer.
  void SetBoard(const std::vector<std::string>& rows) {
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 8; ++x) {
        const char c = rows[size_t(y - 1)][size_t(x - 1)];
        F().Rv.Board[x][y] = c == 'o' ? 1 : c == 'x' ? 2 : 0;
      }
  }
  fixture::Game game;
};

}  // namespace matchfx
