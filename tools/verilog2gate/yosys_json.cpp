// Yosys's JSON netlist back into the source's gates.
#include "tools/verilog2gate/yosys_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>

#include "circuit/gate.h"
#include "tools/common/text.h"

namespace verilog2gate {

namespace {

// Bits are Yosys's bit numbers (2 and up); constants have numbers of their own.
constexpr std::int64_t kZero = 0;
// Both constants lie below Yosys's first bit number, so each has its own slot in the driver table
// and the test bit < 2 picks out a constant everywhere below.
constexpr std::int64_t kOne = 1;

// Mux exists only until expandMuxes() rewrites it as gates, and Alias is only ever looked through
// by resolve(). emit() defines signals for Input, Gate and Flop bits.
enum class Kind : std::uint8_t { Undriven, Input, Gate, Mux, Flop, Alias, Constant };

// What drives one bit. A Gate is an INV (one input), or an AND, OR or XOR
// over `inputs`, inverted when `inverted` is set (NAND, NOR, XNOR). A Mux has
// inputs A, B, S (S ? B : A). An Alias reads as its first input.
struct Driver {
  Kind kind = Kind::Undriven;
  GateType type = GateType::And;
  // Stays false on an INV: a NAND is And with this flag, while INV is a type of its own.
  bool inverted = false;
  // Also set by dropUnused() on a gate that is removed outright; either way emit() leaves the gate
  // out.
  bool absorbed = false;  ///< merged into the one gate it feeds
  // Indices into the driver table. A Flop leaves this empty, because its data bit is kept in the
  // reader's list of flip-flops.
  std::vector<std::int64_t> inputs;
  std::int64_t position = 0;
  // Counts connections, not distinct readers: a gate that takes the same bit twice adds two.
  // Filled by countFanout(), so it is zero before that.
  std::uint32_t fanout = 0;
};

// One bit of storage that is cut. The data bit may turn out to be a constant (below 2) once
// countFanout() has resolved it, and emit() treats that case apart.
struct Flop {
  std::int64_t output;
  std::int64_t data;
  std::int64_t position;
};

// One bit of a module port, with the index already in its name, as in a[3]. A port of eight bits
// makes eight of these.
struct Port {
  std::string name;
  std::int64_t bit;
  std::int64_t position;
};

// `object[key]`, or an empty value when it is missing (a reference that
// outlives the loop over it, unlike json::value's copy).
const Json& member(const Json& object, const char* key) {
  // Static because the function returns a reference: the empty value has to outlive the call.
  static const Json kNone;
  if (!object.is_object()) return kNone;
  const auto found = object.find(key);
  return found == object.end() ? kNone : *found;
}

// Names by which a bit is known; the best one wins.
struct BitName {
  std::string text;
  int rank = 0;  ///< 0 input port, 1 output port, 2 other public net
};

// Orders by rank, then fewer dots (a net nearer the top of the flattened hierarchy), then length,
// then alphabet: sum beats u1.sum. Two different texts never tie, so the winner does not depend on
// the order in which names are met.
bool better(const BitName& a, const BitName& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  const auto dots = [](const std::string& s) { return std::count(s.begin(), s.end(), '.'); };
  if (dots(a.text) != dots(b.text)) return dots(a.text) < dots(b.text);
  if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
  return a.text < b.text;
}

// The line of `src` ("file.v:12.3-12.20", the innermost place last after
// '|') when it is in `file`.
std::int64_t lineOf(const Json& attributes, const std::string& file) {
  // Zero stands for no place in the file; placeOf() turns it into the top module's line.
  if (!attributes.is_object() || !attributes.contains("src")) return 0;
  const Json& src = attributes["src"];
  if (!src.is_string()) return 0;
  std::string_view text = src.get_ref<const std::string&>();
  // The innermost place with a line: flattened cells list the instance first.
  std::int64_t line = 0;
  // Each matching place overwrites the one before, so the last wins: with file design1.v,
  // design1.v:12.3-12.20|design1.v:40.5-40.9 gives 40. Places in other files are passed over,
  // since their lines would mean nothing under the file name shown in messages.
  while (!text.empty()) {
    const std::size_t bar = text.find('|');
    const std::string_view place = text.substr(0, bar);
    // The colon right after the name keeps design1.v from matching a place in design1.vh, and the
    // size test ensures there is a character after the colon.
    if (place.size() > file.size() + 1 && place.substr(0, file.size()) == file &&
        place[file.size()] == ':') {
      std::int64_t value = 0;
      // The digits end at the dot before the column, so 12.3-12.20 reads as 12.
      for (std::size_t i = file.size() + 1; i < place.size() && std::isdigit(place[i]); ++i) {
        value = value * 10 + (place[i] - '0');
        // Leaves the loop long before another digit could overflow 64 bits.
        if (value > INT32_MAX) break;
      }
      if (value > 0) line = value;
    }
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return line;
}

// A byte of 0x80 or above in a name reaches the JSON as "\\uFFFFFFXX" (the
// byte sign-extended), which reads back as U+FFFF and the text "FFXX": the
// byte is put back, so that a name keeps the bytes of the source.
std::string sourceBytes(const std::string& name) {
  static constexpr std::string_view kMark =
      "\xEF\xBF\xBF"
      "FF";
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  std::size_t at = 0;
  while (at < name.size()) {
    if (name.compare(at, kMark.size(), kMark) == 0 && at + kMark.size() + 2 <= name.size()) {
      const int high = hex(name[at + kMark.size()]);
      const int low = hex(name[at + kMark.size() + 1]);
      if (high >= 8 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        at += kMark.size() + 2;
        continue;
      }
    }
    out += name[at++];
  }
  return out;
}

std::string bitName(const std::string& rawName, std::size_t index, std::size_t width,
                    const Json& net) {
  const std::string name = sourceBytes(rawName);
  if (width == 1) return name;
  const std::int64_t offset = net.value("offset", 0);
  const bool upto = net.value("upto", 0) != 0;
  const std::int64_t at = upto ? offset + static_cast<std::int64_t>(width - 1 - index)
                               : offset + static_cast<std::int64_t>(index);
  return name + "[" + std::to_string(at) + "]";
}

// Compares whole names without regard to case: clk is a control, clk_in is not. findFlopPorts()
// uses it to rule inputs out when it looks for the data input.
bool isClockOrControl(std::string_view name) {
  static const char* const kWords[] = {
      "C", "CK", "CLK", "CLOCK", "CP",  "G",   "R", "RN", "RST",    "RSTN", "RESET", "RESETN",
      "S", "SN", "SET", "SETN",  "PRE", "CLR", "E", "EN", "ENABLE", "CE",   "GATE"};
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](const char* word) { return tools::equalsIgnoringCase(name, word); });
}

// Yosys's own flip-flops and latches, one bit wide after mapping: D in, Q out.
bool isYosysFlipFlop(std::string_view type) {
  static const char* const kPrefixes[] = {"$_DFF", "$_SDFF", "$_DLATCH", "$_ALDFF", "$_FF_"};
  static const char* const kWordLevel[] = {"$ff",    "$dff",    "$dffe",   "$adff",   "$adffe",
                                           "$sdff",  "$sdffe",  "$sdffce", "$aldff",  "$aldffe",
                                           "$dffsr", "$dffsre", "$dlatch", "$adlatch"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](const char* prefix) { return type.rfind(prefix, 0) == 0; }) ||
         std::any_of(std::begin(kWordLevel), std::end(kWordLevel),
                     [&](const char* word) { return type == word; });
}

