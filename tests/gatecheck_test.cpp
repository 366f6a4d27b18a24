// gatecheck end to end and its light pass: one small file per reader message
// and per warning kind with the report byte for byte, the options, the JSON
// document, and the light pass agreeing with the reader on where reading stops.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/gatecheck/gate_check.h"

namespace {

// Runs the gatecheck program on small temporary files and compares its standard output, standard
// error and exit status with tables of expected results. A table row holds a file's bytes and its
// expected report; expectReports writes the bytes out, runs the program and has named() put the
// real path into the report. The same tables then feed the LightPass test, which calls the
// checker's library functions directly and compares where the two passes stop, so a row added for
// a report is checked there as well. The last tests cover dead gates through the library and,
// where the shared benchmark circuits are present, the warnings counted for each of them.
RunResult runGatecheck(const std::vector<std::string>& args) {
  return runProgram(GATECHECK_EXE, args);
}

// Every "F" at the start of a line stands for the file's name.
std::string named(const std::string& lines, const std::string& name) {
  // Only an `F` in the first column is replaced: "F:2: Wrong Format" with the name "/tmp/x"
  // becomes "/tmp/x:2: Wrong Format", and the `F` of "Format" stays. An expected line therefore
  // can't begin with a literal `F`.
  std::string text;
  // Starts true so that an `F` opening the very first line is replaced too.
  bool lineStart = true;
  for (const char c : lines) {
    if (lineStart && c == 'F') {
      text += name;
    } else {
      text += c;
    }
    // Set after every character, replaced or not, so the flag holds for exactly one character
    // after a line feed.
    lineStart = c == '\n';
  }
  return text;
}

// One input file and what gatecheck must say about it. `bytes` is a std::string because some rows
// hold a NUL byte; those rows must pass the length as well, since a string built from a plain
// literal ends at the first NUL. The count has to be kept in step with the literal: the NUL row of
// kWarnings is 8 + 8 + 6 = 22 bytes.
struct CheckCase {
  const char* name;
  std::string bytes;
  std::string report;  // the whole standard output, "F" for the file's name
  // -1 means that the row has no status of its own and expectReports uses the one its caller
  // passes; a value of 0 or more replaces it for this row alone.
  int status = -1;     // when not the table's
};

// Must stay above the tables: they are built from it at start-up, and objects of one source file
// are initialized in the order of their definitions.
const std::string kOneError = "gatecheck: 1 file, 1 reading error, no warnings\n";

std::string oneWarning(const char* kind) {
  return std::string("gatecheck: 1 file, no reading errors, 1 warning (") + kind + " 1)\n";
}

// Each row fails on a single line, so one message and one reading error are expected. In the last
// row `!` and 254 dashes fill columns 1 to 255, so the cut falls just before `note`, which is then
// read as a line of its own and rejected. With its 4 letters and the line feed the line counts 260
// characters, and the long-line warning is printed beside the error.
const CheckCase kReaderMessages[] = {
    {"unknown keyword", "IN 1\nin 2\n", "F:2: Unknown keyword `in` !!\n" + kOneError},
    {"input list", "IN 1 x\n", "F:1: Wrong Format on Input Node !!\n" + kOneError},
    {"output list", "IN 1\n2 INV 1\nOUT 2 y\n",
     "F:3: Wrong Format on Output Node !!\n" + kOneError},
    {"output not declared", "IN 1\nOUT 3\n", "F:2: Gate 3 not declared !!\n" + kOneError},
    {"no gate type", "IN 1\n7 3 AND 1\n", "F:2: No gate type information !! (7)\n" + kOneError},
    {"unknown gate type", "IN 1\n7 and 1\n", "F:2: Unknown gate type `and` !!\n" + kOneError},
    {"gate inputs", "IN 1\n7 AND 1 x\n", "F:2: Wrong Format on Gate Inputs !!\n" + kOneError},
    {"input not declared", "IN 1\n7 AND 2\n", "F:2: Gate 2 not declared !!\n" + kOneError},
    {"no inputs", "IN 1\n7 AND\n", "F:2: Define a gate without input !! (7)\n" + kOneError},
    {"inverter", "IN 1 2\n7 INV 1 2\n", "F:2: Inverter has only one input !! (7)\n" + kOneError},
    {"duplicate", "IN 1\n5 INV 1\n5 INV 1\n",
     "F:3: Duplicate Gate declaration !! (5)\n" + kOneError},
    {"in a long line's tail", "!" + std::string(254, '-') + "note\n",
     "F:1: Unknown keyword `note` !!\n"
     "F:1: warning: a line of 260 characters is read in 2 pieces: the cut falls after column "
     "255 and the tail `note` reads as a line of an unknown keyword [long-line]\n"
     "gatecheck: 1 file, 1 reading error, 1 warning (long-line 1)\n"},
};

// Each file reads without error and is built to raise one warning, so it declares the nodes it
// uses and has an OUT line. The numbers follow from the bytes: 4 + 251 characters put the second
// `IN` at column 256, just past the cut; 4294967297 is 2^32 + 1 and so declares node 1, which gate
// 2 then finds. The Ctrl-Z row splits its literal because a hex escape takes in every hex digit
// after it, and `\x1a4` would be one character. The 8 unread bytes there are `4 AND 1` and its
// line feed.
const CheckCase kWarnings[] = {
    {"long line", "IN 1" + std::string(251, ' ') + "IN 7\n2 INV 1\nOUT 2\n",
     "F:1: warning: a line of 260 characters is read in 2 pieces: the cut falls after column 255 "
     "and the tail `IN 7` reads as an IN line [long-line]\n" +
         oneWarning("long-line")},
    {"wrapped number", "IN 4294967297\n2 INV 1\nOUT 2\n",
     "F:1: warning: `4294967297` reads as 1 (numbers wrap modulo 2^32) [wrapped-number]\n" +
         oneWarning("wrapped-number")},
    {"repeated input", "IN 1\n! again\nIN 1\n2 INV 1\nOUT 2\n",
     "F:3: warning: node 1 is already declared: this IN entry is skipped [repeated-input]\n" +
         oneWarning("repeated-input")},
    {"repeated edge", "IN 1\n4 AND 1 1\nOUT 4\n",
     "F:2: warning: gate 4 names input 1 more than once: each mention is an edge of its own "
     "[repeated-edge]\n" +
         oneWarning("repeated-edge")},
    {"dead logic", "IN 1\n2 INV 1\n3 INV 1\nOUT 2\n",
     "F:3: warning: no path from gate 3 reaches the output, yet it adds fan-out delay to the "
     "gates that feed it [dead-logic]\n" +
         oneWarning("dead-logic")},
    {"input on output", "IN 1\n2 INV 1\nOUT 2 1\n",
     "F:3: warning: OUT names input node 1: a path of zero delay, so the shortest delay is 0 "
     "[input-output]\n" +
         oneWarning("input-output")},
    {"after END", "IN 1\n2 INV 1\nOUT 2\nEND\n\n4 AND 1\n",
     "F:4: warning: reading stops at END: the text after it, from line 6, is never read "
     "[after-end]\n" +
         oneWarning("after-end")},
    {"NUL byte", std::string("IN 1\0 2\n3 INV 1\nOUT 3\n", 22),
     "F:1: warning: a NUL byte at column 5 ends the line's text: ` 2` is not read [nul-byte]\n" +
         oneWarning("nul-byte")},
    {"Ctrl-Z",
     "IN 1\n2 INV 1\nOUT 2\n\x1a"
     "4 AND 1\n",
     "F:4: warning: a Ctrl-Z byte at column 1 ends the file: the 8 bytes after it are never "
     "read [ctrl-z]\n" +
         oneWarning("ctrl-z")},
    {"CR alone", "IN 1 2\rIN 3\n4 AND 1 2 3\nOUT 4\n",
     "F:1: warning: a carriage return at column 7 ends no line: the text after it is read as "
     "more of this line [cr-line-end]\n" +
         oneWarning("cr-line-end")},
};

// A file that reads but has no output node fails as pathspan fails on it,
// also under --strict.
const CheckCase kNoOutputNode[] = {
    {"no OUT line", "IN 1\n2 INV 1\n",
     "F: No output node!!\n"
     "gatecheck: 1 file, no reading errors, 1 without an output node, no warnings\n"},
    {"empty", "",
     "F: No output node!!\n"
     "gatecheck: 1 file, no reading errors, 1 without an output node, no warnings\n"},
    {"OUT after END", "IN 1\nEND\nOUT 1\n",
     "F: No output node!!\n"
     "F:2: warning: reading stops at END: the text after it, from line 3, is never read "
     "[after-end]\n"
     "gatecheck: 1 file, no reading errors, 1 without an output node, 1 warning (after-end 1)\n"},
};

// Items of the names block that name nothing or clash, each on its own line.
const CheckCase kNamesBlock[] = {
    {"broken items", "! names: a b=1 =2 c= d=x\nIN 1 2\n3 AND 1 2\nOUT 3\n",
     "F:1: warning: the item `a` has no `=NUMBER` and names nothing (a name holds no blanks) "
     "[names-block]\n"
     "F:1: warning: the item `=2` gives no name and names nothing [names-block]\n"
     "F:1: warning: the item `c=` ends in no node number and names nothing [names-block]\n"
     "F:1: warning: the item `d=x` ends in no node number and names nothing [names-block]\n"
     "gatecheck: 1 file, no reading errors, 4 warnings (names-block 4)\n"},
    {"clashes over two lines",
     "! names: x=1 y=1 z=2\n! names: x=2 z=2 w=7\nIN 1 2\n3 AND 1 2\nOUT 3\n",
     "F:1: warning: node 1 is named `x` and again `y`: every tool shows `x` [names-block]\n"
     "F:2: warning: the name `x` is given to node 1 and to node 2 [names-block]\n"
     "F:2: warning: node 2 is named `z` twice [names-block]\n"
     "F:2: warning: the name `w` is given to node 7, which the file does not declare "
     "[names-block]\n"
     "gatecheck: 1 file, no reading errors, 4 warnings (names-block 4)\n"},
    // Converters name an output port apart from its driver, once per OUT
    // entry: `y` and `z` are ports driven by input a; `v` is one too many.
    {"output ports", "! names: a=1 b=2 y=1 z=1 v=1\nIN 1 2\n3 AND 1 2\nOUT 1 3 1\n",
     "F:1: warning: node 1 is named `a` and again `v`: every tool shows `a` [names-block]\n"
     "F:4: warning: OUT names input node 1 (a): a path of zero delay, so the shortest delay is 0 "
     "[input-output]\n"
     "F:4: warning: OUT names input node 1 (a): a path of zero delay, so the shortest delay is 0 "
     "[input-output]\n"
     "gatecheck: 1 file, no reading errors, 3 warnings (input-output 2, names-block 1)\n"},
    // A cut register read straight into an output (3) or another register
    // (4), or an input straight into one (1), is how designs are built; an
    // input wired to an output (2) is still worth a look.
    {"cut registers",
     "! cut inputs: 3 4\n! cut outputs: 1 3\nIN 1 2 3 4\n5 AND 1 4\nOUT 5 3 2 1 3\n",
     "F:5: warning: OUT names input node 2: a path of zero delay, so the shortest delay is 0 "
     "[input-output]\n" +
         oneWarning("input-output")},
    // Only the comment lines that open the file form the block; a circuit
    // that fails to read tells nothing about undeclared numbers.
    {"read failure", "! names: p=1 q=9\nIN 1\n! names: r=1 r=1\n9 AND 1 x\n",
     "F:4: Wrong Format on Gate Inputs !!\n"
     "gatecheck: 1 file, 1 reading error, no warnings\n",
     1},
};

// Where the file names a node, messages give the name beside its number;
// bytes that do not print are shown as \xHH, in warnings and in the reader's
// messages alike.
const CheckCase kShownNames[] = {
    {"named nodes", "! names: a=1 n\xc3\xa9=2 d\x01x=3\nIN 1 1\n2 AND 1 1\n3 INV 1\nOUT 2\n",
     "F:2: warning: node 1 (a) is already declared: this IN entry is skipped [repeated-input]\n"
     "F:3: warning: gate 2 (n\xc3\xa9) names input 1 (a) more than once: each mention is an "
     "edge of its own [repeated-edge]\n"
     "F:4: warning: no path from gate 3 (d\\x01x) reaches the output, yet it adds fan-out delay "
     "to the gates that feed it [dead-logic]\n"
     "gatecheck: 1 file, no reading errors, 3 warnings (repeated-input 1, repeated-edge 1, "
     "dead-logic 1)\n"},
    // A cells block gives each node's instance and cell beside its name.
    {"cells",
     "! names: s=4\n! cells: u7:XOR2_X1=4 u8:INV_X1=5\nIN 1 2\n4 XOR 1 1\n5 INV 4\nOUT 4\n",
     "F:4: warning: gate 4 (s, u7:XOR2_X1) names input 1 more than once: each mention is an "
     "edge of its own [repeated-edge]\n"
     "F:5: warning: no path from gate 5 (u8:INV_X1) reaches the output, yet it adds fan-out "
     "delay to the gates that feed it [dead-logic]\n"
     "gatecheck: 1 file, no reading errors, 2 warnings (repeated-edge 1, dead-logic 1)\n"},
    {"Latin-1 keyword", "IN 1\ncaf\xe9 2\n", "F:2: Unknown keyword `caf\\xe9` !!\n" + kOneError, 1},
    {"byte-order mark", "\xef\xbb\xbfIN 1\n",
     "F:1: Unknown keyword `\\xef\\xbb\\xbfIN` !!\n" + kOneError, 1},
    {"control bytes after NUL", std::string("IN 1\0\x7f\\\n2 INV 1\nOUT 2\n", 22),
     "F:1: warning: a NUL byte at column 5 ends the line's text: `\\x7f\\` is not read "
     "[nul-byte]\n" +
         oneWarning("nul-byte")},
};

// Runs gatecheck once per row, one file at a time, so each summary speaks of 1 file. `end` points
// one past the last row.
void expectReports(const CheckCase* begin, const CheckCase* end, int status) {
  for (const CheckCase* row = begin; row != end; ++row) {
    // Names the row in a failure message; the checks below are shared by every table and would not
    // tell which row failed.
    SCOPED_TRACE(row->name);
    const std::string gate = temporaryFile(row->bytes);
    const RunResult run = runGatecheck({gate});
    // The output is already held in `run`, so the file can go before the checks; after this only
    // its path is used.
    std::remove(gate.c_str());
    EXPECT_EQ(run.out, named(row->report, gate));
    // Reading errors and warnings are part of the report on standard output, so standard error
    // must stay empty even for a file that fails to read.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, row->status >= 0 ? row->status : status);
  }
}

// A file with a reading error gives status 1, whether or not there are warnings beside it.
TEST(Gatecheck, ReaderMessagesWithTheirLine) {
  expectReports(std::begin(kReaderMessages), std::end(kReaderMessages), 1);
}

// Without --strict, warnings alone leave the status at 0.
TEST(Gatecheck, WarningsWithTheirLine) {
  expectReports(std::begin(kWarnings), std::end(kWarnings), 0);
}

TEST(Gatecheck, NoOutputNodeIsAnError) {
  expectReports(std::begin(kNoOutputNode), std::end(kNoOutputNode), 1);
  // One row is run again with --strict, which must change neither the report nor the status: a
  // file without an output node gives 1, not the 2 that --strict gives for warnings.
  const std::string gate = temporaryFile(kNoOutputNode[0].bytes);
  expectRun(runGatecheck({"--strict", gate}), named(kNoOutputNode[0].report, gate), 1);
  std::remove(gate.c_str());
}

// Status 0 holds for all rows but the last, whose circuit fails to read and which carries its own
// status of 1. That row also shows that clashes in the names block are not reported once reading
// has failed.
TEST(Gatecheck, NamesBlockItems) {
  expectReports(std::begin(kNamesBlock), std::end(kNamesBlock), 0);
}

// The two rows whose first odd bytes make an unknown keyword are reading errors and carry their
// own status of 1; the others only warn.
TEST(Gatecheck, NamesAndOddBytesInMessages) {
  expectReports(std::begin(kShownNames), std::end(kShownNames), 0);
}

// A report that cannot be written is an error that says why.
TEST(Gatecheck, FullStandardOutput) {
  RunOptions full;
  full.out = RunOptions::Stdout::Path;
  // On Linux each write to this device fails as if the disk were full, which gives the test a
  // certain write error and the system's text for it at the end of the message.
  full.stdoutPath = "/dev/full";
  // Both formats are tried, as a failed write must be told for the JSON document just as for the
  // text report.
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    const RunResult run =
        runProgram(GATECHECK_EXE, {"--format", format, examplePath("worked.gate")}, full);
    EXPECT_EQ(run.err, "gatecheck: cannot write standard output: No space left on device\n");
    EXPECT_EQ(run.status, 1);
  }
}

