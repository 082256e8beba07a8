// The exchange record and picture file as the connector writes them and the
// program reads them back.
#include "PhotoshopClientDataStructure.h"
#include "PhotoshopServerDataStructure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include <fcntl.h>
#include <signal.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with known text also proves
// that the file exists.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes through links and replaces the old content. On a FIFO the open would wait for a reader,
// so a test has to unlink one before writing there.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The i / 251 term shifts the sequence every 251 bytes, so it does not simply repeat after 256 and
// a block read from the wrong offset is noticed.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Gives each test its own private exchange folder and plays the connector. Tests then read the
// folder through the program's class, as a real run would.
class ExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = createPrivateExchangeFolder();
        ASSERT_FALSE(m_folder.empty());
        m_settingsPath = m_folder + "/settings";
    }
    // Takes the whole folder, whatever links, FIFOs or files a test left in it.
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    // What the connector hands over: the record with its sizes and the picture.
    void writeExchange(int width, int height, int depth, const std::string &picture)
    {
        PhotoshopDataStructure connector;
        connector.setSettingsFileName(m_settingsPath);
        connector.setValue<std::string>(g_PS_KEY_HOST_APP_NAME, "Adobe Photoshop Elements");
        connector.setValue<std::int32_t>(g_PS_KEY_EXITCODE, 3);
        connector.setValue<std::uint64_t>(g_PS_SERVER_PROCESS_ID, std::uint64_t(::getpid()));
        // The explicit length 3 is needed: the data starts with a zero byte, at which a plain C
        // string would end.
        connector.setValue(g_PS_KEY_PLUGIN_DATA, PhotoshopByteArray{std::string("\0\1\2", 3)});
        connector.setValue(g_PS_KEY_SHOWUI, true);
        // Null data records the sizes without a picture file. The picture is written apart, so its
        // length may disagree with them.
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
    // The mask drops the file type bits, leaving the permissions: all for the owner, none for
    // group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class PictureRoundTrip : public ExchangeTest, public ::testing::WithParamInterface<int>
{
};

// Runs once for each depth: the connector writes, the program reads and writes back, and the
// connector reads the result.
TEST_P(PictureRoundTrip, RecordAndPictureSurviveBothWays)
{
    const int depth = GetParam();
    const int width = 5, height = 3;
    // 5 x 3 samples x 3 rows give 45 bytes at 8 bits and 90 at 16.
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
    // Taking the pattern from its second byte on makes every corrected byte differ from the one it
    // replaces, so a picture file left as it was cannot pass.
    program.setExitCode(0);
    ASSERT_TRUE(program.serialize(corrected.data(), width, height, depth)) << program.lastError();
    EXPECT_EQ(readFile(m_settingsPath + "-image"), corrected);

    PhotoshopDataStructure connector;
    connector.setSettingsFileName(m_settingsPath);
    std::unique_ptr<unsigned char[]> back;
    ASSERT_TRUE(connector.deserialize(&back));
    // Compares the whole maps, so an entry lost, added or changed in type by the write-back fails
    // here.
    EXPECT_EQ(connector.settings(), program.settings());
    EXPECT_EQ(connector.exitCode(), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.get()), size), corrected);
}

INSTANTIATE_TEST_SUITE_P(Depths, PictureRoundTrip, ::testing::Values(8, 16));

// One picture that must be refused, either for its length or for its depth. For the depth cases
// the delta is 0, so that only the depth can be the reason.
struct PictureCase
{
    const char *name;
    int depth;
    long sizeDelta; // picture bytes beyond (w x 3) x h x depth / 8
};

class PictureRefused : public ExchangeTest, public ::testing::WithParamInterface<PictureCase>
{
};

