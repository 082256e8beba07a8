// The Photoshop connector as a host plug-in uses it: the test loads a copy
// of the library from a scratch installation whose bin/OrvaneLineavo3 is the
// fake main program (or the real one), and calls the exported functions.
#include "ConnectorWindows.h"
#include "PhotoshopDialogs.h"
#include "PhotoshopLogger.h"
#include "PhotoshopPluginInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string &path)
{
    // Binary mode matters because the connector library itself is copied through here. A missing
    // file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void makeFolders(const std::string &path)
{
    // Makes every prefix in turn: for "/a/b" first "/a", then, with `at` at npos, the whole path.
    // The test for the end comes after mkdir for that last step. Folders that exist already just
    // make mkdir fail, which is ignored.
    for (std::size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
        ::mkdir(path.substr(0, at).c_str(), 0700);
        if (at == std::string::npos)
            break;
    }
}

std::vector<std::string> folderEntries(const std::string &path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives the same empty list as an empty one. The names come in
    // readdir's order, unsorted.
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// "<seconds>: <text>" -> "<text>"; "" when the line has no time.
std::string lineText(const std::string &line)
{
    // The first character that is no digit must be the colon itself. "12: text" has both at index
    // 2 and gives "text"; "ab: text" has them at 0 and 2 and gives "".
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0 || line.find_first_not_of("0123456789") != colon)
        return std::string();
    return line.substr(colon + 2);
}

// The name must match the one the application's constructor gives its logger, or the tests would
// read another file.
std::string logPath() { return getLogFilePath("OrvanePhotoshop"); }

std::string logsFolder()
{
    const std::string path = logPath();
    return path.substr(0, path.find_last_of('/'));
}

void writeUserSettings(const std::string &generalLines)
{
    // XDG_CONFIG_HOME must be set to an absolute path, since userSettingsPath would otherwise look
    // under HOME and miss this file. "[General]" is put in front because keys outside that section
    // are not found.
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Orvane Labs/lnvo3";
    makeFolders(folder);
    writeFile(folder + "/Data.plist", "[General]\n" + generalLines);
}

void removeUserSettings() { ::unlink((std::string(std::getenv("XDG_CONFIG_HOME")) + "/Orvane Labs/lnvo3/Data.plist").c_str()); }

// A scratch installation: lib/ with a copy of the connector, bin/ with the
// given main program (none: ""), share/lnvo3/Licenses/, and tmp/ for TMPDIR.
struct Installation
{
    explicit Installation(const std::string &mainProgram)
    {
        // mkdtemp writes the final name over the X's, so it needs a buffer it may change.
        std::string pattern = std::string(std::getenv("TMPDIR")) + "/install-XXXXXX";
        root = ::mkdtemp(&pattern[0]);
        makeFolders(root + "/lib");
        makeFolders(root + "/bin");
        makeFolders(root + "/share/lnvo3/Licenses");
        makeFolders(root + "/tmp");
        library = root + "/lib/libPhotoshopPlugin-connectorlnvo3.so";
        // A real copy, not a link: dlopen recognises a loaded library by its file, so a link could
        // lead back to a copy that is already loaded, along with its global state.
        writeFile(library, readFile(CONNECTOR_LIBRARY_PATH));
        if (!mainProgram.empty())
            ::symlink(mainProgram.c_str(), (root + "/bin/OrvaneLineavo3").c_str());
    }
    std::string exchangeFolder() const { return root + "/tmp"; }

    std::string root;
    std::string library;
};

// The fake host: the exported functions of one loaded copy.
struct Host
{
    explicit Host(const Installation &installation)
    {
        // RTLD_NOW makes an unresolved function fail here instead of at its first call, and
        // RTLD_LOCAL keeps the copy's symbols out of the global lookup.
        handle = ::dlopen(installation.library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        resolve(create, "createPhotoshopPluginApplication");
        resolve(current, "getPhotoshopPluginApplication");
        resolve(destroy, "deletePhotoshopPluginApplication");
        resolve(start, "doStart");
        resolve(size, "getSize");
        resolve(imageData, "getImageData");
        resolve(pluginData, "getPluginData");
        resolve(deleteImage, "deleteImageData");
        resolve(deleteProfile, "deleteICCProfileData");
        resolve(about, "showAboutDialog");
        resolve(windows, "headlessConnectorWindows");
    }
    ~Host()
    {
        if (handle)
            ::dlclose(handle);
    }
    template <class F>
    void resolve(F &function, const char *name)
    {
        function = reinterpret_cast<F>(::dlsym(handle, name));
        // Names are collected instead of stopping at the first, so one failed test reports all
        // that are absent.
        if (!function)
            missing += std::string(name) + " ";
    }
    bool loaded() const { return handle && missing.empty(); }

    void *handle = nullptr;
    std::string missing;
    // Taking the types from the declarations makes a changed signature show up when the test is
    // compiled, which a hand-written function type would not.
    decltype(&createPhotoshopPluginApplication) create = nullptr;
    decltype(&getPhotoshopPluginApplication) current = nullptr;
    decltype(&deletePhotoshopPluginApplication) destroy = nullptr;
    decltype(&doStart) start = nullptr;
    decltype(&getSize) size = nullptr;
    decltype(&getImageData) imageData = nullptr;
    decltype(&getPluginData) pluginData = nullptr;
    decltype(&deleteImageData) deleteImage = nullptr;
    decltype(&deleteICCProfileData) deleteProfile = nullptr;
    decltype(&showAboutDialog) about = nullptr;
    decltype(&headlessConnectorWindows) windows = nullptr;
};

// The host's image: 4 x 3 RGB at 8 bits, with a profile and plug-in data.
struct HostImage
{
    HostImage()
    {
        // The 36 bytes run from 1 to 35 x 5 + 1 = 176 and are all different, so a shifted row or
        // column cannot pass a comparison.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 5 + 1);
    }
    static constexpr int width = 4, height = 3, depth = 8;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(width * 3 * height);
    // The zero byte inside this block and the next would cut either short if it were handled as a
    // C string on the way.
    std::vector<unsigned char> profile = {'i', 'c', 'c', 0, 1};
    std::vector<unsigned char> pluginData = {9, 8, 7, 0, 6};
};

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *tmp = std::getenv("TMPDIR");
        ASSERT_TRUE(tmp && *tmp) << "run through the test runner";
        // runFilter points TMPDIR at the installation under test; the saved value brings back the
        // runner's own folder.
        m_oldTmpdir = tmp;
        // The log test at the end of a run needs this folder, and one test removes it, so each
        // test makes it anew. Stored settings are dropped so that a language from an earlier test
        // does not carry over.
        makeFolders(logsFolder());
        removeUserSettings();
    }
    void TearDown() override
    {
        ::setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
        ::unsetenv("LNVO3_FAKE_MAIN");
        ::unsetenv("LNVO3_FAKE_MAIN_RECORD");
    }

    // Runs one filter run on the host image; the object stays current.
    std::int32_t runFilter(Host &host, const Installation &installation, const char *mode, bool showUI = false,
                           const std::string &tmpdir = std::string())
    {
        ::setenv("LNVO3_FAKE_MAIN", mode, 1);
        ::setenv("TMPDIR", tmpdir.empty() ? installation.exchangeFolder().c_str() : tmpdir.c_str(), 1);
        // The application keeps pointers into m_image. That works because the fixture outlives the
        // Host objects, which are local to the test bodies.
        CPhotoshopPluginApplication *app = host.create(
            "24.1", "photo.psd", "<x:xmpmeta/>", showUI, m_image.pixels.data(), m_image.width, m_image.height,
            m_image.depth, m_image.profile.data(), m_image.profile.size(), m_image.pluginData.data(),
            m_image.pluginData.size());
        // 1 is no PhotoshopResultCode, so a failed creation cannot be mistaken for an outcome a
        // test expects.
        const std::int32_t code = app ? host.start(app) : 1;
        ::setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
        return code;
    }

    HostImage m_image;
    std::string m_oldTmpdir;
};

