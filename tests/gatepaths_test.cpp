// gatepaths end to end: byte-exact reports on the examples, the JSON read
// back, names from a converted ISCAS-85 circuit, path 1 equal to pathspan's
// on every shared circuit, the comment blocks, and bad command lines and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_support.h"
#include "tools/common/gate_file_notes.h"

namespace {

using nlohmann::json;

// Each row's standard output must equal its golden file byte for byte, so a change to any format's
// spacing or order shows up here. The rows also mix `--top 3` with `--top=2` and put options
// before and after the file, which covers the option parser along the way.
TEST(Gatepaths, ReportsMatchTheGoldenFiles) {
  // A row that leaves `status` out expects 0; the rows that give 3 all set a required time that
  // some path misses.
  struct Case {
    std::vector<std::string> args;
    const char* golden;
    int status = 0;
  };
  const std::string cells = dataPath("gatepaths/cells.gate");
  // In the worked-violators row only one side fails: worked.gate's longest delay of 7 meets
  // `--required 9` with slack 2, while its shortest of 4 misses `--min-required 5` by 1, and that
  // alone makes the status 3.
  const Case cases[] = {
      {{examplePath("worked.gate")}, "worked.txt"},
      {{"--top", "3", examplePath("worked.gate")}, "worked-top3.txt"},
      {{"--endpoints", examplePath("adder8.gate")}, "adder8-endpoints.txt"},
      // stretches shared with path 1 shown as one line
      {{"--top", "3", examplePath("adder8.gate")}, "adder8-top3.txt"},
      {{"--top", "3", "--format", "json", examplePath("adder8.gate")}, "adder8-top3.json"},
      {{examplePath("adder8.gate"), "--histogram", "4"}, "adder8-histogram.txt"},
      {{"--top", "2", "--endpoints", "--histogram", "3", dataPath("gatepaths/cut.gate")},
       "cut.txt"},
      {{"--top=2", "--endpoints", "--histogram=3", "--format", "json", "--json-version", "1",
        examplePath("waiting.gate")},
       "waiting.json"},
      // node numbers too far apart for a table indexed by them
      {{"--top", "3", "--endpoints", "--histogram", "2", "--format", "json", "--json-version=1",
        dataPath("gatepaths/sparse.gate")},
       "sparse.json"},
      // cells; names with a Latin-1 byte, a two-byte UTF-8 character, a comma and quotes
      {{"--top", "3", "--endpoints", "--required", "9", cells}, "cells-required.txt", 3},
      {{"--top", "3", "--endpoints", "--format", "json", cells}, "cells.json"},
      {{"--top", "2", "--format", "csv", "--endpoints", "--min-required", "5", cells},
       "cells.csv",
       3},
      // a converted cell netlist: endpoints by their ports and register pins,
      // a register's data logic named after it, queries by instance
      {{"--top", "3", "--endpoints", "--per-endpoint", "1", dataPath("gatepaths/registers.gate")},
       "registers.txt"},
      {{"--endpoints", "--format", "json", dataPath("gatepaths/registers.gate")}, "registers.json"},
      {{"--to", "r2", "--from", "q", "--format", "csv", dataPath("gatepaths/registers.gate")},
       "registers-query.csv"},
      {{"--required", "9", "--min-required", "5", "--violators", "--endpoints", "--top", "2",
        examplePath("worked.gate")},
       "worked-violators.txt",
       3},
      // more paths violate than the headings count: 2^14 of one delay
      {{"--required", "122", "--violators", "--top", "2", dataPath("gatepaths/diamonds.gate")},
       "diamonds-violators.txt",
       3},
  };
  for (const Case& row : cases) {
    // The golden's name is what tells a failing row from the others, since they all share the same
    // assertion.
    SCOPED_TRACE(row.golden);
    expectRun(runGatepaths(row.args), readFile(dataPath(std::string("gatepaths/") + row.golden)),
              row.status);
  }
  // A pipe is read whole and handed to the reader from memory.
  const RunResult piped =
      runProgram("/bin/sh", {"-c", std::string("cat '") + examplePath("worked.gate") + "' | " +
                                       GATEPATHS_EXE + " --top 3 -"});
  // The file's own name stands at the very start of the golden report, so replacing its 11
  // characters there is enough; the rest must not depend on where the input came from.
  std::string expected = readFile(dataPath("gatepaths/worked-top3.txt"));
  expected.replace(0, std::string("worked.gate").size(), "standard input");
  // The shell returns the status of a pipeline's last command, so the 0 checked here is that of
  // gatepaths and not of `cat`.
  expectRun(piped, expected, 0);
}

// 2^40 paths and --top 10^8: every path held before the first is written
// needs gigabytes, so under a cap of 400 MB only a report written as its
// paths are found gets its first megabyte out.
TEST(Gatepaths, HugeQueriesAreWrittenAsTheirPathsAreFound) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the cap";
  for (const char* format : {"json", "csv", "html"}) {
    SCOPED_TRACE(format);
    for (const char* query : {"--top", "--per-endpoint"}) {
      // The arguments after the script become `$0` and `$1`, which keeps the paths out of the
      // quoting. `ulimit -v` counts in kilobytes and binds the shell and what it starts; if it
      // cannot be set, `&&` stops the pipeline and the output stays empty. `head` closes the pipe
      // after its million bytes, so the report is never run to its end.
      const RunResult run = runProgram(
          "/bin/sh", {"-c",
                      std::string("ulimit -v 400000 && \"$0\" ") + query + " 100000000 --format " +
                          format + " \"$1\" | head -c 1000000 | wc -c",
                      GATEPATHS_EXE, dataPath("gatepaths/diamonds40.gate")});
      // The pipeline's status is that of `wc`, which says nothing about gatepaths, so the byte
      // count is the whole test: a run that dies early delivers fewer than 1000000.
      EXPECT_EQ(run.out, "1000000\n") << query;
    }
  }
}

