// Proof that a converted gate file is the circuit of its source: the gate
// file is written back as BLIF, its ports named through the `! names:` block
// (cut flip-flops as latches, constant outputs as constants, nodes with a
// `! functions:` entry as the covers of their function), and ABC's `cec`
// compares it with the source, ports matched by name. ABC runs as a program
// of its own, on copies under plain names with its script in a file, so no
// name from the command line reaches its command parser or a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace netlist2gate {

/// The gate file as BLIF; ports carry the names of the source.
[[nodiscard]] std::string gateFileAsBlif(std::string_view gateFile);

/// The BLIF text `source` with the gate file's undriven inputs (signals the
/// source uses but never drives) declared as inputs of its first model, so
/// that ABC sees the same inputs the gate file has.
[[nodiscard]] std::string withUndrivenInputs(std::string source, std::string_view gateFile);

/// The value of a Liberty expression (`|` below `&` below `^` below `!`,
/// parentheses, 0, 1, pin names) where pin i has bit i of `assignment`.
[[nodiscard]] bool evaluateExpression(const std::string& expression,
                                      const std::vector<std::string>& pins, unsigned assignment);

/// ABC's program: $ABC when set, else `berkeley-abc` or `abc` on PATH; ""
/// when there is none.
[[nodiscard]] std::string abcProgram();

/// Whether ABC reads a source of the netlist format `format` (formats.h's
/// names) for the proof: bench, blif and aig.
[[nodiscard]] bool abcReads(std::string_view format);

struct Proof {
  enum class Verdict {
    Equivalent,
    Different,  ///< ABC ran and found the circuits apart
    Failed,     ///< ABC could not be run, or could not read a circuit
  };
  Verdict verdict = Verdict::Failed;
  bool ran = false;  ///< whether ABC ran
  std::string said;  ///< what ABC printed, or (not ran) why it could not run
};

/// Runs `abc`'s `cec` on the bytes `source`, a netlist of ABC's format
/// `format` (bench, blif, aig, or v for what ABC's Verilog reader takes),
/// against the gate file `gateFile`.
[[nodiscard]] Proof proveConversion(const std::string& abc, std::string_view source,
                                    std::string_view format, std::string_view gateFile);

}  // namespace netlist2gate
