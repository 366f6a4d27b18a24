// The timing engine's passes: nets, the vertex order, the clock network,
// slews and arrivals, then the checks at the endpoints. Every pass is a loop
// over arrays; nothing recurses, so a chain of any depth is timed.
#include "tools/timing/timing_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace timing {

namespace {

// Finds the earliest and latest arrival of rising and falling transitions at ports and pins, kept
// apart by launching clock edge, and turns them into setup and hold slacks. Ports and instance
// pins share one vertex numbering, ports first, and the passes hand data on in flat arrays indexed
// by vertex. `run` lists the nets' drivers and loads, traces the clocks, sorts the vertices,
// propagates and then checks the endpoints. After it, `path` walks back from an endpoint by
// finding the arc that reproduces a stored arrival. Clocks are ideal: no delay is added between
// source and register.
constexpr float kLate = -std::numeric_limits<float>::infinity();
// The infinities stand for "no arrival". They are neutral for the max of late and the min of early
// values, so the first real arrival replaces them.
constexpr float kEarly = std::numeric_limits<float>::infinity();

// Preset and clear arcs are left out, as OpenSTA leaves them out unless
// asked (sta_preset_clr_arcs_enabled): an asynchronous pin is an endpoint
// of its recovery and removal checks, not a start of data paths.
bool isDelayArc(ArcKind kind) {
  return kind == ArcKind::Combinational || kind == ArcKind::CombinationalRise ||
         kind == ArcKind::CombinationalFall || kind == ArcKind::ClockEdge;
}

// A hold check whose capture edge falls before time 0 is shown a capture
// period later, launch and capture alike, as OpenSTA shows it.
void shiftHold(Check& check, double period) {
  if (period <= 0) return;
  // With period 10 and an edge at -5, one round moves the edge to 5 and raises arrival and
  // required by 10, so the slack does not change. The tolerance keeps a rounding error just below
  // 0 from adding a whole period, and the early return for period 0 avoids an endless loop.
  // `shift` is recorded because `path` has to compare with unshifted arrivals.
  while (check.edge < -1e-9 * period) {
    check.edge += period;
    check.arrival += period;
    check.required += period;
    check.shift += period;
  }
}
bool isCheckArc(ArcKind kind) {
  return kind == ArcKind::Setup || kind == ArcKind::Hold || kind == ArcKind::Recovery ||
         kind == ArcKind::Removal;
}
// Recovery is handled like setup, where a late arrival hurts, and removal like hold, where an
// early one does.
bool isLateCheck(ArcKind kind) {
  return kind == ArcKind::Setup || kind == ArcKind::Recovery;
}

// Two arrivals the same within the rounding of float sums.
bool same(double a, double b) {
  // The tolerance is 0.00001 up to a magnitude of 1 and grows with `a` beyond that, to 0.002 at
  // 200, as the spacing of float values grows too.
  return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(a));
}

}  // namespace

TimingEngine::TimingEngine(const TimingLibrary& library, const Design& design,
                           const Constraints& constraints)
    : library_(library), design_(design), constraints_(constraints) {
  vertexCount_ = static_cast<std::uint32_t>(design.ports.size() + design.pinNet.size());
  // Tag 2c means launched by the rising edge of clock c, and 2c + 1 by its falling edge. Without
  // clocks one tag remains, so the arrival arrays still have a slot per vertex and transition.
  tags_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, 2 * constraints.clocks.size()));
  pinInstance_.resize(design.pinNet.size());
  for (std::uint32_t i = 0; i < design.instances.size(); ++i) {
    const std::uint32_t first = design.instances[i].firstPin;
    const std::size_t pins = library.cells[design.instances[i].cell].pins.size();
    // This fill depends on the pins of an instance being consecutive in `pinNet`.
    std::fill_n(pinInstance_.begin() + first, pins, i);
  }
  arcsInto_.resize(library.cells.size());
  arcsFrom_.resize(library.cells.size());
  // The arc lists are kept per library cell and shared by its instances. They hold delay arcs
  // alone; checks are read from `cell.arcs` directly. A latch that is no clock gate keeps empty
  // lists, so no arrival passes through it.
  for (std::size_t c = 0; c < library.cells.size(); ++c) {
    const TimingCell& cell = library.cells[c];
    arcsInto_[c].resize(cell.pins.size());
    arcsFrom_[c].resize(cell.pins.size());
    if (cell.latch && !cell.clockGate) continue;  // latches stay untimed
    for (std::size_t a = 0; a < cell.arcs.size(); ++a) {
      const TimingArc& arc = cell.arcs[a];
      if (!isDelayArc(arc.kind)) continue;
      arcsInto_[c][arc.to].push_back(static_cast<std::uint16_t>(a));
      arcsFrom_[c][arc.from].push_back(static_cast<std::uint16_t>(a));
    }
  }
}

// Takes an index in `Design::pinNet`, not a vertex: callers subtract `portCount()` first.
const TimingCell& TimingEngine::cellOfPin(std::uint32_t pin) const {
  return library_.cells[design_.instances[pinInstance_[pin]].cell];
}

std::uint32_t TimingEngine::netOf(std::uint32_t vertex) const {
  return isPort(vertex) ? design_.ports[vertex].net : design_.pinNet[vertex - portCount()];
}

std::string TimingEngine::instanceOf(std::uint32_t vertex) const {
  if (isPort(vertex)) return design_.ports[vertex].name;
  return std::string(design_.instanceName(pinInstance_[vertex - portCount()]));
}

std::string TimingEngine::vertexName(std::uint32_t vertex) const {
  if (isPort(vertex)) return design_.ports[vertex].name;
  const std::uint32_t pin = vertex - portCount();
  const DesignInstance& instance = design_.instances[pinInstance_[pin]];
  return std::string(design_.instanceName(pinInstance_[pin])) + "/" +
         cellOfPin(pin).pins[pin - instance.firstPin].name;
}