struct OutcomeCase
{
    const char *name;
    const char *mode; // LNVO3_FAKE_MAIN; "missing": no main program at all
    // 0 also selects the branch that checks the cropped picture; other codes expect no result at
    // all.
    std::int32_t code;
    const char *logLine; // a line the log must hold, or null
};

class FakeMainProgramOutcome : public ConnectorTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(FakeMainProgramOutcome, CodeImageAndCleanFolder)
{
    const OutcomeCase c = GetParam();
    const bool missing = std::strcmp(c.mode, "missing") == 0;
    // An empty name leaves bin/ without a program, so the launch itself fails and the code preset
    // in the record is what comes back.
    Installation installation(missing ? std::string() : FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << ::dlerror() << " " << host.missing;

    EXPECT_EQ(runFilter(host, installation, c.mode), c.code);
    CPhotoshopPluginApplication *app = host.current();
    // The object stays current after a failed run too; only the delete call further down removes
    // it.
    ASSERT_TRUE(app);
    // Nothing of the run is left: no folder, no stray file.
    EXPECT_EQ(folderEntries(installation.exchangeFolder()), std::vector<std::string>());

    std::int32_t width = 0, height = 0;
    std::uint64_t size = 0;
    unsigned char *block = nullptr;
    // Starts at 1 so that the failure branch can see it being set to 0. The pointer has to start
    // as null, because getPluginData frees what it points to.
    std::uint64_t blockSize = 1;
    if (c.code == 0) {
        EXPECT_TRUE(host.size(app, &width, &height));
        EXPECT_EQ(width, m_image.width - 1);
        EXPECT_EQ(height, m_image.height - 1);
        const unsigned char *pixels = host.imageData(app, &size);
        // The crop leaves 3 x 2 pixels, so 3 x 3 x 2 = 18 bytes.
        ASSERT_EQ(size, std::uint64_t((m_image.width - 1) * 3 * (m_image.height - 1)));
        // Rows are compared one by one because their lengths differ: row 1 begins at byte 9 of the
        // result but at byte 12 of the source.
        for (int y = 0; y < m_image.height - 1; ++y)
            EXPECT_EQ(0, std::memcmp(pixels + y * (m_image.width - 1) * 3, &m_image.pixels[y * m_image.width * 3],
                                     (m_image.width - 1) * 3)) << "row " << y;
        // The fake program does not touch this block, so it must come back byte for byte. It still
        // belongs to the application and is not freed here.
        host.pluginData(app, &block, &blockSize);
        ASSERT_TRUE(block);
        EXPECT_EQ(std::vector<unsigned char>(block, block + blockSize), m_image.pluginData);
        host.deleteProfile(app);
        // With the result's pixels gone the getters answer from the source, so the checks below
        // hold for both branches.
        host.deleteImage(app);
    } else {
        host.pluginData(app, &block, &blockSize);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(blockSize, 0u);
    }
    // The source image again.
    EXPECT_FALSE(host.size(app, &width, &height));
    EXPECT_EQ(width, m_image.width);
    EXPECT_EQ(height, m_image.height);
    // The same address, not just equal bytes: the host's buffer is handed back without a copy.
    EXPECT_EQ(host.imageData(app, &size), m_image.pixels.data());
    EXPECT_EQ(size, m_image.pixels.size());

    host.destroy();
    EXPECT_EQ(host.current(), nullptr);
    if (c.logLine) {
        bool found = false;
        // Compared as a beginning only, because the crash line ends in a status number that is not
        // fixed.
        for (const std::string &line : lines(readFile(logPath())))
            found = found || lineText(line).rfind(c.logLine, 0) == 0;
        EXPECT_TRUE(found) << "no \"" << c.logLine << "\" in\n" << readFile(logPath());
    }
}

// The first field becomes part of the test's name, so it must be unique and made of letters and
// digits. The log line is null where the code and the empty folder say enough.
INSTANTIATE_TEST_SUITE_P(
    Table, FakeMainProgramOutcome,
    ::testing::Values(OutcomeCase {"croppedPicture", "crop", 0, "exitCode = 0"},
                      OutcomeCase {"failure", "fail", -17, "result = controlErr;"},
                      OutcomeCase {"exitsWithoutWriting", "nothing", -128, "result = userCanceledErr;"},
                      OutcomeCase {"crashes", "crash", -128,
                                   "Standalone process - failed to wait of complete, error code: "},
                      OutcomeCase {"successWithoutPicture", "noPicture", -108, "exitCode = 0"},
                      OutcomeCase {"leavesAStrayFile", "stray", -128, nullptr},
                      OutcomeCase {"missing", "missing", -128, "exitCode = 3"}),
    [](const ::testing::TestParamInfo<OutcomeCase> &info) { return std::string(info.param.name); });

TEST_F(ConnectorTest, BeforeAnyRunTheSourceImageIsAnswered)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    // No file name, metadata, profile or plug-in data this time, so run has to leave these
    // optional entries out of the record.
    CPhotoshopPluginApplication *app =
        host.create("24.1", "", "", false, m_image.pixels.data(), m_image.width, m_image.height, m_image.depth,
                    nullptr, 0, nullptr, 0);
    ASSERT_TRUE(app);
    std::int32_t width = 0, height = 0;
    EXPECT_FALSE(host.size(app, &width, &height));
    EXPECT_EQ(width, m_image.width);
    EXPECT_EQ(height, m_image.height);
    std::uint64_t size = 0;
    EXPECT_EQ(host.imageData(app, &size), m_image.pixels.data());
    EXPECT_EQ(size, m_image.pixels.size());

