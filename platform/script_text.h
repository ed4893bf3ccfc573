// Splitting the pack's text section into script lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The script cursor is 16 bits wide, so a script can address at most this many lines.
constexpr size_t kMaxScriptLines = 65536;
// Text sections larger than this are refused before they are read.
constexpr int64_t kMaxScriptBytes = 64 * 1024 * 1024;

// A line ends at CR LF, a lone CR or a lone LF; a NUL byte ends the text. The last line
// counts without a line end; a line end at the very end adds no empty line; an empty line
// between two line ends is an entry. Throws PackError for more than kMaxScriptLines lines.
std::vector<std::string> SplitScriptText(const char* data, size_t n);

}  // namespace plat