std::string noSingleBit(const Json& connection, const std::string& cell, const char* port) {
  const std::string where = "cell " + netlist::quoted(cell);
  if (!connection.is_array() || connection.empty()) {
    return where + " has nothing connected to its port " + netlist::quoted(port);
  }
  return where + " has " + std::to_string(connection.size()) + " bits on its port " +
         netlist::quoted(port) + ", where a gate or flip-flop takes one";
}

// Where the first driver of a signal with two is, when that is another line
// (two always blocks assigning one reg).
std::string alsoDrivenOn(std::int64_t first, std::int64_t second) {
  if (first <= 0 || first == second) return "";
  return " (also driven on line " + std::to_string(first) + ")";
}

// Why a cell is no gate, in the terms of what the source holds there.
std::string notAGate(const std::string& name, const std::string& type) {
  const std::string cell = "cell " + netlist::quoted(name) + " of type " + netlist::quoted(type);
  if (type.rfind("$mem", 0) == 0) {
    return cell + " is a memory that Yosys could not turn into flip-flops and logic" +
           " (an array with a write or read it cannot map)";
  }
  if (type.rfind("$", 0) == 0) return cell + " is a Yosys cell that maps to no gate";
  return cell + " is a module without a body (a flip-flop module is named by --flop)";
}

class Reader {
 public:
  Reader(const JsonOptions& options, netlist::Netlist& netlist, netlist::Diagnostics& diagnostics)
      : options_(options), netlist_(netlist), diagnostics_(diagnostics) {}

  bool read(const YosysNetlist& yosys, std::string& top);

 private:
  bool fail(std::int64_t position, const std::string& message) {
    diagnostics_.error(position > 0 ? position : moduleLine_, message);
    return false;
  }
  void warn(std::int64_t position, const std::string& message) {
    diagnostics_.warning(position > 0 ? position : moduleLine_, message);
  }
  // A place in the source for what Yosys gives none: the top module's line.
  std::int64_t placeOf(const Json& attributes) const {
    const std::int64_t line = lineOf(attributes, options_.sourceFile);
    return line > 0 ? line : moduleLine_;
  }
  bool fail(const std::string& message) {
    diagnostics_.error(message);
    return false;
  }

