/*
 * Parses decimal text strictly into an int, building the value in 64 bits so its range can be
 * checked before narrowing.
 */
#include "platform/string_list.h"

#include <cstdint>

#include "platform/text.h"

namespace plat {

int StrToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int64_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (text[i] - '0');
    // INT32_MAX + 1 is let through for a negative sign; past it the loop stops before the end, so
    // the text is rejected.
    if (v > int64_t(INT32_MAX) + 1) break;
  }
  const int64_t value = neg ? -v : v;
  if (digits == 0 || i != text.size() || value > INT32_MAX || value < INT32_MIN)
    throw ConvertError(QuoteExcerpt(text).toStdString() + " is not a valid integer value");
  return static_cast<int>(value);
}

}  // namespace plat