// A refused picture is not a failed read: deserialize still returns true, and the caller learns of
// the refusal from the null pixels and the error text.
TEST_P(PictureRefused, NoPixelsButTheRecordIsRead)
{
    const PictureCase c = GetParam();
    const int width = 4, height = 2;
    // For depth 12 this gives 12 x 2 x 12 / 8 = 36 bytes. Depth 0 is counted as 8, giving 24
    // bytes, so the file is not empty.
    const long expected = long(width * 3) * height * (c.depth > 0 ? c.depth : 8) / 8;
    writeExchange(width, height, c.depth, pattern(std::size_t(expected + c.sizeDelta)));

    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    // Starts out non-null to show that a refusal clears the caller's pointer and leaves no old
    // pixels behind.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[1]);
    EXPECT_TRUE(program.deserialize(&pixels));
    EXPECT_FALSE(pixels);
    EXPECT_FALSE(program.lastError().empty());
}

// The last argument names each instance after its case. Such names may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PictureRefused,
                         ::testing::Values(PictureCase{"oneByteShort", 8, -1}, PictureCase{"oneByteLong", 16, 1},
                                           PictureCase{"depth1", 1, 0}, PictureCase{"depth12", 12, 0},
                                           PictureCase{"depth0", 0, 0}),
                         [](const ::testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, OneByteShortSaysWhatWasExpected)
{
    // 2 x 3 samples x 2 rows at 8 bits need 12 bytes; the file gets 11.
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
    // The record stays and still gives sizes, so the program expects a picture that is not there.
    std::remove((m_settingsPath + "-image").c_str());
    PhotoshopClientDataStructure program;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[1]);
    // Even this early failure has to clear the pointer that was passed in.
    EXPECT_FALSE(program.deserialize(&pixels)); // no settings file name
    EXPECT_FALSE(pixels);
    program.setSettingsFileName(m_settingsPath);
    pixels.reset(new unsigned char[1]);
    // With the record readable, a missing picture costs only the pixels and not the return value.
    EXPECT_TRUE(program.deserialize(&pixels));
    EXPECT_FALSE(pixels);
}

// A FIFO planted as the settings record or the picture file is refused at once, never waited
// on; a record larger than any the connector writes is refused before it is read.
TEST_F(ExchangeTest, SpecialAndOversizedFilesAreRefusedAtOnce)
{
    writeExchange(2, 2, 8, pattern(12));
    const std::string picture = m_settingsPath + "-image";
    // The order matters: the picture is replaced first, while the record is still a regular file.
    // In the second round both are FIFOs.
    for (const std::string &fifo : {picture, m_settingsPath}) {
        ASSERT_EQ(::unlink(fifo.c_str()), 0);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        PhotoshopClientDataStructure program;
        program.setSettingsFileName(m_settingsPath);
        std::unique_ptr<unsigned char[]> pixels;
        // Runs on another thread because a blocking open of a FIFO without a writer would never
        // return and would hang the test.
        auto done = std::async(std::launch::async, [&] { return program.deserialize(&pixels); });
        // The long limit only bounds a failure; a refusal returns at once.
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "deserialize waits on the FIFO " << fifo;
            ::close(::open(fifo.c_str(), O_WRONLY)); // lets the blocked open return
        }
        // A FIFO as picture costs only the pixels, so the read succeeds; a FIFO as record makes it
        // fail.
        EXPECT_EQ(done.get(), fifo == picture) << fifo;
        EXPECT_FALSE(pixels);
        EXPECT_NE(program.lastError().find("is not a regular file"), std::string::npos) << program.lastError();
    }

    // Both FIFOs go before the next exchange is written, since opening one for writing would wait
    // for a reader.
    ASSERT_EQ(::unlink(m_settingsPath.c_str()), 0);
    ASSERT_EQ(::unlink(picture.c_str()), 0);
    writeExchange(2, 2, 8, pattern(12));
    // Grows the record to 65 MiB. Its start is still a valid record, and decode ignores bytes
    // after the last entry, so only the size can cause the refusal.
    ASSERT_EQ(::truncate(m_settingsPath.c_str(), off_t(65) << 20), 0); // sparse: no disk used
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    EXPECT_FALSE(program.deserialize());
    EXPECT_NE(program.lastError().find("for a settings record"), std::string::npos) << program.lastError();
}

