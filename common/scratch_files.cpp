// The names a signal handler removes: fixed buffers it can read without taking a lock.
#include "common/scratch_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace common {

namespace {

constexpr std::array ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
constexpr int slots = 8;

std::array<std::array<char, PATH_MAX>, slots> names{};
std::array<volatile sig_atomic_t, slots> in_use{};
int users = 0;
std::array<struct sigaction, ending_signals.size()> previous{};
std::array<bool, ending_signals.size()> installed{};

struct sigaction ours {};

void on_ending(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;  // a handler before ours may let the program go on
  for (int i = 0; i < slots; ++i)
    if (in_use[static_cast<std::size_t>(i)]) ::unlink(names[static_cast<std::size_t>(i)].data());
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    if (ending_signals[i] != sig) continue;
    const struct sigaction& before = previous[i];
    sigaction(sig, &before, nullptr);  // what handled it before takes it from here
    const bool with_info = (before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr;
    if (with_info || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)) {
      if (with_info)
        before.sa_sigaction(sig, info, context);
      else
        before.sa_handler(sig);
      // That handler returned and the program goes on: the names it takes from now on are guarded.
      sigaction(sig, &ours, nullptr);
    } else {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      raise(sig);
    }
  }
  errno = saved_errno;
}

void install() {
  ours.sa_sigaction = on_ending;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  for (std::size_t i = 0; i < ending_signals.size(); ++i) {
    installed[i] = sigaction(ending_signals[i], &ours, &previous[i]) == 0;
    // Ignored when the program started (nohup): it stays so.
    if (installed[i] && previous[i].sa_handler == SIG_IGN) {
      sigaction(ending_signals[i], &previous[i], nullptr);
      installed[i] = false;
    }
  }
}

void uninstall() {
  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    if (installed[i]) sigaction(ending_signals[i], &previous[i], nullptr);
  installed = {};
}

}  // namespace

ScratchName::ScratchName(const std::string& name) {
  if (name.size() >= PATH_MAX) return;
  for (int i = 0; i < slots; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (in_use[s]) continue;
    std::memcpy(names[s].data(), name.c_str(), name.size() + 1);
    if (users++ == 0) install();
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the whole name before the handler sees it
    in_use[s] = 1;
    slot_ = i;
    return;
  }
}

ScratchName& ScratchName::operator=(ScratchName&& other) noexcept {
  if (this != &other) {
    forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void ScratchName::forget() {
  if (slot_ < 0) return;
  in_use[static_cast<std::size_t>(slot_)] = 0;
  slot_ = -1;
  if (--users == 0) uninstall();
}

HeldSignals::HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ending_signals) sigaddset(&set, sig);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, &before_);
}

HeldSignals::~HeldSignals() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace common
