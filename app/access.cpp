// What each screen says. Words are the game's own, as the screen shows them.
#include "app/access.h"

#include "app/choices.h"
#include "app/form.h"
#include "platform/text.h"

namespace {

// Passed to plat::FromShiftJisHead with each script line, so no more than this many characters of
// a line are taken.
constexpr int kMaxLineChars = 640;  // no more of a line fits on the screen

// Both counts are read straight from the form, so PlayerCount 20 and ComputerCount 12 fill %1 with
// 20 and %2 with 12.
QString Counters(const TForm1& f) {
  return QStringLiteral("あなた %1、あいて %2。").arg(f.PlayerCount).arg(f.ComputerCount);
}

}  // namespace

// LookBack counts pages back from the newest record, so with five pages a look-back of 2 picks
// index 5 - 1 - 2 = 2, and 0 picks the newest. No pages, a hidden window or a look-back past the
// oldest page each give an empty string.
QString Access::PageText() const {
  // The page on the screen: the live one, or the one looked back at.
  const auto& log = f_.Reading.Pages();
  if (log.empty() || f_.Reading.WindowHidden()) return QString();
  const size_t back = static_cast<size_t>(f_.Reading.LookBack());
  // back is unsigned here, so this check keeps log.size() - 1 - back from wrapping, and a negative
  // LookBack cast to size_t is rejected too.
  if (back >= log.size()) return QString();
  const Reader::PageRecord& page = log[log.size() - 1 - back];
  QStringList lines;
  for (int i = 0; i < page.Lines; ++i)
    lines << plat::FromShiftJisHead(f_.ScriptLines->Get(page.First + i), kMaxLineChars);
  return lines.join(QLatin1Char('\n'));
}

// Board and Marks are indexed from 1, so spoken cell [c][r] reads [c + 1][r + 1]. The rectangle is
// eight 51-pixel steps: 14 + 408 = 422 and 36 + 408 = 444.
void Access::DescribeBoard(plat::SpokenScreen& out) const {
  out.board = true;
  out.boardRect = plat::Rect{14, 36, 422, 444};
  const bool playerToMove = f_.Rv.MatchPhase == mpPlayer;
  for (int c = 0; c < 8; ++c) {
    for (int r = 0; r < 8; ++r) {
      const int piece = f_.Rv.Board[c + 1][r + 1];
      // Only the values 1 and 2 pass as pieces; any other value is spoken as an empty cell.
      out.cells[c][r].piece = piece == 1 || piece == 2 ? piece : 0;
      // A cell is offered as legal only on the player's move, when it is empty and Marks holds 1
      // there.
      out.cells[c][r].legal = playerToMove && piece == 0 && f_.Rv.Marks[c + 1][r + 1] == 1;
    }
  }
}

void Access::Describe(plat::SpokenScreen& out) const {
  // Resetting first means no field from an earlier call survives into a scene that leaves it
  // unset.
  out = plat::SpokenScreen();
  if (f_.Tag != 0) return;  // no data: the screen is empty
  // While G_Timer runs, the scenes below leave their text empty, and choices::OnScreen lists no
  // buttons.
  const bool changing = f_.G_Timer.Enabled();
  using plat::ScreenKind;
  switch (f_.State.Scene) {
    case scBoot:
      out.kind = ScreenKind::Title;
      out.name = QStringLiteral("こもれび灯舎");
      break;
    case scTitle:
      out.kind = ScreenKind::Title;
      out.name = QStringLiteral("タイトル");
      out.text = QStringLiteral("トワレーゼ 体験版。ふたりの妹と、盤をはさんで。");
      break;
    case scOrderChoice:
      out.kind = ScreenKind::Choice;
      out.name = QStringLiteral("先攻・後攻の決め方");
      break;
    case scHeroineChoice:
      out.kind = ScreenKind::Choice;
      out.name = QStringLiteral("妹をえらぶ");
      if (!changing) out.text = QStringLiteral("どちらの妹を選びますか？");
      break;
    case scStory:
      out.kind = ScreenKind::Story;
      out.name = QStringLiteral("物語");
      if (!changing) out.text = PageText();
      break;
    case scPicture:
      out.kind = ScreenKind::Picture;
      out.name = f_.State.PictureNo == 1   ? QStringLiteral("絵：星空のくすのき")
                 : f_.State.PictureNo == 2 ? QStringLiteral("絵：夕日の居間")
                                           : QStringLiteral("絵");
      break;
    case scMatchSetup:
      out.kind = ScreenKind::Board;
      out.name = QStringLiteral("対局の準備");
      if (changing) break;
      // PieceColour 0 means no colour has been picked yet. After a colour is picked, a prompt
      // appears only while OrderDraw is nonzero; otherwise the text stays empty.
      if (f_.PieceColour == 0)
        out.text = QStringLiteral("勝負に使用するボタンを選んでね。");
      else if (f_.OrderDraw != 0)
        out.text = QStringLiteral("先攻・後攻を決めます。どちらかの「！」を選んでね。");
      break;
    case scMatch: {
      out.kind = ScreenKind::Board;
      out.name = QStringLiteral("対局");
      if (changing) break;
      // The opening puts the first four pieces on one by one; the match starts after it.
      if (f_.Koma_Timer.Enabled() && f_.Koma_Timer.Tag >= 13) {
        out.text = f_.FirstMover == 1 ? QStringLiteral("先攻です。勝負スタート！")
                                      : QStringLiteral("後攻です。勝負スタート！");
        break;
      }
      DescribeBoard(out);
      QString turn;
      // The default branch covers every phase not named here, so any other phase is read as the
      // opponent's turn.
      switch (f_.Rv.MatchPhase) {
        case mpPlayer: turn = QStringLiteral("あなたの番です。"); break;
        case mpPlayerMustPass: turn = QStringLiteral("置ける所がありません。パスしてください。"); break;
        case mpComputerPassed: turn = QStringLiteral("あいてはパス。"); break;
        case mpDecided: turn = QStringLiteral("勝負がつきました。"); break;
        default: turn = QStringLiteral("あいての番です。"); break;
      }
      out.text = Counters(f_) + turn;
      break;
    }
    case scMatchLost:
      out.kind = ScreenKind::Board;
      out.name = QStringLiteral("負けちゃった…");
      out.text = Counters(f_);
      break;
    case scGallery:
      out.kind = ScreenKind::Gallery;
      out.name = QStringLiteral("ギャラリー");
      break;
    case scEnding:
      out.kind = ScreenKind::Ending;
      out.name = QStringLiteral("おしまい");
      if (!changing) out.text = QStringLiteral("そして僕達は禁断の愛に溺れる・・・。");
      break;
    default:
      break;
  }
  // No choice id is 0, so when Focused() returns 0 no button is marked focused.
  const int focused = f_.Keys.Focused();
  for (const choices::Choice& c : choices::OnScreen(f_)) {
    out.buttons.push_back(c.button);
    out.buttons.back().focused = c.button.id == focused;
  }
}