TEST(Gatecheck, OptionsAndStatus) {
  const std::string clean = temporaryFile("IN 1\n2 INV 1\nOUT 2\n");
  const std::string warned = temporaryFile("IN 1 1\n2 AND 1 1\nOUT 2\n");
  const std::string usage = "Usage: gatecheck [options] Gate_file...\n";
  // One command line with its full standard output, full standard error and status. `out` is
  // compared as it stands, so rows that show a file's path call named() themselves.
  struct Row {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  const std::string bothWarnings =
      "F:1: warning: node 1 is already declared: this IN entry is skipped [repeated-input]\n"
      "F:2: warning: gate 2 names input 1 more than once: each mention is an edge of its own "
      "[repeated-edge]\n";
  // Status 1 stands for an error and 2 for warnings under --strict. Kinds switched off by
  // --no-warn no longer count, so --strict gives 0 once both are off, whether they come as one
  // comma-separated list or as two options. A file that can't be opened still counts as a file and
  // as a reading error in the summary, and the next file is checked all the same. A usage error
  // prints no report at all.
  const Row rows[] = {
      {{clean}, "gatecheck: 1 file, no reading errors, no warnings\n", "", 0},
      {{"--strict", clean}, "gatecheck: 1 file, no reading errors, no warnings\n", "", 0},
      {{warned, clean},
       named(bothWarnings, warned) +
           "gatecheck: 2 files, no reading errors, 2 warnings (repeated-input 1, repeated-edge "
           "1)\n",
       "",
       0},
      {{"--strict", warned},
       named(bothWarnings, warned) +
           "gatecheck: 1 file, no reading errors, 2 warnings (repeated-input 1, repeated-edge "
           "1)\n",
       "",
       2},
      {{"--strict", "--no-warn=repeated-input,repeated-edge", warned},
       "gatecheck: 1 file, no reading errors, no warnings\n",
       "",
       0},
      {{"--no-warn", "repeated-edge", "--no-warn=repeated-input", "--strict", warned},
       "gatecheck: 1 file, no reading errors, no warnings\n",
       "",
       0},
      {{"/nonexistent.gate", clean},
       "gatecheck: 2 files, 1 reading error, no warnings\n",
       "gatecheck: cannot open '/nonexistent.gate': No such file or directory\n",
       1},
      // Standard input, here empty.
      {{"-"},
       "standard input: No output node!!\n"
       "gatecheck: 1 file, no reading errors, 1 without an output node, no warnings\n",
       "",
       1},
      {{}, "", usage, 1},
      {{"-x", clean}, "", "gatecheck: unknown option '-x'\n" + usage, 1},
  };
  for (const Row& row : rows) {
    // The row without arguments has no front(), and calling it on an empty vector is undefined,
    // hence the test for empty first.
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args.front());
    const RunResult run = runGatecheck(row.args);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
  }
  // Checked apart from the table because only part of the message is fixed here: it must mention
  // the unknown kind, in whatever wording.
  const RunResult badKind = runGatecheck({"--no-warn=bogus", clean});
  EXPECT_EQ(badKind.out, "");
  EXPECT_NE(badKind.err.find("bogus"), std::string::npos);
  EXPECT_EQ(badKind.status, 1);
  std::remove(clean.c_str());
  std::remove(warned.c_str());
}