std::string TimingEngine::vertexCell(std::uint32_t vertex) const {
  // A port that is both input and output is shown as "in".
  if (isPort(vertex)) return design_.ports[vertex].input ? "in" : "out";
  return cellOfPin(vertex - portCount()).name;
}

// `buildNets` comes first because the clock trace and the ordering both walk its driver and load
// lists. `propagate` needs the clock masks and the order, and `findEndpoints` reads finished
// arrivals. The pointer to `messages` is kept so that the passes can append warnings.
void TimingEngine::run(std::string& messages) {
  messages_ = &messages;
  buildNets();
  traceClocks();
  buildOrder();
  propagate();
  findEndpoints();
}

// Stores the drivers of all nets in one array and the loads in another, with a start index per
// net: net n owns the entries from start[n] up to start[n + 1]. The first pass counts, the prefix
// sums turn counts into starts, and the second pass fills.
void TimingEngine::buildNets() {
  const std::uint32_t nets = design_.nets;
  netFirstDriver_.assign(nets + 1, 0);
  netFirstLoad_.assign(nets + 1, 0);
  netLoad_.assign(static_cast<std::size_t>(nets) * 4, 0);
  const auto roles = [&](std::uint32_t vertex, bool& driver, bool& load) {
    if (isPort(vertex)) {
      // Seen from inside the design, an input port drives its net and an output port loads it.
      driver = design_.ports[vertex].input;
      load = design_.ports[vertex].output;
      return;
    }
    const std::uint32_t pin = vertex - portCount();
    const TimingPin& p = cellOfPin(pin).pins[pin - design_.instances[pinInstance_[pin]].firstPin];
    // An inout pin counts as both driver and load, and an internal pin as neither.
    driver =
        p.direction == TimingPin::Direction::Output || p.direction == TimingPin::Direction::Inout;
    load = p.direction == TimingPin::Direction::Input || p.direction == TimingPin::Direction::Inout;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint32_t v = 0; v < vertexCount_; ++v) {
      const std::uint32_t net = netOf(v);
      if (net == kNoNet) continue;
      bool driver = false;
      bool load = false;
      roles(v, driver, load);
      if (pass == 0) {
        // The count goes one place to the right, so that after the prefix sum entry n holds the
        // number of drivers on the nets before n.
        netFirstDriver_[net + 1] += driver ? 1 : 0;
        netFirstLoad_[net + 1] += load ? 1 : 0;
        continue;
      }
      if (driver) drivers_[netFirstDriver_[net]++] = v;
      if (load) {
        loads_[netFirstLoad_[net]++] = v;
        if (!isPort(v)) {
          const std::uint32_t pin = v - portCount();
          const TimingPin& p =
              cellOfPin(pin).pins[pin - design_.instances[pinInstance_[pin]].firstPin];
          // A net has four capacitances, by transition and bound. The late fall value of net 3 is
          // at (3 * 2 + 1) * 2 + 1 = 15.
          for (int rf = 0; rf < 2; ++rf) {
            for (int late = 0; late < 2; ++late)
              netLoad_[(net * 2 + static_cast<std::uint32_t>(rf)) * 2 +
                       static_cast<std::uint32_t>(late)] += p.capacitance(rf, late != 0);
          }
        }
      }
    }
    if (pass == 0) {
      std::partial_sum(netFirstDriver_.begin(), netFirstDriver_.end(), netFirstDriver_.begin());
      std::partial_sum(netFirstLoad_.begin(), netFirstLoad_.end(), netFirstLoad_.begin());
      drivers_.resize(netFirstDriver_[nets]);
      loads_.resize(netFirstLoad_[nets]);
    }
  }
  // The fill above moved each start to the next net's; move them back.
  for (std::uint32_t net = nets; net > 0; --net) {
    // With two drivers on net 0 and one on net 1, the starts 0, 2, 3 have become 2, 3, 3, and this
    // loop makes them 0, 2, 3 again. It must run downwards, since running upwards would copy the
    // first value through the whole array.
    netFirstDriver_[net] = netFirstDriver_[net - 1];
    netFirstLoad_[net] = netFirstLoad_[net - 1];
  }
  netFirstDriver_[0] = 0;
  netFirstLoad_[0] = 0;
  // Port loads are added to the pin capacitances already summed. If one bound is given, it serves
  // for the other too: a maximum of 0.05 alone also counts as the minimum. If neither is given, 0
  // is added.
  for (const auto& [port, bounds] : constraints_.loads) {
    const std::uint32_t net = design_.ports[port].net;
    if (net == kNoNet) continue;
    for (int rf = 0; rf < 2; ++rf) {
      for (int late = 0; late < 2; ++late)
        netLoad_[(net * 2 + static_cast<std::uint32_t>(rf)) * 2 +
                 static_cast<std::uint32_t>(late)] +=
            static_cast<float>(bounds.get(rf, late, bounds.get(rf, 1 - late)));
    }
  }
}

double TimingEngine::loadOf(std::uint32_t vertex, int rf, bool late) const {
  const std::uint32_t net = netOf(vertex);
  return net == kNoNet ? 0
                       : netLoad_[(net * 2 + static_cast<std::uint32_t>(rf)) * 2 + (late ? 1 : 0)];
}

