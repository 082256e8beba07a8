/*
 * Reads SQLite lists of calibration modules, reads single modules from JSON, and matches both
 * against a picture's EXIF. CAFList and CalibrationModuleDatabase both open their file through
 * openList, which refuses a file that fails its checks; the first keeps the connection for later
 * queries, the second copies the rows and closes it. A loaded CAFList not named "probe" also
 * publishes a read-only Registry for the whole process, which the static ...InLoadedList calls
 * read. Module ids have one canonical form, made by NormalizeCAFId and checked by parseStrict. A
 * CalibrationModule must load before ValidateImage accepts a picture or GetDistortionAt has
 * samples to blend.
 */
#include "OrvaneFramework/Calibration.h"

#include "OrvaneFramework/Exif.h"
#include "OrvaneFramework/Logging.h"

#include "FileUtil.h"
#include "TextUtil.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace Orvane {

// Keys of the dictionary that CalibrationModuleDatabase::GetModuleInfo fills. A key is absent when
// its column is NULL in the list.
const char *const kModuleBodyBrand = "BodyBrand";
const char *const kModuleBodyName = "BodyName";
const char *const kModuleLensName = "LensName";
const char *const kModuleDescription = "Description";

namespace {

// ---- ids ----

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Strict form: C<digits><a-z>*_<3 digits>.
bool parseStrict(const std::string &id, unsigned &number, std::string &letters, unsigned &version)
{
    // Six characters is the shortest id, such as C1_001: the letters may be missing, the digits
    // may not. "C123ab_007" gives number 123, letters "ab" and version 7.
    if (id.size() < 6 || id[0] != 'C')
        return false;
    size_t i = 1;
    unsigned long long n = 0;
    const size_t digitsStart = i;
    while (i < id.size() && isDigit(id[i])) {
        n = n * 10 + static_cast<unsigned>(id[i] - '0');
        // Checked after each digit, so n never grows past what 64 bits hold: 4294967295 passes,
        // 4294967296 is refused.
        if (n > 0xffffffffull)
            return false;
        ++i;
    }
    if (i == digitsStart)
        return false;
    const size_t lettersStart = i;
    while (i < id.size() && isLower(id[i]))
        ++i;
    // At most 99 letters, so that they and a closing zero fit the char[100] of ParseCAFId.
    if (i - lettersStart > 99)
        return false;
    letters = id.substr(lettersStart, i - lettersStart);
    // The underscore and three digits must end the text exactly; the length test comes first and
    // keeps the indexes in range.
    if (i + 4 != id.size() || id[i] != '_' || !isDigit(id[i + 1]) || !isDigit(id[i + 2]) || !isDigit(id[i + 3]))
        return false;
    // Written only on success, so a refused id leaves the caller's number and version as they
    // were.
    number = static_cast<unsigned>(n);
    version = static_cast<unsigned>((id[i + 1] - '0') * 100 + (id[i + 2] - '0') * 10 + (id[i + 3] - '0'));
    return true;
}

// ---- SQLite ----

struct Db
{
    // Owns the connection. close() may be called repeatedly, as the pointer is cleared each time.
    sqlite3 *db = nullptr;
    ~Db() { close(); }
    void close()
    {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
};

// One prepared statement, finalized with the object. With a null connection or SQL that does not
// prepare, for instance because a table is missing, it stays empty and step() answers false, so
// loops over rows simply do not run.
class Stmt
{
public:
    Stmt(sqlite3 *db, const char *sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr) != SQLITE_OK)
            m_s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(m_s); }
    explicit operator bool() const { return m_s != nullptr; }
    // Parameters count from 1, while result columns count from 0. SQLITE_TRANSIENT makes SQLite
    // copy the text, which is needed because callers may pass a temporary string.
    void bind(int i, const std::string &s) { sqlite3_bind_text(m_s, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void bind(int i, long long v) { sqlite3_bind_int64(m_s, i, v); }
    // True only while a row is ready; the end of the rows and an error both read as false.
    bool step() { return m_s && sqlite3_step(m_s) == SQLITE_ROW; }
    std::string text(int c) const
    {
        // The text is fetched before its byte count, so that the count belongs to the UTF-8 form.
        // NULL gives an empty string; use isNull() where the difference matters.
        const unsigned char *t = sqlite3_column_text(m_s, c);
        return t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(m_s, c))) : std::string();
    }
    bool isNull(int c) const { return sqlite3_column_type(m_s, c) == SQLITE_NULL; }
    double real(int c) const { return sqlite3_column_double(m_s, c); }
    long long integer(int c) const { return sqlite3_column_int64(m_s, c); }

private:
    sqlite3_stmt *m_s = nullptr;
};

