// The preference store on a real SQLite file in a temp folder: defaults, verbatim keys,
// persistence across reopen and across processes, SIGKILL mid-write, damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::PreferenceStore;
using engine::PrefKind;
using engine::Prefs;
using testing_support::TempDir;

namespace {

// Counts matching lines, not matches: a line holding the needle twice adds one. It scans
// everything the log holds, so a test clears the log first if earlier lines would count.
int countLinesContaining(std::string_view needle) {
  int n = 0;
  for (auto& l : Log::lines())
    if (l.find(needle) != std::string::npos) ++n;
  return n;
}

// Binary mode keeps the bytes exact for the later comparison. A file that cannot be opened reads
// as an empty string, the same as an empty file.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller touches it again. An existing file is replaced whole.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Finds the databases that were moved aside. A write-ahead log moved along with its database
// carries "-wal" in its name and is skipped, so one damaged store counts once.
std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // rfind with start position 0 can match only at the beginning, which makes it a starts-with
    // test.
    if (name.rfind("prefs.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos) out.push_back(e.path());
  }
  return out;
}

// Runs SQL on a database file directly, to make files our store did not write.
void rawSql(const fs::path& file, const char* sql) {
  // The ASSERT macros return from the function they stand in, so this helper has to be void; a
  // failure here ends the helper but not the test that called it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A store of many pages, closed cleanly (WAL folded in), to be damaged afterwards.
void fillStore(const fs::path& db) {
  PreferenceStore store;
  // open() takes the folder and picks the name prefs.db itself, hence parent_path().
  ASSERT_TRUE(store.open(db.parent_path().string()));
  // 600 values of 300 bytes are 180,000 bytes of text, well over forty pages of 4096 bytes.
  // Cutting the file in half or overwriting its fourth page therefore hits pages that are in use.
  for (int i = 0; i < 600; ++i) store.setString("key" + std::to_string(i), std::string(300, char('a' + i % 26)));
}

}  // namespace

TEST(PreferenceStore, MissingKeysReadAsTheDefault) {
  TempDir dir;
  PreferenceStore store;
  ASSERT_TRUE(store.open(dir.str()));
  EXPECT_EQ(store.getInt("Tank1"), 0);
  EXPECT_EQ(store.getInt("Tank1", 7), 7);
  EXPECT_EQ(store.getString("GameId"), "");
  EXPECT_EQ(store.getString("GameId", "none"), "none");
  // The reads above passed defaults for this key; none of them may have created it.
  EXPECT_FALSE(store.hasKey("Tank1"));

  // A key holds one kind; asking for the other kind gives the default.
  store.setString("GameId", "12");
  store.setInt("Rated", 1);
  // Nothing is converted between kinds: the text "12" does not read as the number 12, it gives the
  // default just as a missing key would.
  EXPECT_EQ(store.getInt("GameId", -1), -1);
  EXPECT_EQ(store.getString("Rated", "d"), "d");
  EXPECT_EQ(store.kindOf("GameId"), PrefKind::Text);
  EXPECT_EQ(store.kindOf("Rated"), PrefKind::Int);
}

TEST(PreferenceStore, KeysAndTextsAreStoredVerbatimAndSurviveReopen) {
  struct IntCase {
    std::string key;
    int value;
  };
  struct TextCase {
    std::string key, value;
  };
  // The keys with quotes and semicolons would change a statement if they were pasted into SQL
  // text. The extremes of int, the empty key and a non-ASCII key must come back unchanged too.
  const std::vector<IntCase> ints = {
      {"Tank1", 3},
      {"Robert'); DROP TABLE prefs;--", -7},
      {"a;b;c", INT_MIN},
      {"\"quoted\" and 'single'", INT_MAX},
      {"x' OR '1'='1", 0},
      {"", 11},
      {"ключ ✓", 42},
  };
  // The value with a NUL inside needs its length of 3 spelled out; built from a plain C string it
  // would end after "a".
  const std::vector<TextCase> texts = {
      {"GameId", "x'y\"z; DELETE FROM prefs; --"},
      {"%s %n \\ ?1 :name @v $v", "?2"},
      {"embedded-nul", std::string("a\0b", 3)},
      {"empty", ""},
  };
  TempDir dir;
  {
    // This store goes out of scope before the second one opens, so the reads further down come
    // from the file and not from this object's memory.
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.str()));
    store.setInt("Tank1", 1);  // replaced below
    store.setString("SelectedHorse", "text first");
    store.setInt("SelectedHorse", 2);  // a key may change kind
    for (auto& c : ints) ASSERT_TRUE(store.setInt(c.key, c.value)) << c.key;
    for (auto& c : texts) ASSERT_TRUE(store.setString(c.key, c.value)) << c.key;
  }
  PreferenceStore store;
  ASSERT_TRUE(store.open(dir.str()));
  // 7 ints and 4 texts plus SelectedHorse make 12. Tank1 was written twice but is one key, and
  // SelectedHorse stays one key although it changed kind.
  EXPECT_EQ(store.size(), ints.size() + texts.size() + 1);
  EXPECT_EQ(store.getInt("SelectedHorse"), 2);
  // No case uses 99, so a lost key cannot pass by returning the default; with a default of 0 the
  // key stored as 0 would.
  for (auto& c : ints) EXPECT_EQ(store.getInt(c.key, 99), c.value) << c.key;
  // The default "missing" tells a stored empty text from an absent key.
  for (auto& c : texts) EXPECT_EQ(store.getString(c.key, "missing"), c.value) << c.key;
}