TEST(Gatepaths, JsonReadsBackAsTheSameReport) {
  // `--histogram` is followed by another option here, so this run also covers leaving out the
  // number of bins.
  const RunResult run =
      runGatepaths({"--top", "4", "--endpoints", "--histogram", "--format", "json",
                    "--json-version", "1", dataPath("gatepaths/cut.gate")});
  // A failed run stops the test here, before text that may not be JSON reaches the parser, which
  // would throw.
  ASSERT_EQ(run.status, 0);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["format"], "gatepaths");
  EXPECT_EQ(doc["version"], 1);
  // JSON objects compare by content whatever the order of their members, but an extra or missing
  // member makes them unequal. The expected objects below therefore also fix which members are
  // written.
  EXPECT_EQ(doc["counts"],
            json::parse(R"({"nodes":7,"inputs":3,"gates":3,"outputs":3,"edges":9,"untimed":0})"));
  EXPECT_EQ(doc["longest"]["delay"], 11);
  // The shortest delay is 0 because the cut input q is an endpoint too: a path may be that single
  // node, with no gate on it.
  EXPECT_EQ(doc["shortest"]["delay"], 0);
  // Every path's arrivals end at its delay; the longest come worst first.
  for (const char* measure : {"longest", "shortest"}) {
    const json& paths = doc[measure]["paths"];
    // `--top 4` applies to each measure by itself, so both lists hold four paths. The assertion
    // also guards the indexing of `paths[0]` further down.
    ASSERT_EQ(paths.size(), 4u) << measure;
    for (const json& path : paths) EXPECT_EQ(path["nodes"].back()["arrival"], path["delay"]);
  }
  // The arrivals 0, 4, 8 and 11 are running sums along the path, the gates adding 4, 4 and 3. Only
  // the Input node carries `cut`.
  EXPECT_EQ(doc["longest"]["paths"][0]["nodes"],
            json::parse(R"([{"id":1,"name":"a","type":"Input","cut":false,"arrival":0},
                            {"id":4,"name":"n1","type":"AND","arrival":4},
                            {"id":5,"name":"d","type":"OR","arrival":8},
                            {"id":6,"name":"y","type":"NAND","arrival":11}])"));
  EXPECT_EQ(doc["shortest"]["paths"][0]["nodes"],
            json::parse(R"([{"id":3,"name":"q","type":"Input","cut":true,"arrival":0}])"));
  const json& endpoints = doc["endpoints"];
  ASSERT_EQ(endpoints.size(), 3u);
  // Node d lies in the middle of the longest path and is an endpoint as well. Its longest delay of
  // 8 is the arrival it has on that path, and the two `from` members may name different inputs.
  EXPECT_EQ(endpoints[1], json::parse(R"({"id":5,"name":"d","kind":"cut","timed":true,
      "longest":8,"shortest":4,"longest_from":{"id":1,"name":"a","kind":"input"},
      "shortest_from":{"id":2,"name":"b","kind":"input"}})"));
  EXPECT_EQ(endpoints[2]["longest_from"], json::parse(R"({"id":3,"name":"q","kind":"cut"})"));
  // The bins' counts must add up to 3, the number of rows in `endpoints`, so none is lost or
  // counted twice at a bin's edge.
  std::uint64_t counted = 0;
  for (const json& bin : doc["histogram"]) counted += bin["count"].get<std::uint64_t>();
  EXPECT_EQ(counted, 3u);
  // Without --endpoints or --histogram their members are left out.
  const json plain =
      json::parse(runGatepaths({"--format", "json", examplePath("worked.gate")}).out);
  // This run gives no `--json-version`, so the same absence is checked on the default form of the
  // document.
  EXPECT_FALSE(plain.contains("endpoints"));
  EXPECT_FALSE(plain.contains("histogram"));
  // A node without a name still has the member, holding a JSON null, so a consumer can tell "no
  // name" from a misspelt key.
  EXPECT_EQ(plain["longest"]["paths"][0]["nodes"][0]["name"], nullptr);
}

