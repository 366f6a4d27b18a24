// Gate file back to BLIF, and ABC's verdict on it.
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

namespace {

std::string net(const std::string& number) {
  return "_n" + number + "_";
}

std::vector<std::string> itemsAfter(const std::string& line, std::size_t head) {
  std::vector<std::string> items;
  std::istringstream words(line.substr(head));
  for (std::string item; words >> item;) items.push_back(item);
  return items;
}

bool startsWith(const std::string& text, const char* head) {
  return text.rfind(head, 0) == 0;
}

// Rows of the on-set of one gate over nets `in`, driving `out`; XOR and
// XNOR as chains of two-input XORs, so wide ones stay small.
void writeGate(std::string& blif, const std::string& type, const std::vector<std::string>& in,
               const std::string& out, int& fresh) {
  const std::size_t n = in.size();
  auto names = [&](const std::vector<std::string>& nets, const std::string& target) {
    blif += ".names";
    for (const std::string& x : nets) blif += " " + x;
    blif += " " + target + "\n";
  };
  if (type == "XOR" || type == "XNOR") {
    std::string acc = in[0];
    for (std::size_t i = 1; i < n; ++i) {
      const bool last = i + 1 == n;
      const std::string target = last ? out : "_x" + std::to_string(fresh++) + "_";
      names({acc, in[i]}, target);
      blif += last && type == "XNOR" ? "00 1\n11 1\n" : "01 1\n10 1\n";
      acc = target;
    }
    if (n == 1) {
      names({in[0]}, out);
      blif += type == "XOR" ? "1 1\n" : "0 1\n";
    }
    return;
  }
  names(in, out);
  if (type == "INV") {
    blif += "0 1\n";
  } else if (type == "AND") {
    blif += std::string(n, '1') + " 1\n";
  } else if (type == "NOR") {
    blif += std::string(n, '0') + " 1\n";
  } else if (type == "NAND") {
    blif += std::string(n, '1') + " 0\n";
  } else {  // OR
    blif += std::string(n, '0') + " 0\n";
  }
}

// A Liberty expression over named pins, evaluated for one assignment:
// `|` below `&` below `^` below `!`, parentheses, 0 and 1.
class Expression {
 public:
  Expression(const std::string& text, const std::vector<std::string>& pins)
      : text_(text), pins_(pins) {}

  bool value(unsigned assignment) {
    assignment_ = assignment;
    at_ = 0;
    return either();
  }

 private:
  bool either() {
    bool result = both();
    while (peek('|')) result = both() || result;
    return result;
  }
  bool both() {
    bool result = differ();
    while (peek('&')) result = differ() && result;
    return result;
  }
  bool differ() {
    bool result = unary();
    while (peek('^')) result = unary() != result;
    return result;
  }
  bool unary() {
    if (peek('!')) return !unary();
    if (peek('(')) {
      const bool result = either();
      peek(')');
      return result;
    }
    if (peek('0')) return false;
    if (peek('1')) return true;
    std::size_t end = at_;
    while (end < text_.size() && std::string("|&^!()").find(text_[end]) == std::string::npos) ++end;
    const std::string pin = text_.substr(at_, end - at_);
    at_ = end;
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      if (pins_[i] == pin) return (assignment_ >> i & 1) != 0;
    }
    return false;
  }
  bool peek(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  const std::string& text_;
  const std::vector<std::string>& pins_;
  unsigned assignment_ = 0;
  std::size_t at_ = 0;
};

// The rows of a function's on-set, one minterm each, over its pins.
void writeFunction(std::string& blif, const std::string& item, const std::vector<std::string>& in,
                   const std::string& out) {
  const std::string text = item.substr(0, item.rfind('='));
  const std::size_t colon = text.rfind(':');
  std::vector<std::string> pins;
  std::istringstream list(text.substr(0, colon));
  for (std::string pin; std::getline(list, pin, ',');) pins.push_back(pin);
  const std::string expression = text.substr(colon + 1);
  Expression function(expression, pins);
  blif += ".names";
  for (const std::string& x : in) blif += " " + x;
  blif += " " + out + "\n";
  for (unsigned m = 0; m < (1u << in.size()); ++m) {
    if (!function.value(m)) continue;
    for (std::size_t i = 0; i < in.size(); ++i) blif += (m >> i & 1) != 0 ? '1' : '0';
    blif += " 1\n";
  }
}

}  // namespace