    // A failed run leaves an earlier result in place.
    ::setenv("TMPDIR", installation.exchangeFolder().c_str(), 1);
    ::setenv("LNVO3_FAKE_MAIN", "crop", 1);
    // start is called on the same object both times. runFilter would create a new one and lose the
    // result whose survival is tested here.
    ASSERT_EQ(host.start(app), 0);
    ::setenv("LNVO3_FAKE_MAIN", "fail", 1);
    EXPECT_EQ(host.start(app), -17);
    EXPECT_TRUE(host.size(app, &width, &height));
    EXPECT_EQ(width, m_image.width - 1);
    host.destroy();
}

TEST_F(ConnectorTest, TemporaryFolderWithTrailingSlashGivesNoDoubledSlash)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    // Lies beside tmp/, not in it, so it outlives the exchange folder and can be read after the
    // run.
    const std::string record = installation.root + "/settings-path";
    ::setenv("LNVO3_FAKE_MAIN_RECORD", record.c_str(), 1);
    EXPECT_EQ(runFilter(host, installation, "crop", false, installation.exchangeFolder() + "/"), 0);
    const std::string path = readFile(record);
    // The fake program records the path exactly as it received it on its command line, so this
    // sees what the connector built from TMPDIR.
    EXPECT_EQ(path.rfind(installation.exchangeFolder() + "/lnvo3-ps-", 0), 0u) << path;
    EXPECT_EQ(path.find("//"), std::string::npos) << path;
    host.destroy();
}

