// The exchange record and picture file as the connector writes them and the
// program reads them back.
#include "PhotoshopClientDataStructure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

class ExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = createPrivateExchangeFolder();
        ASSERT_FALSE(m_folder.empty());
        m_settingsPath = m_folder + "/settings";
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    // What the connector hands over: the record with its sizes and the picture.
    void writeExchange(int width, int height, int depth, const std::string &picture)
    {
        PhotoshopDataStructure connector;
        connector.setSettingsFileName(m_settingsPath);
        connector.setValue<std::string>(g_PS_KEY_HOST_APP_NAME, "Adobe Photoshop Elements");
        connector.setValue<std::int32_t>(g_PS_KEY_EXITCODE, 3);
        connector.setValue<std::uint64_t>(g_PS_SERVER_PROCESS_ID, std::uint64_t(::getpid()));
        connector.setValue(g_PS_KEY_PLUGIN_DATA, PhotoshopByteArray{std::string("\0\1\2", 3)});
        connector.setValue(g_PS_KEY_SHOWUI, true);
        ASSERT_TRUE(connector.serialize(nullptr, width, height, depth));
        writeFile(m_settingsPath + "-image", picture);
    }

    std::string m_folder;
    std::string m_settingsPath;
};

} // namespace

TEST_F(ExchangeTest, PrivateFolderIsOwnerOnly)
{
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class PictureRoundTrip : public ExchangeTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PictureRoundTrip, RecordAndPictureSurviveBothWays)
{
    const int depth = GetParam();
    const int width = 5, height = 3;
    const std::size_t size = std::size_t(width * 3) * height * depth / 8;
    const std::string picture = pattern(size);
    writeExchange(width, height, depth, picture);

    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    std::unique_ptr<unsigned char[]> pixels;
    ASSERT_TRUE(program.deserialize(&pixels)) << program.lastError();
    ASSERT_TRUE(pixels) << program.lastError();
    EXPECT_EQ(program.pictureSize(), size);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pixels.get()), size), picture);
    EXPECT_EQ(program.hostAppName(), "Adobe Photoshop Elements");
    EXPECT_EQ(program.pluginData(), (std::vector<unsigned char>{0, 1, 2}));
    EXPECT_TRUE(program.showUI());
    EXPECT_EQ(program.exitCode(), 3);

    // The write-back keeps every entry and replaces the sizes and the code.
    const std::string corrected = pattern(size + 1).substr(1);
    program.setExitCode(0);
    ASSERT_TRUE(program.serialize(corrected.data(), width, height, depth)) << program.lastError();
    EXPECT_EQ(readFile(m_settingsPath + "-image"), corrected);

    PhotoshopDataStructure connector;
    connector.setSettingsFileName(m_settingsPath);
    std::unique_ptr<unsigned char[]> back;
    ASSERT_TRUE(connector.deserialize(&back));
    EXPECT_EQ(connector.settings(), program.settings());
    EXPECT_EQ(connector.exitCode(), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.get()), size), corrected);
}

INSTANTIATE_TEST_SUITE_P(Depths, PictureRoundTrip, ::testing::Values(8, 16));

struct PictureCase
{
    const char *name;
    int depth;
    long sizeDelta; // picture bytes beyond (w x 3) x h x depth / 8
};

class PictureRefused : public ExchangeTest, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P(PictureRefused, NoPixelsButTheRecordIsRead)
{
    const PictureCase c = GetParam();
    const int width = 4, height = 2;
    const long expected = long(width * 3) * height * (c.depth > 0 ? c.depth : 8) / 8;
    writeExchange(width, height, c.depth, pattern(std::size_t(expected + c.sizeDelta)));

    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[1]);
    EXPECT_TRUE(program.deserialize(&pixels));
    EXPECT_FALSE(pixels);
    EXPECT_FALSE(program.lastError().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureRefused,
                         ::testing::Values(PictureCase{"oneByteShort", 8, -1}, PictureCase{"oneByteLong", 16, 1},
                                           PictureCase{"depth1", 1, 0}, PictureCase{"depth12", 12, 0},
                                           PictureCase{"depth0", 0, 0}),
                         [](const ::testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, OneByteShortSaysWhatWasExpected)
{
    writeExchange(2, 2, 8, pattern(11));
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    std::unique_ptr<unsigned char[]> pixels;
    ASSERT_TRUE(program.deserialize(&pixels));
    EXPECT_FALSE(pixels);
    EXPECT_NE(program.lastError().find("holds 11 bytes, expected 12"), std::string::npos) << program.lastError();
}

TEST_F(ExchangeTest, MissingPictureAndEmptyNameGiveNoPixels)
{
    writeExchange(2, 2, 8, "");
    std::remove((m_settingsPath + "-image").c_str());
    PhotoshopClientDataStructure program;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[1]);
    EXPECT_FALSE(program.deserialize(&pixels)); // no settings file name
    EXPECT_FALSE(pixels);
    program.setSettingsFileName(m_settingsPath);
    pixels.reset(new unsigned char[1]);
    EXPECT_TRUE(program.deserialize(&pixels));
    EXPECT_FALSE(pixels);
}