// The list may have been downloaded: open read-only, defensive, no trusted schema, and check it
// before use. Only prepared statements touch it.
sqlite3 *openList(const std::string &path, std::string &error)
{
    sqlite3 *db = nullptr;
    // Even a failed open can hand back a handle. Its message must be copied before the handle is
    // closed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // No text, blob or row above 1 MiB is accepted from this connection.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    bool ok = false;
    {
        // An intact file gives a single row "ok"; otherwise the first row describes a problem.
        Stmt check(db, "PRAGMA quick_check");
        ok = check.step() && check.text(0) == "ok";
    }
    if (ok) {
        // The list layout is numbered in user_version, and only layout 1 is read here.
        Stmt version(db, "PRAGMA user_version");
        ok = version.step() && version.integer(0) == 1;
        if (!ok)
            error = "unknown list version";
    } else {
        error = "the list file is damaged";
    }
    if (ok) {
        // All five tables must exist. The "sensors" table is not among them, because LoadDB can do
        // without it.
        Stmt tables(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                        "('meta', 'modules', 'entries', 'newest', 'blacklist')");
        ok = tables.step() && tables.integer(0) == 5;
        if (!ok)
            error = "the list lacks tables";
    }
    if (!ok) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The caller now owns the connection and must close it, which both callers do through Db.
    return db;
}

// The key of a body in the sets and maps. The control character 0x1f keeps make and model apart,
// so that "ab" + "c" and "a" + "bc" give different keys. Insert and look up through this function
// only, or the spellings will not meet.
std::string bodyKey(const std::string &make, const std::string &model)
{
    return Text::canonicalMake(make) + '\x1f' + Text::lower(Text::trim(model));
}

// ---- process-wide list ----

struct Registry
{
    // What the static queries see of the published list. It is filled before it is published and
    // constant afterwards, so readers need no lock while they search it. The owner number tells
    // which CAFList put it there.
    uint64_t owner = 0;
    std::set<std::string> blacklist;
    std::set<std::string> bodies;
    std::map<std::string, double> cropFactors;
};

// Guards the pointer g_registry, not the contents it points to.
std::shared_mutex g_registryLock;
std::shared_ptr<const Registry> g_registry;
// Starts at 1 because owner 0 means that a list has published nothing.
std::atomic<uint64_t> g_nextOwner{1};

// Gives a counted snapshot: the lock is held only for the copy of the pointer, and the data stays
// alive for the caller even if the list is unloaded meanwhile.
std::shared_ptr<const Registry> registry()
{
    std::shared_lock<std::shared_mutex> lock(g_registryLock);
    return g_registry;
}

// A missing value or one that is not text gives an empty string.
std::string exifText(const Exif &exif, const char *key)
{
    const char *s = exif.GetValue(key).AsCStr();
    return s ? Text::trim(s) : std::string();
}

} // namespace

// ---- CAFList ----

struct CAFList::Private
{
    std::string name;
    Db db;
    uint64_t owner = 0;
    // This list's own copies, so that its instance methods answer from its own file whichever list
    // is published.
    std::map<std::string, double> cropFactors;
    std::set<std::string> blacklist;
};

CAFList::CAFList(const char *name) : d(std::make_unique<Private>()) { d->name = name ? name : ""; }
// The owner number travels inside d, so a published list stays published and the new object is the
// one that withdraws it. The source is left with a null d.
CAFList::CAFList(CAFList &&other) noexcept = default;
CAFList &CAFList::operator=(CAFList &&other) noexcept
{
    if (this != &other) {
        UnloadDB();
        d = std::move(other.d);
    }
    return *this;
}
// A moved-from list has a null d, which UnloadDB would dereference.
CAFList::~CAFList()
{
    if (d)
        UnloadDB();
}

