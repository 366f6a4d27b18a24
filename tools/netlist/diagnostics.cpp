// Formatting and delivery of converter messages.
#include "tools/netlist/diagnostics.h"

#include "tools/common/text.h"

namespace netlist {

// With a null stream, messages collect in text_ in the order reported; otherwise text_ stays
// empty.
void Diagnostics::emit(const std::string& line) {
  if (stream_ == nullptr) {
    text_ += line;
  } else {
    std::fputs(line.c_str(), stream_);
  }
}

void Diagnostics::error(std::int64_t position, std::string_view message) {
  ++errors_;
  emit(file_ + ":" + std::to_string(position) + ": " + std::string(message) + "\n");
}

void Diagnostics::warning(std::int64_t position, std::string_view message) {
  ++warnings_;
  emit(file_ + ":" + std::to_string(position) + ": warning: " + std::string(message) + "\n");
}

// Adds to this object's error count although the place named is in `other`, so a caller that
// checks errors() sees faults of a second file too.
void Diagnostics::errorIn(std::string_view other, std::int64_t position, std::string_view message) {
  ++errors_;
  emit(std::string(other) + ":" + std::to_string(position) + ": " + std::string(message) + "\n");
}

void Diagnostics::fileError(std::string_view message) {
  ++errors_;
  emit(file_ + ": " + std::string(message) + "\n");
}

void Diagnostics::error(std::string_view message) {
  ++errors_;
  emit(tool_ + ": " + std::string(message) + "\n");
}

// The reservation covers the two quotes and bytes that print as themselves; a byte shown as `\xHH`
// takes four characters, so the string may still grow past it.
std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result += '\'';
  tools::appendPrintable(result, text);
  result += '\'';
  return result;
}

}  // namespace netlist