  bool findFlopPorts(const Json& modules, const YosysNetlist& yosys);
  bool readPorts(const Json& module, const std::vector<std::string>& order);
  bool readNames(const Json& module);
  bool readCells(const Json& module);
  bool readCell(const std::string& name, const Json& cell);
  // A connection of one bit: a bit number, or a constant.
  bool bitOf(const Json& connection, const std::string& cell, const char* port, std::int64_t& bit);
  // Grows the table on demand, so the reference is good only until the next call of driverOf() or
  // newBit(), either of which may move the whole table.
  Driver& driverOf(std::int64_t bit) {
    if (static_cast<std::size_t>(bit) >= drivers_.size()) drivers_.resize(bit + 1);
    return drivers_[bit];
  }
  bool drive(std::int64_t bit, Driver driver, const std::string& cell);
  // Appends an undriven entry, which may move the table: references into it taken earlier must not
  // be used afterwards.
  std::int64_t newBit() {
    drivers_.emplace_back();
    return static_cast<std::int64_t>(drivers_.size() - 1);
  }
  std::int64_t resolve(std::int64_t bit);
  void fold();
  bool simplify(std::int64_t bit);
  void expandMuxes();
  void countFanout();
  void dropUnused();
  void mergeGates();
  bool emit();
  netlist::SignalId signalOf(std::int64_t bit);

  const JsonOptions& options_;
  netlist::Netlist& netlist_;
  netlist::Diagnostics& diagnostics_;
  std::vector<FlopModule> flops_;
  std::vector<Driver> drivers_ = std::vector<Driver>(2);  // 0 and 1: the constants
  std::vector<Port> inputBits_;
  std::vector<Port> outputs_;
  std::vector<Flop> flopCells_;
  std::unordered_map<std::int64_t, BitName> names_;
  std::unordered_map<std::int64_t, netlist::SignalId> signals_;
  std::vector<std::vector<std::int64_t>> readers_;
  bool warnedUndefined_ = false;
  std::int64_t cellPosition_ = 0;  ///< the line of the cell being read
  std::int64_t moduleLine_ = 1;
};

bool Reader::read(const YosysNetlist& yosys, std::string& topName) {
  const Json& document = yosys.document;
  if (!document.is_object() || !document.contains("modules") || !document["modules"].is_object()) {
    return fail("Yosys wrote no modules");
  }
  const Json& modules = document["modules"];
  const Json* top = nullptr;
  for (const auto& [name, module] : modules.items()) {
    const Json& attributes = member(module, "attributes");
    // Only the presence of the attribute counts, not its value.
    if (attributes.contains("top")) {
      top = &module;
      topName = name;
    }
  }
  if (top == nullptr) {
    // Yosys takes a module without a body for a black box, and no top then.
    diagnostics_.fileError(modules.empty() ? "no module to read"
                                           : "no module with anything in it to convert");
    return false;
  }
  // Has to be set before the ports and cells are read, because placeOf() falls back on it.
  moduleLine_ = std::max<std::int64_t>(1, lineOf(member(*top, "attributes"), options_.sourceFile));
  drivers_[kZero].kind = Kind::Constant;
  drivers_[kOne].kind = Kind::Constant;
  const auto order = yosys.portOrder.find(topName);
  static const std::vector<std::string> kNoPorts;
  // The order is binding. Ports come before cells, so that a cell driving an input is caught as a
  // second driver. Multiplexers are expanded before folding, so that a constant select folds away
  // with the gates made for it. Fanout is counted on the folded graph, and dropping unused gates
  // corrects the counts that mergeGates() relies on.
  return findFlopPorts(modules, yosys) &&
         readPorts(*top, order == yosys.portOrder.end() ? kNoPorts : order->second) &&
         readNames(*top) && readCells(*top) &&
         (expandMuxes(), fold(), countFanout(), dropUnused(), mergeGates(), emit());
}

