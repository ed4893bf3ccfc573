#include "app/board_aids.h"

#include <algorithm>

#include "app/form.h"

using plat::Rect;

namespace {

// What a board key does.
enum class BoardAction { None, MoveLeft, MoveRight, MoveUp, MoveDown, Column, Row, Place };

struct BoardKey {
  plat::Key key;
  BoardAction action;
  int value;  // the column or row a letter or digit jumps to
};

// Every key the board reads, in one table.
constexpr BoardKey kBoardKeyTable[] = {
    {plat::Key::Left, BoardAction::MoveLeft, 0},   {plat::Key::Right, BoardAction::MoveRight, 0},
    {plat::Key::Up, BoardAction::MoveUp, 0},       {plat::Key::Down, BoardAction::MoveDown, 0},
    {plat::Key::A, BoardAction::Column, 1},        {plat::Key::B, BoardAction::Column, 2},
    {plat::Key::C, BoardAction::Column, 3},        {plat::Key::D, BoardAction::Column, 4},
    {plat::Key::E, BoardAction::Column, 5},        {plat::Key::F, BoardAction::Column, 6},
    {plat::Key::G, BoardAction::Column, 7},        {plat::Key::H, BoardAction::Column, 8},
    {plat::Key::Digit1, BoardAction::Row, 1},      {plat::Key::Digit2, BoardAction::Row, 2},
    {plat::Key::Digit3, BoardAction::Row, 3},      {plat::Key::Digit4, BoardAction::Row, 4},
    {plat::Key::Digit5, BoardAction::Row, 5},      {plat::Key::Digit6, BoardAction::Row, 6},
    {plat::Key::Digit7, BoardAction::Row, 7},      {plat::Key::Digit8, BoardAction::Row, 8},
    {plat::Key::Enter, BoardAction::Place, 0},     {plat::Key::Space, BoardAction::Place, 0},
};

// Board cell (x, y) on the screen: 50×50 from its top-left pixel.
int CellLeft(int x) { return 14 + 51 * (x - 1); }
int CellTop(int y) { return 36 + 51 * (y - 1); }
bool IsCorner(int x, int y) { return (x == 1 || x == 8) && (y == 1 || y == 8); }

// The pass button's middle, where the key presses it.
constexpr int kPassX = 375, kPassY = 461;
// While level 6 thinks past the turn's own pause, the turn timer looks every so often.
constexpr int kThinkPollMs = 20;

// The looks drawn over a cell.
constexpr uint32_t kDotFill = 0xFFF0B0;    // a legal cell: a pale dot …
constexpr uint32_t kDotRim = 0x302010;     // … with a dark rim, seen on any board
constexpr uint32_t kLastFill = 0xE02828;   // the last piece placed: a red square …
constexpr uint32_t kLastRim = 0xFFFFFF;    // … edged in white, seen on either colour
constexpr uint32_t kCursorEdge = 0x201000; // the cursor: a dark outer line …
constexpr uint32_t kCursorFill = 0xFFC020; // … and two gold lines inside it

void DrawDot(plat::Bitmap& screen, int l, int t) {
  for (int dy = -5; dy <= 5; ++dy)
    for (int dx = -5; dx <= 5; ++dx) {
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 12)
        screen.SetPixel(l + 25 + dx, t + 25 + dy, kDotFill);
      else if (d2 <= 25)
        screen.SetPixel(l + 25 + dx, t + 25 + dy, kDotRim);
    }
}

void DrawLastMark(plat::Bitmap& screen, int l, int t) {
  for (int y = 20; y < 30; ++y)
    for (int x = 20; x < 30; ++x)
      screen.SetPixel(l + x, t + y, (x == 20 || x == 29 || y == 20 || y == 29) ? kLastRim : kLastFill);
}

void DrawCursorFrame(plat::Bitmap& screen, int l, int t) {
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const int edge = std::min(std::min(x, y), std::min(49 - x, 49 - y));
      if (edge == 0)
        screen.SetPixel(l + x, t + y, kCursorEdge);
      else if (edge <= 2)
        screen.SetPixel(l + x, t + y, kCursorFill);
    }
}

search::Bits SideBits(const ReversiState& rv, int32_t side) {
  search::Bits bits = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (rv.Board[x][y] == side) bits |= search::Bits{1} << search::BitOf(x, y);
  return bits;
}

}  // namespace