// The old list is dropped first, so a failed load leaves this object empty and its former registry
// entry withdrawn.
bool CAFList::LoadDB(const char *utf8Path)
{
    UnloadDB();
    if (!utf8Path)
        return false;
    std::string error;
    d->db.db = openList(utf8Path, error);
    if (!d->db.db) {
        Log("OrvaneFramework", kLogLevelError, "module list not loaded (%s): %s", error.c_str(), utf8Path);
        return false;
    }
    auto reg = std::make_shared<Registry>();
    {
        Stmt s(d->db.db, "SELECT make, model FROM blacklist");
        while (s.step())
            reg->blacklist.insert(bodyKey(s.text(0), s.text(1)));
    }
    {
        // DISTINCT only drops rows spelled alike; the set then folds spellings that share a
        // bodyKey.
        Stmt s(d->db.db, "SELECT DISTINCT make, model FROM entries");
        while (s.step())
            reg->bodies.insert(bodyKey(s.text(0), s.text(1)));
    }
    {
        // Optional table: bodies with a known sensor.
        Stmt s(d->db.db, "SELECT make, model, crop_factor FROM sensors");
        while (s.step()) {
            // A NULL factor reads as 0 and is skipped like any value not above 0, which leaves 0.0
            // free to mean "unknown" in the lookups. If a body appears twice, the later row wins.
            if (s.real(2) > 0)
                reg->cropFactors[bodyKey(s.text(0), s.text(1))] = s.real(2);
        }
    }
    // Copied before reg is moved into the registry below.
    d->cropFactors = reg->cropFactors;
    d->blacklist = reg->blacklist;
    // A list named "probe" can be opened and queried without replacing the list that the rest of
    // the process uses.
    if (d->name != "probe") {
        // Each load takes a fresh number, so an earlier list cannot mistake this registry for its
        // own.
        d->owner = g_nextOwner.fetch_add(1);
        reg->owner = d->owner;
        std::unique_lock<std::shared_mutex> lock(g_registryLock);
        g_registry = std::move(reg);
    }
    return true;
}

// Withdraws the registry only if it is still this list's. If list A published as owner 1 and list
// B then as owner 2, unloading A leaves B's data in place.
void CAFList::UnloadDB()
{
    d->db.close();
    d->cropFactors.clear();
    d->blacklist.clear();
    if (d->owner) {
        std::unique_lock<std::shared_mutex> lock(g_registryLock);
        if (g_registry && g_registry->owner == d->owner)
            g_registry.reset();
        d->owner = 0;
    }
}

bool CAFList::IsLoaded() const { return d && d->db.db; }

// Empty when the list is not loaded or has no such row: a Stmt on a null connection never gives a
// row.
std::string CAFList::GetVersion() const
{
    Stmt s(d->db.db, "SELECT value FROM meta WHERE key = 'version'");
    return s.step() ? s.text(0) : std::string();
}

// Walks all entries and compares names here rather than in SQL, since the make and model rules
// live in the Text helpers. The result is cleared first, so it is empty whenever the answer is
// false. Matches come in the list's own order, with raw_id settling ties.
bool CAFList::GetMatchingModules(const Exif &exif, std::vector<std::string> &rawIds) const
{
    rawIds.clear();
    const std::string make = exifText(exif, Exif::kMetaDataMakerKey);
    const std::string model = exifText(exif, Exif::kMetaDataModelKey);
    if (make.empty() || model.empty() || !d->db.db)
        return false;
    const std::string lens = exifText(exif, Exif::kMetaDataLensModelKey);
    bool haveFocal = false;
    const double focal = exif.GetValue(Exif::kMetaDataFocalLengthKey).AsDouble(&haveFocal);
    // A focal length of 0 or less counts as unknown, and the range test is then skipped.
    haveFocal = haveFocal && focal > 0;
    Stmt s(d->db.db, "SELECT raw_id, make, model, lens, focal_min, focal_max FROM entries ORDER BY ord, raw_id");
    while (s.step()) {
        if (Text::canonicalMake(s.text(1)) != Text::canonicalMake(make) || !Text::sameName(s.text(2), model))
            continue;
        // An entry with a NULL lens fits any lens.
        if (!s.isNull(3) && !Text::sameName(s.text(3), lens))
            continue;
        // An entry lacking either bound fits any focal length. The margin of 1e-6 only absorbs
        // rounding: a 24 to 70 entry takes 70.0000001 but not 70.1.
        if (haveFocal && !s.isNull(4) && !s.isNull(5) && (focal < s.real(4) - 1e-6 || focal > s.real(5) + 1e-6))
            continue;
        rawIds.push_back(s.text(0));
    }
    return !rawIds.empty();
}