TEST(ExchangeCodec, EveryTruncationFailsAndKeepsTheEntriesBeforeIt)
{
    // The entries differ in value type, so the cuts below fall inside each of these encodings as
    // well as inside keys and lengths.
    std::map<std::string, DataVariant> settings{{"a", std::int32_t(-5)},          {"b", std::uint32_t(7)},
                                               {"c", std::int64_t(-1)},          {"d", std::uint64_t(1) << 40},
                                               {"e", PhotoshopByteArray{"xyz"}}, {"f", true},
                                               {"g", std::string("text")}};
    const std::string bytes = PhotoshopDataStructure::encode(settings);
    std::map<std::string, DataVariant> back;
    ASSERT_TRUE(PhotoshopDataStructure::decode(bytes, back));
    EXPECT_EQ(back, settings);
    // Starts at 0 and stops one short of the full size, so even a record lacking just its last
    // byte has to fail.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(PhotoshopDataStructure::decode(bytes.substr(0, length), back)) << length;
        // Whatever was read is a leading part of the record, each value whole.
        for (const auto &entry : back)
            EXPECT_EQ(entry.second, settings.at(entry.first)) << length;
    }
    // Bytes after the last entry are not read.
    EXPECT_TRUE(PhotoshopDataStructure::decode(bytes + '\0', back));
    EXPECT_EQ(back, settings);
}

// A record holding only "showUI" = true and "exitCode" = 3, as the connector
// and any other writer of the format lays it out.
TEST(ExchangeCodec, SmallestConnectorRecordIsLaidOutByteForByte)
{
    // The lengths are given explicitly because the literals contain zero bytes. The header is a
    // 4-byte tag and an 8-byte entry count, lowest byte first.
    std::string expected("\x04\0\0\0" "\x02\0\0\0\0\0\0\0", 12);
    // "exitCode" comes before "showUI" because std::map hands out its keys sorted, whatever order
    // they were set in. A key is a string tag, a length tag, an 8-byte length and the characters.
    expected += std::string("\x07\0\0\0" "\x04\0\0\0" "\x08\0\0\0\0\0\0\0", 16) + "exitCode";
    expected += std::string("\x01\0\0\0" "\x03\0\0\0", 8);
    expected += std::string("\x07\0\0\0" "\x04\0\0\0" "\x06\0\0\0\0\0\0\0", 16) + "showUI";
    // A boolean takes a single byte after its tag, where the int32 above takes four.
    expected += std::string("\x06\0\0\0" "\x01", 5);
    // 12 for the header, 24 + 8 for "exitCode" and its value, 22 + 5 for "showUI" and its value.
    ASSERT_EQ(expected.size(), 71u);
    const std::map<std::string, DataVariant> settings{{g_PS_KEY_SHOWUI, true}, {g_PS_KEY_EXITCODE, std::int32_t(3)}};
    EXPECT_EQ(PhotoshopDataStructure::encode(settings), expected);
    std::map<std::string, DataVariant> back;
    ASSERT_TRUE(PhotoshopDataStructure::decode(expected, back));
    EXPECT_EQ(back, settings);
}

