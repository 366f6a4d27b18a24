// Gate file back to BLIF, and ABC's verdict on it beside its source.
#include "tools/netlist2gate/conversion_proof.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/files.h"

namespace netlist2gate {

namespace {

// Wraps a node number so that it cannot be taken for a port of the same spelling: node 5 is the
// net _n5_, while a port called 5 stays 5.
std::string net(const std::string& number) {
  return "_n" + number + "_";
}

// `head` is the length of the prefix the caller has just matched; substr would throw if it went
// past the end of the line.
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
  // A flat cover of an n-input XOR needs 2^(n-1) rows, so inputs are folded in one at a time. XOR
  // of a, b, c becomes _x0_ = a^b, then out = _x0_^c. For XNOR only the last stage is inverted,
  // which complements the whole parity. `fresh` runs on across gates, so no two stages share a
  // net.
  if (type == "XOR" || type == "XNOR") {
    std::string acc = in[0];
    for (std::size_t i = 1; i < n; ++i) {
      const bool last = i + 1 == n;
      const std::string target = last ? out : "_x" + std::to_string(fresh++) + "_";
      names({acc, in[i]}, target);
      blif += last && type == "XNOR" ? "00 1\n11 1\n" : "01 1\n10 1\n";
      acc = target;
    }
    // The loop above writes nothing for a single input: XOR is then a buffer and XNOR an inverter.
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
    // Rows ending in 0 list the off-set, so one row is enough: "111 0" makes a three-input NAND 0
    // for all ones and 1 otherwise. OR below does the same with zeros.
    blif += std::string(n, '1') + " 0\n";
  } else {  // OR
    blif += std::string(n, '0') + " 0\n";
  }
}

// A Liberty expression over named pins, evaluated for one assignment:
// `|` below `&` below `^` below `!`, parentheses, 0 and 1.
class Expression {
 public:
  // Keeps references, so the text and the pins must outlive the object.
  Expression(const std::string& text, const std::vector<std::string>& pins)
      : text_(text), pins_(pins) {}

  // Starts again at the first character, so one object can be evaluated for every assignment in
  // turn.
  bool value(unsigned assignment) {
    assignment_ = assignment;
    at_ = 0;
    return either();
  }

