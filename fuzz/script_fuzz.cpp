// Feeds arbitrary bytes to the script splitter as the pack's text section.
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto lines = plat::SplitScriptText(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const auto& l : lines) total += l.size();
    if (total > size || lines.size() > plat::kMaxScriptLines) __builtin_trap();
  } catch (const plat::PackError&) {
  }
  return 0;
}