TEST(PreferenceStore, ValuesWrittenByAnotherProcessAreReadAfterItEnds) {
  TempDir dir;
  // Only the parent reports to gtest. The child passes its result back as an exit status.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends without closing the store, as a process that is simply stopped would.
    auto* store = new PreferenceStore;
    bool ok = store->open(dir.str()) && store->setInt("Tank1", 5) && store->setString("GameId", "from child");
    // _exit skips destructors and exit handlers, so the store is not closed and the child does not
    // run the parent's test teardown a second time.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting first makes sure the writer is gone before its file is opened here.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  PreferenceStore store;
  ASSERT_TRUE(store.open(dir.str()));
  EXPECT_EQ(store.getInt("Tank1"), 5);
  EXPECT_EQ(store.getString("GameId"), "from child");
}

// A child writes in a loop and reports each acknowledged write through a pipe; the
// parent kills it at a random moment, then every acknowledged write must read back.
// Several rounds on the same file, so each open also recovers the previous kill.
TEST(PreferenceStore, KillAtAnyMomentLosesNoAcknowledgedWrite) {
  TempDir dir;
  // The seed is put in the trace so that a failure shows which random choices led to it. The
  // timing of the two processes still differs from run to run.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Cleared once before the loop, so the final count of "damaged" lines covers the opens of all
  // six rounds.
  Log::clear();

  int next = 0;
  // Shared by all rounds and ordered, which lets the last element give the highest number reported
  // so far.
  std::set<int> acknowledged;
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int first = next;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      PreferenceStore store;
      if (!store.open(dir.str())) _exit(2);
      // The bound is far above the 400 writes the parent waits for at most, so the child should
      // still be writing when the signal arrives.
      for (int i = first; i < first + 200000; ++i) {
        std::string key = "k" + std::to_string(i);
        // Odd numbers are stored as ints and even ones as texts. The parent uses the same parity
        // to pick the getter.
        bool ok = i % 2 ? store.setInt(key, i) : store.setString(key, "v" + std::to_string(i));
        // The number enters the pipe only after the store has returned true, so whatever the
        // parent reads was acknowledged. A write this small to a pipe is atomic, so the parent
        // never sees half a number.
        if (!ok || write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
      _exit(0);
    }
    // The parent has to drop its own copy of the write end. Otherwise read() would never report
    // end of file after the child dies, and the draining loop below would hang.
    close(fds[1]);
    const int waitFor = std::uniform_int_distribution<int>(1, 400)(rng);
    int got = 0, value = 0;
    while (got < waitFor && read(fds[0], &value, sizeof value) == sizeof value) {
      acknowledged.insert(value);
      ++got;
    }
    // Land the kill somewhere inside a later write, not just between two.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit codes 0, 2 and 3 all fail here: the round only counts if the signal ended the child.
    // Numbers still in the pipe were acknowledged as well, so they are drained next and join the
    // set.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
    while (read(fds[0], &value, sizeof value) == sizeof value) acknowledged.insert(value);
    close(fds[0]);
    ASSERT_GE(got, waitFor) << "round " << round;

    // Opened after the child is dead and destroyed at the end of the round, so no open SQLite
    // connection is carried across the next fork.
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.str())) << "round " << round;
    // The set also holds the numbers of earlier rounds, so a later recovery that loses old data is
    // caught too.
    for (int i : acknowledged) {
      std::string key = "k" + std::to_string(i);
      if (i % 2)
        ASSERT_EQ(store.getInt(key, -1), i) << key << " round " << round;
      else
        ASSERT_EQ(store.getString(key, "lost"), "v" + std::to_string(i)) << key << " round " << round;
    }
    // A write may have reached the file without being reported. If 57 is the highest acknowledged,
    // the next child starts at 58 and may write k58 again, with the same kind and value. The set
    // is not empty here, since each round waits for at least one number.
    next = *acknowledged.rbegin() + 1;
  }
  // A kill during a write must be recovered from, not taken for a damaged file and set aside.
  EXPECT_EQ(countLinesContaining("damaged"), 0);
}