// Pins down which malformed records are tolerated and which are refused, and what is left in the
// output map in either case.
TEST(ExchangeCodec, LenientAndStrictReadings)
{
    // 37 bytes: a 12-byte header, 16 bytes of tags and length for the key, "k" itself at offset
    // 28, then the value tag at 29 and the value at 33.
    const std::string oneEntry = PhotoshopDataStructure::encode({{"k", std::int32_t(9)}});
    // The header promises two entries but only one follows: the read fails at the second and keeps
    // the first.
    const std::string count2 = std::string("\x04\0\0\0\x02\0\0\0\0\0\0\0", 12) + oneEntry.substr(12);
    // Changes one byte of the valid record by offset, so the cases built with it depend on the
    // layout above: 12 is the key tag, 29 and 30 are the first two bytes of the value tag.
    const auto withByte = [&](std::size_t at, char value) {
        std::string bytes = oneEntry;
        bytes[at] = value;
        return bytes;
    };
    // A string value whose length tag is 7, not 4: length 0, no length bytes.
    const std::string shortString = std::string("\x04\0\0\0\x01\0\0\0\0\0\0\0", 12)
        + std::string("\x07\0\0\0\x04\0\0\0\x01\0\0\0\0\0\0\0", 16) + "s"
        + std::string("\x07\0\0\0\x07\0\0\0", 8);
    // A key whose length tag is 2: an empty key, its entry skipped unread;
    // the next entry is still read.
    const std::string emptyKey = std::string("\x04\0\0\0\x02\0\0\0\0\0\0\0", 12)
        + std::string("\x07\0\0\0\x02\0\0\0", 8) + oneEntry.substr(12);
    // 100 bytes that claim 2^64-1 entries: the reader must fail on the data and must not reserve
    // room for the count.
    const std::string countMax = std::string("\x04\0\0\0", 4) + std::string(8, '\xff') + std::string(88, 'x');
    // A key length of 2^63, which would turn negative in a signed 64-bit number. It has to be
    // checked against the bytes left before it is used.
    std::string lengthHuge = std::string("\x04\0\0\0\x01\0\0\0\0\0\0\0", 12)
        + std::string("\x07\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\x80", 16);
    lengthHuge.resize(100, 'x');

    // One record, whether decode accepts it, and the entries that must be in the map afterwards,
    // also on failure.
    struct Case
    {
        const char *name;
        std::string bytes;
        bool ok;
        std::map<std::string, DataVariant> entries;
    };
    const Case cases[] = {
        {"count 2 with one entry", count2, false, {{"k", std::int32_t(9)}}},
        {"first value byte 0", withByte(4 + 8 + 16 + 1, '\0'), false, {}},
        {"value tag 9", withByte(4 + 8 + 16 + 1, '\x09'), false, {}},
        {"value tag byte and tag differ", withByte(4 + 8 + 16 + 1 + 1, '\x01'), false, {}},
        {"key tag 5", withByte(12, '\x05'), false, {}},
        {"length tag other than 4", shortString, true, {{"s", std::string()}}},
        {"empty key", emptyKey, true, {{"k", std::int32_t(9)}}},
        {"first tag other than 4", std::string("\x07\0\0\0garbage", 11), true, {}},
        {"empty file", std::string(), false, {}},
        {"count 2^64-1 in 100 bytes", countMax, false, {}},
        {"length 2^63 in 100 bytes", lengthHuge, false, {}},
    };
    for (const Case &c : cases) {
        // Starts with a foreign entry to prove that decode empties the map even when it fails at
        // once.
        std::map<std::string, DataVariant> back{{"stale", true}};
        std::string error;
        EXPECT_EQ(PhotoshopDataStructure::decode(c.bytes, back, &error), c.ok) << c.name;
        EXPECT_EQ(back, c.entries) << c.name;
        // The error text is set exactly when decode fails, so a tolerated oddity leaves it empty.
        EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
    }
}

// A caller has to look at the flag too: -1 can be a stored code or mean that there is none.
TEST(ExchangeCodec, ExitCodeIsMinusOneUnlessAnInt32)
{
    PhotoshopDataStructure record;
    // Starts as true so that the missing entry is seen to clear it.
    bool ok = true;
    EXPECT_EQ(record.exitCode(&ok), -1);
    EXPECT_FALSE(ok);
    // An unsigned 0 does not count as success: only the int32 type is read as an exit code.
    record.setValue<std::uint32_t>(g_PS_KEY_EXITCODE, 0);
    EXPECT_EQ(record.exitCode(&ok), -1);
    EXPECT_FALSE(ok);
    record.setExitCode(0);
    EXPECT_EQ(record.exitCode(&ok), 0);
    EXPECT_TRUE(ok);
}

