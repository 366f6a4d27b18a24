// The helper that maps fresh pages ahead: memory written while it works
// keeps every byte, in this process and in a child made by fork while the
// helper runs.
#include "circuit/page_prefault.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBytes = std::size_t{32} << 20;

// Hands the block to the helper, fills it at once from the front, and
// tells whether every word came back as written.
bool fillWhilePrefaulting(unsigned char* block, std::uint32_t seed) {
  prefaultPages(block, kBytes);
  for (std::size_t i = 0; i < kBytes; i += sizeof(std::uint32_t)) {
    const std::uint32_t word = seed ^ static_cast<std::uint32_t>(i);
    std::memcpy(block + i, &word, sizeof word);
  }
  finishPrefaults();
  for (std::size_t i = 0; i < kBytes; i += sizeof(std::uint32_t)) {
    std::uint32_t word;
    std::memcpy(&word, block + i, sizeof word);
    if (word != (seed ^ static_cast<std::uint32_t>(i))) return false;
  }
  return true;
}

TEST(PagePrefault, WritesMadeBesideTheHelperAreKept) {
  auto* first = static_cast<unsigned char*>(std::aligned_alloc(std::size_t{2} << 20, kBytes));
  auto* second = static_cast<unsigned char*>(std::aligned_alloc(std::size_t{2} << 20, kBytes));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(fillWhilePrefaulting(first, 0x9E3779B9u));
  // A child forked while the helper maps a block has no helper of its own
  // until it asks for one.
  prefaultPages(first, kBytes);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(fillWhilePrefaulting(second, 0x85EBCA6Bu) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  finishPrefaults();
  std::free(first);
  std::free(second);
}

}  // namespace
