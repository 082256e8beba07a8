/*
 * Turns the in-memory modules and list into a JSON file per module and one SQLite database.
 * writeModule saves the text that moduleJson builds. writeList fills a temporary database inside
 * one transaction and renames it over the target only once every step has succeeded, so a failed
 * run leaves the previous list in place. Both writers return false and set the error text on
 * failure.
 */
#include "CafWriter.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace CafWriter {

// nlohmann::json throws from dump when a string is not valid UTF-8, so the text fields must be
// UTF-8.
std::string moduleJson(const Module &m)
{
    nlohmann::json j;
    j["format"] = "lnvo3-caf";
    j["formatVersion"] = 1;
    j["id"] = m.cid;
    j["description"] = m.description;
    j["body"] = {{"make", m.make}, {"model", m.model}, {"sensorWidthMm", m.sensorWidthMm}};
    j["lens"] = {{"model", m.lens}, {"focalMin", m.focalMin}, {"focalMax", m.focalMax}};
    // Made an array explicitly, so a module without samples is written with [] and not null.
    nlohmann::json d = nlohmann::json::array();
    for (const Sample &s : m.samples)
        d.push_back({{"focal", s.focal}, {"k1", s.k1}, {"k2", s.k2}, {"k3", s.k3}});
    j["distortion"] = d;
    return j.dump(1);
}

bool writeModule(const Module &m, const std::string &dir, std::string &error)
{
    const std::string path = dir + "/" + m.cid + ".caf";
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    // A stream that failed to open stays in the failed state and ignores the output, so the single
    // test below covers a failed open as well as a failed write. The directory must already exist.
    f << moduleJson(m) << '\n';
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

bool exec(sqlite3 *db, const char *sql, std::string &error)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // SQLite allocates the message, so it is copied first and then released with sqlite3_free.
        error = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Owns one prepared statement that is bound and run once per row. The binders return the object so
// calls can be chained, and their indices start at 1 to match ?1, ?2 and so on. If preparing
// fails, s stays null and run reports false.
struct Insert
{
    sqlite3_stmt *s = nullptr;
    Insert(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Insert() { sqlite3_finalize(s); }
    Insert &text(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as cid + "@1" may be
        // passed.
        sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Insert &null(int i)
    {
        sqlite3_bind_null(s, i);
        return *this;
    }
    Insert &real(int i, double v)
    {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    Insert &integer(int i, long long v)
    {
        sqlite3_bind_int64(s, i, v);
        return *this;
    }
    bool run()
    {
        const bool ok = s && sqlite3_step(s) == SQLITE_DONE;
        // The statement must be reset before it can be bound again. Clearing the bindings keeps a
        // value from one row from leaking into the next.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return ok;
    }
};

// Splits an id such as "C10234a_000" into 10234, "a" and 0. It returns false when the leading C,
// the digits after it or the underscore is missing.
bool parseCid(const std::string &cid, unsigned &number, std::string &letters, unsigned &version)
{
    size_t i = 1, j;
    for (j = i; j < cid.size() && isdigit(static_cast<unsigned char>(cid[j])); ++j) {
    }
    if (cid.empty() || cid[0] != 'C' || j == i)
        return false;
    number = static_cast<unsigned>(std::stoul(cid.substr(i, j - i)));
    const size_t us = cid.find('_', j);
    if (us == std::string::npos)
        return false;
    letters = cid.substr(j, us - j);
    version = static_cast<unsigned>(std::stoul(cid.substr(us + 1)));
    return true;
}

} // namespace

bool writeList(const List &list, const std::string &path, std::string &error)
{
    // Placed beside the target so the rename stays within one file system; the process id keeps
    // two runs from sharing a name.
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    // A leftover with the same name would make the CREATE TABLE statements fail.
    std::remove(tmp.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        error = "cannot create " + tmp;
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return false;
    }
    // The batch ends with BEGIN, so the inserts below share one transaction, which is far quicker
    // than a commit per row. COMMIT follows only if they succeed.
    bool ok = exec(db,
                   "PRAGMA user_version = 1;"
                   "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
                   "CREATE TABLE modules(cid TEXT PRIMARY KEY, body_brand TEXT, body_name TEXT, lens_name TEXT, description TEXT);"
                   "CREATE TABLE entries(raw_id TEXT PRIMARY KEY, cid TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL,"
                   " lens TEXT NULL, focal_min REAL NULL, focal_max REAL NULL, ord INTEGER);"
                   "CREATE TABLE newest(number INTEGER, letters TEXT, version INTEGER);"
                   "CREATE TABLE blacklist(make TEXT, model TEXT);"
                   "CREATE TABLE sensors(make TEXT, model TEXT, crop_factor REAL);"
                   "BEGIN;",
                   error);
    if (ok) {
        Insert meta(db, "INSERT INTO meta VALUES (?1, ?2)");
        ok = meta.text(1, "version").text(2, list.version).run();
        Insert mod(db, "INSERT INTO modules VALUES (?1, ?2, ?3, ?4, ?5)");
        Insert entry(db, "INSERT INTO entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        Insert newest(db, "INSERT INTO newest VALUES (?1, ?2, ?3)");
        long long ord = 0;
        for (const Module &m : list.modules) {
            ok = ok && mod.text(1, m.cid).text(2, m.make).text(3, m.model).text(4, m.lens.empty() ? "" : m.lens)
                           .text(5, m.description).run();
            entry.text(1, m.cid + "@1").text(2, m.cid).text(3, m.make).text(4, m.model);
            // A module for any lens stores NULL in entries but an empty string in modules.
            if (m.lens.empty())
                entry.null(5);
            else
                entry.text(5, m.lens);
            entry.real(6, m.focalMin).real(7, m.focalMax).integer(8, ord++);
            ok = ok && entry.run();
            // Each module's own id also counts as a known version. An id that parseCid cannot
            // split just adds no row; it is not an error.
            unsigned number = 0, version = 0;
            std::string letters;
            if (parseCid(m.cid, number, letters, version))
                ok = ok && newest.integer(1, number).text(2, letters).integer(3, version).run();
        }
        for (const List::Newest &n : list.newest)
            ok = ok && newest.integer(1, n.number).text(2, n.letters).integer(3, n.version).run();
        Insert black(db, "INSERT INTO blacklist VALUES (?1, ?2)");
        for (const auto &b : list.blacklist)
            ok = ok && black.text(1, b.first).text(2, b.second).run();
        Insert sensor(db, "INSERT INTO sensors VALUES (?1, ?2, ?3)");
        for (const Body &b : list.sensors)
            ok = ok && sensor.text(1, b.make).text(2, b.model).real(3, b.cropFactor).run();
        if (!ok)
            error = sqlite3_errmsg(db);
    }
    ok = ok && exec(db, "COMMIT;", error);
    // The statements were finalized at the end of the block above. That has to come first, because
    // sqlite3_close refuses to close while a statement is open.
    sqlite3_close(db);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        ok = false;
    }
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

} // namespace CafWriter