TEST(ExchangeCodec, SizesAreReadAsInt32Only)
{
    PhotoshopDataStructure record;
    // A width stored as int64 is ignored though its value would fit, so the size comes out as 0.
    record.setValue<std::int64_t>(g_PS_KEY_IMG_WIDTH, 10);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_HEIGHT, 10);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_DEPTH, 8);
    EXPECT_EQ(record.pictureSize(), 0u);
    record.setValue<std::int32_t>(g_PS_KEY_IMG_WIDTH, 10);
    // 10 x 3 samples x 10 rows at 8 bits are 300 bytes. Setting the width again replaced the entry
    // of the other type.
    EXPECT_EQ(record.pictureSize(), 300u);
    // The product of three such numbers is far beyond 64 bits; the size must become 0 and not a
    // wrapped small number that a short buffer would satisfy.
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
    // 2 pixels take 6 bytes and the last argument gives rows of 8, so the "pp" at the end of each
    // row has to go.
    ASSERT_TRUE(program.serialize(padded.data(), 2, 2, 8, 8));
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEFGHIJKL");

    EXPECT_FALSE(program.serialize(padded.data(), 2, 2, 12));
    // 4 bytes cannot hold a row of 6: reading by that stride would make the rows overlap.
    EXPECT_FALSE(program.serialize(padded.data(), 2, 2, 8, 4)); // rows shorter than the picture's
    // Both refusals come before the picture file is touched, so the earlier picture is still
    // whole.
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEFGHIJKL");
}

TEST_F(ExchangeTest, SerializeWithoutPictureWritesTheRecordOnly)
{
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    // A width of 0 means no picture, even with data given. This is still a success, since the
    // record itself is written.
    EXPECT_TRUE(program.serialize(pattern(12).data(), 0, 2, 8));
    struct stat st {};
    EXPECT_EQ(::stat((m_settingsPath + "-image").c_str(), &st), -1);
    EXPECT_EQ(::stat(m_settingsPath.c_str(), &st), 0);
}

TEST_F(ExchangeTest, WritesNeverFollowAPlantedLink)
{
    const std::string victim = m_folder + "/victim";
    writeFile(victim, "keep");
    // Links stand at both names before the first write. Opening either of them for writing in the
    // usual way would overwrite the victim.
    ASSERT_EQ(::symlink(victim.c_str(), m_settingsPath.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (m_settingsPath + "-image").c_str()), 0);
    PhotoshopClientDataStructure program;
    program.setSettingsFileName(m_settingsPath);
    ASSERT_TRUE(program.serialize("ABCDEF", 1, 2, 8));
    EXPECT_EQ(readFile(victim), "keep");
    struct stat st {};
    // Uses lstat, which looks at the name itself: the link must have been replaced by a regular
    // file, not written through.
    ASSERT_EQ(::lstat(m_settingsPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(m_settingsPath + "-image"), "ABCDEF");
}

// Needs two children: one ended and collected, whose id is free, and one ended but not collected,
// whose id still exists.
TEST(ExchangeServer, LivenessFollowsTheProcessId)
{
    const pid_t child = ::fork();
    // _exit leaves the child without running the test program's exit handlers or flushing its
    // copied buffers.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // Ended, and not collected yet: still answers signal 0.
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    ASSERT_GT(zombie, 0);
    siginfo_t ended {};
    // WNOWAIT waits for the end but leaves the child uncollected, so it remains a zombie during
    // the cases below.
    ASSERT_EQ(::waitid(P_PID, id_t(zombie), &ended, WEXITED | WNOWAIT), 0);
    // Signal 0 reaches a zombie too, so this check alone would take an ended connector for a
    // running one.
    ASSERT_EQ(::kill(zombie, 0), 0);

    // One stored process id with its type, and whether the connector counts as running. The type
    // decides too: int64 and uint64 are read, uint32 is not.
    struct Case
    {
        const char *name;
        DataVariant pid;
        bool alive;
    };
    // To kill(), 0 means the caller's own process group and -1 every process it may signal, so
    // both would answer as alive unless refused first. 2^40 must not be cut down to a valid id.
    const Case cases[] = {{"own int64", std::int64_t(::getpid()), true},
                          {"own uint64", std::uint64_t(::getpid()), true},
                          {"uint32 is ignored", std::uint32_t(::getpid()), false},
                          {"zero", std::uint64_t(0), false},
                          {"negative", std::int64_t(-1), false},
                          {"beyond pid range", std::uint64_t(1) << 40, false},
                          {"gone", std::int64_t(child), false},
                          {"ended, not collected", std::int64_t(zombie), false}};
    for (const Case &c : cases) {
        PhotoshopClientDataStructure record;
        std::visit([&](const auto &v) { record.setValue(g_PS_SERVER_PROCESS_ID, v); }, c.pid);
        EXPECT_EQ(record.serverSideIsActive(), c.alive) << c.name;
    }
    // A record without a process id counts as having no running connector.
    EXPECT_FALSE(PhotoshopClientDataStructure().serverSideIsActive());
    // Collected only now, because the last case needs the zombie.
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
}

TEST_F(ExchangeTest, ConnectorSideReadsThePictureOnlyForASuccess)
{
    PhotoshopServerDataStructure connector(m_folder);
    const std::string name = connector.settingsFileName();
    // rfind with position 0 tests for a prefix: the result is 0 only when the name starts with the
    // folder.
    ASSERT_EQ(name.rfind(m_folder + "/", 0), 0u) << name;
    // One slash and the 36 characters of a UUID in text form.
    EXPECT_EQ(name.size(), m_folder.size() + 1 + 36);
    EXPECT_EQ(connector.toValue<std::uint64_t>(g_PS_SERVER_PROCESS_ID), std::uint64_t(::getpid()));
    connector.setValue<std::int32_t>(g_PS_KEY_EXITCODE, 3);
    ASSERT_TRUE(connector.serialize("ABCDEF", 1, 2, 8));

    std::unique_ptr<unsigned char[]> pixels;
    ASSERT_TRUE(connector.deserialize(&pixels));
    // The picture file exists and fits, yet the code 3 in the record keeps it from being read.
    EXPECT_FALSE(pixels); // code 3
    // The code has to be written out first: deserialize goes by the one in the file.
    connector.setExitCode(0);
    ASSERT_TRUE(connector.serialize("ABCDEF", 1, 2, 8));
    ASSERT_TRUE(connector.deserialize(&pixels));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pixels.get()), 6), "ABCDEF");

    // A settings file that cannot be read is a failure with code -1.
    std::remove(name.c_str());
    // The code 0 from the last good read must not survive, or a lost file would look like a
    // success. The old pixels are cleared as well.
    EXPECT_FALSE(connector.deserialize(&pixels));
    EXPECT_FALSE(pixels);
    EXPECT_EQ(connector.exitCode(), -1);
}