TEST_F(ConnectorTest, WithoutUserInterfaceNoWindowAndTheRunWaitsForTheProgram)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    host.windows()->clear();
    const std::string record = installation.root + "/settings-path";
    ::setenv("LNVO3_FAKE_MAIN_RECORD", record.c_str(), 1);
    // Code 0 needs the picture the program writes, so it already implies that the run waited for
    // it.
    EXPECT_EQ(runFilter(host, installation, "crop", false), 0);
    // The program wrote its record before it ended, and the run read its result.
    EXPECT_FALSE(readFile(record).empty());
    EXPECT_TRUE(host.windows()->shown().empty());
    host.destroy();
}

TEST_F(ConnectorTest, WithUserInterfaceTheProgressWindowIsUpUntilTheProgramEnds)
{
    // German has a window width of its own, 780 against 675 for English, so the width below also
    // shows that the loaded copy read the setting.
    writeUserSettings("OrvaneAppLanguage=1031\n");
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    // Even runs end without a result and odd ones with a picture, so the window has to close after
    // both outcomes. Repeating the run gives the two threads a chance to meet in a different
    // order.
    for (int run = 0; run < 20; ++run) {
        host.windows()->clear();
        ASSERT_EQ(runFilter(host, installation, run % 2 ? "crop" : "nothing", true), run % 2 ? 0 : -128) << run;
        const auto shown = host.windows()->shown();
        ASSERT_EQ(shown.size(), 1u) << run;
        EXPECT_EQ(shown[0].kind, CHeadlessConnectorWindows::Shown::Kind::Progress);
        EXPECT_FALSE(shown[0].open);
        EXPECT_EQ(shown[0].width, 780);
    }
    host.destroy();
}