TEST(Gatecheck, JsonDocument) {
  const std::string bad = temporaryFile("IN 4294967297\n7 and 1\n");
  // The whole document is compared byte for byte, so the order of keys and the indentation count,
  // and `by_kind` must list every kind, also those with 0. The path goes into the expected text
  // unescaped, which holds as long as it has no character that JSON escapes.
  const RunResult run = runGatecheck({"--format", "json", bad});
  std::remove(bad.c_str());
  // clang-format off
  EXPECT_EQ(run.out, R"doc({
  "files": [
    {
      "file": ")doc" + bad + R"doc(",
      "opened": true,
      "read": {
        "ok": false,
        "line": 2,
        "offset": 14,
        "message": "Unknown gate type `and` !!"
      },
      "warnings": [
        {
          "line": 1,
          "kind": "wrapped-number",
          "hint": "`4294967297` reads as 1 (numbers wrap modulo 2^32)"
        }
      ]
    }
  ],
  "summary": {
    "files": 1,
    "reading_errors": 1,
    "no_output_node": 0,
    "warnings": 1,
    "by_kind": {
      "long-line": 0,
      "wrapped-number": 1,
      "repeated-input": 0,
      "repeated-edge": 0,
      "dead-logic": 0,
      "input-output": 0,
      "after-end": 0,
      "nul-byte": 0,
      "ctrl-z": 0,
      "cr-line-end": 0,
      "names-block": 0
    }
  }
}
)doc");
  // clang-format on
  EXPECT_EQ(run.status, 1);
}

