// The screens that frame the story: the start-up logo, the heroine choice, the ending.
#include "app/form.h"

// Draws the logo over the backdrop and copies it straight to the screen, then sets the title scene
// so that G_Timer's next tick runs the title's entry.
void TForm1::ShowBootAndTitle() {
  LoadScreen(ofsBackdrop);
  DrawPackImage(170, 220, ofsLogo, 1);
  ImageBa.Draw(0, 0, *BackBuffer);  // the logo shows at once, without a wipe
  SetTextStyle(0);
  State.Scene = scTitle;
  G_Timer.SetInterval(1000);  // the title's entry follows one second later
}

// Works in steps: 0 composes both portraits and the banner into BackBuffer; 1 writes the question;
// 2 highlights portrait v; 3 records the pick; 4 starts the story.
void TForm1::HeroineChoice(int step, int v) {
  switch (step) {
    case 0:
      LoadScreen(ofsBackdrop);
      CopyPackRect({0, 0, 150, 150}, {140, 150, 290, 300}, ofsPartsSheet, 1);
      CopyPackRect({150, 0, 300, 150}, {350, 150, 500, 300}, ofsPartsSheet, 1);
      CopyPackRect({300, 184, 668, 229}, {136, 50, 504, 95}, ofsPartsSheet, 1);
      break;
    case 1:
      // 2 means no heroine picked, so step 4 refuses to start the story until step 3 stores 0 or
      // 1.
      State.Heroine = 2;
      SetTextStyle(6);
      ImageBa.TextOut(210, 380, QStringLiteral("どちらの妹を選びますか？"));
      break;
    case 2:
      // Restores both portraits from BackBuffer, clearing the last highlight; a v other than 0 or
      // 1 leaves both plain.
      ImageBa.CopyRect({140, 150, 500, 300}, *BackBuffer, {140, 150, 500, 300});
      // For example, v = 1 copies the sheet's {150,150,300,300} onto {350,150,500,300}, which is
      // the right portrait's place from step 0.
      if (v == 0 || v == 1)
        CopyPackRect({150 * v, 150, 150 * v + 150, 300}, {140 + 210 * v, 150, 290 + 210 * v, 300}, ofsPartsSheet, 0);
      break;
    case 3:
      // Chapter 0 makes FindLabel look for "*rinoha_0" or "*yuzeri_0".
      State.Chapter = 0;
      State.Heroine = static_cast<uint8_t>(v);
      break;
    case 4:
      if (State.Heroine != 2) SetScene(scStory, rtHeroine);
      break;
    default:
      break;
  }
}

// Step 0 composes the backdrop into BackBuffer; step 1 writes the closing text straight onto the
// screen.
void TForm1::ShowEnding(int step) {
  if (step == 0) {
    LoadScreen(ofsBackdrop);
  } else if (step == 1) {
    SetTextStyle(7);
    ImageBa.TextOut(100, 200, QStringLiteral("そして僕達は禁断の愛に溺れる・・・。"));
    ImageBa.TextOut(300, 380, QStringLiteral("Click...Return to a Title"));
  }
}
