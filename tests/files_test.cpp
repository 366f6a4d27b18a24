// The output files of the companion programs: never written over their
// input, a replaced file keeps its mode, a file the user may not write is
// refused, a temporary never outlives a fatal signal, and standard input and
// unwritable outputs are worded alike by every tool.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/common/files.h"

namespace {

// Runs the built tools as child processes and compares their stderr, exit status and the files
// left on disk with exact expectations. The fatal-signal test instead forks and drives
// tools::OutputFile itself, because it has to stop halfway through a write. The small helpers
// split paths, list a folder and read mode bits, so that a test can see leftovers and permissions
// as well as contents. Each test works on temporary files of its own.
std::string folderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// A path without a slash comes back whole: rfind gives npos, and npos + 1 wraps to 0.
std::string nameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Names in `folder` that start with `prefix`.
std::vector<std::string> entriesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened looks like one without matches, so a caller that expects no
  // entries should first have seen one there.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
// gives 0, which equals none of the modes expected below.
mode_t modeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

const std::string kBench = "INPUT(a)\nOUTPUT(y)\ny = NOT(a)\n";
const std::string kGate = "IN 1\n2 INV 1\nOUT 2\n";

TEST(OutputFiles, TheInputIsNeverTheOutput) {
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string gate = temporaryFile(kGate, ".gate");
  const std::string benchLink = bench + ".link";
  const std::string gateLink = gate + ".sym";
  // The hard link and the symbolic link reach the same file under other names, so comparing path
  // strings would not notice that input and output are one.
  ASSERT_EQ(link(bench.c_str(), benchLink.c_str()), 0);
  ASSERT_EQ(symlink(gate.c_str(), gateLink.c_str()), 0);
  // A third spelling of the same file: /tmp/x.bench becomes /tmp/./x.bench.
  const std::string benchDotted = folderOf(bench) + "/./" + nameOf(bench);
  // A cell library is an input too, and a copy: the fault would destroy it.
  const std::string library = temporaryFile(readFile(dataPath("cells/small.lib")), ".lib");
  const std::string cells = temporaryFile("module m(a, y); input a; output y; endmodule\n", ".v");
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string stdinPath;
    std::string err;
  };
  // The caller passes `in` with its quotes already on, since a path is quoted in the message but
  // the words standard input are not.
  const auto refusal = [](const char* tool, const std::string& out, const std::string& in) {
    return std::string(tool) + ": cannot write '" + out + "': it is the input " + in +
           "; give another output\n";
  };
  const Row rows[] = {
      {NETLIST2GATE_EXE, {bench, bench}, "", refusal("netlist2gate", bench, "'" + bench + "'")},
      {NETLIST2GATE_EXE,
       {bench, benchDotted},
       "",
       refusal("netlist2gate", benchDotted, "'" + bench + "'")},
      {NETLIST2GATE_EXE,
       {"--format", "bench", "-", benchLink},
       bench,
       refusal("netlist2gate", benchLink, "standard input")},
      {NETLIST2GATE_EXE,
       {"--liberty", library, cells, library},
       "",
       refusal("netlist2gate", library, "'" + library + "'")},
      {BENCH2GATE_EXE, {bench, benchLink}, "", refusal("bench2gate", benchLink, "'" + bench + "'")},
      {GATE2DOT_EXE, {gate, gate}, "", refusal("gate2dot", gate, "'" + gate + "'")},
      {GATE2DOT_EXE, {gateLink, gate}, "", refusal("gate2dot", gate, "'" + gateLink + "'")},
      {GATE2DOT_EXE, {"-", gateLink}, gate, refusal("gate2dot", gateLink, "standard input")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    RunOptions options;
    if (!row.stdinPath.empty()) options.stdinPath = row.stdinPath;
    const RunResult run = runProgram(row.program, row.args, options);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
  }
  // Contents are compared after all the rows have run, so a tool that truncated its input before
  // refusing would still be caught.
  EXPECT_EQ(readFile(bench), kBench);
  EXPECT_EQ(readFile(gate), kGate);
  EXPECT_EQ(readFile(library), readFile(dataPath("cells/small.lib")));
  for (const std::string& path : {bench, gate, benchLink, gateLink, library, cells}) {
    std::remove(path.c_str());
  }
}

TEST(OutputFiles, AReplacedFileKeepsItsMode) {
  const std::string bench = temporaryFile(kBench, ".bench");
  // 0755 has execute bits, which a file newly created with 0666 can never get, so that mode can
  // only come from the replaced file.
  for (const mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    const std::string target = temporaryFile("old\n");
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    const RunResult run = runProgram(NETLIST2GATE_EXE, {bench, target});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // Shows that the file really was replaced; an untouched target would pass the mode check for
    // nothing.
    EXPECT_NE(readFile(target), "old\n");
    EXPECT_EQ(modeOf(target), mode);
    std::remove(target.c_str());
  }
  // A new file gets the mode the umask gives any new file.
  const std::string fresh = temporaryFile("") + ".new";
  // umask can only be read by setting it, so it is put back at once, before the tool starts and
  // inherits it. With a mask of 022 the new file must have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(runProgram(BENCH2GATE_EXE, {bench, fresh}).status, 0);
  EXPECT_EQ(modeOf(fresh), 0666 & ~mask);
  std::remove(fresh.c_str());
  std::remove(bench.c_str());
}

TEST(OutputFiles, AFileTheUserMayNotWriteIsRefusedAsCpRefusesIt) {
  // Root passes permission checks, so mode 0444 would not stop the write.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file: run as another user";
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string target = temporaryFile("kept\n");
  // Only the file is read-only, not its folder. Renaming a temporary over it would need no more
  // than write permission on the folder, so the refusal has to come from the target's own mode.
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  const RunResult run = runProgram(NETLIST2GATE_EXE, {bench, target});
  EXPECT_EQ(run.err, "netlist2gate: cannot write '" + target + "': Permission denied\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(target), "kept\n");
  EXPECT_EQ(modeOf(target), 0444);
  std::remove(target.c_str());
  std::remove(bench.c_str());
}

// A child writes part of a file through OutputFile and waits; the signal
// must end it by that signal, with no temporary left and the old file whole.
TEST(OutputFiles, AFatalSignalRemovesTheTemporary) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string target = temporaryFile("old\n");
    // The pipe lets the child report that its text is written, so the signal cannot come before
    // there is a temporary to remove.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      tools::OutputFile file("test", target);
      const bool written = file.write("new text, not yet committed\n");
      (void)!write(ready[1], written ? "w" : "f", 1);
      // pause returns after a handled signal, hence the loop. The child never leaves this block,
      // so the destructor of `file` cannot be what removes the temporary.
      for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of blocking for ever.
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'w');
    // The dot after the name keeps the target itself out of the count.
    EXPECT_EQ(entriesStartingWith(folderOf(target), nameOf(target) + ".").size(), 1u)
        << "the temporary is beside the target while it is written";
    // A fatal failure in the helper ends the test here, as the checks below mean nothing while the
    // child may still be running.
    ASSERT_NO_FATAL_FAILURE(expectEndsBySignal(child, signal));
    EXPECT_EQ(entriesStartingWith(folderOf(target), nameOf(target) + "."),
              std::vector<std::string>{});
    EXPECT_EQ(readFile(target), "old\n");
    std::remove(target.c_str());
  }
}