bool Reader::findFlopPorts(const Json& modules, const YosysNetlist& yosys) {
  // A copy, because the options stay as given while the missing port names are filled in here.
  for (FlopModule flop : options_.flops) {
    if (!modules.contains(flop.module)) {
      // A flip-flop module the design does not use needs no ports.
      flops_.push_back(flop);
      continue;
    }
    const Json& ports = member(modules[flop.module], "ports");
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::string portList;
    const auto order = yosys.portOrder.find(flop.module);
    if (order == yosys.portOrder.end()) continue;
    for (const std::string& name : order->second) {
      const Json& port = member(ports, name.c_str());
      portList += (portList.empty() ? "" : ", ") + name;
      const std::string direction = port.value("direction", "");
      if (direction == "output") outputs.push_back(name);
      if (direction == "input") inputs.push_back(name);
    }
    const auto has = [&](const std::vector<std::string>& list, const std::string& name) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    // A sole output is taken without asking. A module with both Q and QN has two, so it needs its
    // ports named on the command line.
    if (flop.output.empty() && outputs.size() == 1) flop.output = outputs[0];
    // An input called D wins over any reasoning about the other inputs.
    if (flop.data.empty()) {
      for (const std::string& input : inputs) {
        if (input == "D" || input == "d") flop.data = input;
      }
    }
    // Otherwise the data input is the one input left after clocks and controls are ruled out: of
    // CLK, RSTN and DIN it is DIN. With two left, such as DIN and SCAN, the choice is refused
    // below.
    if (flop.data.empty()) {
      std::vector<std::string> data;
      for (const std::string& input : inputs) {
        if (!isClockOrControl(input)) data.push_back(input);
      }
      if (data.size() == 1) flop.data = data[0];
    }
    if (flop.output.empty() || flop.data.empty()) {
      return fail("cannot tell the data input and output of flip-flop module " +
                  netlist::quoted(flop.module) + " (ports " + portList + "); give --flop " +
                  flop.module + ":DATA:OUTPUT");
    }
    // Catches port names from the command line that the module lacks or that run in the other
    // direction. An inout counts as neither input nor output.
    if (!has(inputs, flop.data) || !has(outputs, flop.output)) {
      return fail("flip-flop module " + netlist::quoted(flop.module) + " has no input " +
                  netlist::quoted(flop.data) + " or no output " + netlist::quoted(flop.output) +
                  " (ports " + portList + ")");
    }
    flops_.push_back(flop);
  }
  return true;
}

bool Reader::bitOf(const Json& connection, const std::string& cell, const char* port,
                   std::int64_t& bit) {
  if (!connection.is_array() || connection.size() != 1)
    return fail(cellPosition_, noSingleBit(connection, cell, port));
  const Json& value = connection[0];
  if (value.is_number_integer() && value.get<std::int64_t>() >= 2) {
    bit = value.get<std::int64_t>();
    driverOf(bit);
    return true;
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    bit = text == "1" ? kOne : kZero;
    if (text != "0" && text != "1" && !warnedUndefined_) {
      warnedUndefined_ = true;
      warn(0, "undefined value '" + text + "' taken as 0");
    }
    return true;
  }
  return fail("cell " + netlist::quoted(cell) + " has a bad connection on port " +
              netlist::quoted(port));
}

bool Reader::readPorts(const Json& module, const std::vector<std::string>& order) {
  const Json& nets = member(module, "netnames");
  const Json& ports = member(module, "ports");
  for (const std::string& name : order) {
    const Json& port = member(ports, name.c_str());
    const std::string direction = port.value("direction", "");
    // The port entry itself is not asked for a place; it comes from the net of the same name.
    const std::int64_t position = placeOf(member(member(nets, name.c_str()), "attributes"));
    const Json& bits = member(port, "bits");
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const std::string bitText = bitName(name, i, bits.size(), port);
      std::int64_t bit = kZero;
      if (bits[i].is_number_integer() && bits[i].get<std::int64_t>() >= 2) {
        bit = bits[i].get<std::int64_t>();
      } else if (bits[i].is_string() && bits[i].get_ref<const std::string&>() == "1") {
        bit = kOne;
      }
      if (direction == "output") {
        // Recorded even for a constant or an input wired straight through, so that no output bit
        // is lost; emit() sorts these cases out.
        outputs_.push_back({bitText, bit, position});
        if (bit >= 2) {
          BitName candidate{bitText, 1};
          auto [at, fresh] = names_.try_emplace(bit, candidate);
          if (!fresh && better(candidate, at->second)) at->second = candidate;
        }
        continue;
      }
      // Inputs and inouts drive their bits.
      if (bit < 2) continue;
      Driver& driver = driverOf(bit);
      // When two input ports share a bit, the first in port order defines and names it.
      if (driver.kind == Kind::Input) continue;
      driver.kind = Kind::Input;
      inputBits_.push_back({bitText, bit, position});
      // Assigned without comparing: an input port has the best rank, so it replaces the name of an
      // output on the same bit.
      names_[bit] = BitName{bitText, 0};
    }
  }
  return true;
}

bool Reader::readNames(const Json& module) {
  for (const auto& [name, net] : member(module, "netnames").items()) {
    // Names Yosys made up are skipped, which leaves their bits nameless; dropUnused() and
    // mergeGates() may remove only nameless gates.
    if (net.value("hide_name", 0) != 0) continue;
    const Json& bits = member(net, "bits");
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (!bits[i].is_number_integer() || bits[i].get<std::int64_t>() < 2) continue;
      // Rank 2 loses to any port name, so this can only name a bit that no port names or improve
      // on another net's name.
      const BitName candidate{bitName(name, i, bits.size(), net), 2};
      auto [at, fresh] = names_.try_emplace(bits[i].get<std::int64_t>(), candidate);
      if (!fresh && better(candidate, at->second)) at->second = candidate;
    }
  }
  return true;
}