// Kahn's algorithm over net edges and delay arcs; what a loop keeps back is
// left out and counted.
void TimingEngine::buildOrder() {
  std::vector<std::uint32_t> indegree(vertexCount_, 0);
  // Visits the successors of a vertex: the other loads of a net it drives, and the connected pins
  // its delay arcs lead to. The same function counts edges and later removes them, so the two uses
  // agree even for parallel arcs: two arcs from A to Y add 2 to the indegree of Y and take 2 away
  // again.
  const auto fanout = [&](std::uint32_t v, auto&& visit) {
    const std::uint32_t net = netOf(v);
    if (net == kNoNet) return;
    bool isDriver = false;
    for (std::uint32_t k = netFirstDriver_[net]; k < netFirstDriver_[net + 1]; ++k)
      isDriver = isDriver || drivers_[k] == v;
    if (isDriver) {
      for (std::uint32_t k = netFirstLoad_[net]; k < netFirstLoad_[net + 1]; ++k) {
        if (loads_[k] != v) visit(loads_[k]);
      }
    }
    if (isPort(v)) return;
    const std::uint32_t pin = v - portCount();
    const std::uint32_t instance = pinInstance_[pin];
    const std::uint32_t cell = design_.instances[instance].cell;
    const std::uint32_t local = pin - design_.instances[instance].firstPin;
    for (const std::uint16_t a : arcsFrom_[cell][local]) {
      const std::uint32_t to = pinVertex(instance, library_.cells[cell].arcs[a].to);
      // An arc to an unconnected pin is no edge, in line with `pullDriver` and `traceClocks`,
      // which skip unconnected pins as well.
      if (netOf(to) != kNoNet) visit(to);
    }
  };
  for (std::uint32_t v = 0; v < vertexCount_; ++v)
    fanout(v, [&](std::uint32_t to) { ++indegree[to]; });
  order_.clear();
  order_.reserve(vertexCount_);
  for (std::uint32_t v = 0; v < vertexCount_; ++v) {
    if (indegree[v] == 0) order_.push_back(v);
  }
  // `order_` is also the queue. It grows inside the loop, which is why the loop goes by index and
  // compares with the current size.
  for (std::size_t head = 0; head < order_.size(); ++head) {
    fanout(order_[head], [&](std::uint32_t to) {
      if (--indegree[to] == 0) order_.push_back(to);
    });
  }
  // A vertex fed by a loop does not reach indegree 0 either, so the count includes pins behind the
  // loop. They are missing from `order_`, and `propagate` therefore skips them. Feedback through a
  // register is no loop here, since a setup check is not a delay arc.
  loopVertices_ = vertexCount_ - order_.size();
  if (loopVertices_ > 0)
    *messages_ += "gatepaths: warning: " + std::to_string(loopVertices_) +
                  " pins in combinational loops are not timed\n";
}

// From each clock's sources through nets and combinational arcs, noting at
// each pin whether the clock arrives inverted.
void TimingEngine::traceClocks() {
  // Two bits per clock: bit 2c means that clock c arrives as defined, bit 2c + 1 that it arrives
  // inverted. A 64-bit mask has room for 32 clocks, which is the bound in the loops over clocks
  // and masks.
  clockMask_.assign(vertexCount_, 0);
  isClockSource_.assign(vertexCount_, false);
  std::vector<std::uint32_t> work;
  for (std::size_t c = 0; c < constraints_.clocks.size() && c < 32; ++c) {
    for (const std::uint32_t source : constraints_.clocks[c].sources) {
      isClockSource_[source] = true;
      if ((clockMask_[source] & (std::uint64_t{1} << (2 * c))) != 0) continue;
      clockMask_[source] |= std::uint64_t{1} << (2 * c);
      work.push_back(source);
    }
  }
  const auto reach = [&](std::uint32_t to, std::uint64_t bits) {
    // A vertex is queued again only when it gains a bit. Bits are not taken away, so the trace
    // ends even where the clock network has a loop.
    if ((clockMask_[to] | bits) == clockMask_[to]) return;
    clockMask_[to] |= bits;
    work.push_back(to);
  };
  // Swaps the two bits of each clock: 0110, clock 0 inverted and clock 1 as defined, becomes 1001.
  // A mask with both bits of a clock set keeps both.
  const auto inverted = [](std::uint64_t mask) {
    return ((mask & 0x5555555555555555ULL) << 1) | ((mask >> 1) & 0x5555555555555555ULL);
  };
  while (!work.empty()) {
    const std::uint32_t v = work.back();
    work.pop_back();
    const std::uint64_t mask = clockMask_[v];
    const std::uint32_t net = netOf(v);
    if (net == kNoNet) continue;
    bool isDriver = false;
    for (std::uint32_t k = netFirstDriver_[net]; k < netFirstDriver_[net + 1]; ++k)
      isDriver = isDriver || drivers_[k] == v;
    if (isDriver) {
      for (std::uint32_t k = netFirstLoad_[net]; k < netFirstLoad_[net + 1]; ++k) {
        if (loads_[k] != v) reach(loads_[k], mask);
      }
    }
    if (isPort(v)) continue;
    const std::uint32_t pin = v - portCount();
    const std::uint32_t instance = pinInstance_[pin];
    const TimingCell& cell = library_.cells[design_.instances[instance].cell];
    const std::uint32_t local = pin - design_.instances[instance].firstPin;
    for (const std::uint16_t a : arcsFrom_[design_.instances[instance].cell][local]) {
      const TimingArc& arc = cell.arcs[a];
      // Clock-to-output arcs are not followed, so a clock ends at the register's clock pin. The
      // output of a divider register carries a clock only if it is itself a source.
      if (arc.kind != ArcKind::Combinational && arc.kind != ArcKind::CombinationalRise &&
          arc.kind != ArcKind::CombinationalFall)
        continue;
      const std::uint32_t to = pinVertex(instance, arc.to);
      if (netOf(to) == kNoNet) continue;
      // An arc that is neither positive nor negative, such as one through an exclusive-or, can
      // pass the clock either way, so both polarities go on.
      const std::uint64_t bits = arc.sense == Sense::Positive   ? mask
                                 : arc.sense == Sense::Negative ? inverted(mask)
                                                                : mask | inverted(mask);
      reach(to, bits);
    }
  }
}

