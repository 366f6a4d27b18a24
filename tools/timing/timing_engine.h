// The timing engine: a graph whose vertices are the design's ports and
// instance pins, with an edge from each net's driver to its loads and one
// per timing arc of each cell. Vertices are ordered once (Kahn's algorithm,
// no recursion), then slews and arrivals are pulled through the order, rise
// and fall apart, the latest (setup) and earliest (hold) separately, each
// arrival kept per launching clock edge. Delays and slews come from the NLDM
// tables at the input pin's slew and the net's load (its sink pins'
// capacitances plus port loads); clocks are ideal. Endpoints are the data
// pins of setup, hold, recovery and removal checks and the output ports with
// an output delay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/timing/liberty_timing.h"
#include "tools/timing/timing_constraints.h"
#include "tools/timing/timing_design.h"

namespace timing {

/// The worst setup (or recovery) and hold (or removal) figure of one
/// endpoint; `tag` is the launching clock edge (clock * 2 + fall).
struct Check {
  bool present = false;
  double arrival = 0;
  double required = 0;
  double slack = 0;
  std::uint8_t rf = 0;  ///< the data's transition
  std::uint32_t tag = 0;
  int captureClock = -1;
  bool captureFall = false;  ///< captured on the clock's falling edge
  double edge = 0;           ///< the capture edge's time
  double margin = 0;         ///< library setup or hold time, or the output delay
  bool recovery = false;     ///< recovery/removal rather than setup/hold
  double shift = 0;          ///< periods added to a hold check's launch and capture
};

struct Endpoint {
  std::uint32_t vertex = 0;
  std::uint32_t clockPin = 0;  ///< registers: the check's clock pin
  Check setup;
  Check hold;
};

/// One row of a path: the pin, its transition, the increment, the arrival,
/// its slew and, at a driver, the net's load.
struct PathStep {
  std::uint32_t vertex = 0;
  std::uint8_t rf = 0;
  double increment = 0;
  double arrival = 0;
  double slew = 0;
  double load = -1;  ///< <0 where not a driver
};

struct TimedPath {
  std::vector<PathStep> steps;  ///< from the startpoint
  std::uint32_t tag = 0;
  bool launchedByRegister = false;  ///< steps[0] is a clock pin
  double launchEdge = 0;
};

class TimingEngine {
 public:
  TimingEngine(const TimingLibrary& library, const Design& design, const Constraints& constraints);

  /// Times the design; warnings go to `messages` as "gatepaths: warning: ..." lines.
  void run(std::string& messages);

  [[nodiscard]] const std::vector<Endpoint>& endpoints() const { return endpoints_; }
  [[nodiscard]] std::size_t vertexCount() const { return vertexCount_; }
  [[nodiscard]] std::uint32_t portCount() const {
    return static_cast<std::uint32_t>(design_.ports.size());
  }
  [[nodiscard]] bool isPort(std::uint32_t vertex) const { return vertex < portCount(); }
  /// A port's name or INSTANCE/PIN.
  [[nodiscard]] std::string vertexName(std::uint32_t vertex) const;
  /// The instance's cell, "input" or "output" for a port.
  [[nodiscard]] std::string vertexCell(std::uint32_t vertex) const;
  [[nodiscard]] std::string instanceOf(std::uint32_t vertex) const;
  /// The path behind an endpoint's setup (`late`) or hold figure.
  [[nodiscard]] TimedPath path(const Endpoint& endpoint, bool late) const;
  [[nodiscard]] const Constraints& constraints() const { return constraints_; }
  [[nodiscard]] std::size_t untimedLatches() const { return untimedLatches_; }
  [[nodiscard]] std::size_t loopVertices() const { return loopVertices_; }

 private:
  struct ArcResult {
    double delay = 0;
    double slew = 0;
    bool valid = false;
  };
  [[nodiscard]] const TimingCell& cellOfPin(std::uint32_t pin) const;
  [[nodiscard]] std::uint32_t pinVertex(std::uint32_t instance, std::uint32_t pin) const {
    return portCount() + design_.instances[instance].firstPin + pin;
  }
  [[nodiscard]] std::uint32_t netOf(std::uint32_t vertex) const;
  [[nodiscard]] ArcResult evaluate(const TimingArc& arc, int outRf, double inSlew,
                                   double load) const;
  [[nodiscard]] double loadOf(std::uint32_t vertex, int rf, bool late) const;
  [[nodiscard]] std::size_t slot(std::uint32_t vertex, int rf, std::uint32_t tag) const {
    return (static_cast<std::size_t>(vertex) * 2 + static_cast<std::size_t>(rf)) * tags_ + tag;
  }
  [[nodiscard]] double tagEdge(std::uint32_t tag) const;
  [[nodiscard]] double clockSlew(int clock, int rf, bool late) const;
  static bool inputTransitions(Sense sense, ArcKind kind, int outRf, int inRf);

  void buildNets();
  void buildOrder();
  void traceClocks();
  void propagate();
  void pullLoad(std::uint32_t vertex);
  void pullDriver(std::uint32_t vertex);
  void findEndpoints();
  void checkRegister(std::uint32_t instance, const TimingArc& arc, Endpoint& endpoint);
  void checkOutput(const PortDelayDefinition& delay, Endpoint& endpoint);
  [[nodiscard]] double setupRelation(std::uint32_t launchTag, int captureClock,
                                     bool captureFall) const;

  const TimingLibrary& library_;
  const Design& design_;
  const Constraints& constraints_;
  std::uint32_t vertexCount_ = 0;
  std::uint32_t tags_ = 1;
  std::vector<std::uint32_t> pinInstance_;
  // Nets: drivers and loads in CSR form.
  std::vector<std::uint32_t> netFirstDriver_, drivers_, netFirstLoad_, loads_;
  std::vector<float> netLoad_;  ///< [(net * 2 + rf) * 2 + late]
  /// Per cell: the delay arcs into each pin and out of each pin (indices in arcs).
  std::vector<std::vector<std::vector<std::uint16_t>>> arcsInto_, arcsFrom_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint64_t> clockMask_;  ///< per vertex: bit 2c reached, 2c+1 inverted
  std::vector<float> lateSlew_, earlySlew_;
  std::vector<float> lateArrival_, earlyArrival_;
  std::vector<Endpoint> endpoints_;
  std::vector<bool> isClockSource_;
  std::size_t untimedLatches_ = 0;
  std::size_t loopVertices_ = 0;
  std::string* messages_ = nullptr;
};

}  // namespace timing
