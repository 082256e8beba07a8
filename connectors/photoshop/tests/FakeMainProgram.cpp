// Stands in for OrvaneLineavo3 in the connector's tests. It checks how it
// was started and how private the exchange files are, then behaves as
// LNVO3_FAKE_MAIN says:
//   crop       exitCode 0 and the picture without its last column and row
//   fail       exitCode -1
//   nothing    exits without writing
//   crash      dies of SIGSEGV
//   noPicture  exitCode 0, and the picture file removed
//   stray      leaves a temporary file in the exchange folder, writes nothing
// A failed check writes exitCode -1 and says why on stderr. When
// LNVO3_FAKE_MAIN_RECORD names a file, the settings path is written there.
#include "PhotoshopClientDataStructure.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

bool hasMode(const std::string &path, mode_t mode)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == mode && st.st_uid == ::getuid();
}

std::string folderOf(const std::string &path) { return path.substr(0, path.find_last_of('/')); }

} // namespace

int main(int argc, char **argv)
{
    const char *modeText = std::getenv("LNVO3_FAKE_MAIN");
    const std::string mode = modeText ? modeText : "nothing";
    std::string problem;
    if (argc != 5 || std::strcmp(argv[1], "--plugin-name") != 0 || std::strcmp(argv[2], "photoshop") != 0
        || std::strcmp(argv[3], "--process-image") != 0)
        problem = "unexpected arguments";
    const std::string settings = argc == 5 ? argv[4] : "";
    if (const char *record = std::getenv("LNVO3_FAKE_MAIN_RECORD"))
        std::ofstream(record) << settings;
    if (problem.empty() && !hasMode(folderOf(settings), 0700))
        problem = "the exchange folder is not private";
    if (problem.empty() && (!hasMode(settings, 0600) || !hasMode(settings + "-image", 0600)))
        problem = "the exchange files are not private";

    PhotoshopClientDataStructure data;
    data.setSettingsFileName(settings);
    std::unique_ptr<unsigned char[]> pixels;
    if (problem.empty() && (!data.deserialize(&pixels) || !pixels))
        problem = "the exchange files cannot be read: " + data.lastError();
    if (!problem.empty()) {
        std::fprintf(stderr, "fake main program: %s\n", problem.c_str());
        data.setExitCode(-1);
        data.serialize(nullptr, 0, 0, 0);
        return 1;
    }

    if (mode == "crop") {
        const int width = data.pictureWidth(), height = data.pictureHeight(), depth = data.pictureDepth();
        const std::size_t row = std::size_t(width) * 3 * depth / 8;
        data.setExitCode(0);
        // Rows of the source, each one pixel shorter, without the last row.
        return data.serialize(pixels.get(), width - 1, height - 1, depth, row) ? 0 : 1;
    }
    if (mode == "fail") {
        data.setExitCode(-1);
        return data.serialize(nullptr, data.pictureWidth(), data.pictureHeight(), data.pictureDepth()) ? 0 : 1;
    }
    if (mode == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return 1;
    }
    if (mode == "noPicture") {
        data.removeInputPictureFile();
        data.setExitCode(0);
        return data.serialize(nullptr, data.pictureWidth(), data.pictureHeight(), data.pictureDepth()) ? 0 : 1;
    }
    if (mode == "stray") {
        std::string temp = settings + ".XXXXXX";
        const int fd = ::mkstemp(&temp[0]);
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    return 0;
}