 private:
  // The operand is called before `|| result`, and must be: the call also moves `at_` past the
  // operand. With `result || both()` a true left side would skip the call and leave the operand
  // unread. both() depends on the same order.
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
  // Binds tighter than `&`, so a&b^c is a&(b^c).
  bool differ() {
    bool result = unary();
    while (peek('^')) result = unary() != result;
    return result;
  }
  // `!` takes only the next unary, so !a^b is (!a)^b and !!a is a.
  bool unary() {
    if (peek('!')) return !unary();
    if (peek('(')) {
      const bool result = either();
      peek(')');
      return result;
    }
    // A leading 0 or 1 is read as a constant, so no pin name may begin with either digit.
    if (peek('0')) return false;
    if (peek('1')) return true;
    // A name runs up to the next operator or parenthesis. Blanks do not end it, so expressions
    // must be written without them.
    std::size_t end = at_;
    while (end < text_.size() && std::string("|&^!()").find(text_[end]) == std::string::npos) ++end;
    const std::string pin = text_.substr(at_, end - at_);
    at_ = end;
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      if (pins_[i] == pin) return (assignment_ >> i & 1) != 0;
    }
    return false;
  }
  // Steps past `c` when it is the next character and otherwise leaves the position alone, so
  // callers can try one character after another.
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
  // An item reads PINS:EXPRESSION=NUMBER. For "A,B:A&!B=12" the pins are A and B and the
  // expression is A&!B; the number was used by the caller to find the item.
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
  // Bit i of `m` is both the value of pin i and column i of the row, so the pins must be listed in
  // the order of the gate's inputs. For A&!B only m = 1 holds, giving the row "10 1". A function
  // that is never true gets no rows, which BLIF reads as constant 0. The shift limits a gate to
  // fewer than 32 inputs.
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

namespace {

// A gate file's comment blocks and entries, and its gates already as BLIF.
struct GateFileParts {
  std::map<std::string, std::vector<std::string>> names;  // number -> names, in block order
  std::map<std::string, std::string> functions;           // number -> its `! functions:` item
  std::vector<std::string> cutInputs, cutOutputs, constants, inputs, outputs;
  std::set<std::string> invertingCuts;  // cut inputs whose register stores its data inverted
  std::string gates;
};

// Works in one pass and turns each gate into BLIF as it is met, so the `! functions:` block has to
// come before the gates it describes. The branch for a bare "!" must stay after the named blocks,
// or it would swallow them.
GateFileParts readGateFileParts(std::string_view gateFile) {
  GateFileParts parts;
  int fresh = 0;
  std::istringstream lines{std::string(gateFile)};
  for (std::string line; std::getline(lines, line);) {
    if (startsWith(line, "! names:")) {
      for (const std::string& item : itemsAfter(line, 8)) {
        // Splits at the last '=', because a source name may contain one: "a=b=7" is the name a=b
        // for node 7.
        const std::size_t equals = item.rfind('=');
        parts.names[item.substr(equals + 1)].push_back(item.substr(0, equals));
      }
    } else if (startsWith(line, "! cut inputs:")) {
      for (const std::string& item : itemsAfter(line, 13)) parts.cutInputs.push_back(item);
    } else if (startsWith(line, "! cut outputs:")) {
      for (const std::string& item : itemsAfter(line, 14)) parts.cutOutputs.push_back(item);
    } else if (startsWith(line, "! inverting cuts:")) {
      for (const std::string& item : itemsAfter(line, 17)) parts.invertingCuts.insert(item);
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
      // A gate line is NUMBER TYPE INPUTS: "12 AND 3 4" becomes a cover from _n3_ and _n4_ to
      // _n12_.
      std::istringstream words(line);
      std::string number, type;
      words >> number >> type;
      std::vector<std::string> in;
      for (std::string item; words >> item;) in.push_back(net(item));
      const auto function = parts.functions.find(number);
      // A function entry takes precedence over the type word on the gate's line.
      if (function != parts.functions.end()) {
        writeFunction(parts.gates, function->second, in, net(number));
      } else {
        writeGate(parts.gates, type, in, net(number), fresh);
      }
    }
  }
  return parts;
}

}  // namespace

// Builds the declarations in `blif` and the covers in `body`. Ports and latches carry source
// names, gates use the _nN_ nets, and one-row buffers ("1 1") join the two.
std::string gateFileAsBlif(std::string_view gateFile) {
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
    // Declared neither as an input nor here as a latch; the constants loop below writes its .latch
    // line once the value is known.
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
  // The cut outputs are taken to be the last OUT entries, so the first `primary` ones are real
  // ports. The subtraction is unsigned and needs at least as many OUT entries as cut outputs.
  const std::size_t primary = outputs.size() - cutOutputs.size();
  // Counted in a pass of its own, since choosing a port name needs a node's total before its first
  // entry is handled.
  for (std::size_t i = 0; i < primary; ++i) ++entries[outputs[i]];
  std::set<std::string> outputNames;
  for (std::size_t i = 0; i < primary; ++i) {
    const std::string& number = outputs[i];
    std::vector<std::string> ports =
        names.count(number) ? names[number] : std::vector<std::string>{number};
    // With names n1, y, z and two entries, y and z remain: the first entry becomes y and the
    // second z. If there are fewer names than entries, the last name repeats and the duplicate is
    // dropped below.
    if (ports.size() > entries[number]) {
      ports.erase(ports.begin(), ports.end() - static_cast<std::ptrdiff_t>(entries[number]));
    }
    const int k = seen[number]++;
    const std::string name = ports[std::min<std::size_t>(k, ports.size() - 1)];
    if (!outputNames.insert(name).second) continue;
    blif += " " + name;
    // An output that shares its name with an input or a latch is already defined under that name;
    // a cover here would drive it a second time.
    if (inputNames.count(name) == 0) body += ".names " + net(number) + " " + name + "\n1 1\n";
  }
  std::string latches;
  for (const std::string& item : constants) {
    const std::size_t equals = item.rfind('=');
    const std::string name = item.substr(0, equals);
    // A cover without inputs is constant 1 with the row "1" and constant 0 with no row.
    const std::string value = item.substr(equals + 1) == "1" ? "1\n" : "";
    if (constantLatches.count(name) != 0) {
      body += ".names const_" + name + "\n" + value;
      latches += ".latch const_" + name + " " + name + " 0\n";
      continue;
    }
    blif += " " + name;
    body += ".names " + name + "\n" + value;
  }
  // Latch lines were held back until here because the constants loop was still adding names to the
  // .outputs line.
  blif += "\n" + latches;
  // The k-th cut input and the k-th cut output belong to the same register, so both lists must
  // keep the same order and length.
  for (std::size_t k = 0; k < cutInputs.size(); ++k) {
    const std::string name = ownName(cutInputs[k]);
    std::string data = net(cutOutputs[k]);
    // This register stores the complement of its data, so an inverter goes between the data net
    // and the latch.
    if (parts.invertingCuts.count(cutInputs[k]) != 0) {
      const std::string inverted = "inverted_" + std::to_string(k);
      body += ".names " + data + " " + inverted + "\n0 1\n";
      data = inverted;
    }
    blif += ".latch " + data + " " + name + " 0\n";
    body += ".names " + name + " " + net(cutInputs[k]) + "\n1 1\n";
  }
  return blif + body + parts.gates + ".end\n";
}

std::string withUndrivenInputs(std::string source, std::string_view gateFile) {
  std::map<std::string, std::string> names;
  std::vector<std::string> undriven;
  std::istringstream lines{std::string(gateFile)};
  // Stops at the first line without "!", so only blocks at the top of the gate file count. emplace
  // keeps the first name of a number, the same choice gateFileAsBlif makes.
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
  for (const std::string& number : undriven) {
    const auto found = names.find(number);
    inputs += " " + (found == names.end() ? number : found->second);
  }
  const std::size_t model = source.find(".model");
  // The new line goes right after the .model line, or at the very start when there is no such line
  // to follow.
  const std::size_t line =
      model == std::string::npos ? std::string::npos : source.find('\n', model);
  source.insert(line == std::string::npos ? 0 : line + 1, inputs + "\n");
  return source;
}

std::string abcProgram() {
  const char* named = std::getenv("ABC");
  if (named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  std::vector<std::string> folders;
  for (std::string dir; std::getline(dirs, dir, ':');) folders.push_back(dir.empty() ? "." : dir);
  // Names are the outer loop, so a berkeley-abc in any folder is preferred to an abc in an earlier
  // one.
  for (const char* name : {"berkeley-abc", "abc"}) {
    for (const std::string& dir : folders) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

bool abcReads(std::string_view format) {
  return format == "bench" || format == "blif" || format == "aig";
}

namespace {

// A folder of its own for ABC's files, removed with them.
class ProofFolder {
 public:
  // mkdtemp fills in the X's in place. On failure `path_` stays empty, which the caller has to
  // test before use.
  ProofFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/proof.XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  // rmdir removes only an empty folder, so every file made in it has to be listed in `files_`.
  ~ProofFolder() {
    for (const std::string& file : files_) unlink((path_ + "/" + file).c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  ProofFolder(const ProofFolder&) = delete;
  ProofFolder& operator=(const ProofFolder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }

  /// Writes `text` as the file `name` in the folder.
  [[nodiscard]] bool write(const std::string& name, std::string_view text) {
    // Listed before it is opened, so that a half-written file is removed too.
    files_.push_back(name);
    const int fd = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const bool written = tools::writeAll(fd, text);
    // close comes first in the condition so that it runs even after a failed write; its own
    // failure also counts.
    return close(fd) == 0 && written;
  }
  // Lists a file that another process will create, so the destructor removes it.
  void claim(const std::string& name) { files_.push_back(name); }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Runs `abc -f SCRIPT` in `folder`, its output into `log` there: the status,
// or -1 with errno's value in `error` when it could not start.
int runAbc(const std::string& abc, const std::string& folder, const char* script, const char* log,
           int& error) {
  // The pipe tells a failed start from a run that ends badly. Both ends close on exec, so a
  // successful start gives the parent end of file, and a failure gives it an errno value.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error = errno;
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    error = errno;
    close(ready[0]);
    close(ready[1]);
    return -1;
  }
  if (child == 0) {
    // Only async-signal-safe calls until exec; a failure goes back as errno.
    int failure = 0;
    const int out =
        chdir(folder.c_str()) == 0 ? ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    const int in = ::open("/dev/null", O_RDONLY);
    if (out >= 0 && in >= 0 && dup2(in, STDIN_FILENO) >= 0 && dup2(out, STDOUT_FILENO) >= 0 &&
        dup2(out, STDERR_FILENO) >= 0) {
      char* const argv[] = {const_cast<char*>(abc.c_str()), const_cast<char*>("-f"),
                            const_cast<char*>(script), nullptr};
      // Returns only on failure, so the lines below are reached when exec or a step before it did
      // not work.
      execvp(abc.c_str(), argv);
    }
    failure = errno;
    (void)!::write(ready[1], &failure, sizeof failure);
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent.
    _exit(127);
  }
  // The parent's write end must be closed before the read, or end of file would never arrive.
  close(ready[1]);
  int failure = 0;
  const bool failed = read(ready[0], &failure, sizeof failure) == sizeof failure;
  close(ready[0]);
  int status = 0;
  // The child is waited for even when it failed to start, so no zombie is left behind.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (failed) {
    error = failure;
    return -1;
  }
  // Death by a signal becomes 128 plus its number, 137 for signal 9, so a negative result means
  // only that ABC did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Proof proveConversion(const std::string& abc, std::string_view source, std::string_view format,
                      std::string_view gateFile) {
  Proof proof;
  ProofFolder folder;
  // ABC chooses its reader by the extension, so the format's name becomes the file's.
  const std::string sourceName = "source." + std::string(format);
  std::string freed;
  if (format == "blif") freed = withUndrivenInputs(std::string(source), gateFile);
  // The chain stops at the first failure, with the message below taken from errno.
  if (folder.path().empty() || !folder.write(sourceName, format == "blif" ? freed : source) ||
      !folder.write("gate.blif", gateFileAsBlif(gateFile)) ||
      !folder.write("proof.abc", "cec " + sourceName + " gate.blif\n")) {
    proof.said = std::string("cannot write ABC's files: ") + std::strerror(errno);
    return proof;
  }
  folder.claim("proof.log");
  proof.ran = true;
  int error = 0;
  const int status = runAbc(abc, folder.path(), "proof.abc", "proof.log", error);
  if (status < 0) {
    proof.ran = false;
    proof.said = "cannot run " + abc + ": " + std::strerror(error);
    return proof;
  }
  std::FILE* log = std::fopen((folder.path() + "/proof.log").c_str(), "rb");
  if (log != nullptr) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;)
      proof.said.append(buffer, n);
    std::fclose(log);
  }
  // Exit status 0 alone proves nothing; the verdict rests on the words ABC printed. With neither
  // phrase present the verdict stays Failed while `ran` is true, which lets the caller show the
  // log instead of a start error.
  if (status == 0 && proof.said.find("Networks are equivalent") != std::string::npos) {
    proof.verdict = Proof::Verdict::Equivalent;
  } else if (status == 0 && proof.said.find("NOT EQUIVALENT") != std::string::npos) {
    proof.verdict = Proof::Verdict::Different;
  }
  return proof;
}

}  // namespace netlist2gate