TEST(PreferenceStore, DamagedFileIsSetAsideAndAFreshStoreStarts) {
  // Each case turns <dir>/prefs.db into a file the store must not trust.
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*damage)(const fs::path& db);
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const fs::path& db) {
         // A fixed seed gives the same garbage on every run.
         std::mt19937 rng(7);
         std::string bytes(16384, '\0');
         for (char& c : bytes) c = char(rng());
         writeFile(db, bytes);
       }},
      {"truncated to half",
       [](const fs::path& db) {
         fillStore(db);
         // The first page survives, so the header looks right but describes more pages than the
         // file has.
         fs::resize_file(db, fs::file_size(db) / 2);
       }},
      {"truncated inside the header",
       [](const fs::path& db) {
         fillStore(db);
         // An SQLite header is 100 bytes long, so 60 bytes cut it short.
         fs::resize_file(db, 60);
       }},
      {"page overwritten",
       [](const fs::path& db) {
         fillStore(db);
         // Opening with both in and out keeps the rest of the file; out alone would empty it.
         std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
         // 4096 * 3 + 16 = 12304 lies just inside the fourth 4096-byte page, and the 2000 bytes
         // end at 14304, before that page does. The header in the first page stays intact.
         f.seekp(4096 * 3 + 16);
         f << std::string(2000, '\xA5');
       }},
      {"schema from a newer build", [](const fs::path& db) { rawSql(db, "PRAGMA user_version=7;"); }},
      {"another program's database",
       [](const fs::path& db) { rawSql(db, "CREATE TABLE scores(name TEXT, points INTEGER);"); }},
      {"right version, wrong table",
       [](const fs::path& db) { rawSql(db, "CREATE TABLE other(x); PRAGMA user_version=1;"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so files set aside by one case are not counted in the next.
    TempDir dir;
    const fs::path db = dir.path() / "prefs.db";
    c.damage(db);
    // Taken before open(), which moves the file away.
    const std::string damagedBytes = readFile(db);

    Log::clear();
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.str()));
    ASSERT_EQ(Log::lines().size(), 1u);
    const std::string& line = Log::lines()[0];
    EXPECT_NE(line.find("prefs: " + db.string() + " is damaged ("), std::string::npos) << line;
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u) << line;
    EXPECT_NE(line.find("moved aside to " + aside[0].string() + "; starting a fresh store"), std::string::npos)
        << line;
    // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary data.
    EXPECT_TRUE(readFile(aside[0]) == damagedBytes) << "the damaged file is kept as it was";

    // The fresh store is empty, works, and keeps what is written.
    EXPECT_EQ(store.size(), 0u);
    // Some cases stored key1 before the damage; reading the default shows that nothing was carried
    // over from the old file.
    EXPECT_EQ(store.getInt("key1", -1), -1);
    ASSERT_TRUE(store.setInt("Tank1", 4));
    store.close();
    // Cleared so that the check for an empty log covers the second open only: the fresh file must
    // be accepted without a word.
    Log::clear();
    ASSERT_TRUE(store.open(dir.str()));
    EXPECT_EQ(store.getInt("Tank1"), 4);
    EXPECT_TRUE(Log::lines().empty());
  }
}

