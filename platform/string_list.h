// The script as a list of lines (raw Shift-JIS bytes), with checked access: a line read
// past the end throws ListIndexError instead of touching memory it does not own.
#pragma once
#include <string>
#include <vector>

#include "platform/errors.h"

namespace plat {

class StringList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Get(long index) const {
    if (index < 0 || index >= static_cast<long>(lines_.size()))
      throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<size_t>(index)];
  }
  void Clear() { lines_.clear(); }
  void Assign(std::vector<std::string> lines) { lines_ = std::move(lines); }
  void Add(std::string s) { lines_.push_back(std::move(s)); }
  // The first line equal to s with ASCII letters compared without regard to case, or -1.
  int IndexOfCaseless(const std::string& s) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (EqualCaseless(lines_[i], s)) return static_cast<int>(i);
    return -1;
  }
  static bool EqualCaseless(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }

 private:
  std::vector<std::string> lines_;
};

// Decimal text to a 32-bit integer: optional blanks, an optional sign, digits. Anything
// else, or a value out of range, throws ConvertError.
int StrToInt(const std::string& text);

}  // namespace plat