// ---- the 設定 choices

void BoardAids::SetChosenLevel(int level) { chosen_ = level >= 1 && level <= kSearchLevel ? level : 0; }

void BoardAids::SetMarkLastMove(bool on) {
  markLast_ = on;
  Refresh();
}

void BoardAids::SetMarkLegalCells(bool on) {
  markLegal_ = on;
  Refresh();
}

// ---- the match's calls

void BoardAids::MatchStarts() {
  MatchLeft();
  lastX_ = lastY_ = 0;
  plainX_ = plainY_ = 0;
  for (auto& column : drawn_)
    for (uint8_t& cell : column) cell = ovNone;
}

void BoardAids::MatchLeft() {
  thinker_.Drop();
  if (savedInterval_ > 0) {
    form_.Play_Timer.SetInterval(savedInterval_);
    savedInterval_ = 0;
  }
}

void BoardAids::ComputerToMove() {
  const ReversiState& rv = form_.Rv;
  if (rv.ComputerLevel != kSearchLevel) return;
  thinker_.Start(SideBits(rv, kComputer), SideBits(rv, kPlayer), thinkMs_);
}

bool BoardAids::ChooseComputerMove() {
  ReversiState& rv = form_.Rv;
  if (rv.ComputerLevel != kSearchLevel) {
    MatchLeft();  // a level chosen in the menu while level 6 thought: its search goes
    ChooseMove(rv, form_.Random);
    return true;
  }
  const search::Bits own = SideBits(rv, kComputer), opp = SideBits(rv, kPlayer);
  search::Result result;
  if (!thinker_.Take(own, opp, result)) {
    if (!thinker_.Started(own, opp)) thinker_.Start(own, opp, thinkMs_);
    // The turn's pause is over and the search goes on: look again soon, and give the
    // timer its own pace back once the move is made.
    if (savedInterval_ == 0) {
      savedInterval_ = form_.Play_Timer.Interval();
      form_.Play_Timer.SetInterval(kThinkPollMs);
    }
    return false;
  }
  if (savedInterval_ > 0) {
    form_.Play_Timer.SetInterval(savedInterval_);
    savedInterval_ = 0;
  }
  rv.SelX = rv.SelY = 0;
  if (result.move >= 0) {
    const int x = result.move % 8 + 1, y = result.move / 8 + 1;
    if (rv.Marks[x][y] == kMarkActive) {
      rv.SelX = x;
      rv.SelY = y;
    }
  }
  // The game's own rules have the last word: a cell they do not mark is never played.
  for (int y = 1; y <= 8 && rv.SelX == 0; ++y)
    for (int x = 1; x <= 8 && rv.SelX == 0; ++x)
      if (rv.Marks[x][y] == kMarkActive) {
        rv.SelX = x;
        rv.SelY = y;
      }
  return true;
}

void BoardAids::PiecePlaced() {
  const ReversiState& rv = form_.Rv;
  lastX_ = plainX_ = rv.SelX;
  lastY_ = plainY_ = rv.SelY;
  // The piece was drawn over what lay on its cell: a dot or the cursor there is drawn
  // again with the piece under it, a clean cell just gets the mark.
  Refresh();
}

void BoardAids::BoardRedrawn() {
  // Every piece is drawn again in its settled look, without what lay over it.
  plainX_ = plainY_ = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (form_.Rv.Board[x][y] != kEmpty) drawn_[x][y] = ovNone;
  Refresh();
}

void BoardAids::TurnChanged() { Refresh(); }

// ---- input