TEST(ExchangeCodec, EveryTruncationIsRefused)
{
    std::map<std::string, DataVariant> settings{{"a", std::int32_t(-5)},          {"b", std::uint32_t(7)},
                                               {"c", std::int64_t(-1)},          {"d", std::uint64_t(1) << 40},
                                               {"e", PhotoshopByteArray{"xyz"}}, {"f", true},
                                               {"g", std::string("text")}};
    const std::string bytes = PhotoshopDataStructure::encode(settings);
    std::map<std::string, DataVariant> back;
    ASSERT_TRUE(PhotoshopDataStructure::decode(bytes, back));
    EXPECT_EQ(back, settings);
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(PhotoshopDataStructure::decode(bytes.substr(0, length), back)) << length;
    EXPECT_FALSE(PhotoshopDataStructure::decode(bytes + '\0', back));
}

TEST(ExchangeCodec, CountsAndLengthsBeyondTheFileAreRefused)
{
    std::string error;
    std::map<std::string, DataVariant> back;
    // A count of 2^60 entries in a 12-byte file.
    std::string hugeCount("\x04\0\0\0\0\0\0\0\0\0\0\x10", 12);
    EXPECT_FALSE(PhotoshopDataStructure::decode(hugeCount, back, &error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;

    // One entry whose key claims 2^62 bytes.
    std::string bytes = PhotoshopDataStructure::encode({{"k", std::int32_t(1)}});
    bytes[20 + 7] = 0x40; // the top byte of the key's length
    EXPECT_FALSE(PhotoshopDataStructure::decode(bytes, back, &error));
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;

    std::string unknownTag = PhotoshopDataStructure::encode({{"k", std::int32_t(1)}});
    unknownTag[4 + 8 + 16 + 1] = 9;
    EXPECT_FALSE(PhotoshopDataStructure::decode(unknownTag, back, &error));
}

TEST(ExchangeCodec, SizesAreReadAsInt32Only)
{
    PhotoshopDataStructure record;
    record.setValue<std::int64_t>(g_PS_KEY_IMG_WIDTH, 10);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT, 10);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_DEPTH, 8);
    EXPECT_EQ(record.pictureSize(), 0u);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_WIDTH, 10);
    EXPECT_EQ(record.pictureSize(), 300u);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_WIDTH, 0x7fffffff);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT, 0x7fffffff);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_DEPTH, 0x7fffffff);
    EXPECT_EQ(record.pictureSize(), 0u); // overflows
}

TEST_F(ExchangeTest, WriteBackRepacksPaddedRowsAndRefusesOtherDepths)
{
    writeExchange(2, 2, 8, pattern(12));
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    ASSERT_TRUE(program.deserialize());
    const std::string padded = std::string("ABCDEF") + "pp" + "GHIJKL" + "pp";
    ASSERT_TRUE(program.serialize(padded.data(), 2, 2, 8, 8));
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEFGHIJKL");

    EXPECT_FALSE(program.serialize(padded.data(), 2, 2, 12));
    EXPECT_FALSE(program.serialize(padded.data(), 2, 2, 8, 4)); // rows shorter than the picture's
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEFGHIJKL");
}

TEST_F(ExchangeTest, SerializeWithoutPictureWritesTheRecordOnly)
{
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    EXPECT_TRUE(program.serialize(pattern(12).data(), 0, 2, 8));
    struct stat st {};
    EXPECT_EQ(::stat((m_settingsPath + "-image").c_str(), &st), -1);
    EXPECT_EQ(::stat(m_settingsPath.c_str(), &st), 0);
}

TEST_F(ExchangeTest, WritesNeverFollowAPlantedLink)
{
    const std::string victim = m_folder + "/victim";
    writeFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), m_settingsPath.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (m_settingsPath + "-image").c_str()), 0);
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    ASSERT_TRUE(program.serialize("ABCDEF", 1, 2, 8));
    EXPECT_EQ(readFile(victim), "keep");
    struct stat st {};
    ASSERT_EQ(::lstat(m_settingsPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEF");
}

TEST(ExchangeServer, LivenessFollowsTheProcessId)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    struct Case
    {
        const char *name;
        DataVariant pid;
        bool alive;
    };
    const Case cases[] = {{"own int64", std::int64_t(::getpid()), true},
                          {"own uint64", std::uint64_t(::getpid()), true},
                          {"uint32 is ignored", std::uint32_t(::getpid()), false},
                          {"zero", std::uint64_t(0), false},
                          {"negative", std::int64_t(-1), false},
                          {"beyond pid range", std::uint64_t(1) << 40, false},
                          {"gone", std::int64_t(child), false}};
    for (const Case &c : cases) {
        PhotoshopClientDataStructure record;
        std::visit([&](const auto &v) { record.setValue(g_PS_SERVER_PROCESS_ID, v); }, c.pid);
        EXPECT_EQ(record.serverSideIsActive(), c.alive) << c.name;
    }
    EXPECT_FALSE(PhotoshopClientDataStructure().serverSideIsActive());
}
