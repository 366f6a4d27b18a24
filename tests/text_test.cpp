// The one rule by which the companion programs show names.
#include "tools/common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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
      // Characters that show nothing or reorder the line, each byte escaped.
      {"\xef\xbb\xbfIN", "\\xef\\xbb\\xbfIN", 14},         // byte-order mark
      {"a\xe2\x80\x8bz", "a\\xe2\\x80\\x8bz", 14},         // zero-width space
      {"x\xe2\x80\xaez", "x\\xe2\\x80\\xaez", 14},         // right-to-left override
      {"\xe2\x81\xa6z", "\\xe2\\x81\\xa6z", 13},           // left-to-right isolate
      {"p\xe2\x80\xa8q", "p\xe2\x80\xa8q", 3},             // a line separator shows
      {"soft\xc2\xadhyphen", "soft\\xc2\\xadhyphen", 18},  // soft hyphen
      {"\xe2\x80\x90", "\xe2\x80\x90", 1},                 // a hyphen that shows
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

// Each line is shown by itself, so a line feed is kept and never escaped,
// and the prefix goes before every line, an empty one too.
TEST(Printable, LinesKeepTheirLineFeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"a\tb", "> a\\x09b"},
      {"a\n", "> a\n"},
      {"a\n\nb\xff", "> a\n> \n> b\\xff"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(tools::printableLines(text, "> "), shown);
  EXPECT_EQ(tools::printableLines("a\x7f\nb"), "a\\x7f\nb");
}

}  // namespace
