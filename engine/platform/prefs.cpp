/*
 * Keeps integers and texts in a map that mirrors an SQLite table. Opening runs openFile, which
 * checks the file step by step and then fills the map through loadCache; a Damaged result leads to
 * setAside and one more try, while a Failed one leaves the file where it is. Reads touch only the
 * map. A set changes the map first and then calls write, so a value survives in memory even when
 * the disk refuses it. Everything hangs on db_: while it is null, writes stop at the map. Prefs
 * forwards to one shared store.
 */
#include "engine/platform/prefs.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/events.h"
#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// `value` has no declared type on purpose: a bound integer stays INTEGER and a bound
// text stays TEXT, so the column's storage class is the key's kind.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";
// One statement serves both new and existing keys, and it replaces the kind along with the value
// because the column has no type.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value;";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs;";

bool isDamage(int rc) {
  // Extended result codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) &
  // 0xff is 11, SQLITE_CORRUPT. Without the mask such codes would not count as damage.
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement that returns at most one row and hands back its first column as text.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    // The text belongs to the statement and dies at sqlite3_finalize, so it is copied here. A NULL
    // column and a result without rows both give an empty string with SQLITE_OK.
    const unsigned char* text = sqlite3_column_text(st, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    out.clear();
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

// quick_check lists every problem, one a line; the first is enough for the log.
std::string firstProblem(std::string report) {
  // With the banner dropped, a report of "A\nB" becomes "A (and more)", while a single line
  // without a newline comes back unchanged.
  const std::string banner = "*** in database main ***\n";
  if (report.rfind(banner, 0) == 0) report.erase(0, banner.size());
  size_t end = report.find('\n');
  if (end != std::string::npos) report = report.substr(0, end) + " (and more)";
  return report;
}

// The stamp has a resolution of one second, so two calls can return the same text; setAside adds a
// number when that name is taken.
std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// An SQLite URI for a file path: the characters a URI gives meaning to are escaped.
std::string fileUri(const std::string& path, const char* query) {
  // "/a#b" with the query "mode=ro" gives "file:/a%23b?mode=ro". Left bare, the '#' would end the
  // path and SQLite would look for "/a". '%' is escaped too, so that a literal "%23" in a name is
  // not decoded.
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

// `valueJson` goes in as it is, so the caller must pass finished JSON: setInt passes plain digits,
// setString a quoted text.
void recordWrite(std::string_view key, std::string_view valueJson) {
  auto& events = EventLog::global();
  if (!events.isOpen()) return;
  std::string fields = "\"key\":";
  fields += EventLog::quote(key);
  fields += ",\"value\":";
  fields += valueJson;
  events.record("pref", fields);
}

}  // namespace

// Owns the prepared upsert. sqlite3_finalize accepts null, so an instance whose prepare failed can
// be destroyed as well.
struct PreferenceStore::Statements {
  sqlite3_stmt* upsert = nullptr;
  ~Statements() { sqlite3_finalize(upsert); }
};

PreferenceStore::PreferenceStore() = default;
PreferenceStore::~PreferenceStore() { closeFile(); }

bool PreferenceStore::open(const std::string& dir) {
  // Drops the values and warning flags of an earlier store, so anything set before open() is
  // forgotten rather than written to the new file.
  close();
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder must be writable as well as the file, because WAL mode creates -wal and -shm files
  // beside the database. When no file exists yet this test is skipped, and openFile reports
  // whether one can be made.
  path_ = (fs::path(dir) / "prefs.db").string();
  // A store we may not write is still the player's progress: read it, keep it.
  if (fs::exists(path_, ec) && (::access(path_.c_str(), W_OK) != 0 || ::access(dir.c_str(), W_OK) != 0))
    return openReadOnly();

  std::string reason;
  OpenResult result = openFile(reason);
  // Only damage moves the file away; a locked or unreachable one gives Failed and stays in place.
  // There is a single retry, so a second bad result ends in memory-only mode instead of a loop.
  if (result == OpenResult::Damaged) {
    setAside(reason);
    result = openFile(reason);
  }
  if (result != OpenResult::Ok) {
    closeFile();
    cache_.clear();
    logLine("prefs: cannot open ", path_, " (", reason, "); values are kept in memory for this run");
    warnedMemoryOnly_ = true;  // that line already says so
    return false;
  }
  return true;
}

bool PreferenceStore::openReadOnly() {
  std::string reason;
  OpenResult result = openFile(reason, Access::ReadOnly);
  // immutable=1 turns off SQLite's locking and change detection, so it is tried only after a
  // normal read-only open has failed.
  if (result != OpenResult::Ok) result = openFile(reason, Access::Immutable);
  closeFile();  // the cache holds every value; nothing goes back
  // The line logged below already tells of memory-only mode, so write() must not log it again.
  // Both outcomes return false, since false here means that changes will not reach the disk.
  warnedMemoryOnly_ = true;
  if (result != OpenResult::Ok) {
    cache_.clear();
    logLine("prefs: cannot open ", path_, " (read-only; ", reason, "); values are kept in memory for this run");
    return false;
  }
  logLine("prefs: ", path_, " is read-only: saved progress is read, changes are kept in memory for this run only");
  return false;
}

// Resetting the flags lets the next store give its own first warning. path_ is kept and still
// names the last file opened.
void PreferenceStore::close() {
  closeFile();
  cache_.clear();
  warnedMemoryOnly_ = false;
  failureReported_ = false;
  failedSinceReport_ = 0;
}

void PreferenceStore::closeFile() {
  // The statement is finalized before its connection closes; otherwise sqlite3_close_v2 would keep
  // the connection alive until the statement was gone.
  statements_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Leaves db_ open on failure so that fail() can read its error message; each caller closes it
// afterwards or calls openFile again, which closes it first. This matters because isOpen() and
// write() take a non-null db_ to mean a working store.
PreferenceStore::OpenResult PreferenceStore::openFile(std::string& reason, Access access) {
  closeFile();
  cache_.clear();
  const bool writing = access == Access::ReadWrite;
  int rc = writing ? sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                   : sqlite3_open_v2(fileUri(path_, access == Access::Immutable ? "immutable=1" : "mode=ro").c_str(),
                                     &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  auto fail = [&](int code, std::string what) {
    reason = std::move(what);
    if (db_) reason += std::string(": ") + sqlite3_errmsg(db_);
    return isDamage(code) ? OpenResult::Damaged : OpenResult::Failed;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db_, 1);
  // Another copy of the game may hold the write lock for a moment.
  sqlite3_busy_timeout(db_, 2000);

  // Everything up to the schema check only reads, so a file we refuse is set aside as
  // it was found. A file that is not a database fails at this first read.
  if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc, "reading the file");
  std::string text;
  if ((rc = queryText(db_, "PRAGMA quick_check;", text)) != SQLITE_OK) return fail(rc, "integrity check");
  if (text != "ok") {
    reason = "integrity check: " + firstProblem(text);
    return OpenResult::Damaged;
  }

  if ((rc = queryText(db_, "PRAGMA user_version;", text)) != SQLITE_OK) return fail(rc, "schema version");
  // A newly created file reports version 0 and holds no objects, so it passes on to schema
  // creation. Version 0 with 3 objects is somebody else's database and is reported as "unknown
  // schema (no version, 3 objects)".
  int version = std::atoi(text.c_str());
  std::string objects;
  if (version == 0 && (rc = queryText(db_, "SELECT count(*) FROM sqlite_schema;", objects)) != SQLITE_OK)
    return fail(rc, "schema");
  if (version == 0 && objects != "0") {
    reason = "unknown schema (no version, " + objects + " objects)";
    return OpenResult::Damaged;
  }
  if (version != 0 && version != kSchemaVersion) {
    reason = "schema version " + std::to_string(version) + ", this build reads " + std::to_string(kSchemaVersion);
    return OpenResult::Damaged;
  }
  if (version == kSchemaVersion) {
    // Our table with its two columns, or a file that only claims to be ours.
    std::string columns;
    // If the table does not exist, group_concat over no rows yields NULL, which queryText turns
    // into an empty string, so a missing table fails the same comparison as a wrong one.
    if ((rc = queryText(db_, "SELECT group_concat(name, ',') FROM pragma_table_info('prefs');", columns)) !=
        SQLITE_OK)
      return fail(rc, "schema");
    if (columns != "key,value") {
      reason = "wrong schema (table prefs has columns '" + columns + "')";
      return OpenResult::Damaged;
    }
  }

  // Read-only opens must leave here, because the journal mode change and the schema creation below
  // both write.
  if (!writing) {
    // Nothing to change: a store without our table is simply empty.
    if (version == kSchemaVersion && !loadCache(reason)) return OpenResult::Failed;
    return OpenResult::Ok;
  }

  if ((rc = queryText(db_, "PRAGMA journal_mode=WAL;", text)) != SQLITE_OK) return fail(rc, "journal mode");
  if (text != "wal") {
    reason = "journal mode is '" + text + "', WAL is needed";
    return OpenResult::Failed;
  }
  if (version == 0) {
    // The version is stored in the database header and commits together with the table. A kill
    // halfway therefore leaves version 0 and no objects, which the next open treats as a new file.
    std::string create = std::string("BEGIN IMMEDIATE;") + kCreateSchema + "PRAGMA user_version=" +
                         std::to_string(kSchemaVersion) + ";COMMIT;";
    if ((rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
      return fail(rc, "create schema");
    }
  }

  statements_ = std::make_unique<Statements>();
  // Prepared only now because the table has to exist first. The persistent flag tells SQLite that
  // the statement will be kept for a long time.
  if ((rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &statements_->upsert, nullptr)) !=
      SQLITE_OK)
    return fail(rc, "prepare");
  if (!loadCache(reason)) return OpenResult::Damaged;
  return OpenResult::Ok;
}

// Loads every usable row into the cache. A row that is skipped stays in the file but reads as
// missing, until a set on that key overwrites it.
bool PreferenceStore::loadCache(std::string& reason) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &st, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The byte count is asked for after the text, so it measures the UTF-8 form just fetched.
    // Using it rather than a terminator keeps any zero bytes inside a key.
    int keyBytes = sqlite3_column_bytes(st, 0);
    Entry e;
    e.onDisk = true;
    switch (sqlite3_column_type(st, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        // For example, 3000000000 is above INT32_MAX (2147483647), and the cast to int below would
        // change its value.
        if (v < INT32_MIN || v > INT32_MAX) {
          logLine("prefs: ", path_, ": key '", std::string_view(key, keyBytes), "' holds ", v,
                  ", outside 32 bits; ignored");
          // `continue` goes to the loop condition, which steps again only if rc is SQLITE_OK; left
          // at SQLITE_ROW, the loop would end early and the load would count as failed.
          rc = SQLITE_OK;
          continue;
        }
        e.kind = PrefKind::Int;
        e.number = static_cast<int>(v);
        break;
      }
      case SQLITE_TEXT:
        e.kind = PrefKind::Text;
        e.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
        break;
      default:
        logLine("prefs: ", path_, ": key '", std::string_view(key, keyBytes), "' holds neither integer nor text; ignored");
        rc = SQLITE_OK;
        continue;
    }
    cache_.insert_or_assign(std::string(key, keyBytes), std::move(e));
    rc = SQLITE_OK;
  }
  // The loop ends with SQLITE_DONE only after the last row; any other code, including a failed
  // prepare, is an error.
  if (rc != SQLITE_DONE) reason = std::string("reading values: ") + sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

void PreferenceStore::setAside(const std::string& reason) {
  // The connection is closed before its file is renamed or deleted.
  closeFile();
  std::string aside = path_ + ".damaged-" + utcStamp();
  // If the first name is taken, the next tries end in "-2", "-3" and so on, so an earlier damaged
  // file is not overwritten.
  for (int n = 2; fs::exists(aside); ++n) aside = path_ + ".damaged-" + utcStamp() + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(path_, aside, ec);
  if (ec) {
    logLine("prefs: ", path_, " is damaged (", reason, ") and cannot be moved aside (", ec.message(),
            "); deleting it and starting a fresh store");
    fs::remove(path_, ec);
  } else {
    logLine("prefs: ", path_, " is damaged (", reason, "); moved aside to ", aside, "; starting a fresh store");
  }
  // A log of the old file must not be replayed onto the fresh one.
  if (fs::exists(path_ + "-wal", ec)) fs::rename(path_ + "-wal", aside + "-wal", ec);
  // Removes a log that could not be renamed; after a successful rename there is nothing here to
  // remove. The -shm file is only an index that SQLite rebuilds from the log, so it is not kept.
  fs::remove(path_ + "-wal", ec);
  fs::remove(path_ + "-shm", ec);
}

PrefKind PreferenceStore::kindOf(std::string_view key) const {
  // The map compares with std::less<>, so a string_view is looked up without building a
  // std::string.
  auto it = cache_.find(key);
  return it == cache_.end() ? PrefKind::Missing : it->second.kind;
}

int PreferenceStore::getInt(std::string_view key, int fallback) const {
  auto it = cache_.find(key);
  return it != cache_.end() && it->second.kind == PrefKind::Int ? it->second.number : fallback;
}

std::string PreferenceStore::getString(std::string_view key, const std::string& fallback) const {
  auto it = cache_.find(key);
  return it != cache_.end() && it->second.kind == PrefKind::Text ? it->second.text : fallback;
}

bool PreferenceStore::setInt(std::string_view key, int value) {
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(std::string(key), Entry{}).first;
  Entry& e = it->second;
  // Compared before the entry is overwritten. A new entry has kind Missing, so setting a new key
  // to 0 does not count as unchanged, although its number is already 0.
  bool same = e.kind == PrefKind::Int && e.number == value;
  e.kind = PrefKind::Int;
  e.number = value;
  e.text.clear();
  if (EventLog::global().isOpen()) recordWrite(key, std::to_string(value));
  // The onDisk test makes a refused value try again: if 4 could not be saved, a second setInt of 4
  // is the same value but still goes to write(). With 4 on disk, it returns here.
  if (same && e.onDisk) return true;
  // Cleared before the attempt, so the flag is true only once write() has succeeded.
  e.onDisk = false;
  return write(it->first, e);
}

bool PreferenceStore::setString(std::string_view key, std::string_view value) {
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(std::string(key), Entry{}).first;
  Entry& e = it->second;
  bool same = e.kind == PrefKind::Text && e.text == value;
  e.kind = PrefKind::Text;
  e.number = 0;
  // An unchanged text is not copied again; the event below is recorded either way.
  if (!same) e.text.assign(value);
  if (EventLog::global().isOpen()) recordWrite(key, EventLog::quote(value));
  if (same && e.onDisk) return true;
  e.onDisk = false;
  return write(it->first, e);
}

bool PreferenceStore::write(std::string_view key, Entry& e) {
  if (!db_) {
    if (!warnedMemoryOnly_) logLine("prefs: no store open; values are kept in memory only");
    warnedMemoryOnly_ = true;
    return false;
  }
  // SQLITE_STATIC means SQLite does not copy the bound bytes, so the key and the entry's text must
  // stay unchanged until the bindings are cleared below.
  sqlite3_stmt* st = statements_->upsert;
  // Keys and texts are bound, never spliced into the statement.
  sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
  if (e.kind == PrefKind::Int)
    sqlite3_bind_int(st, 2, e.number);
  else
    sqlite3_bind_text(st, 2, e.text.data(), int(e.text.size()), SQLITE_STATIC);
  // Autocommit: the statement is its own transaction, synced to the WAL before it returns.
  int rc = sqlite3_step(st);
  // The statement is reused by the next write, and it must be reset before it can be bound again.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) {
    e.onDisk = true;
    return true;
  }
  reportFailedWrite(key);
  return false;
}

void PreferenceStore::reportFailedWrite(std::string_view key) {
  // A full disk refuses every write the game makes, many a frame: one line, then one a
  // minute with the count.
  ++failedSinceReport_;
  auto now = std::chrono::steady_clock::now();
  // Suppose a first refusal is logged at 0 s and the interval is 60 s. The next 200 are only
  // counted, and a further one at 60 s logs "201 more writes". A successful write in between does
  // not restart this; close() does.
  if (failureReported_ && now - lastFailureReport_ < failureReportInterval_) return;
  if (!failureReported_)
    logLine("prefs: cannot save '", key, "' to ", path_, " (", sqlite3_errmsg(db_), "); kept in memory");
  else
    logLine("prefs: ", failedSinceReport_, " more writes to ", path_, " failed (the latest '", key, "': ",
            sqlite3_errmsg(db_), "); kept in memory");
  failureReported_ = true;
  lastFailureReport_ = now;
  failedSinceReport_ = 0;
}

// ---------------------------------------------------------------------------------------

PreferenceStore& Prefs::store() {
  // Built on first use, so it can be called at any point of start-up; its destructor closes the
  // file at normal exit.
  static PreferenceStore s;
  return s;
}
bool Prefs::open(const std::string& dir) { return store().open(dir); }
void Prefs::close() { store().close(); }
bool Prefs::isOpen() { return store().isOpen(); }
int Prefs::getInt(std::string_view key, int fallback) { return store().getInt(key, fallback); }
std::string Prefs::getString(std::string_view key, const std::string& fallback) {
  return store().getString(key, fallback);
}
bool Prefs::hasKey(std::string_view key) { return store().hasKey(key); }
PrefKind Prefs::kindOf(std::string_view key) { return store().kindOf(key); }
// The result is dropped here; a caller that must know whether the value reached the disk has to go
// through store().
void Prefs::setInt(std::string_view key, int value) { store().setInt(key, value); }
void Prefs::setString(std::string_view key, std::string_view value) { store().setString(key, value); }

std::string userDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and HOME is
  // tried next.
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "ironhold").string();
  const char* home = std::getenv("HOME");
  if (home && home[0]) return (fs::path(home) / ".local" / "share" / "ironhold").string();
  return "ironhold-data";
}

}  // namespace engine
