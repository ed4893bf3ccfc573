// Feeds arbitrary bytes to the BMP reader, at offset 0 and at an offset taken from the
// input, as a damaged pack would. Any outcome but a picture or a PackError is a fault.
#include <cstddef>
#include <cstdint>

#include "platform/bmp.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MemoryReadStream s(data, size);
  const int64_t offsets[] = {0, size > 0 ? int64_t(data[0] % 64) : 0};
  for (int64_t offset : offsets) {
    try {
      plat::BmpPicture p = plat::ReadBmp(s, offset);
      if (p.bgr.size() != size_t(p.width) * 3 * size_t(p.height)) __builtin_trap();
    } catch (const plat::PackError&) {
    }
  }
  return 0;
}