bool Reader::readCells(const Json& module) {
  for (const auto& [name, cell] : member(module, "cells").items()) {
    if (!readCell(name, cell)) return false;
  }
  return true;
}

bool Reader::drive(std::int64_t bit, Driver driver, const std::string& cell) {
  if (bit < 2) return true;  // an output tied to a constant drives nothing
  Driver& old = driverOf(bit);
  if (old.kind != Kind::Undriven) {
    const auto name = names_.find(bit);
    return fail(driver.position,
                "signal " + netlist::quoted(name == names_.end() ? cell : name->second.text) +
                    " has more than one driver" + alsoDrivenOn(old.position, driver.position));
  }
  old = std::move(driver);
  return true;
}

bool Reader::readCell(const std::string& name, const Json& cell) {
  const std::string type = cell.value("type", "");
  const Json& connections = member(cell, "connections");
  Driver driver;
  driver.position = placeOf(member(cell, "attributes"));
  cellPosition_ = driver.position;
  const auto port = [&](const char* port, std::int64_t& bit) {
    return bitOf(connections.value(port, Json::array()), name, port, bit);
  };
  std::int64_t y = 0;
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t s = 0;
  struct Simple {
    const char* type;
    GateType gate;
    bool inverted;
    bool negatedB;
  };
  static const Simple kSimple[] = {
      {"$_AND_", GateType::And, false, false},   {"$_OR_", GateType::Or, false, false},
      {"$_XOR_", GateType::Xor, false, false},   {"$_NAND_", GateType::And, true, false},
      {"$_NOR_", GateType::Or, true, false},     {"$_XNOR_", GateType::Xor, true, false},
      {"$_ANDNOT_", GateType::And, false, true}, {"$_ORNOT_", GateType::Or, false, true},
  };
  for (const Simple& simple : kSimple) {
    if (type != simple.type) continue;
    if (!port("A", a) || !port("B", b) || !port("Y", y)) return false;
    if (simple.negatedB) {
      Driver inverter;
      inverter.kind = Kind::Gate;
      inverter.type = GateType::Inv;
      inverter.position = driver.position;
      inverter.inputs = {b};
      b = newBit();
      drivers_[b] = std::move(inverter);
    }
    driver.kind = Kind::Gate;
    driver.type = simple.gate;
    driver.inverted = simple.inverted;
    driver.inputs = {a, b};
    return drive(y, std::move(driver), name);
  }
  if (type == "$_NOT_" || type == "$_BUF_") {
    if (!port("A", a) || !port("Y", y)) return false;
    driver.kind = type == "$_NOT_" ? Kind::Gate : Kind::Alias;
    driver.type = GateType::Inv;
    driver.inputs = {a};
    return drive(y, std::move(driver), name);
  }
  if (type == "$_MUX_" || type == "$_NMUX_") {
    if (!port("A", a) || !port("B", b) || !port("S", s) || !port("Y", y)) return false;
    driver.kind = Kind::Mux;
    driver.inverted = type == "$_NMUX_";
    driver.inputs = {a, b, s};
    return drive(y, std::move(driver), name);
  }
  const bool yosysFlop = isYosysFlipFlop(type);
  const auto flop = std::find_if(flops_.begin(), flops_.end(),
                                 [&](const FlopModule& f) { return f.module == type; });
  if (yosysFlop || flop != flops_.end()) {
    const char* data = yosysFlop ? "D" : flop->data.c_str();
    const char* output = yosysFlop ? "Q" : flop->output.c_str();
    if (!port(data, a) || !port(output, y)) return false;
    driver.kind = Kind::Flop;
    if (!drive(y, std::move(driver), name)) return false;
    if (y >= 2) flopCells_.push_back({y, a, drivers_[y].position});
    return true;
  }
  if (type == "$scopeinfo") return true;
  return fail(driver.position, notAGate(name, type));
}

// The bit an alias chain ends at (constants included), shortening the chain.
std::int64_t Reader::resolve(std::int64_t bit) {
  // The first loop finds the end, the second points every link straight at it. With 9 reading 7
  // and 7 reading 4, both 9 and 7 read 4 afterwards, so long buffer chains are walked in full only
  // once.
  std::int64_t end = bit;
  while (drivers_[end].kind == Kind::Alias) end = drivers_[end].inputs[0];
  while (drivers_[bit].kind == Kind::Alias) {
    const std::int64_t next = drivers_[bit].inputs[0];
    drivers_[bit].inputs[0] = end;
    bit = next;
  }
  return end;
}