// Looks up raw_id exactly as stored, without normalizing it. The result holds just "cid", or
// nothing for an unknown id.
Dictionary CAFList::GetModuleInfo(const std::string &rawId) const
{
    Dictionary info;
    Stmt s(d->db.db, "SELECT cid FROM entries WHERE raw_id = ?1");
    if (s) {
        s.bind(1, rawId);
        if (s.step())
            info.SetValueForKey("cid", Value(s.text(0)));
    }
    return info;
}

// Compares the version in the id with the highest one listed for the same number and letters. With
// 5 as the newest, C12ab_003 is out of date and C12ab_005 is not. An invalid id or one not listed
// answers false.
bool CAFList::IsProfileOutOfDate(const std::string &cid) const
{
    unsigned number = 0, version = 0;
    char letters[100] = {0};
    if (!ParseCAFId(cid, number, letters, version))
        return false;
    Stmt s(d->db.db, "SELECT max(version) FROM newest WHERE number = ?1 AND letters = ?2");
    if (!s)
        return false;
    s.bind(1, static_cast<long long>(number));
    s.bind(2, std::string(letters));
    // max() gives one row even when nothing matches, with NULL in it, so a successful step alone
    // does not prove a match.
    return s.step() && !s.isNull(0) && s.integer(0) > static_cast<long long>(version);
}

bool CAFList::IsBlacklisted(const std::string &make, const std::string &model) const
{
    return d->blacklist.count(bodyKey(make, model)) != 0;
}

// Asks the entries table by the same name rules as GetMatchingModules, not through bodyKey.
bool CAFList::HasBody(const std::string &make, const std::string &model) const
{
    Stmt s(d->db.db, "SELECT make, model FROM entries");
    while (s.step()) {
        if (Text::canonicalMake(s.text(0)) == Text::canonicalMake(make) && Text::sameName(s.text(1), model))
            return true;
    }
    return false;
}

// 0.0 means unknown, as LoadDB stores only factors above 0.
double CAFList::GetBodyCropFactor(const std::string &make, const std::string &model) const
{
    auto it = d->cropFactors.find(bodyKey(make, model));
    return it == d->cropFactors.end() ? 0.0 : it->second;
}

// Accepts every spelling that NormalizeCAFId can repair. On failure the outputs are left
// untouched; `letters` may be null when they are not wanted.
bool CAFList::ParseCAFId(const std::string &id, unsigned &number, char letters[100], unsigned &version)
{
    const std::string canonical = NormalizeCAFId(id);
    std::string l;
    if (canonical.empty() || !parseStrict(canonical, number, l, version))
        return false;
    if (letters) {
        // The whole buffer is zeroed first, so the letters, at most 99, always end with a zero.
        std::fill(letters, letters + 100, '\0');
        std::copy(l.begin(), l.end(), letters);
    }
    return true;
}

std::string CAFList::NormalizeCAFId(const std::string &rawId)
{
    std::string id = Text::trim(rawId);
    if (id.size() > 200)
        return std::string();
    // The extension goes before the '@' part, which must be digits up to the end of the text.
    if (Text::endsWithNoCase(id, ".caf"))
        id.resize(id.size() - 4);
    const size_t at = id.find('@');
    if (at != std::string::npos) {
        if (at + 1 >= id.size() || !std::all_of(id.begin() + static_cast<long>(at) + 1, id.end(), isDigit))
            return std::string();
        id.resize(at);
    }
    if (id.empty() || (id[0] != 'C' && id[0] != 'c'))
        return std::string();
    size_t i = 1;
    std::string out = "C";
    while (i < id.size() && isDigit(id[i]))
        out += id[i++];
    if (out.size() == 1)
        return std::string();
    while (i < id.size() && ((id[i] >= 'a' && id[i] <= 'z') || (id[i] >= 'A' && id[i] <= 'Z')))
        out += static_cast<char>(id[i++] | 0x20);
    if (i >= id.size() || id[i] != '_')
        return std::string();
    ++i;
    const std::string ver = id.substr(i);
    if (ver.empty() || ver.size() > 3 || !std::all_of(ver.begin(), ver.end(), isDigit))
        return std::string();
    // Pads the version to three digits: "7" becomes "007".
    out += '_' + std::string(3 - ver.size(), '0') + ver;
    unsigned n = 0, v = 0;
    std::string l;
    // The strict parse still refuses what the steps above let through: a number above 32 bits or
    // more than 99 letters.
    return parseStrict(out, n, l, v) ? out : std::string();
}