// Tag 3 is the falling edge of clock 1. Without clocks the single tag has its edge at 0.
double TimingEngine::tagEdge(std::uint32_t tag) const {
  if (constraints_.clocks.empty()) return 0;
  const ClockDefinition& clock = constraints_.clocks[tag / 2];
  return tag % 2 == 0 ? clock.rise : clock.fall;
}

// The transition comes from the clock's definition, not from slews propagated through clock
// buffers. A bound that was not given counts as 0.
double TimingEngine::clockSlew(int clock, int rf, bool late) const {
  return constraints_.clocks[static_cast<std::size_t>(clock)].slew.get(rf, late ? 1 : 0);
}

// Tells whether an input transition can cause the output transition through this arc, with 0 for
// rise and 1 for fall. A negative arc gives a rising output from a falling input alone; an arc
// that is neither positive nor negative accepts both.
bool TimingEngine::inputTransitions(Sense sense, ArcKind kind, int outRf, int inRf) {
  if ((kind == ArcKind::CombinationalRise || kind == ArcKind::Preset) && outRf != 0) return false;
  if ((kind == ArcKind::CombinationalFall || kind == ArcKind::Clear) && outRf != 1) return false;
  if (sense == Sense::Positive) return inRf == outRf;
  if (sense == Sense::Negative) return inRf != outRf;
  return true;
}

// Looks up delay and output slew for one output transition. The first two tables of an arc are the
// delays for rise and fall, the next two the slews. Without a delay table the arc does not produce
// that transition and the result stays invalid; without a slew table the result is valid with slew
// 0.
TimingEngine::ArcResult TimingEngine::evaluate(const TimingArc& arc, int outRf, double inSlew,
                                               double load) const {
  ArcResult result;
  const std::int32_t delay = arc.tables[outRf];
  if (delay == kNoTable) return result;
  result.delay = library_.tables[static_cast<std::size_t>(delay)].lookup(inSlew, load);
  const std::int32_t slew = arc.tables[2 + outRf];
  result.slew =
      slew == kNoTable ? 0 : library_.tables[static_cast<std::size_t>(slew)].lookup(inSlew, load);
  result.valid = true;
  return result;
}

// Sets up the start values at input ports and then visits the vertices in topological order, each
// pulling from its predecessors, whose values are final by then. Arrivals are kept per tag, but
// slews are not: one late and one early slew per transition serve all launching edges.
void TimingEngine::propagate() {
  lateSlew_.assign(static_cast<std::size_t>(vertexCount_) * 2, 0);
  earlySlew_.assign(static_cast<std::size_t>(vertexCount_) * 2, kEarly);
  lateArrival_.assign(static_cast<std::size_t>(vertexCount_) * 2 * tags_, kLate);
  earlyArrival_.assign(static_cast<std::size_t>(vertexCount_) * 2 * tags_, kEarly);
  for (const auto& [port, bounds] : constraints_.inputTransitions) {
    for (int rf = 0; rf < 2; ++rf) {
      lateSlew_[port * 2 + rf] = static_cast<float>(bounds.get(rf, 1));
      earlySlew_[port * 2 + rf] = static_cast<float>(bounds.get(rf, 0));
    }
  }
  // An input port without a given transition starts with slew 0. Left at infinity, it would not
  // lower the early slews of the loads it drives.
  for (std::uint32_t port = 0; port < portCount(); ++port) {
    if (!design_.ports[port].input) continue;
    for (int rf = 0; rf < 2; ++rf) {
      if (earlySlew_[port * 2 + rf] == kEarly) earlySlew_[port * 2 + rf] = 0;
    }
  }
  for (const PortDelayDefinition& delay : constraints_.inputDelays) {
    // A port that is a clock source gets no data arrival from its input delay; its effect comes
    // through the clock mask.
    if (delay.clock < 0 || isClockSource_[delay.port]) continue;
    const std::uint32_t tag =
        static_cast<std::uint32_t>(delay.clock) * 2 + (delay.clockFall ? 1 : 0);
    const double edge = tagEdge(tag);
    for (int rf = 0; rf < 2; ++rf) {
      float& late = lateArrival_[slot(delay.port, rf, tag)];
      float& early = earlyArrival_[slot(delay.port, rf, tag)];
      // Several delays on one port and tag are merged, the largest for late and the smallest for
      // early. With a falling clock edge at 5 and a maximum delay of 2, the late arrival is 7. A
      // bound that was not given counts as 0.
      late = std::max(late, static_cast<float>(edge + delay.delay.get(rf, 1)));
      early = std::min(early, static_cast<float>(edge + delay.delay.get(rf, 0)));
    }
  }
  for (const std::uint32_t v : order_) {
    if (isPort(v)) {
      if (design_.ports[v].output) pullLoad(v);
      continue;
    }
    const std::uint32_t pin = v - portCount();
    const TimingPin::Direction direction =
        cellOfPin(pin).pins[pin - design_.instances[pinInstance_[pin]].firstPin].direction;
    // An inout pin takes both branches: first what the net brings, then what its own cell drives,
    // merged into the same slots.
    if (direction == TimingPin::Direction::Input || direction == TimingPin::Direction::Inout)
      pullLoad(v);
    if (direction == TimingPin::Direction::Output || direction == TimingPin::Direction::Inout)
      pullDriver(v);
  }
  // Vertices that no slew reached still hold infinity. The checks and `path` use these values in
  // table lookups, so they become 0, the same value `pullDriver` used for such inputs.
  for (float& slew : earlySlew_) {
    if (slew == kEarly) slew = 0;
  }
}

