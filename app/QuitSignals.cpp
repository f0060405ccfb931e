#include "QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <QSocketNotifier>

namespace orvik {
namespace {

// Written by the handler, read by the watcher; made once and kept for the life of the process.
int gPipe[2] = {-1, -1};
volatile sig_atomic_t gReceived = 0;
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int) {
  const int saved = errno;
  gReceived = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool QuitSignals::Install() {
  if (gPipe[0] >= 0) return true;
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return false;
  }
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int sig : kSignals) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
    sigaddset(&unblock, sig);
  }
  // A signal that was blocked and pending since before the program ran is delivered here.
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  return true;
}

bool QuitSignals::Received() { return gReceived != 0; }

QuitSignalWatcher::QuitSignalWatcher(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (gPipe[0] < 0) return;
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (onSignal_) onSignal_();
  });
}

QuitSignalWatcher::~QuitSignalWatcher() {
  // The handlers stay: a signal from now on is still remembered rather than fatal.
  delete notifier_;
  notifier_ = nullptr;
}

}  // namespace orvik
