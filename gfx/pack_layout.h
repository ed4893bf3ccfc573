// The data pack "data/towareze.red": 19 uncompressed 24-bit pictures back to back, then
// the scenario text to the end of the file. There is no directory: every item sits at a
// fixed byte offset that the game knows. The pack tool builds to this table and refuses
// to write a pack that does not match it.
#pragma once
#include <cstdint>

constexpr int32_t ofsLogo = 0;
constexpr int32_t ofsPageButton = 36054;
constexpr int32_t ofsBackdrop = 53068;
constexpr int32_t ofsTitle = 974722;
constexpr int32_t ofsGallery = 1896376;
constexpr int32_t ofsBoardScreen = 2818030;
constexpr int32_t ofsPassButton = 3739684;
constexpr int32_t ofsPieces = 3755578;
constexpr int32_t ofsFlipFrames = 4176432;
constexpr int32_t ofsLossBanner = 4281686;
constexpr int32_t ofsTallyIcon = 4342940;
constexpr int32_t ofsOrderChoice = 4343426;
constexpr int32_t ofsDigits = 4516280;
constexpr int32_t ofsTitleButtons = 4540554;
constexpr int32_t ofsPartsSheet = 4651108;
constexpr int32_t ofsPicture1 = 5258374;
constexpr int32_t ofsPicture2 = 6986428;
constexpr int32_t ofsBoardBack1 = 7908082;
constexpr int32_t ofsBoardBack2 = 8410388;
constexpr int32_t ofsScript = 8912694;

constexpr const char* kPackPath = "data\\towareze.red";

struct PackItem {
  const char* name;
  int32_t offset;
  int32_t width;
  int32_t height;
};

constexpr int kPackPictureCount = 19;

// Pictures in pack order; each ends exactly where the next item begins.
constexpr PackItem kPackItems[kPackPictureCount] = {
    {"ofsLogo", ofsLogo, 300, 40},
    {"ofsPageButton", ofsPageButton, 70, 80},
    {"ofsBackdrop", ofsBackdrop, 640, 480},
    {"ofsTitle", ofsTitle, 640, 480},
    {"ofsGallery", ofsGallery, 640, 480},
    {"ofsBoardScreen", ofsBoardScreen, 640, 480},
    {"ofsPassButton", ofsPassButton, 80, 66},
    {"ofsPieces", ofsPieces, 350, 400},
    {"ofsFlipFrames", ofsFlipFrames, 350, 100},
    {"ofsLossBanner", ofsLossBanner, 407, 50},
    {"ofsTallyIcon", ofsTallyIcon, 8, 18},
    {"ofsOrderChoice", ofsOrderChoice, 240, 240},
    {"ofsDigits", ofsDigits, 230, 35},
    {"ofsTitleButtons", ofsTitleButtons, 294, 125},
    {"ofsPartsSheet", ofsPartsSheet, 668, 303},
    {"ofsPicture1", ofsPicture1, 640, 900},
    {"ofsPicture2", ofsPicture2, 640, 480},
    {"ofsBoardBack1", ofsBoardBack1, 409, 409},
    {"ofsBoardBack2", ofsBoardBack2, 409, 409},
};

// The stored size of a 24-bit picture: 54 header bytes and rows padded to 4 bytes.
constexpr int32_t PackPictureBytes(int32_t w, int32_t h) { return 54 + (w * 3 + 3) / 4 * 4 * h; }

constexpr bool PackLayoutIsConsistent() {
  for (int i = 0; i < kPackPictureCount; ++i) {
    int32_t next = i + 1 < kPackPictureCount ? kPackItems[i + 1].offset : ofsScript;
    if (kPackItems[i].offset + PackPictureBytes(kPackItems[i].width, kPackItems[i].height) != next) return false;
  }
  return true;
}
static_assert(PackLayoutIsConsistent(), "pack offsets and picture sizes disagree");