// Takes over slews and arrivals from the net's drivers unchanged, since wires add no delay; their
// load already counts in the driver's lookup. With several drivers the latest and the earliest
// win.
void TimingEngine::pullLoad(std::uint32_t v) {
  const std::uint32_t net = netOf(v);
  if (net == kNoNet) return;
  for (std::uint32_t k = netFirstDriver_[net]; k < netFirstDriver_[net + 1]; ++k) {
    const std::uint32_t d = drivers_[k];
    // An inout pin is listed among its own net's drivers and must not pull from itself.
    if (d == v) continue;
    for (std::uint32_t rf = 0; rf < 2; ++rf) {
      lateSlew_[v * 2 + rf] = std::max(lateSlew_[v * 2 + rf], lateSlew_[d * 2 + rf]);
      earlySlew_[v * 2 + rf] = std::min(earlySlew_[v * 2 + rf], earlySlew_[d * 2 + rf]);
      for (std::uint32_t t = 0; t < tags_; ++t) {
        float& late = lateArrival_[slot(v, static_cast<int>(rf), t)];
        late = std::max(late, lateArrival_[slot(d, static_cast<int>(rf), t)]);
        float& early = earlyArrival_[slot(v, static_cast<int>(rf), t)];
        early = std::min(early, earlyArrival_[slot(d, static_cast<int>(rf), t)]);
      }
    }
  }
}

// Computes an output from the cell's delay arcs into it. A clock arc starts new arrivals at the
// clock edge; the other arcs extend arrivals at their input pin.
void TimingEngine::pullDriver(std::uint32_t v) {
  const std::uint32_t pin = v - portCount();
  const std::uint32_t instance = pinInstance_[pin];
  const std::uint32_t cellIndex = design_.instances[instance].cell;
  const TimingCell& cell = library_.cells[cellIndex];
  const std::uint32_t local = pin - design_.instances[instance].firstPin;
  // Late values use the maximum capacitance and early ones the minimum, so the two bounds can
  // differ even with equal input slews.
  const double load[2] = {loadOf(v, 0, true), loadOf(v, 1, true)};
  const double earlyLoad[2] = {loadOf(v, 0, false), loadOf(v, 1, false)};
  for (const std::uint16_t a : arcsInto_[cellIndex][local]) {
    const TimingArc& arc = cell.arcs[a];
    const std::uint32_t u = pinVertex(instance, arc.from);
    if (netOf(u) == kNoNet) continue;
    if (arc.kind == ArcKind::ClockEdge) {
      const int clockRf = arc.risingClock ? 0 : 1;
      const std::uint64_t mask = clockMask_[u];
      for (std::size_t c = 0; c < constraints_.clocks.size() && c < 32; ++c) {
        for (int inverted = 0; inverted < 2; ++inverted) {
          if ((mask & (std::uint64_t{1} << (2 * c + static_cast<std::size_t>(inverted)))) == 0)
            continue;
          // Turns the active edge at the pin into an edge of the clock. A rising-edge register
          // behind an inverter has `clockRf` 0 and `inverted` 1, so it launches with tag 2c + 1,
          // at the clock's fall.
          const std::uint32_t tag =
              static_cast<std::uint32_t>(2 * c) + static_cast<std::uint32_t>(clockRf ^ inverted);
          const double edge = tagEdge(tag);
          for (int outRf = 0; outRf < 2; ++outRf) {
            const ArcResult late =
                evaluate(arc, outRf, clockSlew(static_cast<int>(c), clockRf, true), load[outRf]);
            const ArcResult early = evaluate(
                arc, outRf, clockSlew(static_cast<int>(c), clockRf, false), earlyLoad[outRf]);
            // Testing the late result is enough: validity depends on the arc and the transition,
            // which the early result shares.
            if (!late.valid) continue;
            const std::size_t at = slot(v, outRf, tag);
            lateArrival_[at] = std::max(lateArrival_[at], static_cast<float>(edge + late.delay));
            earlyArrival_[at] = std::min(earlyArrival_[at], static_cast<float>(edge + early.delay));
            lateSlew_[v * 2 + static_cast<std::uint32_t>(outRf)] =
                std::max(lateSlew_[v * 2 + static_cast<std::uint32_t>(outRf)],
                         static_cast<float>(late.slew));
            earlySlew_[v * 2 + static_cast<std::uint32_t>(outRf)] =
                std::min(earlySlew_[v * 2 + static_cast<std::uint32_t>(outRf)],
                         static_cast<float>(early.slew));
          }
        }
      }
      continue;
    }
    for (int outRf = 0; outRf < 2; ++outRf) {
      for (int inRf = 0; inRf < 2; ++inRf) {
        if (!inputTransitions(arc.sense, arc.kind, outRf, inRf)) continue;
        const double lateIn = lateSlew_[u * 2 + static_cast<std::uint32_t>(inRf)];
        const double earlyIn = earlySlew_[u * 2 + static_cast<std::uint32_t>(inRf)];
        const ArcResult late = evaluate(arc, outRf, lateIn, load[outRf]);
        if (!late.valid) continue;
        const ArcResult early =
            evaluate(arc, outRf, earlyIn == kEarly ? 0 : earlyIn, earlyLoad[outRf]);
        // Slews are merged from all usable arcs, even from inputs without an arrival. The worst
        // slew can therefore come from another input than the worst arrival, which makes the
        // bounds cautious.
        float& lateSlew = lateSlew_[v * 2 + static_cast<std::uint32_t>(outRf)];
        lateSlew = std::max(lateSlew, static_cast<float>(late.slew));
        float& earlySlew = earlySlew_[v * 2 + static_cast<std::uint32_t>(outRf)];
        earlySlew = std::min(earlySlew, static_cast<float>(early.slew));
        for (std::uint32_t t = 0; t < tags_; ++t) {
          const float lateFrom = lateArrival_[slot(u, inRf, t)];
          // An input without an arrival for this tag is skipped, so the output slot keeps its "no
          // arrival" mark unless another arc fills it.
          if (lateFrom != kLate) {
            float& to = lateArrival_[slot(v, outRf, t)];
            to = std::max(to, lateFrom + static_cast<float>(late.delay));
          }
          const float earlyFrom = earlyArrival_[slot(u, inRf, t)];
          if (earlyFrom != kEarly) {
            float& to = earlyArrival_[slot(v, outRf, t)];
            to = std::min(to, earlyFrom + static_cast<float>(early.delay));
          }
        }
      }
    }
  }
}

