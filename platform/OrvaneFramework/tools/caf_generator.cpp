// Builds our calibration modules and the module list from the lensfun database.
//
//   orvane-caf-generator --lensfun /usr/share/lensfun/version_1 --out DIR
//                        [--version 1.0.1.0] [--pin CID=Make|Model]... [--blacklist Make|Model]...
//                        [--with-lenses] [--only CID,CID]
//
// Every fixed-lens body becomes one module (lens: any). With --with-lenses, every pair of an
// interchangeable-lens body and a rectilinear lens of its mount becomes one too. --pin gives a
// body a fixed module id (the modules embedded in the application). --only writes just those
// modules into DIR (the list still names them all).
//
// Lensfun's distortion models (poly3, poly5, ptlens) map the corrected radius to the distorted
// one with the radius normalised to half the shorter side of the calibration frame. Ours uses
// the half-diagonal and an even polynomial, so each sample is refitted by least squares over
// r in [0, 1] (weighted by r, i.e. by image area); a pure scale factor is dropped, since the
// engine frames the corrected picture itself.

#include "CafWriter.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A crop of 0 means the database gave none; main then lists no sensor for the body, and
// buildModule leaves the sensor width at 0.
struct Camera
{
    std::string maker, model, mount;
    double crop = 0;
};

// The defaults stand for elements the XML leaves out: a lens without an aspect ratio counts as
// 3:2, and one without a type as rectilinear.
struct LensData
{
    std::string maker, model;
    std::vector<std::string> mounts;
    double crop = 0;
    double aspect = 1.5;
    std::string type = "rectilinear";
    bool fixed = false; // its English name is "fixed lens": the lens of a compact body
    struct Dist
    {
        std::string model;
        double focal = 0, a = 0, b = 0, c = 0, k1 = 0, k2 = 0;
    };
    std::vector<Dist> dist;
};

// Returns the longer side over the shorter, so the result is at least 1: "3:2" and "2:3" both give
// 1.5, and "0.75" gives 1.333. Text that is not a number reads as 0 and falls back to 1.5.
double parseAspect(const QString &s)
{
    const int colon = s.indexOf(':');
    if (colon > 0) {
        const double a = s.left(colon).toDouble(), b = s.mid(colon + 1).toDouble();
        return a > 0 && b > 0 ? std::max(a, b) / std::min(a, b) : 1.5;
    }
    const double v = s.toDouble();
    return v >= 1 ? v : (v > 0 ? 1 / v : 1.5);
}

// Appends to both vectors, so one call per file collects the whole database. A file that cannot be
// opened is skipped; one with broken XML gives a warning, and the entries completed before the
// error are kept.
void readFile(const QString &path, std::vector<Camera> &cameras, std::vector<LensData> &lenses)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader x(&f);
    Camera cam;
    LensData lens;
    // Tells which kind of entry the reader is inside. Elements such as maker also occur with other
    // parents, and those are ignored while this is kNone.
    enum { kNone, kCamera, kLens } in = kNone;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString n = x.name().toString();
            if (n == "camera") {
                in = kCamera;
                // Starts afresh, so nothing carries over from the previous entry when an element
                // is missing.
                cam = Camera();
            } else if (n == "lens") {
                in = kLens;
                lens = LensData();
            } else if (in != kNone && n == "maker" && x.attributes().value("lang").isEmpty()) {
                // Only the name without a lang attribute is taken, because the others are
                // translations. readElementText also consumes the closing tag, so the end branch
                // below does not see it.
                const std::string v = x.readElementText().trimmed().toStdString();
                (in == kCamera ? cam.maker : lens.maker) = v;
            } else if (in != kNone && n == "model" && x.attributes().value("lang").isEmpty()) {
                const std::string v = x.readElementText().trimmed().toStdString();
                (in == kCamera ? cam.model : lens.model) = v;
            } else if (in == kLens && n == "model") {
                // Only names with a lang attribute get here, as the plain one was taken above.
                // Once the flag is set, the short circuit leaves further names unread, and their
                // text passes through the loop without effect.
                lens.fixed = lens.fixed || x.readElementText().trimmed() == "fixed lens";
            } else if (in != kNone && n == "mount") {
                // A body keeps one mount, the last if there are several, while a lens collects
                // every one it names.
                const std::string v = x.readElementText().trimmed().toStdString();
                if (in == kCamera)
                    cam.mount = v;
                else
                    lens.mounts.push_back(v);
            } else if (in != kNone && n == "cropfactor") {
                const double v = x.readElementText().toDouble();
                (in == kCamera ? cam.crop : lens.crop) = v;
            } else if (in == kLens && n == "aspect-ratio") {
                lens.aspect = parseAspect(x.readElementText());
            } else if (in == kLens && n == "type") {
                lens.type = x.readElementText().trimmed().toStdString();
            } else if (in == kLens && n == "distortion") {
                // The calibration is held in attributes. One that is missing reads as 0, so each
                // model sets only the coefficients it uses.
                const auto a = x.attributes();
                LensData::Dist d;
                d.model = a.value("model").toString().toStdString();
                d.focal = a.value("focal").toDouble();
                d.a = a.value("a").toDouble();
                d.b = a.value("b").toDouble();
                d.c = a.value("c").toDouble();
                d.k1 = a.value("k1").toDouble();
                d.k2 = a.value("k2").toDouble();
                lens.dist.push_back(d);
            }
        } else if (x.isEndElement()) {
            const QString n = x.name().toString();
            if (n == "camera" && in == kCamera) {
                // Entries are stored only when complete: a body needs maker and model, a lens
                // needs a model name and at least one distortion sample.
                if (!cam.maker.empty() && !cam.model.empty())
                    cameras.push_back(cam);
                in = kNone;
            } else if (n == "lens" && in == kLens) {
                if (!lens.model.empty() && !lens.dist.empty())
                    lenses.push_back(lens);
                in = kNone;
            }
        }
    }
    if (x.hasError())
        std::fprintf(stderr, "warning: %s: %s\n", qPrintable(path), qPrintable(x.errorString()));
}

