// The preference store where the disk says no: a full disk (a file-size limit on this
// process, so SQLite gets the real "disk is full" from the kernel) and a store the player
// may not write to (opened by an unprivileged child process).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::PreferenceStore;
using testing_support::TempDir;

namespace {

std::vector<std::string> prefsLines() {
  std::vector<std::string> out;
  for (auto& l : Log::lines())
    if (l.rfind("prefs: ", 0) == 0) out.push_back(l);
  return out;
}

TEST(PreferenceStore, AFullDiskLogsTheFirstRefusalThenOneLineAMinuteWithTheCount) {
  TempDir dir;
  PreferenceStore store;
  ASSERT_TRUE(store.open(dir.str()));
  ASSERT_TRUE(store.setInt("Tank1", 3));
  // From here no file of this process may grow: every write the store makes is refused.
  signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit full = before;
  full.rlim_cur = fs::file_size(dir.path() / "prefs.db-wal");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const std::string big(200000, 'x');
  Log::clear();
  int refused = 0;
  for (int i = 0; i < 500; ++i) refused += store.setString("Big", big + std::to_string(i)) ? 0 : 1;
  store.setFailureReportInterval(std::chrono::steady_clock::duration::zero());
  refused += store.setInt("Tank1", 4) ? 0 : 1;
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(refused, 501);
  auto lines = prefsLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("prefs: cannot save 'Big' to " + store.path() + " (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("prefs: 500 more writes to " + store.path() + " failed (the latest 'Tank1': ", 0), 0u)
      << lines[1];
  // Nothing is lost for this run.
  EXPECT_EQ(store.getString("Big"), big + "499");
  EXPECT_EQ(store.getInt("Tank1"), 4);
}

TEST(PreferenceStore, AReadOnlyStoreIsReadAndKeepsChangesInMemory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a child as another user";
  for (bool readOnlyFolder : {false, true}) {
    SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
    TempDir dir;
    fs::path data = dir.path() / "data";
    {
      PreferenceStore store;
      ASSERT_TRUE(store.open(data.string()));
      store.setInt("Tank1", 7);
      store.setString("GameId", "abc");
    }
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(data, fs::perms(readOnlyFolder ? 0555 : 0777));
    fs::permissions(data / "prefs.db", fs::perms(readOnlyFolder ? 0644 : 0444));

    // A player who does not own the files: each failed check sets one bit of the status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(64);
      Log::setEcho(false);
      Log::clear();
      PreferenceStore store;
      int bad = 0;
      if (store.open(data.string())) bad |= 1;
      if (store.getInt("Tank1") != 7 || store.getString("GameId") != "abc") bad |= 2;
      if (store.setInt("Tank1", 8) || store.getInt("Tank1") != 8) bad |= 4;
      store.setString("GameId", "def");
      auto lines = prefsLines();
      if (lines.size() != 1 || lines[0] != "prefs: " + store.path() +
                                              " is read-only: saved progress is read, changes are kept in memory "
                                              "for this run only")
        bad |= 8;
      _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: open claimed success, 2: values not read, 4: change not kept in "
                                         "memory, 8: not exactly the one read-only line";
    fs::permissions(data, fs::perms(0755));
    // The file is as it was.
    PreferenceStore store;
    ASSERT_TRUE(store.open(data.string()));
    EXPECT_EQ(store.getInt("Tank1"), 7);
  }
}

}  // namespace
