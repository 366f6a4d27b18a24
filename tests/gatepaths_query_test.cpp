// gatepaths' chosen paths end to end: the worst paths into each endpoint,
// paths from, through and to named nodes, path groups and paths that pass
// no gate, as byte-exact reports; what a query that names nothing says; and
// on the shared circuits, per-endpoint paths that agree with the endpoint
// rows and a query through a node of pathspan's path that finds that path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using nlohmann::json;

std::string fixture(const char* name) {
  return dataPath(std::string("gatepaths/") + name);
}

TEST(GatepathsQuery, ReportsMatchTheGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const Case cases[] = {
      // the cap falls inside an endpoint's paths
      {{"--per-endpoint", "2", "--top", "5", examplePath("adder8.gate")},
       "adder8-per-endpoint.txt"},
      // the wire from a cut flip-flop output to an OUT entry is left out and counted
      {{"--skip-wires", "--per-endpoint", "1", "--endpoints", fixture("cut.gate")},
       "cut-skip-wires.txt"},
      {{"--group", "--skip-wires", "--top", "2", examplePath("register.gate")},
       "register-top2.txt"},
      {{"--group", "--skip-wires", "--format", "json", examplePath("register.gate")},
       "register.json"},
      // globs on names; --to '*' ends anywhere, so only the through set decides
      {{"--from", "a*", "--through", "r.?", "--to", "*", "--top", "9",
        examplePath("register.gate")},
       "register-query.txt"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.golden);
    expectRun(runGatepaths(row.args), readFile(fixture(row.golden)), 0);
  }
}

// What the query options choose, told by the delays and node numbers of the
// paths found.
TEST(GatepathsQuery, OptionsChooseThePaths) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::vector<std::int32_t>> longest;  // node numbers of each path
  };
  const std::string worked = examplePath("worked.gate");
  const Case cases[] = {
      {{"--through", "4", "--top", "5"}, {{1, 4, 6}, {2, 4, 6}}},
      // several --through in order; a node meets one of them only
      {{"--through", "5", "--through", "6", "--top", "5"}, {{2, 5, 6}, {3, 5, 6}}},
      {{"--through", "6", "--through", "5", "--top", "5"}, {}},
      {{"--through", "5", "--through", "5", "--top", "5"}, {}},
      // --to a node that is no endpoint: paths that end there
      {{"--to", "4", "--top", "5"}, {{1, 4}, {2, 4}}},
      // --to 0, the output node, stands for every endpoint
      {{"--to", "0", "--from", "1", "--top", "5"}, {{1, 4, 6}}},
      {{"--from", "?", "--to", "5", "--top", "5"}, {{2, 5}, {3, 5}}},
      // per endpoint with a query
      {{"--per-endpoint", "1", "--from", "3"}, {{3, 5, 6}, {3, 5}}},
  };
  for (const Case& row : cases) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--format", "json", worked});
    SCOPED_TRACE(args.front() + " " + args[1]);
    const RunResult run = runGatepaths(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json doc = json::parse(run.out);
    std::vector<std::vector<std::int32_t>> found;
    for (const json& path : doc["longest"]["paths"]) {
      std::vector<std::int32_t>& ids = found.emplace_back();
      for (const json& node : path["nodes"]) ids.push_back(node["id"].get<std::int32_t>());
    }
    EXPECT_EQ(found, row.longest);
    EXPECT_EQ(doc["longest"]["delay"].is_null(), row.longest.empty());
  }
}

TEST(GatepathsQuery, BadQueries) {
  const std::string usage = "Usage: gatepaths [options] Gate_file\n";
  const std::string registerFile = examplePath("register.gate");
  const std::vector<Rejection> cases = {
      {{"--from", "zz*", registerFile}, "gatepaths: --from 'zz*' names no node\n" + usage},
      // the first pattern that names nothing is the one told
      {{"--through", "n", "--through", "q\xff", "--to", "none", registerFile},
       "gatepaths: --through 'q\\xff' names no node\n" + usage},
      {{"--to", "", registerFile}, "gatepaths: --to '' names no node\n" + usage},
      // no classes in a glob: '[' is itself, and no node is numbered "[13]"
      {{"--from", "[13]", examplePath("worked.gate")},
       "gatepaths: --from '[13]' names no node\n" + usage},
      {{"--per-endpoint", "0", registerFile},
       "gatepaths: --per-endpoint: N must be a number from 1 to 100000000: '0'\n" + usage},
      {{"--group", "--format", "csv", registerFile},
       "gatepaths: --group is not written in CSV: use text or json\n" + usage},
  };
  expectRejections(runGatepaths, cases);
}

std::vector<std::int32_t> idsOf(const json& path) {
  std::vector<std::int32_t> ids;
  for (const json& node : path["nodes"]) ids.push_back(node["id"].get<std::int32_t>());
  return ids;
}

TEST(GatepathsQuery, SharedCircuitsAgreeWithTheWholeReport) {
  if (sharedCircuitPath("").empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(sharedCircuitPath("iscas85"))) {
    if (entry.path().extension() == ".gate") files.push_back(entry.path().string());
  }
  files.push_back(sharedCircuitPath("epfl/priority.gate"));
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const RunResult whole = runGatepaths({"--endpoints", "--format", "json", file});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const json report = json::parse(whole.out);
    const RunResult each =
        runGatepaths({"--per-endpoint", "1", "--endpoints", "--format", "json", file});
    ASSERT_EQ(each.status, 0) << each.err;
    const json perEndpoint = json::parse(each.out);
    for (const char* measure : {"longest", "shortest"}) {
      SCOPED_TRACE(measure);
      const json& paths = perEndpoint[measure]["paths"];
      ASSERT_FALSE(paths.empty());
      EXPECT_EQ(idsOf(paths[0]), idsOf(report[measure]["paths"][0]));
      // One path per endpoint, worst first, each as bad as its endpoint row says.
      std::map<std::int32_t, std::int32_t> rows;
      for (const json& row : report["endpoints"])
        if (row["timed"].get<bool>()) rows[row["id"].get<std::int32_t>()] = row[measure];
      EXPECT_EQ(paths.size(), rows.size());
      const bool longest = measure == std::string("longest");
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::int32_t end = paths[i]["nodes"].back()["id"];
        EXPECT_EQ(paths[i]["delay"], rows[end]);
        if (i == 0) continue;
        const std::int32_t delay = paths[i]["delay"];
        const std::int32_t before = paths[i - 1]["delay"];
        EXPECT_TRUE(longest ? delay <= before : delay >= before) << i;
      }
      // Through a node halfway along path 1: path 1 again.
      const json& first = report[measure]["paths"][0]["nodes"];
      const json& middle = first[first.size() / 2];
      const std::string name = middle["name"].is_null()
                                   ? std::to_string(middle["id"].get<std::int32_t>())
                                   : middle["name"].get<std::string>();
      const RunResult through = runGatepaths({"--through", name, "--format", "json", file});
      ASSERT_EQ(through.status, 0) << through.err;
      EXPECT_EQ(idsOf(json::parse(through.out)[measure]["paths"][0]),
                idsOf(report[measure]["paths"][0]));
    }
  }
}

}  // namespace