TEST_F(ExchangeTest, ConnectorSideRemovesItsPictureButNotItsSettings)
{
    std::string name;
    {
        // The inner block ends the connector's life, and its destructor takes the picture away.
        // The settings file stays, so removing that is left to other code.
        PhotoshopServerDataStructure connector(m_folder);
        name = connector.settingsFileName();
        ASSERT_TRUE(connector.serialize("ABCDEF", 1, 2, 8));
    }
    struct stat st {};
    EXPECT_EQ(::stat((name + "-image").c_str(), &st), -1);
    EXPECT_EQ(::stat(name.c_str(), &st), 0);
    // No folder gives no name, instead of a path at the root.
    EXPECT_EQ(PhotoshopServerDataStructure::createSettingsFileName(""), "");
    // With or without a trailing slash, the name is "/x/" and 36 characters. The folder need not
    // exist, since only a string is built.
    for (const char *folder : {"/x", "/x/"}) {
        const std::string path = PhotoshopServerDataStructure::createSettingsFileName(folder);
        EXPECT_EQ(path.rfind("/x/", 0), 0u) << path;
        EXPECT_EQ(path.size(), 3u + 36u) << path;
    }
    EXPECT_NE(PhotoshopServerDataStructure::newUUID(), PhotoshopServerDataStructure::newUUID());
}

TEST(ExchangeFolder, TrailingSlashesOfTheTemporaryFolderAreNotDoubled)
{
    const char *old = std::getenv("TMPDIR");
    const std::string base = old ? old : "/tmp";
    // The three spellings name the same place and must give the same prefix.
    for (const std::string &tmpdir : {base, base + "/", base + "//"}) {
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        const std::string folder = createPrivateExchangeFolder();
        EXPECT_EQ(folder.find("//"), std::string::npos) << folder;
        EXPECT_EQ(folder.rfind(base + "/lnvo3-ps-", 0), 0u) << folder;
        EXPECT_TRUE(removePrivateExchangeFolder(folder));
    }
    if (old)
        ::setenv("TMPDIR", old, 1);
}