// Canonical form only: "c12_1" is refused here although NormalizeCAFId would turn it into
// "C12_001".
bool CAFList::IsValidModuleId(const std::string &cid)
{
    unsigned n = 0, v = 0;
    std::string l;
    return parseStrict(cid, n, l, v);
}

// False also when no list is published.
bool CAFList::IsBodyBlacklistedInLoadedList(const std::string &make, const std::string &model)
{
    auto reg = registry();
    return reg && reg->blacklist.count(bodyKey(make, model)) != 0;
}

// A body counts as calibrated when at least one entry of the published list names it.
bool CAFList::IsBodyCalibratedInLoadedList(const std::string &make, const std::string &model)
{
    auto reg = registry();
    return reg && reg->bodies.count(bodyKey(make, model)) != 0;
}

double CAFList::GetBodyCropFactorInLoadedList(const std::string &make, const std::string &model)
{
    auto reg = registry();
    if (!reg)
        return 0.0;
    auto it = reg->cropFactors.find(bodyKey(make, model));
    return it == reg->cropFactors.end() ? 0.0 : it->second;
}

// ---- CalibrationModuleDatabase ----

struct CalibrationModuleDatabase::Private
{
    // Keyed by the cid as the list spells it; a repeated cid keeps its last row.
    std::map<std::string, Dictionary> modules;
};

CalibrationModuleDatabase::CalibrationModuleDatabase() : d(std::make_unique<Private>()) {}
CalibrationModuleDatabase::CalibrationModuleDatabase(CalibrationModuleDatabase &&) noexcept = default;
CalibrationModuleDatabase &CalibrationModuleDatabase::operator=(CalibrationModuleDatabase &&) noexcept = default;
CalibrationModuleDatabase::~CalibrationModuleDatabase() = default;

bool CalibrationModuleDatabase::Load(const char *utf8Path)
{
    // Starts from an empty database, so a failed load leaves no modules of an earlier list.
    d = std::make_unique<Private>();
    if (!utf8Path)
        return false;
    std::string error;
    // Declared before the statement, so the statement is finalized first and the connection closes
    // on every return.
    Db db;
    db.db = openList(utf8Path, error);
    if (!db.db)
        return false;
    Stmt s(db.db, "SELECT cid, body_brand, body_name, lens_name, description FROM modules");
    if (!s)
        return false;
    while (s.step()) {
        Dictionary info;
        const char *keys[] = {kModuleBodyBrand, kModuleBodyName, kModuleLensName, kModuleDescription};
        for (int c = 0; c < 4; ++c) {
            // Column 0 is the cid, so key c belongs to column c + 1.
            if (!s.isNull(c + 1))
                info.SetValueForKey(keys[c], Value(s.text(c + 1)));
        }
        d->modules[s.text(0)] = info;
    }
    return true;
}

// The given id is normalized but the stored ones are not, so a module is found only if the list
// holds its cid in canonical form. The entries are merged into `info`: keys already there are
// overwritten, others stay, and nothing changes when the module is unknown.
bool CalibrationModuleDatabase::GetModuleInfo(const std::string &cid, Dictionary &info) const
{
    auto it = d->modules.find(CAFList::NormalizeCAFId(cid));
    if (it == d->modules.end())
        return false;
    info.AddEntriesFromDictionary(it->second);
    return true;
}

// ---- CalibrationModule ----

struct CalibrationModule::Private
{
    // The fields below are filled together at the end of LoadFromText. A text it refuses clears
    // only `loaded`, and the rest keeps its earlier values, so check IsLoaded before using them.
    std::string path;
    bool loaded = false;
    std::string id;
    std::string make, model, lens;
    double sensorWidth = 0, focalMin = 0, focalMax = 0;
    std::vector<DistortionSample> samples;
};

