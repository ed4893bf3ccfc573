// The four sound effects. Fire and forget: nothing waits for the sound, a new effect
// cuts off the one still playing, and a missing file is skipped silently.
#include "app/form.h"

namespace {
const char* const kEffectFiles[5] = {nullptr, "wav\\re_1.wav", "wav\\re_2.wav", "wav\\re_3.wav", "wav\\re_4.wav"};
}

void TForm1::PlayEffect(int number) {
  if (!ON1.Checked()) return;
  if (number < 1 || number > 4) return;
  const char* file = kEffectFiles[number];
  if (!host.FileExists(file)) return;
  host.PlaySound(host.ResolvePath(file));
}
