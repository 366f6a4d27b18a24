// What the SDC reader asks of the netlist it constrains: the top module's
// ports with their direction, its instances (flattened, named with `/`
// between levels) with their cell names and pins, which instances are
// registers, and optionally nets. `Design` is the abstract form a timing
// engine implements over its own netlist; `DesignRecord` is a plain record
// that implements it, for tests and for callers that have nothing better.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sdc {

enum class Direction : std::uint8_t { Input, Output, Inout, Internal };

/// What a register pin is for, as `all_registers -clock_pins` and its
/// siblings pick them; `Other` for every pin of a non-register.
enum class PinRole : std::uint8_t { Other, Clock, Data, Async, Output };

enum class RegisterKind : std::uint8_t { None, FlipFlop, Latch };

struct PortInfo {
  std::string_view name;
  Direction direction = Direction::Input;
};

struct PinInfo {
  std::string_view name;  ///< the cell's pin name, without the instance
  Direction direction = Direction::Input;
  PinRole role = PinRole::Other;
};

/// The netlist as the reader sees it. Indices run from 0 to the counts;
/// views stay valid while the design lives.
class Design {
 public:
  virtual ~Design() = default;

  /// The top module's name (what `current_design` names).
  [[nodiscard]] virtual std::string_view name() const = 0;

  [[nodiscard]] virtual std::size_t portCount() const = 0;
  [[nodiscard]] virtual PortInfo port(std::size_t port) const = 0;

  [[nodiscard]] virtual std::size_t instanceCount() const = 0;
  /// The full name, hierarchy levels joined by `/`.
  [[nodiscard]] virtual std::string_view instanceName(std::size_t instance) const = 0;
  [[nodiscard]] virtual std::string_view cellName(std::size_t instance) const = 0;
  [[nodiscard]] virtual RegisterKind registerKind(std::size_t instance) const = 0;

  [[nodiscard]] virtual std::size_t pinCount(std::size_t instance) const = 0;
  [[nodiscard]] virtual PinInfo pin(std::size_t instance, std::size_t pin) const = 0;

  /// Nets are optional: a design without them answers `get_nets` with nothing.
  [[nodiscard]] virtual std::size_t netCount() const { return 0; }
  [[nodiscard]] virtual std::string_view netName(std::size_t /*net*/) const { return {}; }
};

/// A plain design filled field by field.
struct DesignRecord final : Design {
  struct Port {
    std::string name;
    Direction direction = Direction::Input;
  };
  struct Pin {
    std::string name;
    Direction direction = Direction::Input;
    PinRole role = PinRole::Other;
  };
  struct Instance {
    std::string name;
    std::string cell;
    RegisterKind kind = RegisterKind::None;
    std::vector<Pin> pins;
  };

  std::string top;
  std::vector<Port> ports;
  std::vector<Instance> instances;
  std::vector<std::string> nets;

  [[nodiscard]] std::string_view name() const override { return top; }
  [[nodiscard]] std::size_t portCount() const override { return ports.size(); }
  [[nodiscard]] PortInfo port(std::size_t i) const override {
    return {ports[i].name, ports[i].direction};
  }
  [[nodiscard]] std::size_t instanceCount() const override { return instances.size(); }
  [[nodiscard]] std::string_view instanceName(std::size_t i) const override {
    return instances[i].name;
  }
  [[nodiscard]] std::string_view cellName(std::size_t i) const override {
    return instances[i].cell;
  }
  [[nodiscard]] RegisterKind registerKind(std::size_t i) const override {
    return instances[i].kind;
  }
  [[nodiscard]] std::size_t pinCount(std::size_t i) const override {
    return instances[i].pins.size();
  }
  [[nodiscard]] PinInfo pin(std::size_t i, std::size_t p) const override {
    const Pin& pin = instances[i].pins[p];
    return {pin.name, pin.direction, pin.role};
  }
  [[nodiscard]] std::size_t netCount() const override { return nets.size(); }
  [[nodiscard]] std::string_view netName(std::size_t i) const override { return nets[i]; }
};

}  // namespace sdc