CalibrationModule::CalibrationModule(const char *utf8Path) : d(std::make_unique<Private>()) { d->path = utf8Path ? utf8Path : ""; }
CalibrationModule::~CalibrationModule() = default;

bool CalibrationModule::Load()
{
    std::string text;
    // Modules are small; a larger file is not one of ours.
    if (d->path.empty() || !File::readAll(d->path, text, 1u << 20)) {
        Log("OrvaneFramework", kLogLevelError, "calibration module not readable: %s", d->path.c_str());
        return false;
    }
    // The file name without ".caf" must equal the id inside the file. It is not normalized:
    // "c12ab_3.caf" does not match the id "C12ab_003".
    std::string base = File::baseName(d->path);
    if (Text::endsWithNoCase(base, ".caf"))
        base.resize(base.size() - 4);
    std::string error;
    if (!LoadFromText(text, base, &error)) {
        Log("OrvaneFramework", kLogLevelError, "calibration module not valid (%s): %s", error.c_str(), d->path.c_str());
        return false;
    }
    return true;
}

// Checks everything into local variables and stores it only once the whole text has passed, so a
// refused text never leaves a half-filled module. An empty expectedId skips the comparison with
// the file name.
bool CalibrationModule::LoadFromText(const std::string &text, const std::string &expectedId, std::string *error)
{
    auto fail = [&](const char *why) {
        if (error)
            *error = why;
        d->loaded = false;
        return false;
    };
    if (text.size() > (1u << 20))
        return fail("file too large");
    // With exceptions switched off, malformed text gives a discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return fail("not JSON");
    // The pointer refers into the parsed document, so it is valid only as long as j lives. Null
    // means missing or not a string.
    auto str = [](const nlohmann::json &o, const char *k) -> const std::string * {
        auto it = o.find(k);
        return it != o.end() && it->is_string() ? it->get_ptr<const std::string *>() : nullptr;
    };
    // Refuses a missing, non-numeric or non-finite value, so the range checks below never meet a
    // NaN.
    auto num = [](const nlohmann::json &o, const char *k, double &out) {
        auto it = o.find(k);
        if (it == o.end() || !it->is_number())
            return false;
        out = it->get<double>();
        return std::isfinite(out);
    };
    const std::string *format = str(j, "format");
    double formatVersion = 0;
    if (!format || *format != "lnvo3-caf" || !num(j, "formatVersion", formatVersion) || formatVersion != 1)
        return fail("unknown format");
    const std::string *id = str(j, "id");
    if (!id || !CAFList::IsValidModuleId(*id))
        return fail("invalid id");
    if (!expectedId.empty() && *id != expectedId)
        return fail("the id differs from the file name");
    auto body = j.find("body");
    auto lens = j.find("lens");
    auto dist = j.find("distortion");
    if (body == j.end() || !body->is_object() || lens == j.end() || !lens->is_object() || dist == j.end() ||
        !dist->is_array())
        return fail("missing sections");
    const std::string *make = str(*body, "make");
    const std::string *model = str(*body, "model");
    const std::string *lensModel = str(*lens, "model");
    if (!make || !model || Text::trim(*make).empty() || Text::trim(*model).empty())
        return fail("missing body");
    double sensor = 0, fmin = 0, fmax = 0;
    // The width is optional and stays 0 when absent. If the key is there, it must be a number from
    // 0 to 1000.
    if (body->contains("sensorWidthMm") && (!num(*body, "sensorWidthMm", sensor) || sensor < 0 || sensor > 1000))
        return fail("invalid sensor width");
    // Equal bounds are allowed, as for a lens with one focal length.
    if (!num(*lens, "focalMin", fmin) || !num(*lens, "focalMax", fmax) || fmin <= 0 || fmax < fmin || fmax > 100000)
        return fail("invalid focal range");
    if (dist->empty() || dist->size() > 64)
        return fail("1 to 64 distortion samples");
    std::vector<DistortionSample> samples;
    for (const auto &e : *dist) {
        DistortionSample s;
        if (!e.is_object() || !num(e, "focal", s.focal) || s.focal <= 0 || !num(e, "k1", s.k1) || !num(e, "k2", s.k2) ||
            !num(e, "k3", s.k3))
            return fail("invalid distortion sample");
        if (std::fabs(s.k1) > 2 || std::fabs(s.k2) > 2 || std::fabs(s.k3) > 2)
            return fail("distortion coefficient out of range");
        samples.push_back(s);
    }
    // GetDistortionAt relies on ascending focal lengths, and the file may list them in any order.
    std::sort(samples.begin(), samples.end(), [](const DistortionSample &a, const DistortionSample &b) { return a.focal < b.focal; });
    d->id = *id;
    d->make = Text::trim(*make);
    d->model = Text::trim(*model);
    d->lens = lensModel ? Text::trim(*lensModel) : std::string();
    d->sensorWidth = sensor;
    d->focalMin = fmin;
    d->focalMax = fmax;
    d->samples = std::move(samples);
    d->loaded = true;
    return true;
}

