#include "CancelOnSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

std::stop_token CancelOnSignals() {
  static std::stop_source source;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads started later inherit the mask, so only the waiting thread takes them; a
  // handler could not stop the run safely (a stop request is not async-signal-safe).
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) return;
    source.request_stop();
    // The next one kills as usual: this thread alone lets it through.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    while (true) ::pause();
  }).detach();
  return source.get_token();
}