// Folds constants into the gates they feed, and turns a gate left with one
// input into an alias or an inverter. True when `bit` became a constant or
// an alias, so that its readers must look again.
bool Reader::simplify(std::int64_t bit) {
  Driver& d = drivers_[bit];
  if (d.kind != Kind::Gate) return false;
  // Aliases are looked through first, so a constant behind a buffer is seen as a constant here.
  for (std::int64_t& input : d.inputs) input = resolve(input);
  const auto becomeConstant = [&](bool value) {
    d.kind = Kind::Alias;
    d.inputs = {value ? kOne : kZero};
    return true;
  };
  const auto becomeAlias = [&](std::int64_t to) {
    d.kind = Kind::Alias;
    d.inputs = {to};
    return true;
  };
  const auto isConstant = [](std::int64_t b) { return b < 2; };
  if (d.type == GateType::Inv) {
    if (isConstant(d.inputs[0])) return becomeConstant(d.inputs[0] == kZero);
    return false;
  }
  // The flag is worked on in a copy and stored only if the gate survives, since each constant 1
  // into an XOR flips it.
  bool inverted = d.inverted;
  std::vector<std::int64_t> kept;
  bool changed = false;
  for (const std::int64_t input : d.inputs) {
    if (!isConstant(input)) {
      kept.push_back(input);
      continue;
    }
    changed = true;
    const bool one = input == kOne;
    // A 0 decides an AND whatever the other inputs are, and a 1 decides an OR. The flag then
    // applies: AND gives 0 and NAND gives 1.
    if (d.type == GateType::And && !one) return becomeConstant(inverted);
    if (d.type == GateType::Or && one) return becomeConstant(!inverted);
    // XOR of a and 1 leaves a alone with the flag set, which becomes an INV below; XOR of a, 1 and
    // 1 flips twice and becomes an alias of a.
    if (d.type == GateType::Xor && one) inverted = !inverted;
  }
  if (!changed) return false;
  // No input is left: an AND of ones is 1, an OR of zeros is 0, and an XOR has its parity in the
  // flag. For NAND of 1 and 1, true != true gives 0.
  if (kept.empty()) return becomeConstant((d.type == GateType::And) != inverted);
  if (kept.size() == 1 && !inverted) return becomeAlias(kept[0]);
  if (kept.size() == 1) {
    d.type = GateType::Inv;
    d.inverted = false;
  } else {
    d.inverted = inverted;
  }
  d.inputs = std::move(kept);
  // The gate still drives the same bit, with fewer inputs or as an INV, so its readers have
  // nothing new to look at.
  return false;
}

void Reader::fold() {
  // Sized here, after expandMuxes(), so that the gates it added have lists too. No pass below adds
  // bits.
  readers_.assign(drivers_.size(), {});
  std::vector<std::int64_t> work;
  for (std::size_t bit = 2; bit < drivers_.size(); ++bit) {
    const Driver& d = drivers_[bit];
    if (d.kind != Kind::Gate && d.kind != Kind::Alias) continue;
    for (const std::int64_t input : d.inputs) readers_[input].push_back(bit);
    work.push_back(static_cast<std::int64_t>(bit));
  }
  while (!work.empty()) {
    const std::int64_t bit = work.back();
    work.pop_back();
    // A bit gets past this test at most once, because it stops being a Gate when simplify()
    // returns true.
    if (!simplify(bit)) continue;
    // Readers of an alias now read its end: they look again, and so do the
    // end's later changes.
    const std::int64_t end = resolve(bit);
    for (const std::int64_t reader : readers_[bit]) work.push_back(reader);
    // Constants never change again, so the readers need no place in their lists.
    if (end >= 2 && end != bit) {
      readers_[end].insert(readers_[end].end(), readers_[bit].begin(), readers_[bit].end());
    }
    readers_[bit].clear();
  }
  readers_.clear();
  readers_.shrink_to_fit();
}

// What is left of a multiplexer becomes (A AND NOT S) OR (B AND S).
void Reader::expandMuxes() {
  // Taken before the loop, which appends three gates for each multiplexer; those need no visit.
  const std::size_t count = drivers_.size();
  for (std::size_t bit = 2; bit < count; ++bit) {
    if (drivers_[bit].kind != Kind::Mux) continue;
    // Copied, not referenced: each gate made below may move the table. For the same reason the
    // reference to the multiplexer itself is taken only after the last gate is made.
    const std::vector<std::int64_t> in = drivers_[bit].inputs;
    const std::int64_t position = drivers_[bit].position;
    const auto gate = [&](GateType type, std::vector<std::int64_t> inputs) {
      const std::int64_t made = newBit();
      drivers_[made].kind = Kind::Gate;
      drivers_[made].type = type;
      drivers_[made].inputs = std::move(inputs);
      drivers_[made].position = position;
      return made;
    };
    // With S constant 0, fold() turns this into 1, the left AND into A, the right AND into 0 and
    // the OR into A, so no gate remains. S constant 1 leaves B in the same way.
    const std::int64_t notS = gate(GateType::Inv, {in[2]});
    const std::int64_t left = gate(GateType::And, {in[0], notS});
    const std::int64_t right = gate(GateType::And, {in[1], in[2]});
    Driver& d = drivers_[bit];
    d.kind = Kind::Gate;
    d.type = GateType::Or;
    d.inputs = {left, right};  // inverted stays: an NMUX ends in a NOR
  }
}

