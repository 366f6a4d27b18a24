// The output files of the companion programs: never written over their
// input (standard output included), replaced whole through links and under
// long names, a replaced file keeps its mode, a file the user may not write
// is refused, a temporary never outlives a fatal signal, and standard input
// and unwritable outputs are worded alike by every tool.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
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

namespace {

// A fresh folder under /tmp, removed with all it holds.
struct Folder {
  Folder() {
    char name[] = "/tmp/pathspan-out-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

bool isLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

void writeText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A .bench netlist of `outputs` NANDs side by side, for gate files of some size.
std::string wideBench(int outputs) {
  std::string text = "INPUT(a)\nINPUT(b)\n";
  for (int i = 0; i < outputs; ++i) text += "OUTPUT(y" + std::to_string(i) + ")\n";
  for (int i = 0; i < outputs; ++i) text += "y" + std::to_string(i) + " = NAND(a, b)\n";
  return text;
}

// Runs `program` as runProgram does, but in a child whose files may grow to
// `limit` bytes at most, with SIGXFSZ ignored: a write past the limit fails
// with EFBIG, as a write to a full disk fails with ENOSPC.
RunResult runWithFileLimit(const std::string& program, const std::vector<std::string>& args,
                           rlim_t limit) {
  const std::string errPath = temporaryFile("", ".err");
  RunResult result;
  const pid_t child = fork();
  if (child == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_TRUNC);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0) _exit(126);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const struct rlimit cap = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.err = readFile(errPath);
  std::remove(errPath.c_str());
  return result;
}

// Names in `folder` other than `kept`: what a run left behind.
std::vector<std::string> leftovers(const Folder& folder, const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) names.push_back(name);
  }
  return names;
}

// A link is followed, hop by hop, to the file it names; that file is
// replaced (or, at the end of a dangling link, created) in its own folder,
// and the links stay links.
TEST(OutputFiles, ALinkIsFollowedToTheFileItNames) {
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string converted = runProgram(NETLIST2GATE_EXE, {bench}).out;
  ASSERT_FALSE(converted.empty());
  Folder here;
  Folder there;
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  ///< link in `here` -> what it holds
    std::string target;                                      ///< in `there`
    bool exists;
  };
  const Row rows[] = {
      {"absolute", {{"out.gate", there / "t.gate"}}, "t.gate", true},
      {"relative, into another folder",
       {{"out.gate", "../" + there.path.substr(5) + "/t.gate"}},
       "t.gate",
       true},
      {"a chain", {{"out.gate", "mid.gate"}, {"mid.gate", there / "t.gate"}}, "t.gate", true},
      {"dangling", {{"out.gate", there / "new.gate"}}, "new.gate", false},
      {"dangling at the end of a chain",
       {{"out.gate", "mid.gate"}, {"mid.gate", there / "new.gate"}},
       "new.gate",
       false},
      {"to a name of 255 bytes",
       {{"out.gate", there / std::string(255, 'n')}},
       std::string(255, 'n'),
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> links;
    for (const auto& [name, held] : row.links) {
      ASSERT_EQ(symlink(held.c_str(), (here / name).c_str()), 0) << name;
      links.push_back(name);
    }
    if (row.exists) {
      ASSERT_NO_FATAL_FAILURE(writeText(there / row.target, "old\n"));
    }
    const RunResult run = runProgram(NETLIST2GATE_EXE, {bench, here / "out.gate"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(there / row.target), converted);
    for (const std::string& name : links) EXPECT_TRUE(isLink(here / name)) << name;
    EXPECT_EQ(leftovers(here, links), std::vector<std::string>{});
    EXPECT_EQ(leftovers(there, {row.target}), std::vector<std::string>{});
    for (const std::string& name : links) std::remove((here / name).c_str());
    std::remove((there / row.target).c_str());
  }
  std::remove(bench.c_str());
}

// Names of 249 to 255 bytes leave no room for a temporary named after them
// in full: the temporary takes a shorter name in the same folder.
TEST(OutputFiles, ALongNameGetsAShortTemporary) {
  const std::string bench = temporaryFile(kBench, ".bench");
  const std::string converted = runProgram(NETLIST2GATE_EXE, {bench}).out;
  Folder folder;
  for (const std::size_t length : {248, 249, 252, 255}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'x');
    for (const bool existed : {false, true}) {
      if (existed) {
        ASSERT_NO_FATAL_FAILURE(writeText(folder / name, "old\n"));
      }
      const RunResult run = runProgram(NETLIST2GATE_EXE, {bench, folder / name});
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(readFile(folder / name), converted);
      EXPECT_EQ(leftovers(folder, {name}), std::vector<std::string>{});
    }
    std::remove((folder / name).c_str());
  }
  std::remove(bench.c_str());
}