// A ladder of `rungs` AND gates, each fed by the one before and by input 2;
// input 1 reaches the first through an INV. Every path is known: from 1
// through all the rungs (delay 2 + 3 * rungs), and from 2 into rung k on
// (3 per rung).
std::string ladderJson(const std::string& file, int rungs, int top, const char* name2) {
  // `name` goes out as it stands, so the caller passes finished JSON: a quoted string or the word
  // null. The members follow the program's own order, because the result is compared as bytes.
  const auto node = [](std::ostringstream& out, int id, const char* name, const char* type,
                       long arrival) {
    out << "{\"id\":" << id << ",\"name\":" << name << ",\"type\":\"" << type
        << (std::string(type) == "Input" ? "\",\"cut\":false" : "\"") << ",\"arrival\":" << arrival
        << "}";
  };
  // Input 2, then rungs `from` to the last.
  const auto fromTwo = [&](std::ostringstream& out, int from) {
    // Entering at rung `from` leaves rungs - from + 1 gates to cross at 3 each: 3 for the last
    // rung alone, 3 * rungs from the first. `from` must lie between 1 and `rungs`.
    out << "{\"delay\":" << 3 * (rungs - from + 1) << ",\"nodes\":[";
    node(out, 2, name2, "Input", 0);
    for (int k = from; k <= rungs; ++k) {
      out << ",";
      node(out, 3 + k, "null", "AND", 3 * (k - from + 1));
    }
    out << "]}";
  };
  std::ostringstream out;
  // The node count is one more than the highest id, 3 + rungs. The edges are one into the INV, two
  // into each AND and one for the output, which makes 2 * rungs + 2.
  out << "{\"format\":\"gatepaths\",\"version\":1,\"file\":\"" << file
      << "\",\"counts\":{\"nodes\":" << rungs + 4 << ",\"inputs\":2,\"gates\":" << rungs + 1
      << ",\"outputs\":1,\"edges\":" << 2 * rungs + 2
      << ",\"untimed\":0},\"longest\":{\"delay\":" << 2 + 3 * rungs << ",\"paths\":[";
  out << "{\"delay\":" << 2 + 3 * rungs << ",\"nodes\":[";
  node(out, 1, "\"a\"", "Input", 0);
  out << ",";
  node(out, 3, "null", "INV", 2);
  // Rung k is node 3 + k: the first is node 4 with arrival 5, the 2 of the INV and its own 3.
  for (int k = 1; k <= rungs; ++k) {
    out << ",";
    node(out, 3 + k, "null", "AND", 2 + 3 * k);
  }
  out << "]}";
  // After the path from input 1 come those from input 2, longest first. With 40000 rungs the
  // delays run 120002, 120000, 119997, 119994. This one list needs top - 1 to be no more than
  // `rungs`.
  for (int i = 1; i < top; ++i) {
    out << ",";
    fromTwo(out, i);
  }
  out << "]},\"shortest\":{\"delay\":3,\"paths\":[";
  // The shortest paths enter at the last rung and then one rung earlier each time: 3, 6, 9, 12.
  // `top` must not exceed `rungs`, or `fromTwo` would be asked for a rung 0 that does not exist.
  for (int i = 0; i < top; ++i) {
    if (i > 0) out << ",";
    fromTwo(out, rungs - i);
  }
  out << "]}}\n";
  return out.str();
}