void Reader::countFanout() {
  for (Driver& d : drivers_) {
    // Aliases are not counted as readers; their inputs are reached through resolve() by the gates,
    // flip-flops and outputs that read them.
    if (d.kind != Kind::Gate) continue;
    for (std::int64_t& input : d.inputs) {
      input = resolve(input);
      ++drivers_[input].fanout;
    }
  }
  for (Flop& flop : flopCells_) {
    flop.data = resolve(flop.data);
    ++drivers_[flop.data].fanout;
  }
  for (Port& port : outputs_) {
    // An output counts as a reader, so a nameless gate behind an output port is neither dropped
    // nor merged into another gate that also reads it.
    port.bit = resolve(port.bit);
    ++drivers_[port.bit].fanout;
  }
}

// A gate that feeds nothing and has no name of the source is what is left
// of logic Yosys made (a multiplexer's or an adder's) once constants folded.
void Reader::dropUnused() {
  std::vector<std::int64_t> work;
  for (std::size_t bit = 2; bit < drivers_.size(); ++bit) {
    work.push_back(static_cast<std::int64_t>(bit));
  }
  while (!work.empty()) {
    const std::int64_t bit = work.back();
    work.pop_back();
    Driver& d = drivers_[bit];
    // The absorbed test matters because a bit can be on the list twice: dropping a gate a second
    // time would take its inputs' counts down again.
    if (d.kind != Kind::Gate || d.absorbed || d.fanout != 0 || names_.count(bit) != 0) continue;
    d.absorbed = true;
    for (const std::int64_t input : d.inputs) {
      // A gate that loses its last reader is looked at again, so whole cones of unused logic go.
      // The lowered counts also let mergeGates() take in a gate whose other reader was dropped.
      if (--drivers_[input].fanout == 0) work.push_back(input);
    }
  }
}

// A gate whose output has no name of the source and feeds one gate only was
// made by reading a wider or inverted gate: an INV after it makes a NAND,
// NOR or XNOR, and a gate of its kind after it takes its inputs.
void Reader::mergeGates() {
  const auto hidden = [&](std::int64_t bit) {
    const Driver& d = drivers_[bit];
    return d.kind == Kind::Gate && d.fanout == 1 && !d.absorbed && names_.count(bit) == 0;
  };
  for (Driver& d : drivers_) {
    // A dropped inverter takes nothing in: its input may feed another gate.
    if (d.kind != Kind::Gate || d.type != GateType::Inv || d.absorbed) continue;
    const std::int64_t inner = d.inputs[0];
    if (!hidden(inner)) continue;
    Driver& in = drivers_[inner];
    if (in.type == GateType::Inv || in.inverted) continue;
    d.type = in.type;
    d.inverted = true;
    d.inputs = std::move(in.inputs);
    in.absorbed = true;
    if (d.position == 0) d.position = in.position;
  }
  for (std::size_t bit = 2; bit < drivers_.size(); ++bit) {
    Driver& d = drivers_[bit];
    if (d.kind != Kind::Gate || d.absorbed || d.type == GateType::Inv) continue;
    // Inputs in order, each absorbed gate replaced by its own inputs.
    std::vector<std::int64_t> merged;
    std::vector<std::int64_t> stack(d.inputs.rbegin(), d.inputs.rend());
    bool changed = false;
    while (!stack.empty()) {
      const std::int64_t input = stack.back();
      stack.pop_back();
      Driver& in = drivers_[input];
      // A gate never takes itself in, so that a loop stays for the writer to name.
      if (input != static_cast<std::int64_t>(bit) && hidden(input) && in.type == d.type &&
          !in.inverted) {
        in.absorbed = true;
        changed = true;
        stack.insert(stack.end(), in.inputs.rbegin(), in.inputs.rend());
        continue;
      }
      merged.push_back(input);
    }
    if (changed) d.inputs = std::move(merged);
  }
}

// Creates the signal on first use and remembers it, so that all readers and the driver of a
// nameless bit share one signal.
netlist::SignalId Reader::signalOf(std::int64_t bit) {
  const auto known = signals_.find(bit);
  if (known != signals_.end()) return known->second;
  const auto name = names_.find(bit);
  const netlist::SignalId id = name == names_.end()
                                   ? netlist::anonymousSignal(netlist_)
                                   : netlist::namedSignal(netlist_, name->second.text);
  signals_.emplace(bit, id);
  return id;
}