// The light pass on its own stops where the reader stops, and a line it
// rejects is the reader's failing line, with the reader's message.
TEST(LightPass, StopsWhereTheReaderStops) {
  // Gathers the bytes of all five tables and the robustness files; the expected reports play no
  // part here, since the reader's own result is what the light pass is measured against.
  std::vector<std::string> files;
  for (const CheckCase& row : kReaderMessages) files.push_back(row.bytes);
  for (const CheckCase& row : kWarnings) files.push_back(row.bytes);
  for (const CheckCase& row : kNamesBlock) files.push_back(row.bytes);
  for (const CheckCase& row : kShownNames) files.push_back(row.bytes);
  for (const CheckCase& row : kNoOutputNode) files.push_back(row.bytes);
  for (const char* name :
       {"cr_cr_lf.gate", "cr_only.gate", "crlf.gate", "ctrl_z.gate", "nul_inside.gate",
        "nul_only.gate", "no_final_line_feed.gate", "wrapped_duplicate.gate"}) {
    files.push_back(readFile(dataPath(std::string("robustness/") + name)));
  }
  for (const std::string& bytes : files) {
    // Only the first 40 bytes, to keep the trace short for files with very long lines; a shorter
    // file is taken whole.
    SCOPED_TRACE(bytes.substr(0, 40));
    std::array<bool, gatecheck::kWarningKinds> all;
    // A std::array of bool declared like this starts with indeterminate values, so it must be
    // filled before it is passed on.
    all.fill(true);
    const gatecheck::FileReport report = gatecheck::checkGateFile("f", bytes, all);
    const gatecheck::LightResult light = gatecheck::lightPass(bytes, {}, nullptr);
    if (report.read) {
      // Where the reader accepts the file the light pass must reject nothing, and must stop at the
      // same line and byte offset, also when END, Ctrl-Z or a NUL byte cuts the text short.
      EXPECT_FALSE(light.rejected);
      EXPECT_EQ(light.stop.line, report.where.line);
      EXPECT_EQ(light.stop.offset, report.where.offset);
    } else if (light.rejected && light.rejectedAt.offset == report.where.offset) {
      // Both fail at the same offset, so the text must match as well as the line number.
      EXPECT_EQ(light.message, report.readMessages);
      EXPECT_EQ(light.rejectedAt.line, report.where.line);
    } else {
      // Only a missing node or a stored number fails where the light pass sees no fault.
      EXPECT_TRUE(report.readMessages.find("not declared") != std::string::npos ||
                  report.readMessages.find("Duplicate") != std::string::npos)
          << report.readMessages;
      // The light pass may still reject a line, but only one further on: the reader stopped first
      // at a fault the light pass doesn't see. An earlier offset would mean that it rejected a
      // line the reader had accepted.
      if (light.rejected) {
        EXPECT_GT(light.rejectedAt.offset, report.where.offset);
      }
    }
  }
}

