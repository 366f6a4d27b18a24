// How verilog2gate runs other programs without letting a name become a
// command: each design is copied into a private folder under a plain name
// (design1.v, ...), the Yosys script names only those, programs are started
// with an argument vector (no shell), Yosys's messages name the user's files
// again, and SIGINT, SIGTERM and SIGHUP end the running program and remove
// the folder before verilog2gate dies by the signal.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace verilog2gate {

/// Whether `text` is a simple Verilog identifier ([A-Za-z_][A-Za-z0-9_$]*),
/// the only names that reach a Yosys script.
[[nodiscard]] bool isIdentifier(std::string_view text);

/// A design as the user named it and the plain name of its copy.
struct Design {
  std::string path;   ///< as given; "-" is standard input
  std::string plain;  ///< design1.v, ...
};

/// `log` with each plain design name replaced by the user's name for it
/// (standard input as "standard input"), and bytes that do not print shown
/// as \xHH.
[[nodiscard]] std::string userMessages(std::string_view log, std::span<const Design> designs);

/// A private temporary folder, removed with everything in it by the
/// destructor or by a fatal signal. One at a time.
class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  /// Makes the folder; false after a message.
  [[nodiscard]] bool create(const char* tool);
  /// Writes `text` to the file `name` in the folder; false after a message.
  [[nodiscard]] bool write(const char* tool, const std::string& name, std::string_view text);
  /// Makes `name` in the folder a link to `target`; false after a message.
  [[nodiscard]] bool link(const char* tool, const std::string& name, const std::string& target);
  /// The path of `name` in the folder, which the folder removes when it goes.
  std::string claim(const std::string& name);
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  void publish();

  std::string path_;
  std::vector<std::string> files_;
};

/// Runs `argv` (argv[0] looked up on PATH) with `folder` as its working
/// folder, standard output and error into `log` (a path), standard input
/// inherited. A fatal signal ends it before verilog2gate ends. Returns its
/// exit status, 128 + the signal that ended it, or -1 with `error` set to
/// errno when it could not be started. While it runs, `tick` (when given)
/// is called about every 100 ms with the seconds since it started.
int runIn(const std::string& folder, const std::vector<std::string>& argv, const std::string& log,
          int& error, const std::function<void(double)>& tick = {});

/// The same with standard input, output and error inherited.
int runInherited(const std::vector<std::string>& argv, int& error);

}  // namespace verilog2gate
