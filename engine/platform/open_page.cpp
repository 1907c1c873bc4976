/*
 * Checks an address, records the request as an event, and then either logs it or passes it to an
 * external program. The checks in openPage run first, so a refused address leaves a log line but
 * no event and no process. The headless flag and the program name sit in one function-local static
 * that the PageOpener setters change, so a change applies from the next call on.
 */
#include "engine/platform/open_page.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/events.h"
#include "engine/core/log.h"

extern char** environ;

namespace engine {
namespace {

struct OpenerState {
  bool headless = false;
  std::string program = "xdg-open";
};
OpenerState& state() {
  static OpenerState s;
  return s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void recordRequest(const std::string& address, bool headless) {
  auto& events = EventLog::global();
  if (!events.isOpen()) return;
  events.record("open_page",
                "\"address\":" + EventLog::quote(address) + ",\"headless\":" + (headless ? "true" : "false"));
}

// Starts the opener in its own session with the address as argv[1]; a detached waiter
// reaps it so no zombie is left behind.
bool spawnOpener(const std::string& program, const std::string& address) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The opener must not inherit our blocked or ignored signals.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  // argv needs writable char pointers, so both strings are copied; the copies must live until
  // posix_spawnp returns.
  std::string arg0 = program, arg1 = address;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not through errno, which is why strerror is given
  // err below.
  int err = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    logLine("open page: cannot start ", program, " (", std::strerror(err), ") for ", address);
    return false;
  }
  // pid is captured by value because this function returns while the thread may still be waiting.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool isOpenableAddress(std::string_view address) {
  size_t schemeEnd = 0;
  for (std::string_view scheme : {"https://", "http://", "market://"})
    if (startsWithNoCase(address, scheme)) schemeEnd = scheme.size();
  if (schemeEnd == 0 || schemeEnd == address.size() || address[schemeEnd] == '/') return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

bool openPage(const std::string& address) {
  if (!isOpenableAddress(address)) {
    logLine("open page refused: '", address, "' (only https, http and market addresses are opened)");
    return false;
  }
  const auto& s = state();
  // Recorded before the opener starts, so the event appears even when the spawn then fails.
  recordRequest(address, s.headless);
  if (s.headless) {
    logLine("open page: ", address);
    return true;
  }
  return spawnOpener(s.program, address);
}

void PageOpener::setHeadless(bool headless) { state().headless = headless; }
bool PageOpener::headless() { return state().headless; }
void PageOpener::setProgram(const std::string& program) { state().program = program; }
const std::string& PageOpener::program() { return state().program; }

}  // namespace engine