// Calls the library directly and looks at the dead-logic warnings alone, so other warnings in
// these small circuits don't matter.
TEST(DeadGates, OneBackwardLookFromTheOutput) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::int64_t> deadLines;
  };
  const Case cases[] = {
      // Gate 4 feeds only gate 5, which feeds nothing: both dead; gate 3 is
      // live through gate 6. Input nodes are never named.
      {"numbered in order", "IN 1 2\n3 AND 1 2\n4 INV 3\n5 INV 4\n6 OR 3 1\nOUT 6\n", {3, 4}},
      {"numbered downwards", "IN 9\n8 INV 9\n7 INV 8\n6 INV 9\nOUT 7\n", {4}},
      // 0 -> 3 -> 4 -> 0 is a cycle; gate 5 hangs off it and feeds nothing.
      {"cycle through the output node",
       "IN 1\n2 INV 1\nOUT 2\n3 AND 0 1\n4 INV 3\nOUT 4\n5 INV 3\n",
       {7}},
  };
  std::array<bool, gatecheck::kWarningKinds> all;
  all.fill(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gatecheck::FileReport report = gatecheck::checkGateFile("f", c.file, all);
    // An assertion, since a file that failed to read would make the list of dead lines
    // meaningless.
    ASSERT_TRUE(report.read);
    std::vector<std::int64_t> deadLines;
    for (const gatecheck::Warning& warning : report.warnings) {
      if (warning.kind == gatecheck::WarningKind::DeadLogic) deadLines.push_back(warning.line);
    }
    // Compares the order too: the warnings must come in the order of their lines.
    EXPECT_EQ(deadLines, c.deadLines);
  }
}