// Gives the time from a launching edge to the capture edge that a setup check uses. With equal
// periods of 10, rise to rise gives 10 and a launch at the fall at 5 gives 5. Both clocks must
// exist, so it is called from checks that have a capture clock.
double TimingEngine::setupRelation(std::uint32_t launchTag, int captureClock,
                                   bool captureFall) const {
  const ClockDefinition& launch = constraints_.clocks[launchTag / 2];
  const ClockDefinition& capture = constraints_.clocks[static_cast<std::size_t>(captureClock)];
  const double launchAt = tagEdge(launchTag);
  const double captureAt = captureFall ? capture.fall : capture.rise;
  const double period = capture.period;
  // Without a period there is no later edge to look for, so the plain distance is used, which can
  // be 0 or negative.
  if (period <= 0) return captureAt - launchAt;
  // Launch edges over the clocks' common period; the closest later capture.
  const int cycles = launch.period > 0 && std::abs(launch.period - period) > 1e-9 * period
                         ? static_cast<int>(std::min(1000.0, std::ceil(period / launch.period) * 8))
                         : 1;
  double best = std::numeric_limits<double>::infinity();
  // Launch period 4 and capture period 10 give ceil(2.5) * 8 = 24 launch edges. With both rises at
  // 0, the launches at 0, 4 and 8 are 10, 6 and 2 away from their next capture, and later ones
  // come no closer, so the result is 2. Clocks of equal period need one round, and 1000 rounds are
  // the most.
  for (int k = 0; k < cycles; ++k) {
    const double at = launchAt + k * launch.period;
    double difference = captureAt - at;
    // Brings the distance into the range from 0 up to one period, also when the launch is after
    // the capture edge: -4 with period 10 becomes 6.
    difference -= std::floor(difference / period) * period;
    // Data launched at an edge is captured one period later, not at that same edge. The tolerance
    // treats a difference that is 0 but for rounding in the same way.
    if (difference <= 1e-9 * period) difference += period;
    best = std::min(best, difference);
  }
  return best;
}

// Evaluates one check arc for the clocks that reach its clock pin, both data transitions and the
// launching tags that arrived, and keeps the smallest slack. Recovery shares the setup entry of
// the endpoint and removal the hold entry, with `recovery` telling them apart.
void TimingEngine::checkRegister(std::uint32_t instance, const TimingArc& arc, Endpoint& endpoint) {
  const std::uint32_t d = pinVertex(instance, arc.to);
  const std::uint32_t ck = pinVertex(instance, arc.from);
  const std::uint64_t mask = clockMask_[ck];
  const bool late = isLateCheck(arc.kind);
  const int clockRf = arc.risingClock ? 0 : 1;
  for (std::size_t c = 0; c < constraints_.clocks.size() && c < 32; ++c) {
    const ClockDefinition& clock = constraints_.clocks[c];
    for (int inverted = 0; inverted < 2; ++inverted) {
      if ((mask & (std::uint64_t{1} << (2 * c + static_cast<std::size_t>(inverted)))) == 0)
        continue;
      const bool captureFall = (clockRf ^ inverted) != 0;
      for (int rf = 0; rf < 2; ++rf) {
        const std::int32_t table = arc.tables[rf];
        if (table == kNoTable) continue;
        const double dataSlew =
            (late ? lateSlew_ : earlySlew_)[d * 2 + static_cast<std::uint32_t>(rf)];
        // The clock slew is taken from the opposite bound to the data: the early one for setup and
        // the late one for hold. The data slew is the third lookup value, and the load is 0
        // because a check drives nothing.
        const double margin = library_.tables[static_cast<std::size_t>(table)].lookup(
            clockSlew(static_cast<int>(c), clockRf, !late), 0, dataSlew);
        for (std::uint32_t t = 0; t < tags_; ++t) {
          const float arrival = (late ? lateArrival_ : earlyArrival_)[slot(d, rf, t)];
          if (arrival == (late ? kLate : kEarly)) continue;
          const double relation = setupRelation(t, static_cast<int>(c), captureFall);
          Check check;
          check.present = true;
          check.arrival = arrival;
          check.rf = static_cast<std::uint8_t>(rf);
          check.tag = t;
          check.captureClock = static_cast<int>(c);
          check.captureFall = captureFall;
          check.margin = margin;
          check.recovery = arc.kind == ArcKind::Recovery || arc.kind == ArcKind::Removal;
          if (late) {
            // With launch at 0, period 10, margin 0.1 and uncertainty 0.2, data must arrive by
            // 9.7; an arrival at 8 leaves a slack of 1.7.
            check.edge = tagEdge(t) + relation;
            check.required = check.edge - margin - clock.setupUncertainty;
            check.slack = check.required - arrival;
          } else {
            // Hold is checked against the capture edge one period before the setup edge. For rise
            // to rise that is the launching edge itself: 0 + 10 - 10 = 0. With margin 0.05 and
            // uncertainty 0.1 the data must stay until 0.15, so an arrival at 0.4 has slack 0.25.
            check.edge = tagEdge(t) + relation - clock.period;
            check.required = check.edge + margin + clock.holdUncertainty;
            check.slack = arrival - check.required;
            shiftHold(check, clock.period);
          }
          Check& kept = late ? endpoint.setup : endpoint.hold;
          // The comparison is strict, so on equal slacks the check found first stays.
          if (!kept.present || check.slack < kept.slack) {
            kept = check;
            endpoint.clockPin = ck;
          }
        }
      }
    }
  }
}