TEST(PreferenceStore, FolderThatCannotHoldAFileKeepsValuesInMemory) {
  TempDir dir;
  // A regular file stands where the folder should be, so no database can be created below it.
  writeFile(dir.path() / "not-a-folder", "x");
  Log::clear();
  PreferenceStore store;
  EXPECT_FALSE(store.open((dir.path() / "not-a-folder").string()));
  // The result says whether the value was persisted. It is false here, yet the value can be read
  // back until the store goes away.
  EXPECT_FALSE(store.setInt("Tank1", 2));
  EXPECT_EQ(store.getInt("Tank1"), 2);
  // Only the failed open is logged; the write that follows adds no second line.
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines()[0].rfind("prefs: cannot open ", 0), 0u) << Log::lines()[0];
}

TEST(PreferenceStore, EveryWriteRecordsAnEvent) {
  TempDir dir;
  // The event log is shared by the whole process, so it is opened in this test's folder and closed
  // again before its file is read.
  auto& events = engine::EventLog::global();
  ASSERT_TRUE(events.open((dir.path() / "events.jsonl").string()));
  {
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.str()));
    store.setInt("Tank1", 3);
    store.setInt("Tank1", 3);  // unchanged, still a write the game made
    store.setString("GameId", "a\"b");
  }
  events.close();
  std::ifstream in(dir.path() / "events.jsonl");
  std::vector<std::string> prefLines;
  // Other kinds of event may be in the file as well, so only the preference lines are kept.
  for (std::string l; std::getline(in, l);)
    if (l.find("\"event\":\"pref\"") != std::string::npos) prefLines.push_back(l);
  ASSERT_EQ(prefLines.size(), 3u);
  // The pattern includes the closing brace, so a value such as 30 would not match.
  EXPECT_NE(prefLines[0].find(R"("key":"Tank1","value":3})"), std::string::npos) << prefLines[0];
  EXPECT_NE(prefLines[1].find(R"("key":"Tank1","value":3})"), std::string::npos) << prefLines[1];
  EXPECT_NE(prefLines[2].find(R"("key":"GameId","value":"a\"b"})"), std::string::npos) << prefLines[2];
}

TEST(Prefs, WithoutAnOpenStoreWritesStayInMemoryWithOneLogLine) {
  // Prefs keeps its state in statics that other tests may have touched, so the test starts by
  // closing it.
  Prefs::close();
  Log::clear();
  EXPECT_EQ(Prefs::getInt("RateSeen"), 0);
  Prefs::setInt("RateSeen", 1);
  Prefs::setInt("RateSeen", Prefs::getInt("RateSeen") + 1);
  Prefs::setString("GameId", "g");
  EXPECT_EQ(Prefs::getInt("RateSeen"), 2);
  EXPECT_EQ(Prefs::getString("GameId"), "g");
  // One line covers the whole run of reads and writes above, not one line per call.
  EXPECT_EQ(Log::lines(), std::vector<std::string>{"prefs: no store open; values are kept in memory only"});

  // Opening reads the file; what was only in memory is gone, new writes persist.
  TempDir dir;
  ASSERT_TRUE(Prefs::open(dir.str()));
  EXPECT_FALSE(Prefs::hasKey("RateSeen"));
  Prefs::setInt("Tank1", 2);
  Prefs::close();
  ASSERT_TRUE(Prefs::open(dir.str()));
  EXPECT_EQ(Prefs::getInt("Tank1"), 2);
  // Closed while the folder still exists, because dir goes away at the end of the test and the
  // static store would outlive it.
  Prefs::close();
}

TEST(Prefs, UserDataFolderFollowsTheEnvironment) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the first setenv, which may overwrite or invalidate the strings getenv returned.
  // The two pointers are later used only to tell an unset variable from an empty one.
  std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(engine::userDataDir(), "/data/x/ironhold");
  // A relative path is ignored, so the result falls back to HOME just as when the variable is
  // unset.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(engine::userDataDir(), "/home/p/.local/share/ironhold");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(engine::userDataDir(), "/home/p/.local/share/ironhold");
  savedXdg ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}
