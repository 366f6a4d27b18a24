// The helper thread behind prefaultPages: a short queue of ranges under one
// lock, taken in order. Started with the first range; a child process made
// by fork has no such thread and starts one of its own if it needs it.
#include "circuit/page_prefault.h"

#include "circuit/record_pool.h"

#if defined(__linux__) && !defined(PATHSPAN_PLAIN_ALLOCATION)
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#endif

#if defined(__linux__) && !defined(PATHSPAN_PLAIN_ALLOCATION) && defined(MADV_POPULATE_WRITE)

namespace {

struct Range {
  char* begin;
  std::size_t bytes;
};

enum class Helper { NotStarted, Running, Unavailable };

// A range is mapped in steps of this size, so that finishPrefaults never
// waits long for the one under way.
constexpr std::size_t kStepBytes = std::size_t{2} << 20;
constexpr unsigned kQueued = 64;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t work = PTHREAD_COND_INITIALIZER;
pthread_cond_t idle = PTHREAD_COND_INITIALIZER;
Range queue[kQueued];
unsigned first = 0;
unsigned queued = 0;
bool busy = false;  // a step of a range taken from the queue is under way
Helper helper = Helper::NotStarted;

void* mapQueuedRanges(void*) {
  pthread_mutex_lock(&lock);
  for (;;) {
    while (queued == 0) pthread_cond_wait(&work, &lock);
    Range& range = queue[first];
    const std::size_t step = range.bytes < kStepBytes ? range.bytes : kStepBytes;
    char* begin = range.begin;
    range.begin += step;
    range.bytes -= step;
    if (range.bytes == 0) {
      first = (first + 1) % kQueued;
      --queued;
    }
    busy = true;
    pthread_mutex_unlock(&lock);
    // A kernel without the call says EINVAL; running out of memory here is
    // no error, the pages simply fault later where they are written.
    const bool known = madvise(begin, step, MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
    pthread_mutex_lock(&lock);
    busy = false;
    if (!known) {
      helper = Helper::Unavailable;
      queued = 0;
    }
    pthread_cond_broadcast(&idle);
  }
  return nullptr;
}

void lockForFork() {
  pthread_mutex_lock(&lock);
}

void unlockAfterFork() {
  pthread_mutex_unlock(&lock);
}

// The child has this thread alone, holding the lock.
void forgetHelperInChild() {
  pthread_cond_init(&work, nullptr);
  pthread_cond_init(&idle, nullptr);
  queued = 0;
  busy = false;
  if (helper == Helper::Running) helper = Helper::NotStarted;
  pthread_mutex_unlock(&lock);
}

// Called with the lock held.
bool startHelper() {
  static bool forkHandled = false;
  if (!forkHandled) {
    if (pthread_atfork(lockForFork, unlockAfterFork, forgetHelperInChild) != 0) return false;
    forkHandled = true;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, mapQueuedRanges, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

void prefaultPages(void* begin, std::size_t bytes) noexcept {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
  if (to <= from) return;
  pthread_mutex_lock(&lock);
  if (helper == Helper::NotStarted) helper = startHelper() ? Helper::Running : Helper::Unavailable;
  if (helper == Helper::Running && queued < kQueued) {
    queue[(first + queued) % kQueued] = {reinterpret_cast<char*>(from), to - from};
    ++queued;
    pthread_cond_signal(&work);
  }
  pthread_mutex_unlock(&lock);
}

void finishPrefaults() noexcept {
  pthread_mutex_lock(&lock);
  queued = 0;
  while (busy) pthread_cond_wait(&idle, &lock);
  pthread_mutex_unlock(&lock);
}

#else

void prefaultPages(void*, std::size_t) noexcept {}
void finishPrefaults() noexcept {}

#endif
