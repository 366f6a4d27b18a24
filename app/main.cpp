// pathspan: prints the longest and the shortest delay from the inputs to the
// output of the circuit in one gate file.
#include <cstdio>

#include "analysis/delay_analysis.h"
#include "index/avl_tree.h"
#include "reader/gate_file_reader.h"

namespace {

// A report that could not be written is a failure too.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

  if (argc != 2) {
    std::fputs("\aUsage: pathspan Gate_file\n", stdout);
    return finish(1);
  }
  std::FILE* file = openGateFile(argv[1]);
  if (file == nullptr) {
    std::printf("\aWrong Filename %s.\n", argv[1]);
    return finish(1);
  }

  int status = 1;
  {
    AVLTree index;                  // owns every record and fan-out cell
    GateLink* inputList = nullptr;  // ours until the analysis takes it
    if (!loadGateFile(file, inputList, index)) {
      std::fputs(kReadFailedLine, stdout);
      releaseList(inputList);
    } else if (Gate* outputNode = index.find(kOutputNodeId)) {
      if (analyzeDelays(inputList, outputNode)) status = 0;
    } else {
      std::fputs(kNoOutputNodeLine, stdout);
      releaseList(inputList);
    }
    std::fclose(file);
  }
  return finish(status);
}
