// The one rule by which the companion programs show names.
#include "tools/common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
  std::string bytes;
  std::string shown;
  std::size_t width;
};

TEST(Printable, ShowsValidUtf8AsItIsAndEscapesEveryOtherByte) {
  const ShownCase cases[] = {
      {"G23gat", "G23gat", 6},
      {"", "", 0},
      {"caf\xc3\xa9", "caf\xc3\xa9", 4},                 // é: two bytes, one character
      {"caf\xe9", "caf\\xe9", 7},                        // Latin-1 é
      {"a\tb\x7f", "a\\x09b\\x7f", 10},                  // controls and DEL
      {"\xc0\xaf", "\\xc0\\xaf", 8},                     // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", 12},           // a surrogate
      {"\xe2\x82", "\\xe2\\x82", 8},                     // cut short
      {"\xc2\x85", "\\xc2\\x85", 8},                     // C1 control NEL
      {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80x", 2},     // U+1F600, then x
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", 16},  // past U+10FFFF
      {"back\\slash", "back\\slash", 10},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(tools::printable(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(tools::displayWidth(c.bytes), c.width) << c.shown;
    EXPECT_EQ(tools::isPrintable(c.bytes), c.bytes == c.shown) << c.shown;
  }
}

TEST(Printable, AppendsAfterWhatIsThere) {
  std::string out = "name ";
  tools::appendPrintable(out, "x\xff");
  EXPECT_EQ(out, "name x\\xff");
}

}  // namespace
