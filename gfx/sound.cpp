// The four sound effects. Fire and forget: nothing waits for the sound, a new effect
// cuts off the one still playing, and a missing file is skipped silently. So is a file
// whose header does not describe a sound the game plays, or claims more sound than the
// file holds: it never reaches the sound library.
#include "app/form.h"
#include "platform/wav.h"

namespace {
const char* const kEffectFiles[5] = {nullptr, "wav\\re_1.wav", "wav\\re_2.wav", "wav\\re_3.wav", "wav\\re_4.wav"};
}

void TForm1::PlayEffect(int number) {
  if (!ON1.Checked()) return;
  if (number < 1 || number > 4) return;
  const char* file = kEffectFiles[number];
  if (!host.FileExists(file)) return;
  const std::string path = host.ResolvePath(file);
  if (!plat::WavProblem(path).empty()) return;
  host.PlaySound(path);
}