// Lensfun's distorted radius for a corrected radius u (both over half the shorter side).
double lensfunRadius(const LensData::Dist &d, double u)
{
    // poly3 and ptlens subtract their coefficients from the linear term, so a radius of 1 maps to
    // exactly 1. poly5 does not: there 1 maps to 1 + k1 + k2.
    if (d.model == "poly3")
        return u * (1 - d.k1 + d.k1 * u * u);
    if (d.model == "poly5")
        return u * (1 + d.k1 * u * u + d.k2 * u * u * u * u);
    if (d.model == "ptlens")
        return u * (d.a * u * u * u + d.b * u * u + d.c * u + 1 - d.a - d.b - d.c);
    // An unknown model counts as no distortion, so its sample is fitted with zero coefficients.
    return u;
}

// Fits s (1 + k1 r^2 + k2 r^4 + k3 r^6) to the lensfun factor over our half-diagonal radius.
bool fitSample(const LensData::Dist &d, double aspect, CafWriter::Sample &out)
{
    // Converts between the two radii. For a 3:2 frame it is sqrt(3.25), about 1.803, so our corner
    // at r = 1 is lensfun's u = 1.803.
    const double diag = std::sqrt(1 + aspect * aspect); // half-diagonal over half the shorter side
    double m[4][5] = {};
    // Starts at 1/200 and not at 0, where the factor would be 0 divided by 0.
    for (int j = 1; j <= 200; ++j) {
        const double r = j / 200.0;
        const double factor = lensfunRadius(d, diag * r) / (diag * r);
        const double basis[4] = {1, r * r, r * r * r * r, r * r * r * r * r * r};
        // Builds the normal equations of the weighted fit: four columns for the unknowns s, s k1,
        // s k2 and s k3, and a fifth for the right-hand side.
        for (int p = 0; p < 4; ++p) {
            for (int q = 0; q < 4; ++q)
                m[p][q] += r * basis[p] * basis[q];
            m[p][4] += r * basis[p] * factor;
        }
    }
    for (int c = 0; c < 4; ++c) { // Gauss-Jordan with partial pivoting
        int piv = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[piv][c]))
                piv = r;
        // Without a usable pivot the system has no single solution, and dividing by it would blow
        // up.
        if (std::fabs(m[piv][c]) < 1e-15)
            return false;
        for (int k = 0; k < 5; ++k)
            std::swap(m[c][k], m[piv][k]);
        // Clears the column in every other row, above as well as below, so only the diagonal is
        // left and each unknown is its fifth column divided by its diagonal.
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int k = 0; k < 5; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    // The constant term is the pure scale, and dividing the rest by it removes it. For poly3 with
    // k1 = 0.01 at 3:2, the factor is 0.99 + 0.01 x 3.25 r^2, so s is 0.99 and our k1 is 0.0325 /
    // 0.99, about 0.032828; k2 and k3 vanish but for rounding noise.
    const double s = m[0][4] / m[0][0];
    // Written as a negation so that NaN is rejected too.
    if (!(s > 0.2))
        return false;
    out.focal = d.focal;
    out.k1 = m[1][4] / m[1][1] / s;
    out.k2 = m[2][4] / m[2][2] / s;
    out.k3 = m[3][4] / m[3][3] / s;
    // Nine decimals hide the noise of the solver, and tiny values become a plain 0.0 where
    // rounding a negative one could give -0.
    const auto tidy = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : std::round(v * 1e9) / 1e9; };
    out.k1 = tidy(out.k1);
    out.k2 = tidy(out.k2);
    out.k3 = tidy(out.k3);
    // A coefficient beyond 2 either way, or NaN, rejects the sample. By then out has been filled
    // in, so callers must go by the return value.
    return std::fabs(out.k1) <= 2 && std::fabs(out.k2) <= 2 && std::fabs(out.k3) <= 2;
}

