// "TmpCAFList.db" is downloaded: a hostile SQLite file must load empty or be read safely.
#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Writes each input to a temporary file and opens it twice, as a module list and as a module
// database. When the list loads, a made-up Canon EXIF drives its queries. Their results are
// dropped, since the target checks survival, not answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once per process; the pid keeps parallel fuzzing processes from overwriting each
    // other's file.
    static const std::string path = [] {
        const char *tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-caflist-" + std::to_string(::getpid()) + ".db";
    }();
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, which must reach the file before it is reopened by path.
    std::fclose(f);

    Orvane::CAFList list("probe");
    if (list.LoadDB(path.c_str())) {
        list.GetVersion();
        Orvane::Exif exif;
        exif.SetValue(Orvane::Exif::kMetaDataMakerKey, Orvane::Value("Canon"));
        exif.SetValue(Orvane::Exif::kMetaDataModelKey, Orvane::Value("Canon PowerShot G12"));
        exif.SetValue(Orvane::Exif::kMetaDataFocalLengthKey, Orvane::Value(6.1));
        std::vector<std::string> ids;
        list.GetMatchingModules(exif, ids);
        for (const std::string &id : ids)
            list.IsProfileOutOfDate(list.GetModuleInfo(id).GetValueForKey("cid").AsString());
        list.IsBlacklisted("Canon", "Canon PowerShot G12");
    }
    Orvane::CalibrationModuleDatabase db;
    if (db.Load(path.c_str())) {
        Orvane::Dictionary info;
        db.GetModuleInfo("C36841a_000", info);
    }
    return 0;
}
