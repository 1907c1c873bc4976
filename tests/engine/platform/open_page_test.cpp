// Page opening: which addresses pass, the headless log line, and that the opener gets
// the address as one untouched argument with no shell in between.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/open_page.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::openPage;
using engine::PageOpener;
using testing_support::TempDir;

namespace {
// Drives openPage through refusal, headless logging, a real opener script and an opener that
// cannot start, judging each by the return value and by the log or the script's output. The
// headless flag and program name are static settings of PageOpener that outlive a test, so each
// test declares an OpenerReset first; its destructor restores them even when an ASSERT returns
// early. The log is shared too, and is cleared before each call whose lines are checked.
struct OpenerReset {
  ~OpenerReset() {
    PageOpener::setHeadless(false);
    PageOpener::setProgram("xdg-open");
  }
};
}  // namespace

TEST(OpenPage, RefusesAnythingButWebAndStoreAddresses) {
  OpenerReset reset;
  PageOpener::setHeadless(true);
  const std::string refused[] = {
      "file:///etc/passwd",
      "javascript:alert(document.cookie)",
      "; rm -rf ~",
      "$(reboot)",
      "",
      "https://",
      "https:///etc/passwd",
      "ftp://example.org/file",
      "httpsx://example.org",
      " https://example.org",
      "https://example.org/a b",
      "https://example.org/\nrm -rf ~",
      "intent://scan/#Intent;scheme=zxing;end",
  };
  for (const auto& address : refused) {
    Log::clear();
    EXPECT_FALSE(openPage(address)) << address;
    // Stops here on a wrong count, as the next check indexes the first line.
    ASSERT_EQ(Log::lines().size(), 1u) << address;
    EXPECT_EQ(Log::lines()[0].rfind("open page refused: ", 0), 0u) << Log::lines()[0];
  }
}

TEST(OpenPage, HeadlessLogsTheRequestInsteadOfOpening) {
  OpenerReset reset;
  PageOpener::setHeadless(true);
  PageOpener::setProgram("/nonexistent/opener");  // would fail loudly if it were run
  const std::string accepted[] = {
      "https://example.org/privacy",
      "http://example.org",
      "HTTPS://Example.org/Upper",
      "market://details?id=org.example.game",
  };
  for (const auto& address : accepted) {
    Log::clear();
    EXPECT_TRUE(openPage(address)) << address;
    EXPECT_EQ(Log::lines(), std::vector<std::string>{"open page: " + address});
  }
}

TEST(OpenPage, OpenerReceivesTheAddressAsOneArgumentWithoutAShell) {
  OpenerReset reset;
  TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  const fs::path pwned = dir.path() / "pwned";
  const fs::path script = dir.path() / "opener.sh";
  // The temporary stream closes at the end of this statement, so the script is complete and no
  // longer open for writing when it is run. It appends its argument count and first argument, so a
  // second run would show as a second line.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << out.string() << "'\n";
  ::chmod(script.c_str(), 0755);
  PageOpener::setHeadless(false);
  PageOpener::setProgram(script.string());

  // Made while the real script is set, so a wrongly passed address would leave its own line in
  // args.txt.
  EXPECT_FALSE(openPage("file:///etc/passwd"));
  // A shell would expand ${IFS} to whitespace and create the pwned file; the address itself holds
  // no space, which would get it refused.
  const std::string address = "https://example.org/?q=$(touch${IFS}" + pwned.string() + ")&r=`id`;x|y&z='\"";
  ASSERT_TRUE(openPage(address));

  std::string content;
  // The script may still be running when openPage returns, so its output is polled for up to 500
  // waits of 10 ms, about five seconds.
  for (int i = 0; i < 500 && content.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, content);
  }
  // The leading 1 is the script's argument count, proving the address was not split.
  EXPECT_EQ(content, "1|" + address);
  EXPECT_FALSE(fs::exists(pwned));
  std::ifstream in(out);
  int invocations = 0;
  for (std::string l; std::getline(in, l);) ++invocations;
  EXPECT_EQ(invocations, 1) << "the refused address must not reach the opener";
}

TEST(OpenPage, MissingOpenerIsReportedNotFatal) {
  OpenerReset reset;
  PageOpener::setHeadless(false);
  PageOpener::setProgram("/nonexistent/opener");
  Log::clear();
  EXPECT_FALSE(openPage("https://example.org"));
  ASSERT_EQ(Log::lines().size(), 1u);
  // Only the text up to the bracket is compared, leaving the reason inside it free to vary.
  EXPECT_EQ(Log::lines()[0].rfind("open page: cannot start /nonexistent/opener (", 0), 0u) << Log::lines()[0];
}
