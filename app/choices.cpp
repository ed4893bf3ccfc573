// The choices of each screen. Their places are the places the pointer handlers take:
// each point lies inside its hit area, its rectangle is the button as drawn.
#include "app/choices.h"

#include "app/form.h"

namespace choices {

namespace {

// Builds one Choice from an id, a label, a description, the drawn rectangle and the click point
// (x, y). Callers pass a ringOutset of 0 where buttons sit edge to edge.
Choice Make(int id, const QString& name, const QString& description, plat::Rect rect, int x, int y,
            int ringOutset = 3) {
  Choice c;
  c.button.id = id;
  c.button.name = name;
  c.button.description = description;
  c.button.rect = rect;
  c.button.x = x;
  c.button.y = y;
  c.ringOutset = ringOutset;
  return c;
}

// Board cell (x, y), counted from 1, is a 50-pixel square on a 51-pixel pitch from (14, 36).
// Cell(3, 4) gives left 14 + 102 = 116 and top 36 + 153 = 189, so {116, 189, 166, 239}.
plat::Rect Cell(int x, int y) {
  const int l = 14 + 51 * (x - 1), t = 36 + 51 * (y - 1);
  return plat::Rect{l, t, l + 50, t + 50};
}

}  // namespace

// Input is taken only when all three timers are stopped and HitCode is not positive.
bool TakesInput(const TForm1& f) {
  return !f.G_Timer.Enabled() && !f.Play_Timer.Enabled() && !f.Koma_Timer.Enabled() && f.State.HitCode <= 0;
}

std::vector<Choice> OnScreen(const TForm1& f) {
  std::vector<Choice> out;
  // A nonzero Tag also gives an empty list, just as Access::Describe then leaves the screen empty.
  if (!TakesInput(f) || f.Tag != 0) return out;
  switch (f.State.Scene) {
    // The ギャラリー and おわる rectangles touch at y 325, so these rings get outset 0 and stay on the
    // buttons' own edges.
    case scTitle:
      // The hit bands of ギャラリー and おわる lie a little below the buttons as drawn.
      out.push_back(Make(chStart, QStringLiteral("はじめから"), QStringLiteral("新しく物語を始めます"),
                         {273, 225, 371, 250}, 320, 237, 0));
      // The gallery button is listed only once PictureSeen[1] or PictureSeen[2] is positive.
      if (f.State.PictureSeen[1] > 0 || f.State.PictureSeen[2] > 0)
        out.push_back(Make(chGallery, QStringLiteral("ギャラリー"), QStringLiteral("見た絵を見ます"),
                           {273, 300, 371, 325}, 320, 315, 0));
      out.push_back(Make(chExit, QStringLiteral("おわる"), QStringLiteral("ゲームを終わります"),
                         {273, 325, 371, 350}, 320, 341, 0));
      break;
    case scOrderChoice:
      out.push_back(Make(chOrderRandom, QStringLiteral("ランダム"), QStringLiteral("先攻・後攻をくじで決める"),
                         {182, 220, 302, 290}, 244, 256));
      out.push_back(Make(chOrderFirst, QStringLiteral("先攻"), QStringLiteral("いつもあなたから打つ"),
                         {330, 220, 450, 290}, 395, 256));
      break;
    case scHeroineChoice:
      out.push_back(Make(chFirstSister, QStringLiteral("りのは"), QStringLiteral("りのはの物語を読みます"),
                         {140, 150, 290, 300}, 215, 225));
      out.push_back(Make(chSecondSister, QStringLiteral("ゆぜり"), QStringLiteral("ゆぜりの物語を読みます"),
                         {350, 150, 500, 300}, 425, 225));
      break;
    case scStory:
      // The page button of a live page (not while looking back or with the window hidden).
      if (f.Reading.LookBack() == 0 && !f.Reading.WindowHidden() && !f.Reading.Pages().empty())
        out.push_back(Make(chNextPage, QStringLiteral("つぎへ"), QStringLiteral("次のページへ"),
                           {540, 435, 610, 455}, 575, 445));
      break;
    case scMatchSetup:
      if (f.PieceColour == 0) {
        static const char* const kColours[4] = {"黄", "紫", "赤", "黄緑"};
        // Colour k, from 1 to 4, sits on row 4 in column k + 2, with id chColour + k (32 for the
        // second colour), clicked at the cell's centre.
        for (int k = 1; k <= 4; ++k) {
          const plat::Rect r = Cell(k + 2, 4);
          out.push_back(Make(chColour + k, QString::fromUtf8(kColours[k - 1]), QStringLiteral("この色の石で打ちます"),
                             r, r.Left + 25, r.Top + 25, 0));
        }
      } else if (f.OrderDraw != 0 && f.FirstMover == 0) {
        // The two cards lie on row 6 in columns 3 and 6, with ids 43 and 46, and are listed only
        // while OrderDraw is set and FirstMover is still 0.
        for (int column : {3, 6}) {
          const plat::Rect r = Cell(column, 6);
          out.push_back(Make(chCard + column, column == 3 ? QStringLiteral("左の「！」") : QStringLiteral("右の「！」"),
                             QStringLiteral("めくって先攻・後攻を見ます"), r, r.Left + 25, r.Top + 25, 0));
        }
      }
      break;
    case scMatch:
      // The click point (375, 461) is the same point BoardAids presses for a pass.
      if (f.Rv.MatchPhase == mpPlayerMustPass)
        out.push_back(Make(chPass, QStringLiteral("パス"), QStringLiteral("置ける所がないので、あいての番にします"),
                           {335, 449, 415, 473}, 375, 461));
      break;
    case scGallery:
      // Only seen pictures are listed. ThumbPos(n, 3) gives the thumbnail's top-left corner, and
      // the click lands at the middle of its 74-pixel square.
      for (int n = 1; n <= 2; ++n) {
        if (f.State.PictureSeen[n] == 0) continue;
        const TForm1::Point p = TForm1::ThumbPos(n, 3);
        out.push_back(Make(chPicture + n, n == 1 ? QStringLiteral("星空のくすのき") : QStringLiteral("夕日の居間"),
                           QStringLiteral("見た絵"), {p.x, p.y, p.x + 74, p.y + 74}, p.x + 37, p.y + 37));
      }
      break;
    case scEnding:
      // A click anywhere returns to the title; the line that says so is the button.
      out.push_back(Make(chToTitle, QStringLiteral("タイトルへ"), QStringLiteral("タイトルに戻ります"),
                         {296, 378, 604, 406}, 320, 240));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace choices
