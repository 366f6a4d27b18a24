// The proof of a conversion as the tests call it, on files, through the
// netlist2gate library that the --prove option uses; and files of mirrored
// public repositories.
#include "netlist_proof.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/netlist2gate/conversion_proof.h"

// The qualified name matters: this wrapper has the same name and parameters, so an unqualified
// call would call itself without end.
bool evaluateExpression(const std::string& expression, const std::vector<std::string>& pins,
                        unsigned assignment) {
  return netlist2gate::evaluateExpression(expression, pins, assignment);
}

std::string abcPath() {
  return netlist2gate::abcProgram();
}

std::string gateFileAsBlif(const std::string& gateFile) {
  return netlist2gate::gateFileAsBlif(gateFile);
}

std::string withUndrivenInputs(const std::string& source, const std::string& gateFile) {
  const std::string text = readFile(source);
  const std::string freed = netlist2gate::withUndrivenInputs(text, gateFile);
  // Unchanged text means there was nothing to declare, and the caller gets its own path back.
  // Compare the result with `source` before removing it, or the source file itself is deleted.
  return freed == text ? source : temporaryFile(freed, ".blif");
}

std::string equivalenceFailure(const std::string& source, const std::string& gateFile) {
  // The text after the last dot, so "x/c17.bench" gives "bench".
  const std::string format = source.substr(source.rfind('.') + 1);
  const netlist2gate::Proof proof =
      netlist2gate::proveConversion(abcPath(), readFile(source), format, gateFile);
  // The added newline keeps every other verdict non-empty even if nothing was said, so "" can only
  // mean equivalent.
  return proof.verdict == netlist2gate::Proof::Verdict::Equivalent ? "" : proof.said + "\n";
}

std::vector<std::string> mirroredFiles(const std::string& repository, const std::string& folder,
                                       const std::string& suffix) {
  std::string name = repository;
  // "owner/name" becomes "owner+name", the folder name in the mirror. The argument must contain a
  // slash.
  name[name.find('/')] = '+';
  const std::string gitDir = mirrorPath() + "/" + name + "/repo";
  std::vector<std::string> files;
  if (access((gitDir + "/HEAD").c_str(), R_OK) != 0) return files;
  // The trailing slash makes git list what is in the folder rather than the folder's own entry.
  // Subfolders are not descended into.
  const RunResult list = runProgram(
      "/usr/bin/git", {"--git-dir=" + gitDir, "ls-tree", "--name-only", "HEAD", folder + "/"});
  std::istringstream paths(list.out);
  for (std::string path; std::getline(paths, path);) {
    // The length is compared first because the unsigned subtraction would wrap around for a path
    // shorter than the suffix.
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const RunResult show =
        runProgram("/usr/bin/git", {"--git-dir=" + gitDir, "show", "HEAD:" + path});
    if (show.status != 0) continue;
    const std::string base = path.substr(path.rfind('/') + 1);
    // temporaryFile supplies an unused name, which is then turned into a directory. With a
    // directory for each copy, the file keeps its base name and equal names cannot collide.
    const std::string dir = temporaryFile("", "");
    std::remove(dir.c_str());
    if (mkdir(dir.c_str(), 0700) != 0) continue;
    const std::string copy = dir + "/" + base;
    std::FILE* out = std::fopen(copy.c_str(), "wb");
    if (out == nullptr) continue;
    std::fwrite(show.out.data(), 1, show.out.size(), out);
    std::fclose(out);
    files.push_back(copy);
  }
  return files;
}
