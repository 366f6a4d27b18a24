// gatepaths' HTML page without a browser: the escape that keeps names inside
// the page's data element, whatever the pieces it arrives in, and the page's
// data read back equal to the JSON report of the same options.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/gatepaths/report_html.h"

namespace {

struct EscapeCase {
  std::vector<std::string> pieces;  // written one after another
  std::string expected;
};

TEST(ReportHtml, DataIsEscapedSoThatNoNameEndsItsElement) {
  const EscapeCase cases[] = {
      {{R"({"name":"plain"})"}, R"({"name":"plain"})"},
      {{R"("</script><b>&amp;</b>")"},
       R"("\u003c/script\u003e\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {{"\"a\xe2\x80\xa8"
        "b\xe2\x80\xa9\""},
       R"("a\u2028b\u2029")"},
      // Other characters that start with the same byte stay as they are.
      {{"\"\xe2\x82\xac \xe2\x80\x94 \xe2\x80\""}, "\"\xe2\x82\xac \xe2\x80\x94 \xe2\x80\""},
      // A separator split between writes at either place.
      {{"\"a\xe2", "\x80\xa8\""}, R"("a\u2028")"},
      {{"\"a\xe2\x80", "\xa9\""}, R"("a\u2029")"},
      {{"\"a\xe2", "\x80", "\xa8<\""}, R"("a\u2028\u003c")"},
      {{"\"a\xe2", "\x82\xac\""}, "\"a\xe2\x82\xac\""},
      {{"\"\xe2", "", "\x80\xa8\""}, R"("\u2028")"},
  };
  for (const EscapeCase& c : cases) {
    std::string out;
    std::string pending;
    for (const std::string& piece : c.pieces) gatepaths::appendScriptSafe(out, piece, pending);
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.pieces);
    EXPECT_EQ(pending, "");
  }
}

// The text of the element `<script type="application/json" id="ID">`.
std::string dataElement(const std::string& page, const std::string& id) {
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return "";
  const std::size_t from = start + open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

TEST(ReportHtml, ThePageHoldsTheJsonReportAndOnlyItsOwnCode) {
  const std::vector<std::vector<std::string>> optionSets = {
      {"--top", "3", "--endpoints", "--histogram"},
      {"--group", "--endpoints", "--required", "6"},
      {"--through", "a*", "--top", "2"},
  };
  for (const char* file : {"html_names.gate", "../../examples/register.gate"}) {
    for (const std::vector<std::string>& options : optionSets) {
      std::vector<std::string> args = options;
      args.push_back(dataPath(file));
      std::vector<std::string> htmlArgs = args;
      htmlArgs.insert(htmlArgs.begin(), {"--format", "html"});
      std::vector<std::string> jsonArgs = args;
      jsonArgs.insert(jsonArgs.begin(), {"--format", "json"});
      const RunResult html = runProgram(GATEPATHS_EXE, htmlArgs);
      const RunResult json = runProgram(GATEPATHS_EXE, jsonArgs);
      SCOPED_TRACE(std::string(file) + " " + testing::PrintToString(options));
      EXPECT_EQ(html.status, json.status);
      EXPECT_EQ(html.err, json.err);
      if (json.status != 0 && json.status != 3) continue;
      const std::string data = dataElement(html.out, "report");
      EXPECT_EQ(data.find_first_of("<>&"), std::string::npos);
      EXPECT_EQ(nlohmann::json::parse(data), nlohmann::json::parse(json.out));
      EXPECT_TRUE(nlohmann::json::parse(dataElement(html.out, "fanins")).contains("nodes"));
      // Three script elements, the page's own, each closed once.
      std::size_t scripts = 0;
      for (std::size_t at = html.out.find("<script"); at != std::string::npos;
           at = html.out.find("<script", at + 1))
        ++scripts;
      EXPECT_EQ(scripts, 3u);
      EXPECT_NE(html.out.find("content=\"default-src 'none'; script-src 'sha256-"),
                std::string::npos);
      EXPECT_EQ(html.out.substr(html.out.size() - 8), "</html>\n");
    }
  }
}

TEST(ReportHtml, AFailedWriteIsAnError) {
  RunOptions options;
  options.out = RunOptions::Stdout::Path;
  options.stdoutPath = "/dev/full";
  const RunResult run =
      runProgram(GATEPATHS_EXE, {"--format", "html", dataPath("html_names.gate")}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gatepaths: cannot write standard output: No space left on device\n");
}

}  // namespace
