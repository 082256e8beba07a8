#pragma once
// Writes calibration modules (".caf", JSON) and the module list ("CAFList1010.db", SQLite) in
// the formats the framework reads. Used by the generator and by tests that need fixtures.

#include <string>
#include <vector>

namespace CafWriter {

struct Sample
{
    double focal = 0, k1 = 0, k2 = 0, k3 = 0;
};

struct Module
{
    std::string cid;          // C<number><letters>_<version>
    std::string make, model;  // the body, as EXIF writes it
    std::string lens;         // "" for a fixed lens (any lens of the body)
    double sensorWidthMm = 0;
    double focalMin = 0, focalMax = 0;
    std::string description;
    std::vector<Sample> samples;
};

struct Body
{
    std::string make, model;
    double cropFactor = 0;
};

struct List
{
    std::string version = "1.0.0.0";
    std::vector<Module> modules;
    std::vector<Body> sensors;
    std::vector<std::pair<std::string, std::string>> blacklist; // make, model
    // Newer versions known to exist: (number, letters, version).
    struct Newest
    {
        unsigned number;
        std::string letters;
        unsigned version;
    };
    std::vector<Newest> newest;
};

std::string moduleJson(const Module &m);
// <dir>/<cid>.caf
bool writeModule(const Module &m, const std::string &dir, std::string &error);
// Replaces `path` (through a temporary file).
bool writeList(const List &list, const std::string &path, std::string &error);

} // namespace CafWriter
