// The scene controller. A change of scene never happens inside the handler that asks for
// it: the handler stores the new scene and starts G_Timer. The first tick composes the
// scene in BackBuffer and wipes it onto the screen (Tag 0: enter), the second makes it
// interactive (Tag 1: ready). While G_Timer runs, pointer input and most menu commands
// are ignored, so every scene change is atomic for the player.
#include "app/form.h"

void TForm1::G_TimerTimer() {
  // The scene passed is the one current at this tick: a step that changes Scene during
  // the entry sends the ready phase to the new scene.
  if (G_Timer.Tag == 0)
    SceneEnter(State.Scene);
  else
    SceneReady(State.Scene);
}

void TForm1::SceneEnter(int32_t scene) {
  Keys.SceneEntering();
  Reading.SceneEnter();
  switch (scene) {
    case scBoot:
      ShowBootAndTitle();
      return;  // no wipe; Tag stays 0, so the next tick enters the title
    case scTitle:
      LoadScreen(ofsTitle);
      DrawButton(bsNormal, hcStart);
      DrawButton(bsNormal, hcExit);
      if (State.PictureSeen[1] > 0 || State.PictureSeen[2] > 0) DrawButton(bsNormal, hcGallery);
      break;
    case scHeroineChoice:
      HeroineChoice(0, 0);
      break;
    case scEnding:
      ShowEnding(0);
      break;
    case scMatchLost:
      break;  // BackBuffer already holds the board with the banner
    case scOrderChoice:
      LoadScreen(ofsBackdrop);
      DrawButton(1, 12);
      break;
    case scMatchSetup:
      PrepareBoardScreen(0);
      break;
    case scMatch:
      PrepareBoardScreen(2);
      break;
    case scGallery:
      ShowGallery();
      break;
    case scPicture:
      ShowPicture(State.PictureNo);  // a still picture switches Scene to the story itself
      break;
    case scStory:
      RunTag(0);  // places the cursor in a new chapter; otherwise only the wipe follows
      break;
    default:
      break;
  }
  RunTransition();
  if (State.Scene == scPicture) NoteViewShown();  // the wipe put the first view on the screen
  G_Timer.Tag = 1;
  G_Timer.SetInterval(300);
}

void TForm1::SceneReady(int32_t scene) {
  G_Timer.SetEnabled(false);
  G_Timer.Tag = 0;
  G_Timer.SetInterval(1);
  UpdateMenus(1);
  switch (scene) {
    case scHeroineChoice:
      HeroineChoice(1, 0);
      break;
    case scPicture:
      CG_Timer.SetEnabled(true);  // the scroll starts
      break;
    case scGallery:
      Gallery.Ready();  // a tall picture shown from the gallery starts to scroll
      break;
    case scStory:
      ShowPage();
      break;
    case scEnding:
      ShowEnding(1);
      break;
    case scMatchLost:
      SetScene(scTitle, rtNone);
      break;
    case scMatchSetup:
      PrepareBoardScreen(1);
      break;
    case scMatch:
      PrepareBoardScreen(3);
      break;
    default:
      break;
  }
  Reading.SceneReady();
}

// G_Timer was stopped because the entry or the ready phase of a scene failed twice in a
// row (a damaged picture, a broken script); each failure has shown its message. The scene
// stays as far as it got, and the controller goes idle as after a ready phase: 最初から
// on the title, 戻る anywhere else (also on a picture: a ready picture keeps 戻る off only
// while it scrolls, and a failed one never scrolls), so the player can always reach the
// title or leave. Going back to the title by itself instead could fail the same way
// again when the title picture is the damaged one.
void TForm1::SceneChangeFailed() {
  G_Timer.Tag = 0;
  G_Timer.SetInterval(1);
  if (State.Scene == scTitle)
    Start_Btn1.SetEnabled(true);
  else
    ReSet_Btn1.SetEnabled(true);
}

void TForm1::SetScene(int32_t scene, uint8_t route) {
  State.Scene = scene;
  State.Route = route;
  // The hand pointer belongs to the player's turn on the board; any scene change ends it.
  if (host.GetCursor() == plat::Cursor::HandPoint) host.SetCursor(plat::Cursor::Default);
  UpdateMenus(0);
}

void TForm1::UpdateMenus(int kind) {
  if (kind == 0) {
    Saving.SceneChanging();  // a save screen still open is given up to the wipe
    for (plat::MenuItem* m : {&Start_Btn1, &ReStart_Btn1, &ReSet_Btn1, &Save_Btn1, &Load_Btn1})
      if (m->IsEnabled()) m->SetEnabled(false);
    G_Timer.SetEnabled(true);
  } else if (kind == 1) {
    if (State.Scene == scTitle)
      Start_Btn1.SetEnabled(true);
    else if (State.Scene == scPicture)
      ReSet_Btn1.SetEnabled(false);
    else
      ReSet_Btn1.SetEnabled(true);
  }
}

void TForm1::NewGame(int kind) {
  Reading.NewStory();  // looking back reaches only as far as this story's start
  Aids.MatchLeft();
  Rv.MatchPhase = mpIdle;
  TurnFaults = 0;
  State.Chapter = 0;
  State.PictureNo = 0;
  State.ScriptCursor = 0;
  State.Route = rtNone;
  MatchResult = 0;
  switch (kind) {
    case 0:
      State.OrderMode = 0;
      State.PictureSeen[1] = 0;
      State.PictureSeen[2] = 0;
      break;
    case 1:
      SetScene(scOrderChoice, rtHeroine);
      break;
    case 2:
      SetScene(scHeroineChoice, rtHeroine);
      break;
    case 3:
      SetScene(scTitle, rtNone);
      break;
    default:
      break;
  }
}
