#pragma once
// The preference store: 32-bit integers and texts by key, kept across runs of the game.
//
// One SQLite file, <folder>/prefs.db, in WAL mode with synchronous=FULL. Every write is
// its own transaction and is on disk when the call returns, because the game writes at
// the moment its logic changes a value and never asks for a flush. A kill at any moment
// loses no committed write. A file that is not a database, fails the integrity check or
// has a schema this build does not know is moved aside (prefs.db.damaged-<UTC time>) with
// one log line, and a fresh store starts: progress is lost, the game goes on. A file or
// folder the game may not write to is opened read-only: progress is read, changes stay in
// memory, and one log line says so. A disk that refuses writes (full) logs its first
// refusal, then at most one line a minute with the count.
//
// Reads come from a cache filled at open and kept in step with every write, so a read
// costs one map look-up. A key holds one kind at a time: reading an integer from a key
// that holds text (or the reverse) gives the default. The game never deletes keys.
//
// Every write records a "pref" event (key and value) in EventLog::global().
// Main thread only; nothing is locked.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine {

enum class PrefKind { Missing, Int, Text };

class PreferenceStore {
 public:
  // Layout of prefs.db this build reads and writes (PRAGMA user_version).
  static constexpr int kSchemaVersion = 1;

  PreferenceStore();
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Opens or creates <dir>/prefs.db (making the folder). A damaged file is set aside and
  // a fresh one started; that still returns true. False (one log line) when no database
  // can be made there at all, or when the file or folder is read-only (its values are
  // read): the store then keeps changes in memory.
  bool open(const std::string& dir);
  // Closes the file (its WAL is folded in); the cache is emptied.
  void close();
  // True while values go to disk.
  bool isOpen() const { return db_ != nullptr; }
  // <dir>/prefs.db of the last open, empty before.
  const std::string& path() const { return path_; }

  // The stored integer, or `fallback` when the key is missing or holds text.
  int getInt(std::string_view key, int fallback = 0) const;
  // The stored text, or `fallback` when the key is missing or holds an integer.
  std::string getString(std::string_view key, const std::string& fallback = "") const;
  bool hasKey(std::string_view key) const { return kindOf(key) != PrefKind::Missing; }
  PrefKind kindOf(std::string_view key) const;
  // Number of keys held (read back from disk at open, plus those written since).
  size_t size() const { return cache_.size(); }

  // Stores the value; committed to disk when this returns true. False (logged) when the
  // disk refused it: the value is still kept in memory for this run. Writing the value a
  // key already holds on disk costs no transaction.
  bool setInt(std::string_view key, int value);
  bool setString(std::string_view key, std::string_view value);

  // How often a run of refused writes is reported (a minute; tests shorten it).
  void setFailureReportInterval(std::chrono::steady_clock::duration d) { failureReportInterval_ = d; }

 private:
  struct Entry {
    PrefKind kind = PrefKind::Missing;
    int number = 0;
    std::string text;
    bool onDisk = false;  // the file holds exactly this value
  };
  struct Statements;
  enum class OpenResult { Ok, Damaged, Failed };
  // ReadOnly and Immutable only read; Immutable also works where no -shm file can be
  // made beside the database (a read-only folder).
  enum class Access { ReadWrite, ReadOnly, Immutable };

  OpenResult openFile(std::string& reason, Access access = Access::ReadWrite);
  bool openReadOnly();
  void reportFailedWrite(std::string_view key);
  void closeFile();
  bool loadCache(std::string& reason);
  bool write(std::string_view key, Entry& entry);
  void setAside(const std::string& reason);

  std::string path_;
  ::sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  std::map<std::string, Entry, std::less<>> cache_;
  bool warnedMemoryOnly_ = false;
  // Refused writes: when the last line went out, and how many failed since.
  std::chrono::steady_clock::duration failureReportInterval_ = std::chrono::minutes(1);
  std::chrono::steady_clock::time_point lastFailureReport_;
  bool failureReported_ = false;
  long failedSinceReport_ = 0;
};

// The store the game uses, reachable from any component on the main thread. The app
// opens it once with the data folder (Prefs::open(dataDir)); before that, and after
// close, reads give what was written in memory (defaults at first) and writes are kept
// in memory only, with one log line; open() drops those and reads the file.
class Prefs {
 public:
  static bool open(const std::string& dir);
  static void close();
  static bool isOpen();

  static int getInt(std::string_view key, int fallback = 0);
  static std::string getString(std::string_view key, const std::string& fallback = "");
  static bool hasKey(std::string_view key);
  static PrefKind kindOf(std::string_view key);
  static void setInt(std::string_view key, int value);
  static void setString(std::string_view key, std::string_view value);

  // The store itself (tests, the scenario runner).
  static PreferenceStore& store();
};

// The player's data folder: $XDG_DATA_HOME/ironhold, else ~/.local/share/ironhold, else
// ./ironhold-data when neither variable is set. `--data-dir DIR` overrides it in app/.
std::string userDataDir();

}  // namespace engine
