// Fuzz target: gatecheck's light pass fed the same bytes as the reader must
// agree with it on where reading stops: the END line or the end of the text
// when the reader succeeds, and, when it fails, the failing line, whose
// message the light pass gives too unless the fault is a missing node or a
// number already stored. The whole check with its warnings runs as well.
//
// An input that starts with byte 0xFF is placed behind filler of CR LF lines
// so that its text straddles the reader's 64 KiB block boundary: the next two
// bytes choose where, the rest is the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/gatecheck/gate_check.h"

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

std::string fileBytes(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  if (size >= 3 && data[0] == 0xFF) {
    const std::size_t shift = (data[1] | static_cast<std::size_t>(data[2]) << 8) % 768;
    const std::size_t filler = kBlockSize - 512 + shift;
    while (bytes.size() + 3 <= filler) bytes += " \r\n";
    bytes.append(filler - bytes.size(), '\n');
    data += 3;
    size -= 3;
  }
  bytes.append(reinterpret_cast<const char*>(data), size);
  return bytes;
}

void fail(const char* what, const gatecheck::FileReport& report,
          const gatecheck::LightResult& light) {
  std::fprintf(stderr,
               "%s\nreader: ok %d line %lld offset %lld: %s\nlight pass: stop line %lld offset "
               "%lld, rejected %d at line %lld offset %lld: %s\n",
               what, report.read, static_cast<long long>(report.where.line),
               static_cast<long long>(report.where.offset), report.readMessages.c_str(),
               static_cast<long long>(light.stop.line), static_cast<long long>(light.stop.offset),
               light.rejected, static_cast<long long>(light.rejectedAt.line),
               static_cast<long long>(light.rejectedAt.offset), light.message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fileBytes(data, size);
  std::array<bool, gatecheck::kWarningKinds> all;
  all.fill(true);
  const gatecheck::FileReport report = gatecheck::checkGateFile("fuzz", bytes, all);
  const gatecheck::LightResult light = gatecheck::lightPass(bytes, {}, nullptr);
  const bool semantic = report.readMessages.find("not declared") != std::string::npos ||
                        report.readMessages.find("Duplicate") != std::string::npos ||
                        report.readMessages.find("Out of memory") != std::string::npos;
  if (report.read) {
    if (light.rejected) fail("the light pass rejects a file that reads", report, light);
    if (light.stop.line != report.where.line || light.stop.offset != report.where.offset) {
      fail("the light pass stops elsewhere", report, light);
    }
  } else if (light.rejected && light.rejectedAt.offset == report.where.offset) {
    if (light.rejectedAt.line != report.where.line) fail("lines differ", report, light);
    if (!semantic && light.message != report.readMessages) fail("messages differ", report, light);
  } else {
    if (!semantic) fail("the light pass misses the failing line", report, light);
    if (light.rejected && light.rejectedAt.offset < report.where.offset) {
      fail("the light pass rejects an earlier line", report, light);
    }
    if (!light.rejected && light.stop.offset < report.where.offset) {
      fail("the light pass stops before the failing line", report, light);
    }
  }
  for (const gatecheck::Warning& warning : report.warnings) {
    if (warning.line < 1 || warning.line > report.where.line + 1) {
      fail("a warning beyond where reading stopped", report, light);
    }
  }
  return 0;
}
