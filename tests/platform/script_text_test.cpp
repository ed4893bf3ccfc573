// Splitting the pack's text section into script lines, and the checked line list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/script_text.h"
#include "platform/string_list.h"

namespace {

using Lines = std::vector<std::string>;

Lines Split(const std::string& s) { return plat::SplitScriptText(s.data(), s.size()); }

TEST(ScriptText, LineEnds) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},     // an empty line between two line ends is an entry
      {"\r\n", {""}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"a\r\r\nb", {"a", "", "b"}},     // lone CR, then CR LF
      {std::string("ab\0cd\ne", 7), {"ab"}},  // a NUL ends the text
      {std::string("x\n\0y", 4), {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.lines) << '"' << c.text << '"';
  // A pack that ends right at the script hands over no buffer at all.
  EXPECT_TRUE(plat::SplitScriptText(nullptr, 0).empty());
}

TEST(ScriptText, MoreLinesThanTheCursorCanAddressAreRefused) {
  std::string ok(plat::kMaxScriptLines, '\n');
  EXPECT_EQ(Split(ok).size(), plat::kMaxScriptLines);
  EXPECT_THROW(Split(ok + "x"), plat::PackError);
}

TEST(StringList, CheckedAccessAndCaselessLookup) {
  plat::StringList l;
  l.Assign({"*RINOHA_0", "<B>", "*rinoha_1"});
  EXPECT_EQ(l.Get(1), "<B>");
  EXPECT_THROW(l.Get(3), plat::ListIndexError);
  EXPECT_THROW(l.Get(-1), plat::ListIndexError);
  EXPECT_EQ(l.IndexOfCaseless("*rinoha_0"), 0);
  EXPECT_EQ(l.IndexOfCaseless("*rinoha_2"), -1);
}

TEST(StrToInt, DecimalTextOrAClearError) {
  EXPECT_EQ(plat::StrToInt("2"), 2);
  EXPECT_EQ(plat::StrToInt(" -17"), -17);
  EXPECT_EQ(plat::StrToInt("+2147483647"), 2147483647);
  for (const char* bad : {"", "x", "1 ", "1x", "2147483648", "99999999999999999999", "-"})
    EXPECT_THROW(plat::StrToInt(bad), plat::ConvertError) << bad;
}

}  // namespace
