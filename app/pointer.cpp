// Pointer input on the game screen. A press records its target in HitCode and gives the
// feedback (the pressed look, a click sound); the command runs on the release, without
// testing the position again, and only when that press was taken. Nothing happens while
// a scene change, a computer turn or an animation runs: input then is dropped, not
// queued, and a release whose press was dropped is dropped with it.
#include "app/form.h"

using plat::Rect;

namespace {
constexpr uint8_t kToBackBuffer = 1;
constexpr uint8_t kToScreen = 0;
}  // namespace

void TForm1::ImageBaMouseDown(plat::MouseButton button, int x, int y) {
  if (button != plat::MouseButton::Left) return;
  // A press after a taken press whose release never came (it went to another window):
  // the piece that press showed on its cell, and its lit miniature cell, go again.
  if (PressTaken && State.Scene == scMatch && Rv.MatchPhase == mpPlayer && Rv.SelX >= 1 && Rv.SelX <= 8 &&
      Rv.SelY >= 1 && Rv.SelY <= 8 && Rv.Marks[Rv.SelX][Rv.SelY] == 1) {
    const int l = 14 + 51 * (Rv.SelX - 1), t = 36 + 51 * (Rv.SelY - 1);
    const int ml = 446 + 23 * (Rv.SelX - 1), mt = 147 + 23 * (Rv.SelY - 1);
    ImageBa.CopyRect(Rect{l, t, l + 50, t + 50}, *BackBuffer, Rect{l, t, l + 50, t + 50});
    ImageBa.CopyRect(Rect{ml, mt, ml + 23, mt + 23}, *BackBuffer, Rect{ml, mt, ml + 23, mt + 23});
  }
  PressTaken = false;
  if (G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  PressTaken = true;
  State.HitCode = hcNone;
  int sound = 0;  // the effect a press that took no button asks for
  switch (State.Scene) {
    case scTitle:
    case scStory:
      State.HitCode = HitArea(x, y);
      break;
    case scMatchSetup:
      Rv.SelX = BoardCoord(x, 1);
      Rv.SelY = BoardCoord(y, 2);
      if (PieceColour == 0) {
        if (Rv.SelY == 4 && Rv.SelX >= 3 && Rv.SelX <= 6) PieceColour = static_cast<uint8_t>(Rv.SelX - 2);
        sound = PieceColour != 0 ? 1 : 4;
      } else if (FirstMover != 0) {
        return;
      } else if (Rv.SelY == 6 && (Rv.SelX == 3 || Rv.SelX == 6)) {
        Rv.MatchPhase = Rv.SelX;  // the reveal reads the picked column from here
        FirstMover = OrderDraw == 1 ? 1 : 2;
        sound = 1;
      } else {
        sound = 4;
      }
      break;
    case scHeroineChoice: {
      const int h = HitArea(x, y);
      if (h == 2) return;  // beside the portraits: silent
      HeroineChoice(3, h);
      PlayEffect(1);
      return;
    }
    case scPicture:
      EndPicture();  // wherever the press is, also mid-scroll; silently
      return;
    case scOrderChoice:
      State.HitCode = HitArea(x, y);
      if (State.HitCode > 0) {
        DrawButton(State.HitCode, 12);
        PlayEffect(1);
      }
      return;
    case scMatch:
      if (Rv.MatchPhase == mpPlayer) {
        Rv.SelX = BoardCoord(x, 1);
        Rv.SelY = BoardCoord(y, 2);
        if (Rv.SelX > 0 && Rv.SelY > 0 && Rv.Marks[Rv.SelX][Rv.SelY] == 1) {
          DrawCell(Rv.SelX, Rv.SelY, 4);  // the piece shows at once, with its own sound
          return;
        }
        sound = 4;
      } else if (Rv.MatchPhase == mpPlayerMustPass) {
        State.HitCode = HitArea(x, y);
      } else {
        return;
      }
      break;
    default:
      return;
  }
  if (State.HitCode > 0) {
    DrawButton(bsPressed, State.HitCode);
    PlayEffect(1);
  } else if (sound != 0) {
    PlayEffect(sound);
  }
}

void TForm1::ImageBaMouseMove(int x, int y) {
  if (G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  if (State.HitCode > 0) return;
  switch (State.Scene) {
    case scTitle: {
      // Only a change of the lit button draws: a move within a button, or between two
      // places off the buttons, leaves the screen (and the window) untouched.
      const int32_t h = HitArea(x, y);
      if (h == TitleLit) break;
      const int32_t was = TitleLit;
      TitleLit = kTitleLitUnknown;  // until both steps are done, whatever happens
      if (was == hcStart || was == hcGallery || was == hcExit) {
        const int r = was == hcStart ? 225 : was == hcGallery ? 300 : 325;
        ImageBa.CopyRect(Rect{273, r, 371, r + 25}, *BackBuffer, Rect{273, r, 371, r + 25});
      } else if (was != hcNone) {
        ImageBa.CopyRect(Rect{273, 225, 371, 355}, *BackBuffer, Rect{273, 225, 371, 355});
      }
      DrawButton(bsHover, h);
      TitleLit = h;
      break;
    }
    case scMatchSetup:
      // While no colour is chosen, the colour under the pointer shows in the corner.
      if (PieceColour == 0) {
        const int cx = BoardCoord(x, 1), cy = BoardCoord(y, 2);
        if (cy == 4 && cx >= 3 && cx <= 6) SetupStep(cx + 1);
      }
      break;
    case scHeroineChoice: {
      const int h = HitArea(x, y);
      if (h != State.Heroine) {
        State.Heroine = static_cast<uint8_t>(h);
        HeroineChoice(2, h);
      }
      break;
    }
    case scOrderChoice:
      DrawButton(HitArea(x, y), 12);
      break;
    case scMatch:
      if (Rv.MatchPhase == mpPlayer) {
        const int cx = BoardCoord(x, 1), cy = BoardCoord(y, 2);
        if (cx > 0 && cy > 0 && Rv.Marks[cx][cy] == 1)
          host.SetCursor(plat::Cursor::HandPoint);
        else if (host.GetCursor() == plat::Cursor::HandPoint)
          host.SetCursor(plat::Cursor::Default);
      }
      break;
    default:
      break;
  }
}

void TForm1::ImageBaMouseUp(plat::MouseButton button, int x, int y) {
  (void)x;
  (void)y;
  if (button != plat::MouseButton::Left) return;
  const bool pressTaken = PressTaken;
  PressTaken = false;
  if (G_Timer.Enabled() || Play_Timer.Enabled() || Koma_Timer.Enabled()) return;
  // A release whose press was dropped (it came during a scene change or an animation)
  // does nothing: it must not act on what an earlier press left behind.
  if (!pressTaken) {
    State.HitCode = hcNone;
    return;
  }
  // The release ends the press, also when its command fails (a damaged picture, a broken
  // script line): no pressed button is left behind to hold up the moves and page keys.
  struct EndPress {
    int32_t& hitCode;
    ~EndPress() { hitCode = hcNone; }
  } endPress{State.HitCode};
  TurnFaults = 0;  // the player acts: the turn cycle's failures are counted anew
  switch (State.Scene) {
    case scTitle:
      if (State.HitCode == hcStart)
        Start_Btn1Click();
      else if (State.HitCode == hcGallery)
        SetScene(scGallery, rtNone);
      else if (State.HitCode == hcExit)
        Exit_Btn1Click();
      break;
    case scMatchSetup:
      if (OrderDraw == 0) {
        if (PieceColour == 0) break;
        // The colour row keeps only the chosen colour. Drawn before the menu is locked
        // for the match's entry: should the pieces' picture be damaged, the set-up stays
        // as it is with 戻る still there.
        DrawCell(3, 4, 26);
        if (State.OrderMode == 2)
          for (plat::MenuItem* m : {&Start_Btn1, &ReStart_Btn1, &ReSet_Btn1, &Save_Btn1, &Load_Btn1})
            if (m->IsEnabled()) m->SetEnabled(false);
        if (State.OrderMode == 1) {
          DrawCell(3, 6, 22);
          DrawCell(6, 6, 23);
          ShowPrompt(2);
          SetupStep(2);  // the draw, uncovered by the "!" the player picks
        } else {
          FirstMover = 1;
          State.Scene = scMatch;
          G_Timer.SetEnabled(true);
        }
      } else if (FirstMover != 0) {
        Save_Btn1.SetEnabled(false);
        Koma_Timer.Tag = 6;
        Koma_Timer.SetEnabled(true);
      }
      break;
    case scHeroineChoice:
      HeroineChoice(4, 0);
      break;
    case scStory:
      if (State.HitCode == hcNextPage) TurnPage();
      break;
    case scEnding:
      ReSet_Btn1Click();
      break;
    case scOrderChoice:
      if (State.HitCode == hcOrderRandom || State.HitCode == hcOrderFirst) {
        State.OrderMode = static_cast<uint8_t>(State.HitCode - 16);
        SetScene(scHeroineChoice, rtNone);
      }
      break;
    case scMatch:
      // The move is the cell of the press, wherever the release is.
      if (Rv.MatchPhase == mpPlayer) {
        if (Rv.SelX >= 1 && Rv.SelX <= 8 && Rv.SelY >= 1 && Rv.SelY <= 8 && Rv.Marks[Rv.SelX][Rv.SelY] == 1) {
          PlacePiece(1);
          Play_Timer.SetEnabled(true);
        }
      } else if (Rv.MatchPhase == mpPlayerMustPass && State.HitCode == hcPass) {
        Rv.MatchPhase = mpPlayer;
        GiveTurn(2);
      }
      break;
    default:
      break;
  }
}

void TForm1::TurnPage() {
  try {
    ShowPage();
  } catch (...) {
    // A turn that fails (a tag with a broken parameter) leaves the button as a turn that
    // works leaves it: in its normal look. Its own failure, should the button's picture
    // be the damaged one, was shown at the press; the turn's error is the one to show.
    try {
      DrawButton(bsNormal, hcNextPage);
    } catch (...) {
    }
    throw;
  }
}

int32_t TForm1::HitArea(int x, int y) const {
  auto in = [&](int l, int r, int t, int b) { return x >= l && x <= r && y >= t && y <= b; };
  switch (State.Scene) {
    case scTitle:
      if (in(273, 371, 225, 250)) return hcStart;
      if (in(273, 371, 303, 328)) return (State.PictureSeen[1] == 0 && State.PictureSeen[2] == 0) ? hcNone : hcGallery;
      if (in(273, 371, 329, 354)) return hcExit;
      return hcNone;
    case scHeroineChoice:
      if (in(140, 290, 150, 300)) return 0;
      if (in(350, 500, 150, 300)) return 1;
      return 2;
    case scStory:
      return in(540, 629, 435, 454) ? hcNextPage : hcNone;
    case scOrderChoice:
      if (in(200, 288, 223, 289)) return hcOrderRandom;
      if (in(351, 438, 223, 289)) return hcOrderFirst;
      return hcNone;
    case scMatch:
      return in(336, 414, 450, 472) ? hcPass : hcNone;
    default:
      return hcNone;
  }
}

int TForm1::BoardCoord(int value, int axis) {
  int origin;
  if (axis == 1)
    origin = 14;
  else if (axis == 2)
    origin = 36;
  else
    return 0;
  if (value < origin) return 0;
  const int cell = (value - origin) / 51 + 1;  // grid lines belong to the cell left of or above them
  return cell > 8 ? 0 : cell;
}

TForm1::Point TForm1::ThumbPos(int n, int where) {
  if (where == 3) return Point{58 + 225 * (n - 1), 45 + 75 * (n - 1)};
  return Point{300 + 74 * (n - 1), 229};
}

void TForm1::DrawButton(int32_t value, int32_t kind) {
  switch (kind) {
    case hcStart:
    case hcGallery:
    case hcExit: {
      const int r = kind == hcStart ? 0 : kind == hcGallery ? 3 : 4;
      const int s = value;
      if (s != bsNormal) TitleLit = kTitleLitUnknown;  // the screen's buttons are no longer as the move left them
      CopyPackRect(Rect{98 * s, 25 * r, 98 * s + 98, 25 * r + 25}, Rect{273, 225 + 25 * r, 371, 250 + 25 * r},
                   ofsTitleButtons, s == bsNormal ? kToBackBuffer : kToScreen);
      break;
    }
    case hcNextPage:
      DrawPackSprite(Rect{0, 20 * value, 70, 20 * value + 20}, Rect{540, 435, 610, 455}, ofsPageButton, kToScreen);
      break;
    case 6: {
      const Point src = ThumbPos(State.PictureNo, 0);
      const Point dst = ThumbPos(State.PictureNo, 3);
      CopyPackRect(Rect{src.x, src.y, src.x + 74, src.y + 74}, Rect{dst.x, dst.y, dst.x + 74, dst.y + 74},
                   ofsPartsSheet, kToBackBuffer);
      break;
    }
    case hcPass:
      if (value == 2)
        CopyPackRect(Rect{0, 48, 74, 66}, Rect{337, 9, 411, 27}, ofsPassButton, kToScreen);
      else
        CopyPackRect(Rect{0, 24 * value, 80, 24 * value + 24}, Rect{335, 449, 415, 473}, ofsPassButton, kToScreen);
      break;
    case 12:
      if (value == 1) {
        CopyPackRect(Rect{0, 0, 240, 30}, Rect{200, 100, 440, 130}, ofsOrderChoice, kToBackBuffer);
        CopyPackRect(Rect{0, 30, 120, 100}, Rect{182, 220, 302, 290}, ofsOrderChoice, kToBackBuffer);
        CopyPackRect(Rect{120, 30, 240, 100}, Rect{330, 220, 450, 290}, ofsOrderChoice, kToBackBuffer);
      } else {
        ImageBa.CopyRect(Rect{182, 220, 450, 290}, *BackBuffer, Rect{182, 220, 450, 290});
        if (value == hcOrderRandom || value == hcOrderFirst) {
          const int i = value - hcOrderRandom;
          const int t = State.HitCode > 0 ? 170 : 100;  // pressed, else hover
          CopyPackRect(Rect{120 * i, t, 120 * i + 120, t + 70}, Rect{182 + 148 * i, 220, 302 + 148 * i, 290},
                       ofsOrderChoice, kToScreen);
        }
      }
      break;
    default:
      break;
  }
}