// The worker's end may come before exec opens the window, while it opens
// it, or while it is up: exec returns in every case, and progressWindow
// never outlives the window.
TEST_F(ConnectorTest, ProgressDialogEndsWhicheverComesFirst)
{
    headlessConnectorWindows()->clear();
    // The number of yields goes from 0 to 49, each value 20 times, which moves the close from
    // before the window opens to after it.
    for (int run = 0; run < 1000; ++run) {
        CPhotoshopProcessingProgressDialog dialog;
        // Holds the worker back until the main thread is about to call exec; otherwise the time it
        // takes to start the thread would decide the order.
        std::atomic<bool> go {false};
        const int spins = run % 50;
        std::thread worker([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < spins; ++i)
                std::this_thread::yield();
            dialog.close();
        });
        go = true;
        dialog.exec();
        // EXPECT and not ASSERT, because leaving the loop body before the join would destroy a
        // running thread object and end the process.
        EXPECT_FALSE(dialog.isActive());
        EXPECT_EQ(progressWindow.load(), nullptr);
        worker.join();
    }
    for (const auto &shown : headlessConnectorWindows()->shown())
        EXPECT_FALSE(shown.open);
    headlessConnectorWindows()->clear();

    // The one order that can be fixed without a second thread: after an early close, exec must
    // return without opening a window at all.
    CPhotoshopProcessingProgressDialog closedFirst;
    closedFirst.close();
    closedFirst.exec();
    EXPECT_TRUE(headlessConnectorWindows()->shown().empty());
}

TEST_F(ConnectorTest, ProgressWindowSpeaksTheStoredLanguage)
{
    struct Case
    {
        const char *settings; // null: no store
        const char *firstLine;
        const char *secondLineStart;
        int width;
    };
    // A number that is not in the table, such as 2057, one with a stray letter and a missing store
    // must all end in English. Second lines are compared by their beginning only.
    const Case cases[] = {
        {"OrvaneAppLanguage=1031\n", "Sie verwenden gerade Orvane Lineavo 3.", "Um wieder Photoshop zu verwenden", 780},
        {"OrvaneAppLanguage=1036\n", "Vous utilisez actuellement Orvane Lineavo 3.", "Pour retourner \u00e0 Photoshop", 740},
        {"OrvaneAppLanguage=1041\n", "\u73fe\u5728\u4ee5\u4e0b\u306e\u3082\u306e\u3092\u4f7f\u3063\u3066\u3044\u307e\u3059\uff1a Orvane Lineavo 3.",
         "Photoshop \u306b\u623b\u308b", 760},
        {"OrvaneAppLanguage=2057\n", "You are currently using Orvane Lineavo 3.",
         "To return to Photoshop press the \"Save\" or the \"Cancel\" button in the Orvane Lineavo 3 window.", 675},
        {"OrvaneAppLanguage=1031x\n", "You are currently using Orvane Lineavo 3.", "To return", 675},
        {nullptr, "You are currently using Orvane Lineavo 3.", "To return", 675},
    };
    for (const Case &c : cases) {
        if (c.settings)
            writeUserSettings(c.settings);
        else
            removeUserSettings();
        // Called afresh for each case: the contents have to follow the store as it is now, so a
        // cached language would fail from the second case on.
        const ProgressWindow window = progressWindowContents();
        EXPECT_EQ(window.title, "Orvane Lineavo 3");
        EXPECT_EQ(window.firstLine, c.firstLine) << (c.settings ? c.settings : "none");
        EXPECT_EQ(window.secondLine.rfind(c.secondLineStart, 0), 0u) << window.secondLine;
        // A placeholder left in the text would mean that the product name was not filled in.
        EXPECT_EQ(window.secondLine.find("%s"), std::string::npos);
        EXPECT_EQ(window.width, c.width);
        EXPECT_EQ(window.height, 75);
    }
}

