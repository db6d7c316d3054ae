#pragma once
// Runs one piece of work on several threads at once.

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere {

// Calls `work()` on `threads` threads and returns when all have finished. The first
// exception that leaves a call (such as no memory for a thread's own state) is raised
// again on the calling thread; `work` handles the failures it can attribute itself.
template <typename Work>
void OnThreads(unsigned threads, Work&& work) {
  std::mutex mutex;
  std::exception_ptr failure;
  {
    std::vector<std::thread> pool;
    // Threads already started are joined even when starting the next one fails.
    struct JoinAll {
      std::vector<std::thread>& pool;
      ~JoinAll() {
        for (std::thread& thread : pool) thread.join();
      }
    } joinAll{pool};
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        try {
          work();
        } catch (...) {
          std::lock_guard lock(mutex);
          if (!failure) failure = std::current_exception();
        }
      });
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quillmere
