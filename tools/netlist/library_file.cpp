// Library files read through zlib's inflate rather than gzread, which
// neither bounds its output nor tells a missing trailer or trailing bytes
// from a clean end.
#include "tools/netlist/library_file.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/netlist/diagnostics.h"

namespace netlist {

namespace {

// Loads a library file into one string, either copied as it is or inflated when its first two
// bytes mark gzip. readLibraryFile calls readBytes, which opens the file, reads a first chunk to
// choose between the two paths, and then loops chunk by chunk. Both paths append to the same text,
// and the size check comes before the append. Errors travel back as a bare reason, and
// readLibraryFile puts the path in front where the reason lacks it.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The size test comes first, so an empty or one-byte input counts as not gzip and no byte beyond
// the data is read.
bool isGzipStart(const unsigned char* bytes, std::size_t size) {
  return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

std::string tooLarge(std::size_t bound, std::size_t leastBound, bool compressed) {
  if (!compressed) {
    return "more than " + std::to_string(bound) +
           " bytes, the limit for a library that is not a regular file";
  }
  return "it decompresses to more than " + std::to_string(bound) +
         " bytes (the limit: " + std::to_string(kExpansionFactor) +
         " times its compressed size, at least " + std::to_string(leastBound) + ")";
}

bool readBytes(const std::string& path, std::string& text, std::string& error,
               std::size_t leastBound) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    error = "cannot open " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fileno(file.get()), &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // On systems such as Linux a directory can be opened for reading and fails only at the first
  // read, so it is turned away here with the usual system message.
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  const bool regular = S_ISREG(status.st_mode);
  static constexpr std::size_t kChunk = 1 << 16;
  std::unique_ptr<unsigned char[]> in(new unsigned char[kChunk]);
  std::size_t got = std::fread(in.get(), 1, kChunk, file.get());
  // A short fread means either end of file or a failure; ferror tells them apart, so this must
  // follow each read before its count is trusted.
  const auto readFailed = [&] {
    if (!std::ferror(file.get())) return false;
    error = std::strerror(errno);
    return true;
  };
  if (readFailed()) return false;
  text.clear();
  if (!isGzipStart(in.get(), got)) {
    // Plain text: a regular file is as large as it is; a stream is bounded.
    if (regular) text.reserve(static_cast<std::size_t>(status.st_size));
    while (got > 0) {
      // Checked before the append, so a stream's text never grows past the bound; exactly
      // leastBound bytes still pass.
      if (!regular && text.size() + got > leastBound) {
        error = tooLarge(leastBound, leastBound, false);
        return false;
      }
      text.append(reinterpret_cast<const char*>(in.get()), got);
      got = std::fread(in.get(), 1, kChunk, file.get());
      if (readFailed()) return false;
    }
    return true;
  }
  // With the default 256 MiB and factor 64 the switch is at 4 MiB: a 5 MiB file may expand to 320
  // MiB, a 1 MiB file to 256 MiB. A stream has no known size and gets leastBound.
  const std::size_t bound =
      regular && static_cast<std::size_t>(status.st_size) > leastBound / kExpansionFactor
          ? kExpansionFactor * static_cast<std::size_t>(status.st_size)
          : leastBound;
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip wrapper, its trailer checked.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    error = "zlib cannot start";
    return false;
  }
  // Created only after inflateInit2 succeeded, so every return below releases zlib's state exactly
  // once.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
  std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
  stream.next_in = in.get();
  stream.avail_in = static_cast<uInt>(got);
  bool inMember = true;  // inside a gzip member, which must reach its end
  while (true) {
    // Input is refilled only when used up, so the loop ends only with all bytes consumed, and
    // inMember then tells a clean end from a cut one.
    if (stream.avail_in == 0) {
      got = std::fread(in.get(), 1, kChunk, file.get());
      if (readFailed()) return false;
      if (got == 0) break;
      stream.next_in = in.get();
      stream.avail_in = static_cast<uInt>(got);
    }
    if (!inMember) {
      // After a member: another member, or nothing but the end.
      if (stream.avail_in == 1) {
        // The two marker bytes may straddle a chunk border. The last byte moves to the front of
        // the buffer and one more is read behind it, so the test below sees both.
        in[0] = *stream.next_in;
        stream.next_in = in.get();
        stream.avail_in += static_cast<uInt>(std::fread(in.get() + 1, 1, 1, file.get()));
        if (readFailed()) return false;
      }
      if (!isGzipStart(stream.next_in, stream.avail_in)) {
        error = "bytes after the end of the compressed data";
        return false;
      }
      // Readies the inflater for the next member and leaves next_in and avail_in alone. The text
      // is not cleared, so the bound covers all members together.
      inflateReset(&stream);
      inMember = true;
    }
    stream.next_out = out.get();
    stream.avail_out = kChunk;
    const int code = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR only means that no progress was possible with the buffers given, so the loop
    // goes on.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
      error = std::string("not valid gzip data: ") +
              (stream.msg != nullptr ? stream.msg : "inflate failed");
      return false;
    }
    const std::size_t produced = kChunk - stream.avail_out;
    if (text.size() + produced > bound) {
      error = tooLarge(bound, leastBound, true);
      return false;
    }
    text.append(reinterpret_cast<const char*>(out.get()), produced);
    if (code == Z_STREAM_END) inMember = false;
  }
  if (inMember) {
    error = "the compressed data is cut short (unexpected end of file)";
    return false;
  }
  return true;
}

}  // namespace

bool readLibraryFile(const std::string& path, std::string& text, std::string& error,
                     std::size_t leastBound) {
  // On failure `text` may already hold part of the file, so callers must not use it.
  if (!readBytes(path, text, error, leastBound)) {
    if (error.rfind("cannot open ", 0) != 0) error = "cannot read " + quoted(path) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace netlist