TEST_F(ConnectorTest, AboutWindowJoinsTheLicenceTexts)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    const std::string separator = "\n\n******************************************************\n\n";

    host.windows()->clear();
    // A file with another ending in the same folder, which must not be joined to the notices.
    writeFile(installation.root + "/share/lnvo3/Licenses/readme.md", "not a licence");
    host.about();
    auto shown = host.windows()->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "About Orvane Lineavo 3");
    EXPECT_EQ(shown[0].width, 540);
    EXPECT_EQ(shown[0].texts[1], "Version 3.1.4 / Build 251");
    const std::string notices = shown[0].texts.back();
    // Each joined text brings its own row of stars, so a further text would raise this count.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), '*'), 54); // the two notices only
    EXPECT_EQ(notices.find("not a licence"), std::string::npos);

    // Written in reverse order of name, so that the A-before-B result below cannot come from the
    // order of creation.
    writeFile(installation.root + "/share/lnvo3/Licenses/b.txt", "Licence B");
    writeFile(installation.root + "/share/lnvo3/Licenses/a.txt", "Licence A");
    host.windows()->clear();
    host.about();
    shown = host.windows()->shown();
    ASSERT_EQ(shown.size(), 1u);
    // The notices kept from the first call must come first and unchanged, with one separator
    // before each licence.
    EXPECT_EQ(shown[0].texts.back(), notices + separator + "Licence A" + separator + "Licence B");
}

TEST_F(ConnectorTest, LogHoldsTheRunBetweenItsOpeningAndClosingLines)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    ASSERT_EQ(runFilter(host, installation, "crop", false), 0);
    host.destroy();

    std::vector<std::string> texts;
    for (const std::string &line : lines(readFile(logPath()))) {
        texts.push_back(lineText(line));
        EXPECT_FALSE(texts.back().empty()) << "no time in \"" << line << "\"";
    }
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), "---Photoshop OrvanePhotoshop Logger started---");
    EXPECT_EQ(texts.back(), "---Photoshop OrvanePhotoshop Logger stopped---");
    // Gives the position of the first match, or the size of the list when there is none. In the
    // chain below each text stands once on the left of a less-than, so a missing line fails the
    // test as well as a wrong order.
    const auto at = [&](const std::string &text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
    EXPECT_LT(at("Source image size: 4, 3"), at("data.showUI()false"));
    EXPECT_LT(at("data.showUI()false"), at("exitCode = 0"));
    EXPECT_LT(at("exitCode = 0"), std::ptrdiff_t(texts.size()) - 1);

    // The next object starts the file again; the one it replaces adds its
    // closing line after the new object's lines, not over them.
    ASSERT_TRUE(host.create("24.1", "", "", false, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0));
    ASSERT_TRUE(host.create("24.1", "", "", false, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0));
    std::vector<std::string> next;
    for (const std::string &line : lines(readFile(logPath())))
        next.push_back(lineText(line));
    // The first object's opening line vanished when the second began the file again. What remains
    // is the second object's opening line and the closing line of the first, destroyed after it.
    EXPECT_EQ(next, (std::vector<std::string> {"---Photoshop OrvanePhotoshop Logger started---",
                                                "---Photoshop OrvanePhotoshop Logger stopped---"}));
    host.destroy();
}

