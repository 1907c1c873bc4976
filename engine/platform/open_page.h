#pragma once
// Opening a web or store page in the system's opener (xdg-open on the desktop build).
//
// Only https://, http:// and market:// addresses are opened; anything else is refused
// with one log line. The address reaches the opener as one argument of a spawned
// process, never through a shell, so no character in it is interpreted. Addresses come
// from settings (Settings::global()); callers pass the setting's value.
//
// Headless runs open nothing: the request is logged as "open page: <address>". Every
// accepted request records an "open_page" event.
#include <string>
#include <string_view>

namespace engine {

// Hands `address` to the opener (or logs it when headless). True when accepted; false
// when refused or the opener could not be started (both logged).
bool openPage(const std::string& address);

// True for the addresses openPage accepts: an allowed scheme, something after it, and
// no spaces or control characters.
bool isOpenableAddress(std::string_view address);

class PageOpener {
 public:
  // Set by the app for --headless runs: requests are logged instead of opened.
  static void setHeadless(bool headless);
  static bool headless();
  // The program run with the address as its only argument, found on PATH; "xdg-open"
  // unless changed (settings may name another).
  static void setProgram(const std::string& program);
  static const std::string& program();
};

}  // namespace engine