// Every path listed whole, however long, and a name that is not UTF-8 shown
// by the one rule for such names: the document stays valid.
TEST(Gatepaths, LongJsonIsWrittenWholeAndInOrder) {
  const int rungs = 40000;
  const int top = 4;
  // `shown` is the name as JSON text. The byte 0xff becomes the four characters \xff, and JSON
  // doubles their backslash, hence the four backslashes in this literal.
  for (const auto& [name2, shown] : {std::pair{"b", "\"b\""}, std::pair{"b\xff", "\"b\\\\xff\""}}) {
    SCOPED_TRACE(name2);
    std::string gate = std::string("! names: a=1 ") + name2 + "=2\nIN 1 2\n3 INV 1\n4 AND 3 2\n";
    // The first rung, node 4, is already in the text, so the loop starts at 2 with "5 AND 4 2". It
    // ends at node 3 + rungs, which the OUT line names.
    for (int k = 2; k <= rungs; ++k) {
      gate += std::to_string(3 + k) + " AND " + std::to_string(2 + k) + " 2\n";
    }
    gate += "OUT " + std::to_string(3 + rungs) + "\n";
    const std::string path = temporaryFile(gate);
    // The report gives the file's base name only, so the expected document must be built without
    // the temporary directory.
    const std::string file = std::filesystem::path(path).filename().string();
    const RunResult run = runGatepaths(
        {"--top", std::to_string(top), "--format", "json", "--json-version", "1", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both documents, each holding
    // paths of some 40000 nodes.
    EXPECT_TRUE(run.out == ladderJson(file, rungs, top, shown)) << "the document differs";
    // The parser rejects malformed UTF-8 inside strings, so a raw 0xff that slipped through would
    // fail here.
    EXPECT_TRUE(json::accept(run.out));
  }
}

// The slack's sign sets the exit status: 3 when any slack is negative, a
// slack of 0 meets the required time.
TEST(Gatepaths, NegativeSlackExitsWithThree) {
  struct Case {
    std::vector<std::string> args;
    const char* line;  // the report's line for the side with the time
    int status;
  };
  // Slack is required minus delay on the longest side and delay minus required on the shortest: 6
  // - 7 and 4 - 5 both give -1. The row with -2147483648 has a slack of -2147483655, which no
  // longer fits in 32 bits.
  const Case cases[] = {
      {{"--required", "7"}, "Longest delay = 7, required 7, slack 0", 0},
      {{"--required", "6"}, "Longest delay = 7, required 6, slack -1", 3},
      {{"--required=-2147483648"}, "Longest delay = 7, required -2147483648, slack -2147483655", 3},
      {{"--min-required", "4"}, "Shortest delay = 4, required 4, slack 0", 0},
      {{"--min-required", "5"}, "Shortest delay = 4, required 5, slack -1", 3},
      {{"--required", "7", "--violators"},
       "Longest delay = 7, required 7, slack 0; 0 violating paths, 0 shown",
       0},
      // more violate than --top shows
      {{"--required", "6", "--violators"},
       "Longest delay = 7, required 6, slack -1; 2 violating paths, 1 shown",
       3},
      {{"--required", "6", "--format", "json"}, "\"required\":6,\"slack\":-1,", 3},
      {{"--required", "6", "--format", "csv"}, "path,longest,1,7,-1,2,,Input,,2,0,0,\r\n", 3},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.args.front());
    std::vector<std::string> args = row.args;
    args.push_back(examplePath("worked.gate"));
    const RunResult run = runGatepaths(args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, "");
    // Only the one fragment is looked for, so these rows hold whatever else the report contains.
    EXPECT_NE(run.out.find(row.line), std::string::npos) << run.out;
  }
}

// Version 2's stretches, expanded from path 1, give version 1's paths; its
// increments are the steps of the arrivals and its fan-outs the file's.
void expectCompactExpandsToFull(const std::vector<std::string>& args) {
  // The format options go in front, so the caller's arguments may end with the file. Only the full
  // run names a version, which makes this also a check that version 2 is the default.
  std::vector<std::string> full = args;
  full.insert(full.begin(), {"--format", "json", "--json-version", "1"});
  std::vector<std::string> compact = args;
  compact.insert(compact.begin(), {"--format", "json"});
  const RunResult one = runGatepaths(full);
  const RunResult two = runGatepaths(compact);
  // A status of 0 is required, so callers cannot pass a required time that some path misses. The
  // assertions return from this helper only, and the calling test goes on.
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  const json v1 = json::parse(one.out);
  const json v2 = json::parse(two.out);
  EXPECT_EQ(v2["version"], 2);
  std::size_t stretches = 0;
  for (const char* measure : {"longest", "shortest"}) {
    SCOPED_TRACE(measure);
    const json& paths = v2[measure]["paths"];
    ASSERT_EQ(paths.size(), v1[measure]["paths"].size());
    // Stretches point into this list, so path 1 has to be written out in full; the check that `i`
    // is not 0 holds it to that.
    const json& first = paths[0]["nodes"];
    for (std::size_t i = 0; i < paths.size(); ++i) {
      json expanded = json::array();
      // An item with a `path` member stands for a run of path 1's nodes; any other item is a node
      // in its own right and is taken as it is.
      for (const json& item : paths[i]["nodes"]) {
        if (!item.contains("path")) {
          expanded.push_back(item);
          continue;
        }
        ++stretches;
        EXPECT_NE(i, 0u);
        EXPECT_EQ(item["path"], 1);
        // Both are positions in path 1's node list, counted from 0 and both included, so `to -
        // from + 1` nodes are covered. Three or fewer are expected to be written out instead.
        const auto from = item["from"].get<std::size_t>();
        const auto to = item["to"].get<std::size_t>();
        EXPECT_GT(to - from + 1, 3u);
        // A stretch's `arrival` is that of its last node. The same nodes add the same delays, so
        // one difference fits them all: if path 1 has 12, 16, 20 there and the stretch says 17,
        // the shift is -3 and the arrivals are 9, 13, 17.
        const std::int64_t shift =
            item["arrival"].get<std::int64_t>() - first[to]["arrival"].get<std::int64_t>();
        for (std::size_t n = from; n <= to; ++n) {
          // The node is copied before its arrival is moved, since later paths are expanded from
          // the same list. Its increment stays as it was and is checked against the shifted
          // arrivals below.
          json node = first[n];
          node["arrival"] = node["arrival"].get<std::int64_t>() + shift;
          expanded.push_back(node);
        }
      }
      const json& want = v1[measure]["paths"][i]["nodes"];
      ASSERT_EQ(expanded.size(), want.size()) << "path " << i + 1;
      // Starting from 0 makes the first node's increment equal to its own arrival.
      std::int64_t before = 0;
      for (std::size_t n = 0; n < want.size(); ++n) {
        EXPECT_EQ(expanded[n]["id"], want[n]["id"]);
        EXPECT_EQ(expanded[n]["arrival"], want[n]["arrival"]);
        const std::int64_t arrival = expanded[n]["arrival"].get<std::int64_t>();
        EXPECT_EQ(expanded[n]["increment"].get<std::int64_t>(), arrival - before);
        before = arrival;
      }
    }
  }
  // Without a single stretch the comparison would pass and prove nothing about expanding them.
  EXPECT_GT(stretches, 0u);
}

TEST(Gatepaths, CompactJsonExpandsToTheFullForm) {
  expectCompactExpandsToFull({"--top", "40", examplePath("adder8.gate")});
}

TEST(GatepathsShared, CompactJsonOfC6288ExpandsToTheFullForm) {
  const std::string c6288 = sharedCircuitPath("iscas85/c6288.gate");
  if (c6288.empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  expectCompactExpandsToFull({"--top", "300", c6288});
}

// A full standard output fails the run in every format, whether it fills
// at the last byte or in the middle of the paths.
TEST(Gatepaths, AFullOutputFailsWithItsReason) {
  // Writes to /dev/full fail with "no space left", so no disk has to be filled.
  RunOptions full;
  full.out = RunOptions::Stdout::Path;
  full.stdoutPath = "/dev/full";
  for (const char* format : {"text", "json", "csv"}) {
    for (const char* top : {"1", "5000"}) {
      SCOPED_TRACE(std::string(format) + " --top " + top);
      // The required time of 1 brings the slack's exit status into play as well: a failed write
      // must end with 1, not with the 3 of a negative slack.
      const RunResult run = runProgram(
          GATEPATHS_EXE,
          {"--format", format, "--top", top, "--required", "1", examplePath("adder8.gate")}, full);
      EXPECT_EQ(run.err, "gatepaths: cannot write standard output: No space left on device\n");
      EXPECT_EQ(run.status, 1);
    }
  }
}

// The man page's example on a bundled file prints what the page shows.
TEST(Gatepaths, TheManPageExampleIsWhatItShows) {
  std::string page = readFile(dataPath("../../man/gatepaths.1"));
  // The page's source writes its hyphens as `\-`, while the command searched for and the program's
  // output have plain ones. Each round removes a backslash, so the loop ends.
  for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  const std::string command = "$ gatepaths --required 6 --violators --endpoints ";
  const std::size_t start = page.find(command);
  ASSERT_NE(start, std::string::npos);
  const std::size_t from = page.find('\n', start) + 1;
  // The shown output stops where the page asks for the exit status. Searching for the 3 along with
  // `echo $?` ties the page's number to the status expected of the run.
  const std::size_t to = page.find("$ echo $?\n3\n", from);
  ASSERT_NE(to, std::string::npos);
  const RunResult run =
      runGatepaths({"--required", "6", "--violators", "--endpoints", examplePath("worked.gate")});
  expectRun(run, page.substr(from, to - from), 3);
}

TEST(GateFileNotes, ReadsTheCommentBlocks) {
  // A name ends at the last `=`, so "a=b=2" gives node 2 the name "a=b". Entries lacking a number,
  // a name or the `=` are dropped without spoiling their neighbours: G17=-5 survives between them.
  // Several lines of one kind add up, and the names after the IN line are not taken.
  const tools::GateFileNotes notes = tools::parseGateFileNotes(
      "! bench2gate from s.bench: 2 inputs\r\n"
      "! names: G0=1 a=b=2 x=3\n"
      "! names: odd= =4 G17=-5 bad\n"
      "! cut inputs: 5 6\n! cut inputs: 7\n"
      "! cut outputs: 12 13 13\n"
      "IN 1 2\n"
      "! names: late=9\n");
  EXPECT_EQ(notes.names, (std::unordered_map<std::int32_t, std::string>{
                             {1, "G0"}, {2, "a=b"}, {3, "x"}, {-5, "G17"}}));
  EXPECT_EQ(notes.cutInputs, (std::vector<std::int32_t>{5, 6, 7}));
  // The repeated 13 is kept: the cut lists preserve order and duplicates.
  EXPECT_EQ(notes.cutOutputs, (std::vector<std::int32_t>{12, 13, 13}));
  EXPECT_TRUE(tools::parseGateFileNotes("IN 1\n").names.empty());
}

TEST(GatepathsShared, NamesComeFromAConvertedIscasCircuit) {
  const std::string bench = sharedCircuitPath("iscas85-bench/c499.bench");
  if (bench.empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  // An empty file is made first just to have a path of its own, which bench2gate then writes to.
  const std::string gate = temporaryFile("");
  ASSERT_EQ(runProgram(BENCH2GATE_EXE, {bench, gate}).status, 0);
  const RunResult run = runGatepaths({"--endpoints", "--format", "json", gate});
  // The file goes before the status is asserted, because a failed assertion leaves the test at
  // once.
  std::remove(gate.c_str());
  ASSERT_EQ(run.status, 0) << run.err;
  const json doc = json::parse(run.out);
  // The endpoints are the circuit's OUTPUT signals, by their names.
  std::set<std::string> outputs;
  std::istringstream source(readFile(bench));
  for (std::string line; std::getline(source, line);) {
    // The prefix "OUTPUT(" is 7 characters long, so "OUTPUT(G1)" has its bracket at 9 and yields
    // the 2 characters "G1".
    if (line.rfind("OUTPUT(", 0) == 0) outputs.insert(line.substr(7, line.find(')') - 7));
  }
  std::set<std::string> named;
  // Reading the name as a string throws if it is null, so an endpoint without a name cannot go
  // unnoticed.
  for (const json& row : doc["endpoints"]) named.insert(row["name"].get<std::string>());
  EXPECT_EQ(named, outputs);
  for (const json& node : doc["longest"]["paths"][0]["nodes"])
    EXPECT_TRUE(node["name"].is_string());
}

// pathspan's report as (delay, node ids) per path.
std::vector<std::pair<int, std::vector<std::int32_t>>> pathspanPaths(const std::string& out) {
  std::vector<std::pair<int, std::vector<std::int32_t>>> paths;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    int delay = 0;
    // `%*s` skips the leading word without counting it, so a result of 1 means the delay was read:
    // "Longest delay = 7" opens a path with 7.
    if (std::sscanf(line.c_str(), "%*s delay = %d", &delay) == 1) {
      paths.push_back({delay, {}});
    } else if (line.rfind("   ", 0) == 0 && !paths.empty()) {
      // Node lines start with three spaces and carry the id from column 9 on; `stoi` stops at the
      // first character after the digits. Indented lines before the first delay belong to no path
      // and are passed over.
      paths.back().second.push_back(std::stoi(line.substr(9)));
    }
  }
  return paths;
}

TEST(Gatepaths, FirstPathsArePathspansOnEverySharedCircuit) {
  if (sharedCircuitPath("").empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  std::vector<std::string> files;
  for (const char* folder : {"iscas85", "epfl"}) {
    for (const auto& entry : std::filesystem::directory_iterator(sharedCircuitPath(folder))) {
      if (entry.path().extension() == ".gate") files.push_back(entry.path().string());
    }
  }
  // A directory is listed in no fixed order; sorting keeps the sequence of runs the same
  // everywhere.
  std::sort(files.begin(), files.end());
  // A folder that is empty or half there would otherwise let the loop pass with little or nothing
  // compared.
  EXPECT_GE(files.size(), 31u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto expected = pathspanPaths(runPathspan({file}).out);
    // pathspan reports one longest and one shortest path, in that order, which is the order `i`
    // follows through the measures below.
    ASSERT_EQ(expected.size(), 2u);
    const RunResult run = runGatepaths({"--top", "3", "--format", "json", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const json doc = json::parse(run.out);
    std::size_t i = 0;
    for (const char* measure : {"longest", "shortest"}) {
      const json& path = doc[measure]["paths"][0];
      std::vector<std::int32_t> ids;
      // This is the compact form, yet each item can be read as a node with an id because path 1
      // never contains a stretch.
      for (const json& node : path["nodes"]) ids.push_back(node["id"].get<std::int32_t>());
      EXPECT_EQ(doc[measure]["delay"], expected[i].first);
      EXPECT_EQ(path["delay"], expected[i].first);
      EXPECT_EQ(ids, expected[i].second) << measure;
      ++i;
    }
  }
}

TEST(Gatepaths, CyclesThroughZeroWarnOnce) {
  struct Case {
    const char* file;
    const char* warning;
  };
  // In the second file gate 2 takes node 0 as an input and waits for it, so both stay untimed and
  // the count is 2. Output 1 is still timed, which leaves pathspan a path to report. The third
  // file has no node 0 and must print no warning.
  const Case cases[] = {
      {"IN 5\nOUT 5 0\n", "gatepaths: warning: 1 node never timed (a cycle through node 0)\n"},
      {"IN 0 1\n2 AND 0 1\nOUT 2 1\n",
       "gatepaths: warning: 2 nodes never timed (a cycle through node 0)\n"},
      {"IN 1\n2 INV 1\nOUT 2\n", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.file);
    const std::string gate = temporaryFile(row.file);
    const RunResult run = runGatepaths({"--top", "5", "--endpoints", gate});
    const auto expected = pathspanPaths(runPathspan({gate}).out);
    std::remove(gate.c_str());
    // The whole of standard error is compared, so a warning repeated for the paths and again for
    // the endpoints would fail.
    EXPECT_EQ(run.err, row.warning);
    EXPECT_EQ(run.status, 0);
    // What was timed, as pathspan reports it.
    EXPECT_NE(run.out.find("Longest delay = " + std::to_string(expected[0].first)),
              std::string::npos);
  }
}

TEST(Gatepaths, BadCommandLinesAndFiles) {
  const std::string badType = temporaryFile("IN 1\n7 and 1\n");
  const std::string oddBytes = temporaryFile("IN 1\ncaf\xe9\xe2\x80\xae 2\n");
  const std::string noOutput = temporaryFile("IN 1\n2 INV 1\n");
  const std::string worked = examplePath("worked.gate");
  const std::string usage = "Usage: gatepaths [options] Gate_file\n";
  // Faults in the command line end with the usage line; faults in the file do not. The numeric
  // rows sit on the limits: 0 is one below the smallest K and BINS, and 2147483648 is one above
  // the largest T.
  const std::vector<Rejection> cases = {
      {{}, usage},
      {{worked, worked}, usage},
      {{"-x", worked}, "gatepaths: unknown option '-x'\n" + usage},
      {{"--top", "0", worked},
       "gatepaths: --top: K must be a number from 1 to 100000000: '0'\n" + usage},
      {{"--top", "many", worked},
       "gatepaths: --top: K must be a number from 1 to 100000000: 'many'\n" + usage},
      {{"--histogram=0", worked},
       "gatepaths: --histogram: BINS must be a number from 1 to 1000: '0'\n" + usage},
      {{"--format", "xml", worked},
       "gatepaths: --format: xml not in {text,json,csv,html}\n" + usage},
      {{"--json-version", "3", worked}, "gatepaths: --json-version: 3 not in {1,2}\n" + usage},
      {{"--required", "soon", worked},
       "gatepaths: --required: T must be a whole number from -2147483648 to 2147483647: "
       "'soon'\n" +
           usage},
      {{"--min-required", "2147483648", worked},
       "gatepaths: --min-required: T must be a whole number from -2147483648 to 2147483647: "
       "'2147483648'\n" +
           usage},
      {{"--violators", worked},
       "gatepaths: --violators needs --required or --min-required\n" + usage},
      {{"--format", "csv", "--histogram", worked},
       "gatepaths: --histogram is not written in CSV: use text or json\n" + usage},
      {{"/nonexistent.gate"},
       "gatepaths: cannot open '/nonexistent.gate': No such file or directory\n"},
      {{"/tmp"}, "gatepaths: cannot read '/tmp': Is a directory\n"},
      {{"-"}, "No output node!!\n"},
      {{badType}, badType + ":2: Unknown gate type `and` !!\nError on reading file !!\n"},
      // The reader quotes the file's bytes; they are shown by the one rule.
      {{oddBytes},
       oddBytes + ":2: Unknown keyword `caf\\xe9\\xe2\\x80\\xae` !!\nError on reading file !!\n"},
      {{noOutput}, "No output node!!\n"},
  };
  // The temporary files are read during this call, so they are removed only after it.
  expectRejections(runGatepaths, cases);
  std::remove(badType.c_str());
  std::remove(oddBytes.c_str());
  std::remove(noOutput.c_str());
  expectHelpAndVersion(runGatepaths, "gatepaths", usage);
}

}  // namespace