// Depends only on the bytes of the text, so an id derived from it stays the same between runs and
// platforms, which std::hash does not promise. The multiplication is meant to wrap at 32 bits.
uint32_t fnv1a(const std::string &s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string sanitize(const std::string &s)
{
    std::string out;
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
    // taken for control characters.
    for (char c : s)
        out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    return out;
}

// Fills everything but the id, which the caller assigns afterwards so that rejected modules use
// none up. On false, m is left untouched.
bool buildModule(const Camera &cam, const LensData &lens, bool fixedLens, CafWriter::Module &m)
{
    // The map sorts by focal length, which is what makes the first and last samples the focal
    // range below. If a lens has two calibrations for one focal length, the later usable one wins.
    std::map<double, CafWriter::Sample> samples; // one per focal length
    for (const auto &d : lens.dist) {
        CafWriter::Sample s;
        if (d.focal > 0 && fitSample(d, lens.aspect, s))
            samples[d.focal] = s;
    }
    // A module needs between 1 and 64 usable samples.
    if (samples.empty() || samples.size() > 64)
        return false;
    m.make = sanitize(cam.maker);
    m.model = sanitize(cam.model);
    m.lens = fixedLens ? std::string() : sanitize(lens.model);
    for (const auto &s : samples)
        m.samples.push_back(s.second);
    m.focalMin = m.samples.front().focal;
    m.focalMax = m.samples.back().focal;
    if (cam.crop > 0) {
        // The crop factor compares diagonals with a 36 x 24 mm frame, whose diagonal is 43.27 mm.
        // A crop of 1.5 gives 28.84 mm, and at 3:2 the width is 28.84 x 1.5 / 1.803 = 24 mm,
        // rounded to a thousandth. The aspect comes from the lens entry, as bodies carry none.
        const double diagMm = std::hypot(36.0, 24.0) / cam.crop;
        m.sensorWidthMm = std::round(diagMm * lens.aspect / std::sqrt(1 + lens.aspect * lens.aspect) * 1000) / 1000;
    }
    // EXIF models often repeat the maker ("Canon PowerShot G12").
    const std::string body = m.model.compare(0, m.make.size(), m.make) == 0 ? m.model : m.make + " " + m.model;
    m.description = fixedLens ? body + " (fixed lens), from the lensfun database"
                              : body + " with " + m.lens + ", from the lensfun database";
    return true;
}

void usage()
{
    std::fprintf(stderr, "usage: orvane-caf-generator --lensfun DIR --out DIR [--version a.b.c.d] [--pin CID=Make|Model]...\n"
                         "       [--blacklist Make|Model]... [--with-lenses] [--only CID,CID]\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string lensfunDir, outDir;
    CafWriter::List list;
    std::map<std::string, std::string> pins; // "make|model" -> cid
    std::set<std::string> only;
    bool withLenses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i on to the option's value. At the end of the line it gives an empty string, which
        // for the two directories is caught by the check after the loop.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--lensfun")
            lensfunDir = next();
        else if (a == "--out")
            outDir = next();
        else if (a == "--version")
            list.version = next();
        else if (a == "--with-lenses")
            withLenses = true;
        else if (a == "--pin") {
            const std::string v = next();
            const size_t eq = v.find('=');
            // The comma operator prints the usage and then returns 2, the exit code for bad
            // arguments; later failures return 1.
            if (eq == std::string::npos)
                return usage(), 2;
            // Turned round, because ids are looked up by body: "C10234a_000=Make|Model" is stored
            // under "Make|Model". For a pair made with --with-lenses the key is "Make|Model|Lens".
            pins[v.substr(eq + 1)] = v.substr(0, eq);
        } else if (a == "--blacklist") {
            const std::string v = next();
            const size_t bar = v.find('|');
            if (bar == std::string::npos)
                return usage(), 2;
            list.blacklist.emplace_back(v.substr(0, bar), v.substr(bar + 1));
        } else if (a == "--only") {
            // The added comma ends the last id like the others, so one loop finds them all; empty
            // items, as in "A,,B", are skipped.
            std::string v = next() + ",";
            for (size_t p = 0, q; (q = v.find(',', p)) != std::string::npos; p = q + 1)
                if (q > p)
                    only.insert(v.substr(p, q - p));
        } else {
            return usage(), 2;
        }
    }
    if (lensfunDir.empty() || outDir.empty())
        return usage(), 2;

    std::vector<Camera> cameras;
    std::vector<LensData> lenses;
    // Sorted by name so that runs over the same data see bodies in the same order. That order
    // decides which duplicate is kept and which id gets which letter.
    const QStringList files = QDir(QString::fromStdString(lensfunDir)).entryList({"*.xml"}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        readFile(QString::fromStdString(lensfunDir) + "/" + f, cameras, lenses);
    if (cameras.empty()) {
        std::fprintf(stderr, "no cameras found in %s\n", lensfunDir.c_str());
        return 1;
    }

    // Holds pointers into lenses, so that vector must not grow from here on. A lens with several
    // mounts appears under each of them, and one that is not rectilinear under none, a fixed lens
    // included.
    std::map<std::string, std::vector<const LensData *>> byMount;
    for (const LensData &l : lenses) {
        if (l.type != "rectilinear")
            continue;
        for (const std::string &mount : l.mounts)
            byMount[mount].push_back(&l);
    }
    // Pinned ids are reserved before any is generated, so no other body can be given one.
    std::set<std::string> usedIds;
    for (const auto &p : pins)
        usedIds.insert(p.second);
    auto assignId = [&](const std::string &key) {
        auto pin = pins.find(key);
        if (pin != pins.end())
            return pin->second;
        // Folds the hash into five digits, 10000 to 99999, so different keys can land on the same
        // number.
        const unsigned number = 10000 + fnv1a(key) % 90000;
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "C%u%c_000", number, letter);
            // insert tells whether the id was free. On a clash the next letter is tried: the
            // second key on 12345 gets C12345b_000. After z the result is empty, and the callers
            // leave that module out.
            if (usedIds.insert(buf).second)
                return std::string(buf);
        }
        return std::string();
    };

    std::set<std::string> seenBodies;
    for (const Camera &cam : cameras) {
        const std::string bodyKey = cam.maker + "|" + cam.model;
        // The first entry for a body wins; a repeat would otherwise get a second module and a
        // second sensor row.
        if (!seenBodies.insert(bodyKey).second)
            continue;
        // Done before the lens lookup, so bodies that end up without a module still have their
        // crop factor listed.
        if (cam.crop > 0)
            list.sensors.push_back({cam.maker, cam.model, cam.crop});
        const auto it = byMount.find(cam.mount);
        if (it == byMount.end())
            continue;
        // One fixed lens on the mount marks the body as a compact: the first such lens gives its
        // only module, and other lenses on that mount are not paired with it.
        const auto fixed = std::find_if(it->second.begin(), it->second.end(), [](const LensData *l) { return l->fixed; });
        if (fixed != it->second.end()) {
            CafWriter::Module m;
            if (buildModule(cam, **fixed, true, m)) {
                m.cid = assignId(bodyKey);
                if (!m.cid.empty())
                    list.modules.push_back(m);
            }
        } else if (withLenses) {
            for (const LensData *l : it->second) {
                // The 5% allows for crop factors that differ slightly. On a body with crop 1.5 the
                // limit is 1.575, so a lens measured at 1.53 is used and one at 1.6 is not; one
                // measured at 1.0 covers more than the frame and is used.
                if (l->crop > cam.crop * 1.05)
                    continue; // calibrated on a smaller sensor: does not cover this body's frame
                CafWriter::Module m;
                if (buildModule(cam, *l, false, m)) {
                    m.cid = assignId(bodyKey + "|" + l->model);
                    if (!m.cid.empty())
                        list.modules.push_back(m);
                }
            }
        }
    }
    // A pin that matched no module, for example through a misspelt model, stops the run here,
    // before any output is written.
    for (const auto &p : pins) {
        const bool found = std::any_of(list.modules.begin(), list.modules.end(),
                                       [&](const CafWriter::Module &m) { return m.cid == p.second; });
        if (!found) {
            std::fprintf(stderr, "pinned body not found: %s\n", p.first.c_str());
            return 1;
        }
    }

    // Creates missing parent directories as well; writeModule and writeList expect the directory
    // to exist.
    QDir().mkpath(QString::fromStdString(outDir));
    std::string error;
    int written = 0;
    for (const CafWriter::Module &m : list.modules) {
        if (!only.empty() && !only.count(m.cid))
            continue;
        if (!CafWriter::writeModule(m, outDir, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    // Written after the modules, so a module that fails to write ends the run with the previous
    // list still in place.
    if (!CafWriter::writeList(list, outDir + "/CAFList1010.db", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%zu modules in the list, %d written, %zu bodies with sensors\n", list.modules.size(), written,
                list.sensors.size());
    return 0;
}