bool evaluateExpression(const std::string& expression, const std::vector<std::string>& pins,
                        unsigned assignment) {
  return Expression(expression, pins).value(assignment);
}

std::string abcPath() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  std::vector<std::string> folders;
  for (std::string dir; std::getline(dirs, dir, ':');) folders.push_back(dir);
  for (const char* name : {"berkeley-abc", "abc"}) {
    for (const std::string& dir : folders) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

// A gate file's comment blocks and entries, and its gates already as BLIF.
struct GateFileParts {
  std::map<std::string, std::vector<std::string>> names;  // number -> names, in block order
  std::map<std::string, std::string> functions;           // number -> its `! functions:` item
  std::vector<std::string> cutInputs, cutOutputs, constants, inputs, outputs;
  std::string gates;
};

GateFileParts readGateFileParts(const std::string& gateFile) {
  GateFileParts parts;
  int fresh = 0;
  std::istringstream lines(gateFile);
  for (std::string line; std::getline(lines, line);) {
    if (startsWith(line, "! names:")) {
      for (const std::string& item : itemsAfter(line, 8)) {
        const std::size_t equals = item.rfind('=');
        parts.names[item.substr(equals + 1)].push_back(item.substr(0, equals));
      }
    } else if (startsWith(line, "! cut inputs:")) {
      for (const std::string& item : itemsAfter(line, 13)) parts.cutInputs.push_back(item);
    } else if (startsWith(line, "! cut outputs:")) {
      for (const std::string& item : itemsAfter(line, 14)) parts.cutOutputs.push_back(item);
    } else if (startsWith(line, "! functions:")) {
      for (const std::string& item : itemsAfter(line, 12)) {
        parts.functions[item.substr(item.rfind('=') + 1)] = item;
      }
    } else if (startsWith(line, "! constant outputs:")) {
      for (const std::string& item : itemsAfter(line, 19)) parts.constants.push_back(item);
    } else if (startsWith(line, "!") || line.empty()) {
    } else if (startsWith(line, "IN ")) {
      for (const std::string& item : itemsAfter(line, 3)) parts.inputs.push_back(item);
    } else if (startsWith(line, "OUT ")) {
      for (const std::string& item : itemsAfter(line, 4)) parts.outputs.push_back(item);
    } else {
      std::istringstream words(line);
      std::string number, type;
      words >> number >> type;
      std::vector<std::string> in;
      for (std::string item; words >> item;) in.push_back(net(item));
      const auto function = parts.functions.find(number);
      if (function != parts.functions.end()) {
        writeFunction(parts.gates, function->second, in, net(number));
      } else {
        writeGate(parts.gates, type, in, net(number), fresh);
      }
    }
  }
  return parts;
}

std::string gateFileAsBlif(const std::string& gateFile) {
  GateFileParts parts = readGateFileParts(gateFile);
  auto& names = parts.names;
  const auto& cutInputs = parts.cutInputs;
  const auto& cutOutputs = parts.cutOutputs;
  const auto& constants = parts.constants;
  const auto& outputs = parts.outputs;
  const std::set<std::string> cut(cutInputs.begin(), cutInputs.end());
  auto ownName = [&](const std::string& number) {
    auto found = names.find(number);
    return found == names.end() ? number : found->second.front();
  };
  // An input that is also a constant output was a latch with a constant next state.
  std::set<std::string> constantNames;
  for (const std::string& item : constants) constantNames.insert(item.substr(0, item.rfind('=')));
  std::string blif = ".model gate\n.inputs";
  std::string body;
  std::set<std::string> inputNames;
  std::set<std::string> constantLatches;
  for (const std::string& number : parts.inputs) {
    const std::string name = ownName(number);
    if (cut.count(number) != 0) {
      inputNames.insert(name);  // a latch's output: defined by the latch
      continue;
    }
    if (constantNames.count(name) != 0) {
      constantLatches.insert(name);
      body += ".names " + name + " " + net(number) + "\n1 1\n";
      continue;
    }
    blif += " " + name;
    inputNames.insert(name);
    body += ".names " + name + " " + net(number) + "\n1 1\n";
  }
  // Port names of the primary OUT entries: the writer lists a node's port
  // names after its own, so a node on m entries has its ports as its last m
  // names; the k-th entry of a node takes the k-th of them.
  blif += "\n.outputs";
  std::map<std::string, int> seen;
  std::map<std::string, std::size_t> entries;
  const std::size_t primary = outputs.size() - cutOutputs.size();
  for (std::size_t i = 0; i < primary; ++i) ++entries[outputs[i]];
  std::set<std::string> outputNames;
  for (std::size_t i = 0; i < primary; ++i) {
    const std::string& number = outputs[i];
    std::vector<std::string> ports =
        names.count(number) ? names[number] : std::vector<std::string>{number};
    if (ports.size() > entries[number]) {
      ports.erase(ports.begin(), ports.end() - static_cast<std::ptrdiff_t>(entries[number]));
    }
    const int k = seen[number]++;
    const std::string name = ports[std::min<std::size_t>(k, ports.size() - 1)];
    if (!outputNames.insert(name).second) continue;
    blif += " " + name;
    if (inputNames.count(name) == 0) body += ".names " + net(number) + " " + name + "\n1 1\n";
  }
  std::string latches;
  for (const std::string& item : constants) {
    const std::size_t equals = item.rfind('=');
    const std::string name = item.substr(0, equals);
    const std::string value = item.substr(equals + 1) == "1" ? "1\n" : "";
    if (constantLatches.count(name) != 0) {
      body += ".names const_" + name + "\n" + value;
      latches += ".latch const_" + name + " " + name + " 0\n";
      continue;
    }
    blif += " " + name;
    body += ".names " + name + "\n" + value;
  }
  blif += "\n" + latches;
  for (std::size_t k = 0; k < cutInputs.size(); ++k) {
    const std::string name = ownName(cutInputs[k]);
    blif += ".latch " + net(cutOutputs[k]) + " " + name + " 0\n";
    body += ".names " + name + " " + net(cutInputs[k]) + "\n1 1\n";
  }
  return blif + body + parts.gates + ".end\n";
}

std::string withUndrivenInputs(const std::string& source, const std::string& gateFile) {
  std::map<std::string, std::string> names;
  std::vector<std::string> undriven;
  std::istringstream lines(gateFile);
  for (std::string line; std::getline(lines, line) && startsWith(line, "!");) {
    if (startsWith(line, "! names:")) {
      for (const std::string& item : itemsAfter(line, 8)) {
        const std::size_t equals = item.rfind('=');
        names.emplace(item.substr(equals + 1), item.substr(0, equals));
      }
    } else if (startsWith(line, "! undriven inputs:")) {
      for (const std::string& item : itemsAfter(line, 18)) undriven.push_back(item);
    }
  }
  if (undriven.empty()) return source;
  std::string inputs = ".inputs";
  for (const std::string& number : undriven) inputs += " " + names[number];
  std::string text = readFile(source);
  std::size_t model = text.find(".model");
  const std::size_t after = model == std::string::npos ? 0 : text.find('\n', model) + 1;
  text.insert(after, inputs + "\n");
  return temporaryFile(text, ".blif");
}

std::string equivalenceFailure(const std::string& source, const std::string& gateFile) {
  const std::string blif = temporaryFile(gateFileAsBlif(gateFile), ".blif");
  const std::string freed = withUndrivenInputs(source, gateFile);
  const RunResult run = runProgram(abcPath(), {"-c", "cec " + freed + " " + blif});
  std::remove(blif.c_str());
  if (freed != source) std::remove(freed.c_str());
  if (run.status == 0 && run.out.find("Networks are equivalent") != std::string::npos) return "";
  return run.out + run.err;
}

std::vector<std::string> mirroredFiles(const std::string& repository, const std::string& folder,
                                       const std::string& suffix) {
  std::string name = repository;
  name[name.find('/')] = '+';
  const std::string gitDir = mirrorPath() + "/" + name + "/repo";
  std::vector<std::string> files;
  if (access((gitDir + "/HEAD").c_str(), R_OK) != 0) return files;
  const RunResult list = runProgram(
      "/usr/bin/git", {"--git-dir=" + gitDir, "ls-tree", "--name-only", "HEAD", folder + "/"});
  std::istringstream paths(list.out);
  for (std::string path; std::getline(paths, path);) {
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const RunResult show =
        runProgram("/usr/bin/git", {"--git-dir=" + gitDir, "show", "HEAD:" + path});
    if (show.status != 0) continue;
    const std::string base = path.substr(path.rfind('/') + 1);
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