bool BoardAids::KeyDown(plat::Key key) {
  if (form_.State.Scene != scMatch) return false;
  const BoardKey* entry = nullptr;
  for (const BoardKey& k : kBoardKeyTable)
    if (k.key == key) entry = &k;
  if (!entry) return false;
  const int32_t phase = form_.Rv.MatchPhase;
  if (phase != mpPlayer && phase != mpPlayerMustPass) return true;
  if (form_.G_Timer.Enabled() || form_.Play_Timer.Enabled() || form_.Koma_Timer.Enabled()) return true;
  if (form_.State.HitCode > 0) return true;  // a pointer press still holds the button
  const bool shown = cursorOn_;
  cursorOn_ = true;
  switch (entry->action) {
    case BoardAction::MoveLeft:
      if (shown && cursorX_ > 1) --cursorX_;
      break;
    case BoardAction::MoveRight:
      if (shown && cursorX_ < 8) ++cursorX_;
      break;
    case BoardAction::MoveUp:
      if (shown && cursorY_ > 1) --cursorY_;
      break;
    case BoardAction::MoveDown:
      if (shown && cursorY_ < 8) ++cursorY_;
      break;
    case BoardAction::Column:
      cursorX_ = entry->value;
      break;
    case BoardAction::Row:
      cursorY_ = entry->value;
      break;
    case BoardAction::Place:
      // A press and a release where a click would be: the click's own guards, sound,
      // flips and timing follow.
      if (phase == mpPlayerMustPass) {
        // The cursor goes first: a pass can end the match, whose final board is kept.
        cursorOn_ = false;
        Refresh();
        form_.ImageBaMouseDown(plat::MouseButton::Left, kPassX, kPassY);
        form_.ImageBaMouseUp(plat::MouseButton::Left, kPassX, kPassY);
      } else if (shown) {
        const int x = CellLeft(cursorX_) + 25, y = CellTop(cursorY_) + 25;
        form_.ImageBaMouseDown(plat::MouseButton::Left, x, y);
        form_.ImageBaMouseUp(plat::MouseButton::Left, x, y);
      }
      break;
    case BoardAction::None:
      break;
  }
  Refresh();
  return true;
}

void BoardAids::PointerMoved(int x, int y) {
  if (x == pointerX_ && y == pointerY_) return;
  pointerX_ = x;
  pointerY_ = y;
  if (!cursorOn_) return;
  cursorOn_ = false;
  Refresh();
}

// ---- drawing over the cells

bool BoardAids::InMatch() const {
  const int32_t phase = form_.Rv.MatchPhase;
  return form_.State.Scene == scMatch && form_.BackBuffer && phase >= mpPlayer && phase <= mpPlayerMustPass;
}

bool BoardAids::PlayersTurn() const {
  const int32_t phase = form_.Rv.MatchPhase;
  return phase == mpPlayer || phase == mpPlayerMustPass;
}

void BoardAids::Refresh() {
  // The cursor lives within one turn of the player's, however the turn was played.
  if (!PlayersTurn()) cursorOn_ = false;
  if (!InMatch()) return;
  const ReversiState& rv = form_.Rv;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      uint8_t want = ovNone;
      if (markLegal_ && rv.MatchPhase == mpPlayer && rv.Board[x][y] == kEmpty && rv.Marks[x][y] == kMarkActive)
        want |= ovDot;
      if (markLast_ && x == lastX_ && y == lastY_) want |= ovLast;
      if (cursorOn_ && PlayersTurn() && x == cursorX_ && y == cursorY_) want |= ovCursor;
      if (want == drawn_[x][y]) continue;
      // Mark the cell as drawn again first: should the pack fail under the redraw, the
      // next refresh tries again instead of leaving a stale look believed gone.
      drawn_[x][y] = ovDot | ovLast | ovCursor;
      RedrawBase(x, y);
      DrawOverlay(x, y, want);
      drawn_[x][y] = want;
    }
}

// The cell as the match left it: the board's picture, and its piece in the look the
// match drew it in (a corner's own look only once the count has redrawn it).
void BoardAids::RedrawBase(int x, int y) {
  const int l = CellLeft(x), t = CellTop(y);
  const Rect cell{l, t, l + 50, t + 50};
  form_.ImageBa.CopyRect(cell, *form_.BackBuffer, cell);
  const int32_t v = form_.Rv.Board[x][y];
  if (v != kPlayer && v != kComputer) return;
  const int h = 100 * (form_.PieceColour - 1) + 50 * (v - 1);
  const int sx = IsCorner(x, y) && !(x == plainX_ && y == plainY_) ? 300 : 0;
  form_.DrawPackSprite(Rect{sx, h, sx + 50, h + 50}, cell, ofsPieces, 0);
}

void BoardAids::DrawOverlay(int x, int y, uint8_t what) {
  const int l = CellLeft(x), t = CellTop(y);
  if (what & ovDot) DrawDot(form_.ImageBa, l, t);
  if (what & ovLast) DrawLastMark(form_.ImageBa, l, t);
  if (what & ovCursor) DrawCursorFrame(form_.ImageBa, l, t);
}