// Does for an output port what `checkRegister` does for a data pin, with the output delay in place
// of the table margin. A delay without a clock has no capture edge and is ignored.
void TimingEngine::checkOutput(const PortDelayDefinition& delay, Endpoint& endpoint) {
  if (delay.clock < 0) return;
  const ClockDefinition& clock = constraints_.clocks[static_cast<std::size_t>(delay.clock)];
  for (int late = 0; late < 2; ++late) {
    for (int rf = 0; rf < 2; ++rf) {
      // A bound that was not given makes no check, unlike in the input delays, where it counts as
      // 0.
      if (!delay.delay.given[rf][late]) continue;
      const double margin = delay.delay.get(rf, late);
      for (std::uint32_t t = 0; t < tags_; ++t) {
        const float arrival =
            (late != 0 ? lateArrival_ : earlyArrival_)[slot(endpoint.vertex, rf, t)];
        if (arrival == (late != 0 ? kLate : kEarly)) continue;
        const double relation = setupRelation(t, delay.clock, delay.clockFall);
        Check check;
        check.present = true;
        check.arrival = arrival;
        check.rf = static_cast<std::uint8_t>(rf);
        check.tag = t;
        check.captureClock = delay.clock;
        check.captureFall = delay.clockFall;
        check.margin = margin;
        if (late != 0) {
          check.edge = tagEdge(t) + relation;
          // With a capture edge at 10 and a maximum output delay of 3, the data must be at the
          // port by 7, less the uncertainty.
          check.required = check.edge - margin - clock.setupUncertainty;
          check.slack = check.required - arrival;
        } else {
          check.edge = tagEdge(t) + relation - clock.period;
          // The minimum output delay is subtracted here, where a register's hold margin is added:
          // time spent outside helps to meet hold. A delay of -0.5 thus moves the required time
          // 0.5 later.
          check.required = check.edge - margin + clock.holdUncertainty;
          check.slack = arrival - check.required;
          shiftHold(check, clock.period);
        }
        Check& kept = late != 0 ? endpoint.setup : endpoint.hold;
        if (!kept.present || check.slack < kept.slack) kept = check;
      }
    }
  }
}

void TimingEngine::findEndpoints() {
  endpoints_.clear();
  std::vector<std::uint32_t> endpointOf(vertexCount_, kNoNet);
  // Returns the endpoint of a vertex and makes it on first use, so setup and hold arcs to the same
  // pin share one entry. The reference points into a growing vector and holds until the next call,
  // so callers use it at once.
  const auto endpointAt = [&](std::uint32_t vertex) -> Endpoint& {
    if (endpointOf[vertex] == kNoNet) {
      endpointOf[vertex] = static_cast<std::uint32_t>(endpoints_.size());
      endpoints_.push_back(Endpoint{});
      endpoints_.back().vertex = vertex;
    }
    return endpoints_[endpointOf[vertex]];
  };
  std::vector<bool> warned(library_.cells.size(), false);
  for (std::uint32_t i = 0; i < design_.instances.size(); ++i) {
    const std::uint32_t cellIndex = design_.instances[i].cell;
    const TimingCell& cell = library_.cells[cellIndex];
    if (cell.latch && !cell.clockGate) {
      ++untimedLatches_;
      continue;
    }
    for (const TimingArc& arc : cell.arcs) {
      if (!isCheckArc(arc.kind)) continue;
      if (netOf(pinVertex(i, arc.to)) == kNoNet || netOf(pinVertex(i, arc.from)) == kNoNet)
        continue;
      // Without a clock at the check's clock pin there is no capture edge, and the pin does not
      // become an endpoint through this arc.
      if (clockMask_[pinVertex(i, arc.from)] == 0) continue;
      checkRegister(i, arc, endpointAt(pinVertex(i, arc.to)));
    }
    // A connected input that no arc leaves and no check reads cuts the paths into it.
    if (warned[cellIndex]) continue;
    for (std::uint32_t p = 0; p < cell.pins.size(); ++p) {
      if (cell.pins[p].direction != TimingPin::Direction::Input) continue;
      if (netOf(pinVertex(i, p)) == kNoNet || !arcsFrom_[cellIndex][p].empty()) continue;
      // Looks at the full arc list, not at `arcsFrom_`, so that check pins and preset or clear
      // pins, whose arcs are not delay arcs, cause no warning.
      const bool checked =
          std::any_of(cell.arcs.begin(), cell.arcs.end(),
                      [&](const TimingArc& arc) { return arc.from == p || arc.to == p; });
      if (checked) continue;
      // The loop goes on after this, so the first instance found reports its other pins of this
      // sort too, while later instances of the cell are skipped.
      warned[cellIndex] = true;
      *messages_ += "gatepaths: warning: cell '" + cell.name + "' has no timing arc from pin '" +
                    cell.pins[p].name + "': paths through it are cut\n";
    }
  }
  for (const PortDelayDefinition& delay : constraints_.outputDelays) {
    // An output delay on a port that is not an output makes no endpoint.
    if (!design_.ports[delay.port].output) continue;
    checkOutput(delay, endpointAt(delay.port));
  }
  // Endpoints that no arrival reached are left out.
  endpoints_.erase(
      std::remove_if(endpoints_.begin(), endpoints_.end(),
                     [](const Endpoint& e) { return !e.setup.present && !e.hold.present; }),
      endpoints_.end());
  if (untimedLatches_ > 0)
    *messages_ +=
        "gatepaths: warning: " + std::to_string(untimedLatches_) + " latch endpoints not timed\n";
}