// The benchmark circuits read, and hold no warnings but those their sources
// really contain: ISCAS-85 inputs wired straight to outputs, and gates that
// name one input twice.
TEST(Gatecheck, SharedCircuitsAreClean) {
  const std::string iscas = sharedCircuitPath("iscas85");
  // Without the shared circuits the test is skipped rather than failed, so a checkout on its own
  // still passes.
  if (iscas.empty()) GTEST_SKIP() << "needs ../shared/circuits beside the checkout";
  // The option comes first and is one argument, which the count of files below relies on.
  std::vector<std::string> args = {"--format=json"};
  for (const char* name : {"c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540",
                           "c5315", "c6288", "c7552"}) {
    args.push_back(iscas + "/" + name + ".gate");
  }
  for (const char* name :
       {"adder",    "arbiter", "bar",       "cavlc", "ctrl",   "dec",      "div",
        "hyp",      "i2c",     "int2float", "log2",  "max",    "mem_ctrl", "multiplier",
        "priority", "router",  "sin",       "sqrt",  "square", "voter"}) {
    args.push_back(sharedCircuitPath("epfl/") + name + ".gate");
  }
  // All 31 files go through a single run. Without --strict the warnings expected below leave the
  // status at 0.
  const RunResult run = runGatecheck(args);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const auto document = nlohmann::json::parse(run.out);
  // Holds just the circuits that do have warnings; a file not listed here must have none. Kinds
  // are written in alphabetical order, as the text built below has them.
  const std::map<std::string, std::string> expected = {
      {"c1908.gate", "repeated-edge 1"},
      {"c2670.gate", "input-output 76, repeated-edge 1"},
      {"c3540.gate", "repeated-edge 3"},
      {"c7552.gate", "input-output 1"},
  };
  // One argument is the format option and the rest are files, so each file must have its entry.
  // The check matters because the loop runs over the entries found and would not notice a missing
  // one.
  ASSERT_EQ(document["files"].size(), args.size() - 1);
  for (const auto& file : document["files"]) {
    const std::string path = file["file"];
    // Cuts the path down to the bare file name, so that `expected` doesn't depend on where the
    // circuits lie.
    const std::string name = path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(name);
    EXPECT_TRUE(file["read"]["ok"].get<bool>());
    // A std::map runs through its keys in order, which puts `input-output` before `repeated-edge`
    // whatever the order of the warnings in the document.
    std::map<std::string, int> counts;
    for (const auto& warning : file["warnings"]) ++counts[warning["kind"].get<std::string>()];
    std::string found;
    for (const auto& [kind, count] : counts) {
      found += (found.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    // Looks the name up with count() first, as at() throws for a name that isn't in the map; such
    // a file is compared with the empty text.
    EXPECT_EQ(found, expected.count(name) != 0 ? expected.at(name) : "");
  }
}

}  // namespace
