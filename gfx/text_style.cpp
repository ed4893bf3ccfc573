// Text presets. A preset changes only what it names; the screen image's and BackBuffer's
// drawing surfaces keep their font and brush for the whole run.
#include "app/form.h"

namespace {
const QString kGothic = QStringLiteral("ＭＳゴシック");
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
}  // namespace

void TForm1::SetTextStyle(unsigned preset) {
  // Every call, whatever the number: white text with no box on the screen.
  ImageBa.Font.Color = kWhite;
  ImageBa.Brush.Style = plat::BrushStyle::Clear;
  switch (preset) {
    case 0:
      ImageBa.Font.Name = kGothic;
      ImageBa.Font.Size = 12;
      if (BackBuffer) {
        BackBuffer->Font.Name = kGothic;
        BackBuffer->Brush.Style = plat::BrushStyle::Clear;
        BackBuffer->Font.Color = kWhite;
        BackBuffer->Font.Size = 20;
      }
      break;
    case 5:
      ImageBa.Font.Size = 14;
      break;
    case 6:
      ImageBa.Brush.Style = plat::BrushStyle::Solid;
      ImageBa.Brush.Color = kBlack;
      ImageBa.Font.Size = 16;
      break;
    case 7:
      ImageBa.Font.Name = kGothic;
      ImageBa.Font.Size = 18;
      break;
    default:
      break;
  }
}