TEST_F(ConnectorTest, LoggerSwitchAndLinesWrittenAsGiven)
{
    struct Case
    {
        const char *settings;
        bool enabled;
    };
    // Only the value 1 switches the log on, quoted or not. 11 shows that the whole text is
    // compared, and the [Other] case that the key counts only in the general section.
    const Case cases[] = {{"OrvanePSPlugInLogEnabled=1\n", true},
                          {"OrvanePSPlugInLogEnabled=\"1\"\n", true},
                          {"OrvanePSPlugInLogEnabled=0\n", false},
                          {"OrvanePSPlugInLogEnabled=11\n", false},
                          {"[Other]\nOrvanePSPlugInLogEnabled=1\n", false},
                          {nullptr, false}};
    for (const Case &c : cases) {
        if (c.settings)
            writeUserSettings(c.settings);
        else
            removeUserSettings();
        EXPECT_EQ(isPhotoshopLoggerEnabled(), c.enabled) << (c.settings ? c.settings : "none");
        std::unique_ptr<PhotoshopLogger> optional(PhotoshopLogger::create("Switch", false));
        // Without the force argument the switch decides whether there is a logger; with it, as in
        // the next lines, one is made in either case.
        EXPECT_EQ(bool(optional), c.enabled);
        std::unique_ptr<PhotoshopLogger> forced(PhotoshopLogger::create("Switch", true));
        EXPECT_TRUE(forced);
    }

    {
        // The inner block ends the logger before the file is read, so its closing line is there as
        // well.
        PhotoshopLogger log("Lines");
        log.put("two\nlines");
        log.put(std::wstring(L"wide"));
    }
    const std::vector<std::string> written = lines(readFile(getLogFilePath("Lines")));
    // Opening line, "two", "lines", "wide" and closing line. The line break inside a text is
    // written as it is, so "lines" stands alone without a time.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(lineText(written[1]), "two");
    EXPECT_EQ(written[2], "lines");
    EXPECT_EQ(lineText(written[3]), "wide");
}

TEST_F(ConnectorTest, WithoutTheLogsFolderNothingIsWrittenAndTheRunSucceeds)
{
    const std::string folder = logsFolder();
    // rmdir takes only an empty folder, so the logs of earlier tests have to go first.
    for (const std::string &name : folderEntries(folder))
        ::unlink((folder + "/" + name).c_str());
    ASSERT_EQ(::rmdir(folder.c_str()), 0) << std::strerror(errno);
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    EXPECT_EQ(runFilter(host, installation, "crop", false), 0);
    host.destroy();
    struct stat st {};
    // The run must not have made the folder again; SetUp does that for the next test.
    EXPECT_EQ(::stat(folder.c_str(), &st), -1);
}

