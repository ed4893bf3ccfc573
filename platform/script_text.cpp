#include "platform/script_text.h"

#include <cstring>

#include "platform/errors.h"

namespace plat {

std::vector<std::string> SplitScriptText(const char* data, size_t n) {
  // An empty text section may come without a buffer at all (an empty vector's data()),
  // and memchr must not be handed a null pointer even for zero bytes.
  if (n == 0) return {};
  if (const void* nul = std::memchr(data, '\0', n)) n = static_cast<const char*>(nul) - data;
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  auto push = [&](size_t end) {
    if (lines.size() == kMaxScriptLines)
      throw PackError("the script has more than " + std::to_string(kMaxScriptLines) +
                      " lines, more than the story can address");
    lines.emplace_back(data + start, end - start);
  };
  while (i < n) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      push(i);
      i += (c == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) push(n);
  return lines;
}

}  // namespace plat
