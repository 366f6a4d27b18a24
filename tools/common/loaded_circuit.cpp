// Reading and timing a circuit owned by LoadedCircuit.
#include "tools/common/loaded_circuit.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "analysis/delay_analysis.h"
#include "reader/gate_file_reader.h"
#include "tools/common/files.h"
#include "tools/common/text.h"

namespace tools {

std::string locatedMessages(std::string_view name, std::int64_t line, std::string_view messages) {
  std::string text = printableLines(messages, printable(name) + ":" + std::to_string(line) + ": ");
  // Every line is closed, the last one too.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

bool LoadedCircuit::read(std::FILE* file, std::FILE* messages) {
  return loadGateFile(file, inputList_, index_, messages);
}

bool LoadedCircuit::read(std::FILE* file, std::string_view path, std::FILE* messages,
                         ReadPosition* where) {
  // The reader's messages are caught so that its line can go in front.
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* caught = open_memstream(&buffer, &length);
  // Without a memory stream the file is still read, its messages going out directly with no
  // location in front.
  if (caught == nullptr) return read(file, messages);
  ReadPosition position;
  const bool ok = loadGateFile(file, inputList_, index_, caught, &position);
  // Closing comes first: open_memstream settles buffer and length only on a flush or close.
  std::fclose(caught);
  const std::string_view text(buffer, length);
  const std::string shown =
      ok ? std::string(text) : locatedMessages(displayName(path), position.line, text);
  std::fwrite(shown.data(), 1, shown.size(), messages);
  // The stream's buffer is ours to free, and `text` points into it, so this waits until `shown` is
  // written.
  std::free(buffer);
  if (where != nullptr) *where = position;
  return ok;
}

bool LoadedCircuit::readAndTime(std::FILE* file, std::string_view path, std::FILE* messages) {
  return readAndTime(file, path, messages, nullptr);
}

bool LoadedCircuit::readAndTime(std::FILE* file, std::string_view path, std::FILE* messages,
                                const std::function<void()>& beside) {
  if (!read(file, path, messages)) {
    std::fputs(kReadFailedLine, messages);
    return false;
  }
  if (outputNode() == nullptr) {
    std::fputs(kNoOutputNodeLine, messages);
    return false;
  }
  if (!beside) return propagate(messages);
  std::exception_ptr failed;
  std::thread besideThread([&] {
    try {
      beside();
    } catch (...) {
      // An exception that left the thread's function would end the program, so it is carried over
      // to the calling thread.
      failed = std::current_exception();
    }
  });
  const bool timed = propagate(messages);
  // The join makes `failed` readable here and keeps the locals captured by reference alive until
  // the thread ends.
  besideThread.join();
  if (failed) std::rethrow_exception(failed);
  return timed;
}

bool LoadedCircuit::propagate(std::FILE* messages) {
  // Taking the list empties the member, so the destructor does not release it again.
  return propagateDelays(takeInputList(), messages);
}

}  // namespace tools