TEST(OutputFiles, StandardInputAndUnwritableOutputsAreWordedAlike) {
  const std::string badBench = temporaryFile("INPUT(a)\ny = FOO(a)\n", ".bench");
  const std::string badGate = temporaryFile("IN 1\n2 AND 9\n", ".gate");
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string gate = temporaryFile(kGate, ".gate");
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string stdinPath;
    std::string errStart;  ///< what stderr starts with
    // The default lets rows that do not redirect stdout leave this field out.
    RunOptions::Stdout out = RunOptions::Stdout::Captured;
  };
  const Row rows[] = {
      {NETLIST2GATE_EXE, {"--format", "bench", "-"}, badBench, "standard input:2: "},
      {BENCH2GATE_EXE, {"-"}, badBench, "standard input:2: "},
      {GATE2DOT_EXE, {"-"}, badGate, "standard input:2: Gate 9 not declared !!\n"},
      {GATEPATHS_EXE, {"-"}, badGate, "standard input:2: Gate 9 not declared !!\n"},
      {NETLIST2GATE_EXE,
       {bench, "/dev/full"},
       "",
       "netlist2gate: cannot write '/dev/full': No space left on device\n"},
      {BENCH2GATE_EXE,
       {bench},
       "",
       "bench2gate: cannot write standard output: No space left on device\n",
       RunOptions::Stdout::Path},
      {GATE2DOT_EXE,
       {gate, "/dev/full"},
       "",
       "gate2dot: cannot write '/dev/full': No space left on device\n"},
      {GATE2DOT_EXE,
       {gate},
       "",
       "gate2dot: cannot write standard output: No space left on device\n",
       RunOptions::Stdout::Path},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.errStart);
    RunOptions options;
    if (!row.stdinPath.empty()) options.stdinPath = row.stdinPath;
    options.out = row.out;
    // /dev/full opens normally but fails every write with ENOSPC, so the error shows only once
    // output is really written.
    if (row.out == RunOptions::Stdout::Path) options.stdoutPath = "/dev/full";
    const RunResult run = runProgram(row.program, row.args, options);
    EXPECT_EQ(run.err.substr(0, row.errStart.size()), row.errStart) << run.err;
    EXPECT_EQ(run.status, 1);
  }
  for (const std::string& path : {badBench, badGate, bench, gate}) std::remove(path.c_str());
}

}  // namespace