// A write that fails for want of room (here a file size limit) through a
// link leaves the old target whole and the link a link, as it does for the
// target named directly.
TEST(OutputFiles, AFullDiskThroughALinkLeavesTheOldTargetWhole) {
  Folder folder;
  const std::string bench = folder / "wide.bench";
  ASSERT_NO_FATAL_FAILURE(writeText(bench, wideBench(2000)));
  // gate2dot draws circuits of up to 300 nodes whole: some 20 KB here.
  const std::string gate = folder / "wide.gate";
  ASSERT_NO_FATAL_FAILURE(writeText(folder / "narrow.bench", wideBench(250)));
  ASSERT_EQ(runProgram(NETLIST2GATE_EXE, {folder / "narrow.bench", gate}).status, 0);
  const std::string old(1000, 'o');
  ASSERT_NO_FATAL_FAILURE(writeText(folder / "target", old));
  ASSERT_EQ(symlink("target", (folder / "link").c_str()), 0);
  ASSERT_EQ(symlink("link", (folder / "link2").c_str()), 0);
  struct Row {
    const char* program;
    const char* tool;
    std::vector<std::string> args;
    std::string output;
  };
  const Row rows[] = {
      {NETLIST2GATE_EXE, "netlist2gate", {bench, folder / "link"}, folder / "link"},
      {NETLIST2GATE_EXE, "netlist2gate", {bench, folder / "target"}, folder / "target"},
      {BENCH2GATE_EXE, "bench2gate", {bench, folder / "link2"}, folder / "link2"},
      {GATE2DOT_EXE, "gate2dot", {gate, folder / "link"}, folder / "link"},
      {GATEPATHS_EXE, "gatepaths", {"--endpoints", gate, "-o", folder / "link"}, folder / "link"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    const RunResult run = runWithFileLimit(row.program, row.args, 4096);
    EXPECT_EQ(run.err,
              std::string(row.tool) + ": cannot write '" + row.output + "': File too large\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(folder / "target"), old);
    EXPECT_TRUE(isLink(folder / "link"));
    EXPECT_TRUE(isLink(folder / "link2"));
    EXPECT_EQ(
        leftovers(folder, {"wide.bench", "narrow.bench", "wide.gate", "target", "link", "link2"}),
        std::vector<std::string>{});
  }
}

// Signals at times spread over the whole run, through a chain of links:
// the target is always either the old file or the whole new one, and only
// SIGKILL, which no program can catch, may leave a temporary.
TEST(OutputFiles, SignalsDuringTheWriteThroughLinksNeverLeaveAHalfTarget) {
  Folder folder;
  const std::string bench = folder / "wide.bench";
  ASSERT_NO_FATAL_FAILURE(writeText(bench, wideBench(20000)));
  const std::string converted = runProgram(NETLIST2GATE_EXE, {bench}).out;
  ASSERT_GT(converted.size(), 100000u);
  ASSERT_EQ(symlink("target", (folder / "mid").c_str()), 0);
  ASSERT_EQ(symlink("mid", (folder / "link").c_str()), 0);
  const std::string old = "old\n";
  // How long one run takes here, so that the signals fall across it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runProgram(NETLIST2GATE_EXE, {bench, folder / "target"}).status, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  constexpr int kRuns = 24;
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  int whole = 0;
  for (int i = 0; i < kRuns; ++i) {
    const int signal = kSignals[i % 4];
    SCOPED_TRACE(std::to_string(i) + ", signal " + std::to_string(signal));
    ASSERT_NO_FATAL_FAILURE(writeText(folder / "target", old));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string output = folder / "link";
      execl(NETLIST2GATE_EXE, NETLIST2GATE_EXE, bench.c_str(), output.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(span * (i + 1) / kRuns);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = readFile(folder / "target");
    EXPECT_TRUE(now == old || now == converted) << now.size() << " bytes";
    whole += now == converted ? 1 : 0;
    EXPECT_TRUE(isLink(folder / "link"));
    EXPECT_TRUE(isLink(folder / "mid"));
    const std::vector<std::string> left =
        leftovers(folder, {"wide.bench", "target", "mid", "link"});
    if (signal != SIGKILL) {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
    for (const std::string& name : left) std::remove((folder / name).c_str());
  }
  RecordProperty("runs that finished", whole);
}

// Standard output opened on an input, by '>' or '>>' (or on standard input
// read as the input), is refused as cat refuses it, before anything is read.
TEST(OutputFiles, StandardOutputOnAnInputIsRefused) {
  Folder folder;
  const std::string bench = folder / "x.bench";
  const std::string gate = folder / "x.gate";
  struct Row {
    const char* program;
    std::vector<std::string> args;
    std::string stdinPath;
    std::string stdoutPath;
    std::string err;
  };
  const auto refusal = [](const char* tool, const std::string& in) {
    return std::string(tool) + ": cannot write standard output: it is the input " + in +
           "; give another output\n";
  };
  const Row rows[] = {
      {NETLIST2GATE_EXE, {bench}, "", bench, refusal("netlist2gate", "'" + bench + "'")},
      {NETLIST2GATE_EXE,
       {"--format", "bench", "-"},
       bench,
       bench,
       refusal("netlist2gate", "standard input")},
      {BENCH2GATE_EXE, {bench}, "", bench, refusal("bench2gate", "'" + bench + "'")},
      {GATE2DOT_EXE, {gate}, "", gate, refusal("gate2dot", "'" + gate + "'")},
      {GATEPATHS_EXE, {gate}, "", gate, refusal("gatepaths", "'" + gate + "'")},
      {GATECHECK_EXE, {bench, gate}, "", gate, refusal("gatecheck", "'" + gate + "'")},
      {VERILOG2GATE_EXE, {gate}, "", gate, refusal("verilog2gate", "'" + gate + "'")},
  };
  for (const RunOptions::Stdout opened : {RunOptions::Stdout::Appended, RunOptions::Stdout::Path}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.err);
      ASSERT_NO_FATAL_FAILURE(writeText(bench, kBench));
      ASSERT_NO_FATAL_FAILURE(writeText(gate, kGate));
      RunOptions options;
      if (!row.stdinPath.empty()) options.stdinPath = row.stdinPath;
      options.out = opened;
      options.stdoutPath = row.stdoutPath;
      const RunResult run = runProgram(row.program, row.args, options);
      EXPECT_EQ(run.err, row.err);
      EXPECT_EQ(run.status, 1);
      // '>>' leaves the input as it was; '>' emptied it before the program ran.
      if (opened == RunOptions::Stdout::Appended) {
        EXPECT_EQ(readFile(bench), kBench);
        EXPECT_EQ(readFile(gate), kGate);
      }
    }
  }
}

}  // namespace