// Rebuilds the path behind an endpoint's setup or hold check, which must be present. From the
// endpoint it goes back over nets to drivers and over arcs to inputs, staying with the check's
// tag, until it reaches a launching clock pin, a port or a vertex without a match. No predecessor
// is read from the propagation; an arc is recognised by its delay adding up to the arrival.
TimedPath TimingEngine::path(const Endpoint& endpoint, bool late) const {
  const Check& check = late ? endpoint.setup : endpoint.hold;
  TimedPath result;
  result.tag = check.tag;
  const std::vector<float>& arrivals = late ? lateArrival_ : earlyArrival_;
  const std::vector<float>& slews = late ? lateSlew_ : earlySlew_;
  std::uint32_t v = endpoint.vertex;
  int rf = check.rf;
  // Stored arrivals do not contain the shift of a hold check, so it is taken off for the
  // comparisons and added back at the end.
  double arrival = check.arrival - check.shift;
  std::vector<PathStep> steps;
  // A path need not visit a vertex twice, so this many rounds are enough, and the bound keeps the
  // walk finite in any case.
  for (std::size_t guard = 0; guard <= vertexCount_; ++guard) {
    steps.push_back({v, static_cast<std::uint8_t>(rf), 0, arrival,
                     slews[v * 2 + static_cast<std::uint32_t>(rf)], -1});
    bool moved = false;
    const std::uint32_t net = netOf(v);
    bool isLoad = false;
    if (net != kNoNet) {
      for (std::uint32_t k = netFirstLoad_[net]; k < netFirstLoad_[net + 1]; ++k)
        isLoad = isLoad || loads_[k] == v;
    }
    if (isLoad) {
      for (std::uint32_t k = netFirstDriver_[net]; k < netFirstDriver_[net + 1] && !moved; ++k) {
        const std::uint32_t d = drivers_[k];
        if (d != v && same(arrivals[slot(d, rf, check.tag)], arrival)) {
          v = d;
          moved = true;
        }
      }
      if (moved) continue;
    }
    if (isPort(v)) break;
    const std::uint32_t pin = v - portCount();
    const std::uint32_t instance = pinInstance_[pin];
    const std::uint32_t cellIndex = design_.instances[instance].cell;
    const TimingCell& cell = library_.cells[cellIndex];
    const std::uint32_t local = pin - design_.instances[instance].firstPin;
    for (const std::uint16_t a : arcsInto_[cellIndex][local]) {
      if (moved) break;
      const TimingArc& arc = cell.arcs[a];
      const std::uint32_t u = pinVertex(instance, arc.from);
      if (netOf(u) == kNoNet) continue;
      const double load = loadOf(v, rf, late);
      if (arc.kind == ArcKind::ClockEdge) {
        const int clockRf = arc.risingClock ? 0 : 1;
        const std::size_t c = check.tag / 2;
        // Reverses the tag rule of `pullDriver`. For a rising-edge register and an odd tag the
        // clock must have arrived inverted, and the mask is tested for that bit.
        const bool inverted = static_cast<std::uint32_t>(clockRf) != check.tag % 2;
        if ((clockMask_[u] & (std::uint64_t{1} << (2 * c + (inverted ? 1 : 0)))) == 0) continue;
        const ArcResult r = evaluate(arc, rf, clockSlew(static_cast<int>(c), clockRf, late), load);
        if (!r.valid || !same(tagEdge(check.tag) + r.delay, arrival)) continue;
        // The path begins at the register's clock pin, at the time of the ideal edge. The clock
        // network before it is not listed.
        steps.push_back({u, static_cast<std::uint8_t>(clockRf), 0, tagEdge(check.tag),
                         clockSlew(static_cast<int>(c), clockRf, late), -1});
        result.launchedByRegister = true;
        moved = true;
        // No vertex is left to go to; this value makes the test after the arc loop end the walk.
        v = kNoNet;
        break;
      }
      for (int inRf = 0; inRf < 2 && !moved; ++inRf) {
        if (!inputTransitions(arc.sense, arc.kind, rf, inRf)) continue;
        const float from = arrivals[slot(u, inRf, check.tag)];
        if (std::isinf(from)) continue;
        // Uses the merged slew and the load that `pullDriver` used, so the delay comes out the
        // same and the sum differs from the stored arrival by rounding alone. If several arcs fit,
        // the first is taken.
        const ArcResult r =
            evaluate(arc, rf, slews[u * 2 + static_cast<std::uint32_t>(inRf)], load);
        if (!r.valid || !same(from + r.delay, arrival)) continue;
        v = u;
        rf = inRf;
        arrival = from;
        moved = true;
      }
    }
    if (!moved || v == kNoNet) break;
  }
  std::reverse(steps.begin(), steps.end());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    // The steps now run from start to endpoint. A step over a net has increment 0, and a step over
    // an arc has the arc's delay.
    steps[k].increment = k == 0 ? 0 : steps[k].arrival - steps[k - 1].arrival;
    const std::uint32_t vertex = steps[k].vertex;
    const std::uint32_t net = netOf(vertex);
    bool isDriver = false;
    if (net != kNoNet) {
      for (std::uint32_t j = netFirstDriver_[net]; j < netFirstDriver_[net + 1]; ++j)
        isDriver = isDriver || drivers_[j] == vertex;
    }
    // The load is filled in for drivers alone, with the bound that matches the check; at other
    // pins it stays as it was.
    if (isDriver) steps[k].load = loadOf(vertex, steps[k].rf, late);
  }
  // Puts the steps on the same time axis as the arrival and required time of the check. The
  // increments are not affected, because all steps move by the same amount.
  for (PathStep& step : steps) step.arrival += check.shift;
  result.launchEdge = tagEdge(check.tag) + check.shift;
  result.steps = std::move(steps);
  return result;
}

}  // namespace timing