// Writes the finished table to the netlist: inputs in port order, gates by bit number, then
// flip-flops and outputs. A gate may name a signal whose driver is defined later, because
// signalOf() makes signals on demand.
bool Reader::emit() {
  // Flip-flops in source order: by line, then by their outputs' bits.
  std::sort(flopCells_.begin(), flopCells_.end(), [](const Flop& a, const Flop& b) {
    // Output bits are distinct, as drive() refuses a second driver, so this order has no ties and
    // the result is the same on every run.
    return a.position != b.position ? a.position < b.position : a.output < b.output;
  });
  for (const Port& input : inputBits_) {
    if (!netlist::defineInput(netlist_, signalOf(input.bit), input.position, diagnostics_)) {
      return false;
    }
  }
  std::vector<netlist::SignalId> fanin;
  for (std::size_t bit = 2; bit < drivers_.size(); ++bit) {
    const Driver& d = drivers_[bit];
    if (d.kind != Kind::Gate || d.absorbed) continue;
    fanin.clear();
    for (const std::int64_t input : d.inputs) fanin.push_back(signalOf(input));
    GateType type = d.type;
    if (d.inverted) {
      // An INV never carries the flag, so whatever is neither And nor Or here is Xor.
      type = type == GateType::And  ? GateType::Nand
             : type == GateType::Or ? GateType::Nor
                                    : GateType::Xnor;
    }
    if (!netlist::defineGate(netlist_, signalOf(static_cast<std::int64_t>(bit)), typeCode(type),
                             fanin, d.position, diagnostics_)) {
      return false;
    }
  }
  for (const Flop& flop : flopCells_) {
    if (flop.data < 2) {
      // A flip-flop that stores a constant is an input node of its own.
      const auto name = names_.find(flop.output);
      warn(flop.position, "flip-flop " +
                              netlist::quoted(name == names_.end() ? "?" : name->second.text) +
                              " stores a constant; its output is an input node");
      if (!netlist::defineInput(netlist_, signalOf(flop.output), flop.position, diagnostics_)) {
        return false;
      }
      continue;
    }
    if (!netlist::defineFlipFlop(netlist_, signalOf(flop.output), signalOf(flop.data),
                                 flop.position, diagnostics_)) {
      return false;
    }
  }
  for (const Port& port : outputs_) {
    if (port.bit < 2) {
      // Constants have no signal in the netlist, so these outputs are listed with their value
      // instead.
      netlist_.constantOutputs.push_back({port.name, port.bit == kOne});
      continue;
    }
    const netlist::SignalId id = signalOf(port.bit);
    // The port's name is passed on only when the signal is known by another: an output y wired
    // straight to input a is signal a with output name y.
    const bool sameName = netlist::signalName(netlist_, id) == port.name;
    netlist::addOutput(netlist_, id, port.position, diagnostics_,
                       sameName ? std::string_view{} : port.name);
  }
  return true;
}

}  // namespace

namespace {

// Notes the order of each module's ports while the text is read once more
// without building anything (nlohmann's callback parse, which could do it
// while building, takes time quadratic in an object's size).
class PortOrder : public nlohmann::json_sax<Json> {
 public:
  explicit PortOrder(std::map<std::string, std::vector<std::string>>& order) : order_(order) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& key) override {
    // Keys by depth: 1 "modules", 2 the module, 3 "ports", 4 a port.
    if (depth_ < 1 || depth_ > 4) return true;
    path_[depth_] = key;
    // For modules, top, ports, a, the root object is depth 1, so the key a arrives at depth 4 and
    // is added to the list of top.
    if (depth_ == 4 && path_[1] == "modules" && path_[3] == "ports") {
      order_[path_[2]].push_back(key);
    }
    return true;
  }
  // Returning false ends the parse, and parseYosysJson() reports the failure.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Arrays count as levels like objects, so that closing either one brings the depth back to where
  // it was.
  bool open() {
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::map<std::string, std::vector<std::string>>& order_;
  int depth_ = 0;
  std::string path_[5];
};

}  // namespace

bool parseYosysJson(std::string_view text, YosysNetlist& netlist) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is
  // tested next.
  netlist.document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (netlist.document.is_discarded()) return false;
  PortOrder order(netlist.portOrder);
  // The second pass over the same text, which fills only portOrder.
  return Json::sax_parse(text.begin(), text.end(), &order);
}

std::string topModuleFile(const YosysNetlist& netlist) {
  for (const auto& [name, module] : member(netlist.document, "modules").items()) {
    const Json& attributes = member(module, "attributes");
    if (!attributes.contains("top")) continue;
    const Json& src = member(attributes, "src");
    if (!src.is_string()) return "";
    const std::string& text = src.get_ref<const std::string&>();
    // A src of design2.v:1.1-9.10 gives design2.v, the plain name that lineOf() later compares
    // places with.
    return text.substr(0, text.find(':'));
  }
  return "";
}

bool readYosysJson(const YosysNetlist& yosys, const JsonOptions& options, netlist::Netlist& netlist,
                   std::string& top, netlist::Diagnostics& diagnostics) {
  // Made anew for each call, since its tables belong to one module. The top module's name is set
  // as soon as it is found, so it may be filled in even when the call fails.
  Reader reader(options, netlist, diagnostics);
  return reader.read(yosys, top);
}

}  // namespace verilog2gate