// Puts links to a second private folder inside the first one, so a removal that follows links
// would destroy the file kept there.
TEST(ExchangeFolder, RemovalTakesEverythingInsideAndFollowsNoLink)
{
    const std::string outside = createPrivateExchangeFolder();
    const std::string folder = createPrivateExchangeFolder();
    ASSERT_FALSE(outside.empty());
    ASSERT_FALSE(folder.empty());
    writeFile(outside + "/keep", "keep");
    writeFile(folder + "/settings", "s");
    // A leftover next to the usual two names: the removal has to go by what is in the folder, not
    // by a fixed list.
    writeFile(folder + "/settings-image.AbC123", "left by a killed program");
    ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0700), 0);
    writeFile(folder + "/sub/file", "f");
    // A recursive removal that took this link for a folder would descend into `outside` and delete
    // "keep".
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/linkToFolder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep").c_str(), (folder + "/linkToFile").c_str()), 0);

    EXPECT_TRUE(removePrivateExchangeFolder(folder));
    struct stat st {};
    EXPECT_EQ(::lstat(folder.c_str(), &st), -1);
    EXPECT_EQ(readFile(outside + "/keep"), "keep");

    // A link in place of the folder is not followed.
    const std::string link = outside + "-link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    // The link leads to a genuine private folder, so only the link itself can be the reason for
    // the refusal.
    EXPECT_FALSE(removePrivateExchangeFolder(link));
    EXPECT_EQ(readFile(outside + "/keep"), "keep");
    ::unlink(link.c_str());
    EXPECT_TRUE(removePrivateExchangeFolder(outside));
    // A folder that is already gone counts as removed, so calling this twice is harmless.
    EXPECT_TRUE(removePrivateExchangeFolder(outside)); // gone already
}

// The program gives the exchange up: the connector's private folder goes once
// it is empty; a folder that is not one, or still holds a file, stays.
TEST(ExchangeFolder, GivenUpExchangeTakesOnlyTheConnectorsEmptyFolder)
{
    // How the folder was made, whether it holds a foreign file, and whether it should be gone
    // afterwards. Only the connector's own and otherwise empty folder goes.
    struct Case
    {
        const char *name;
        bool connectorsFolder;
        bool otherFile;
        bool removed;
    };
    for (const Case &c : {Case{"connector's folder", true, false, true},
                          Case{"a file of someone else's left in it", true, true, false},
                          Case{"an ordinary folder", false, false, false}}) {
        const char *tmp = std::getenv("TMPDIR");
        // An empty TMPDIR is treated like a missing one. mkdtemp writes the final name over the X
        // characters, so it needs this modifiable string.
        std::string ordinary = std::string(tmp && *tmp ? tmp : "/tmp") + "/ordinary-XXXXXX";
        const std::string folder =
            c.connectorsFolder ? createPrivateExchangeFolder() : std::string(::mkdtemp(&ordinary[0]) ? ordinary : "");
        ASSERT_FALSE(folder.empty());
        const std::string settings = folder + "/exchange";
        writeFile(settings, "s");
        writeFile(settings + "-image", "p");
        if (c.otherFile)
            writeFile(folder + "/other", "o");
        PhotoshopClientDataStructure program;
        program.setSettingsFileName(settings);
        program.removeFiles();
        // Speaks of the exchange files only: it is true in all three cases, also where the folder
        // stays.
        EXPECT_TRUE(program.filesRemoved());
        struct stat st {};
        EXPECT_EQ(::lstat(settings.c_str(), &st), -1) << c.name;
        EXPECT_EQ(::lstat((settings + "-image").c_str(), &st), -1) << c.name;
        // The two exchange files are gone in every case; whether the folder goes too is what sets
        // the cases apart.
        EXPECT_EQ(::lstat(folder.c_str(), &st) != 0, c.removed) << c.name;
        removePrivateExchangeFolder(folder);
    }
}