// In a child with its own user and mount namespaces, TMPDIR is a small
// tmpfs. The picture with the margin exactly fills what is available: the
// run goes on; one pixel more: -34 and the alert. Skipped where namespaces
// are refused.
TEST_F(ConnectorTest, NotEnoughFreeSpaceShowsTheAlert)
{
    Installation installation(FAKE_MAIN_PROGRAM_PATH);
    // The child sends its findings through this pipe, because a failed expectation in a forked
    // process would not reach the parent's test result.
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(results[0]);
        // Read before unshare: in a new user namespace the ids are unmapped and these calls would
        // give the overflow ids instead.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        // The kernel lets an unprivileged process write gid_map only after setgroups has been
        // denied, so this has to come first.
        writeFile("/proc/self/setgroups", "deny");
        // The fields are the id inside, the id outside and the count, so the user keeps the same
        // number and still owns the installation's files.
        writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n");
        writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
        // 1281 pages: what is left after the margin divides by 3.
        const std::string tmpfs = installation.exchangeFolder();
        // Making the mounts private keeps the tmpfs from spreading to other namespaces. 5246976
        // bytes are 1281 x 4096.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=5246976") != 0)
            ::_exit(77);
        Host host(installation);
        // The child leaves through _exit throughout, so it does not run the exit handlers it
        // inherited from the test program. 2 and 3 mark its own failures, 77 a refused namespace.
        if (!host.loaded())
            ::_exit(2);
        std::string report;
        const std::uint64_t available = 1281ull * 4096;
        for (std::uint64_t extra : {0ull, 3ull}) {
            // The first width is (5246976 - 30000) / 3 = 1738992, which needs exactly what is
            // available. The second, 1738993, needs 3 bytes more and must be refused.
            const std::int32_t width = std::int32_t((available - 30000 + extra) / 3);
            std::vector<unsigned char> pixels(std::size_t(width) * 3);
            ::setenv("TMPDIR", tmpfs.c_str(), 1);
            ::setenv("LNVO3_FAKE_MAIN", "nothing", 1);
            host.windows()->clear();
            CPhotoshopPluginApplication *app =
                host.create("24.1", "", "", false, pixels.data(), width, 1, 8, nullptr, 0, nullptr, 0);
            report += std::to_string(host.start(app)) + "\n";
            // The user interface is off in both runs, so the first must list no window; the alert
            // of the second appears in spite of that.
            for (const auto &shown : host.windows()->shown())
                report += shown.title + "|" + shown.texts[0] + "\n";
            report += "--\n";
        }
        host.destroy();
        if (::write(results[1], report.data(), report.size()) != ssize_t(report.size()))
            ::_exit(3);
        ::_exit(0);
    }
    ::close(results[1]);
    // The parent closed its own write end just before. While that was open, read would not report
    // the end of the data and the loop below would not finish.
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    ::close(results[0]);
    int status = 0;
    // Comes after the pipe has been emptied, so the child cannot be stuck on a full pipe while the
    // parent waits for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The first run passes the space test and ends as cancelled, because the fake program writes
    // nothing; the second stops before any program is started.
    EXPECT_EQ(report, "-128\n--\n-34\nError|Orvane Lineavo 3 cannot start since there is not enough space on disk.\n"
                      "Please remove unnecessary files from the disk and try again.\n--\n");
}

TEST_F(ConnectorTest, FreeSpaceAlertSpeaksTheStoredLanguage)
{
    writeUserSettings("OrvaneAppLanguage=1031\n");
    // The contents are asked for directly, without a full disk or an open window, and must follow
    // each change of the store.
    const AlertWindow german = freeSpaceAlertContents();
    EXPECT_EQ(german.title, "Fehler");
    EXPECT_EQ(german.text.rfind("Orvane Lineavo 3 kann nicht starten", 0), 0u) << german.text;
    writeUserSettings("OrvaneAppLanguage=1036\n");
    EXPECT_EQ(freeSpaceAlertContents().title, "Erreur");
    writeUserSettings("OrvaneAppLanguage=1041\n");
    EXPECT_EQ(freeSpaceAlertContents().title, "\u30a8\u30e9\u30fc");
}

// The real main program in Photoshop mode without its window ends without a
// result (it reports 3): the run is cancelled and nothing is left.
TEST_F(ConnectorTest, RealMainProgramWithoutWindowCancels)
{
    const char *build = std::getenv("LNVO3_BUILD_DIR");
    const std::string program = std::string(build ? build : "") + "/bin/OrvaneLineavo3";
    // Without a build folder or an executable program there is nothing to run, which counts as
    // skipped and not as failed.
    if (!build || ::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "OrvaneLineavo3 is not built";
    Installation installation(program);
    Host host(installation);
    ASSERT_TRUE(host.loaded()) << host.missing;
    // The mode goes into a variable for the fake program and has no part in the expected outcome.
    EXPECT_EQ(runFilter(host, installation, "unused", false), -128);
    // The program keeps files of its own in TMPDIR; no exchange folder is left.
    for (const std::string &name : folderEntries(installation.exchangeFolder()))
        EXPECT_NE(name.rfind("lnvo3-ps-", 0), 0u) << name;
    bool found = false;
    for (const std::string &line : lines(readFile(logPath())))
        found = found || lineText(line) == "exitCode = 3";
    EXPECT_TRUE(found) << readFile(logPath());
    host.destroy();
}

} // namespace
