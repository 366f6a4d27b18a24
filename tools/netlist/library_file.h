// The bytes of a library file, plain or gzip-compressed: read whole, with a
// bound on what a compressed file or a stream (a pipe, a device) may
// expand to, so that a small input cannot fill memory; a compressed file
// that is cut short or followed by other bytes is a fault.
#pragma once

#include <cstddef>
#include <string>

namespace netlist {

/// What a compressed file may expand to: this many times its own size,
/// and never less than kMinExpandedBytes.
constexpr std::size_t kExpansionFactor = 64;
/// The bound on a compressed file's text, and on a stream's.
constexpr std::size_t kMinExpandedBytes = std::size_t{256} << 20;

/// Reads the file at `path` into `text`, decompressed when it starts as
/// gzip does; false with `error` set ("cannot open 'PATH': ..." or
/// "cannot read 'PATH': ...") otherwise.
/// `leastBound` stands for kMinExpandedBytes (tests make it small).
[[nodiscard]] bool readLibraryFile(const std::string& path, std::string& text, std::string& error,
                                   std::size_t leastBound = kMinExpandedBytes);

}  // namespace netlist