bool CalibrationModule::IsLoaded() const { return d->loaded; }
std::string CalibrationModule::GetModuleID() const { return d->id; }
const std::string &CalibrationModule::GetPath() const { return d->path; }
const std::string &CalibrationModule::GetBodyMake() const { return d->make; }
const std::string &CalibrationModule::GetBodyModel() const { return d->model; }
const std::string &CalibrationModule::GetLensModel() const { return d->lens; }
double CalibrationModule::GetSensorWidthMm() const { return d->sensorWidth; }
double CalibrationModule::GetFocalMin() const { return d->focalMin; }
double CalibrationModule::GetFocalMax() const { return d->focalMax; }
const std::vector<CalibrationModule::DistortionSample> &CalibrationModule::GetDistortionSamples() const { return d->samples; }

// Blends linearly between the two samples around `focal`. With k1 = -0.02 at 24 and 0.01 at 70,
// focal 47 gives t = 23 / 46 = 0.5 and k1 = -0.005. Outside the sampled range nothing is
// extrapolated: the end sample is returned as it is, with its own focal length. Without samples
// the result is a default one.
CalibrationModule::DistortionSample CalibrationModule::GetDistortionAt(double focal) const
{
    const auto &s = d->samples;
    if (s.empty())
        return DistortionSample();
    // Written as a negated comparison so that NaN also takes the first sample.
    if (!(focal > s.front().focal))
        return s.front();
    if (focal >= s.back().focal)
        return s.back();
    for (size_t i = 1; i < s.size(); ++i) {
        // The first sample at or above `focal` is the upper neighbour; the one before it lies
        // below.
        if (focal <= s[i].focal) {
            const double span = s[i].focal - s[i - 1].focal;
            const double t = span > 0 ? (focal - s[i - 1].focal) / span : 0.0;
            DistortionSample r;
            r.focal = focal;
            r.k1 = s[i - 1].k1 + t * (s[i].k1 - s[i - 1].k1);
            r.k2 = s[i - 1].k2 + t * (s[i].k2 - s[i - 1].k2);
            r.k3 = s[i - 1].k3 + t * (s[i].k3 - s[i - 1].k3);
            return r;
        }
    }
    return s.back();
}

// Decides from the EXIF alone. Make and model must match; the lens is compared only if the module
// names one.
bool CalibrationModule::ValidateImage(const Exif &exif, const Image *image) const
{
    (void)image;
    if (!d->loaded)
        return false;
    if (Text::canonicalMake(exifText(exif, Exif::kMetaDataMakerKey)) != Text::canonicalMake(d->make) ||
        !Text::sameName(exifText(exif, Exif::kMetaDataModelKey), d->model))
        return false;
    if (!d->lens.empty() && !Text::sameName(exifText(exif, Exif::kMetaDataLensModelKey), d->lens))
        return false;
    bool haveFocal = false;
    const double focal = exif.GetValue(Exif::kMetaDataFocalLengthKey).AsDouble(&haveFocal);
    // A wider margin than in GetMatchingModules: a 24 to 70 module accepts 23 to 71. A picture
    // without a positive focal length passes.
    if (haveFocal && focal > 0 && (focal < d->focalMin - 1.0 || focal > d->focalMax + 1.0))
        return false;
    return true;
}

} // namespace Orvane
