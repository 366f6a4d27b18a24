// The text of pathspan's delay report, built from the two delays and the two
// paths, for expected outputs in the tests and the fuzz target alike (so it
// needs nothing but the standard library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report_text {

/// One path line without its three leading spaces: "Input 2" or "Gate  5".
inline std::string pathLine(bool input, std::int32_t id) {
  return (input ? "Input " : "Gate  ") + std::to_string(id);
}

/// The whole report; each path lists its lines (as pathLine gives them)
/// input node first.
inline std::string report(std::int32_t longest, const std::vector<std::string>& longestPath,
                          std::int32_t shortest, const std::vector<std::string>& shortestPath) {
  std::string text = "\nLongest delay = " + std::to_string(longest) + ", the path is:\n";
  for (const std::string& line : longestPath) text += "   " + line + "\n";
  text += "\nShortest delay = " + std::to_string(shortest) + ", the path is:\n";
  for (const std::string& line : shortestPath) text += "   " + line + "\n";
  return text + "\n";
}

}  // namespace report_text
