// Files an attacker can hand the loaders (lying headers, special files, giant tags) and places
// an attacker can prepare for a save or a cache folder. Each gives a clear error, never a
// crash, an over-read, a hang or a write through a link. Also run under AddressSanitizer.
#include "TestFiles.h"

#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

using namespace Orvane;

namespace {

// A little-endian TIFF built byte by byte, so that its header can say what the test wants.
class TinyTiff
{
public:
    void add(uint16_t tag, uint16_t type, std::vector<uint32_t> values)
    {
        m_entries.push_back({tag, type, std::move(values)});
    }
    // Stored as tiles of w x h (tags 322/323) instead of strips.
    void tile(uint32_t w, uint32_t h)
    {
        add(322, 4, {w});
        add(323, 4, {h});
        m_tiled = true;
    }
    // Tags 273/279 (strip offset and size, or 324/325 for a tile) are added for `data` as one
    // strip or tile.
    std::string bytes(const std::string &data) const
    {
        std::vector<Entry> entries = m_entries;
        entries.push_back({static_cast<uint16_t>(m_tiled ? 324 : 273), 4, {0}});
        entries.push_back({static_cast<uint16_t>(m_tiled ? 325 : 279), 4, {static_cast<uint32_t>(data.size())}});
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        const uint32_t ifdSize = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
        std::string extra;
        std::string ifd;
        put16(ifd, static_cast<uint16_t>(entries.size()));
        const uint32_t extraAt = 8 + ifdSize;
        std::string out = std::string("II*\0", 4);
        put32(out, 8);
        for (const Entry &e : entries) {
            put16(ifd, e.tag);
            put16(ifd, e.type);
            put32(ifd, static_cast<uint32_t>(e.values.size()));
            std::string packed;
            for (uint32_t v : e.values)
                e.type == 3 ? put16(packed, static_cast<uint16_t>(v)) : put32(packed, v);
            if (e.tag == (m_tiled ? 324 : 273))
                packed.clear(), put32(packed, 0xffffffffu); // patched below
            if (packed.size() <= 4) {
                packed.resize(4, '\0');
                ifd += packed;
            } else {
                put32(ifd, extraAt + static_cast<uint32_t>(extra.size()));
                extra += packed;
            }
        }
        put32(ifd, 0);
        const uint32_t dataAt = extraAt + static_cast<uint32_t>(extra.size());
        const size_t mark = ifd.find(std::string("\xff\xff\xff\xff", 4));
        std::string at;
        put32(at, dataAt);
        ifd.replace(mark, 4, at);
        return out + ifd + extra + data;
    }

private:
    struct Entry
    {
        uint16_t tag, type;
        std::vector<uint32_t> values;
    };
    static void put16(std::string &s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); }
    static void put32(std::string &s, uint32_t v) { put16(s, uint16_t(v & 0xffff)), put16(s, uint16_t(v >> 16)); }
    std::vector<Entry> m_entries;
    bool m_tiled = false;
};

TinyTiff header(uint32_t w, uint32_t h, std::vector<uint32_t> bits, uint32_t photometric)
{
    TinyTiff t;
    t.add(256, 4, {w});
    t.add(257, 4, {h});
    t.add(277, 3, {static_cast<uint32_t>(bits.size())});
    t.add(258, 3, std::move(bits));
    t.add(259, 3, {1});
    t.add(262, 3, {photometric});
    t.add(278, 4, {h});
    t.add(284, 3, {1});
    return t;
}

// A JPEG written by libjpeg from a smooth w x h picture at quality 75 (4:2:0), baseline or
// progressive.
std::string encodeJpeg(int w, int h, bool progressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<unsigned char>(x * 255 / w);
            row[x * 3 + 1] = static_cast<unsigned char>(c.next_scanline * 255 / h);
            row[x * 3 + 2] = static_cast<unsigned char>((x ^ c.next_scanline) & 0xff);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char *>(out), size);
    std::free(out);
    return bytes;
}

// A small JPEG whose frame header is made to say w x h: a few KB of data for 400 Mpx.
std::string hugeFrame(bool progressive, int w, int h)
{
    std::string bytes = encodeJpeg(64, 64, progressive);
    const size_t sof = bytes.find(progressive ? "\xff\xc2" : "\xff\xc0");
    if (sof == std::string::npos)
        return std::string();
    bytes[sof + 5] = char(h >> 8), bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8), bytes[sof + 8] = char(w & 0xff);
    return bytes;
}

// A memory figure of /proc/self/status ("VmRSS:", or "VmHWM:", the peak since resetPeak), in bytes.
long long statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field)) * 1024;
    return -1;
}

// Resets the peak to what is resident now; the growth of the peak is then what the code between
// costs at most.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

#if defined(__SANITIZE_ADDRESS__)
const bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kUnderAsan = true;
#else
const bool kUnderAsan = false;
#endif
#else
const bool kUnderAsan = false;
#endif

// Lets the process map 768 MB beyond what it maps now, as on a small machine; `saved` is the
// limit to restore.
bool limitAddressSpace(const struct rlimit &saved)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages))
        return false;
    struct rlimit small = saved;
    small.rlim_cur = pages * ::sysconf(_SC_PAGESIZE) + (768ull << 20);
    return ::setrlimit(RLIMIT_AS, &small) == 0;
}

const Dictionary &withSidecar()
{
    static const Dictionary d{{kImageLoadOptionEXIFData, true}, {kImageLoadOptionXMPSidecar, true}};
    return d;
}

class HostileFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_dir = TestFiles::tempDir("hostile"); }
    static std::string s_dir;
    std::string file(const std::string &name, const std::string &bytes)
    {
        const std::string path = s_dir + "/" + name;
        EXPECT_TRUE(TestFiles::writeFile(path, bytes));
        return path;
    }
};
std::string HostileFiles::s_dir;

// libtiff stores 16-bit YCbCr subsampled 2x2, so a line holds far fewer samples than width x 3:
// the decoder must refuse the layout, not read past its buffer.
TEST_F(HostileFiles, SubsampledWideYCbCrIsRefused)
{
    TinyTiff t = header(256, 64, {16, 16, 16}, 6);
    const std::string path = file("ycbcr16.tif", t.bytes(std::string(128 * 32 * 6 * 2, '\x40')));
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetKind(), kImageKindUnsupported);
    Status decodeStatus;
    EXPECT_EQ(img->GetPixelData(&decodeStatus), nullptr);
    EXPECT_FALSE(decodeStatus.ok());
    img->Release();
}

// Headers that claim more than the loaders decode are refused from the header alone, at every
// level, before anything is allocated (60000 x 60000 x 16 bit would be 21.6 GB).
TEST_F(HostileFiles, GiantHeadersAreRefusedBeforeAllocation)
{
    struct Case
    {
        const char *name;
        uint32_t w, h;
        std::vector<uint32_t> bits;
        uint32_t photometric;
    };
    const Case cases[] = {
        {"square16.tif", 60000, 60000, {16}, 1},
        {"wide8.tif", 100000000, 64, {8, 8, 8}, 2},
        {"oneRowTooWide.tif", (1u << 20) + 1, 1, {8}, 1},
    };
    for (const Case &c : cases) {
        const std::string path = file(c.name, header(c.w, c.h, c.bits, c.photometric).bytes(std::string(64, '\0')));
        for (auto load : {LoadInfoImage, LoadSmallImage, LoadFullImage}) {
            Status st;
            Image *img = load(path.c_str(), -1, Dictionary(), st, nullptr);
            EXPECT_EQ(img, nullptr) << c.name;
            EXPECT_NE(st.message.find("too large"), std::string::npos) << c.name << ": " << st.message;
            if (img)
                img->Release();
        }
    }

    // A real JPEG whose frame header says 65500 x 65500.
    const std::string jpeg = s_dir + "/giant.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(jpeg, 16, 16));
    std::string bytes = TestFiles::readFile(jpeg);
    const size_t sof = bytes.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    bytes[sof + 5] = bytes[sof + 7] = '\xff';
    bytes[sof + 6] = bytes[sof + 8] = '\xdc';
    file("giant.jpg", bytes);
    for (auto load : {LoadInfoImage, LoadSmallImage, LoadFullImage}) {
        Status st;
        EXPECT_EQ(load(jpeg.c_str(), -1, Dictionary(), st, nullptr), nullptr);
        EXPECT_NE(st.message.find("too large"), std::string::npos) << st.message;
    }
}

// 20000 x 20000 in the frame header, a few KB of data (baseline, then progressive, whose decoder
// would hold every coefficient: 1.2 GB): thumbnails and full opens, side by side as the browser's
// threads run them, cost a small part of the picture's size and end in a clear error.
TEST_F(HostileFiles, HugeFramesWithLittleDataCostLittleMemory)
{
    // AddressSanitizer keeps up to 256 MB of freed blocks in quarantine and an eighth more as
    // shadow: still far from the 2.6 GB of a full decode.
    const long long kBound = (kUnderAsan ? 1024ll : 256ll) << 20;
    std::vector<std::string> paths;
    for (bool progressive : {false, true}) {
        const std::string bytes = hugeFrame(progressive, 20000, 20000);
        ASSERT_FALSE(bytes.empty());
        ASSERT_LT(bytes.size(), 30000u);
        for (int copy = 0; copy < 3; ++copy)
            paths.push_back(file(std::string(progressive ? "progressive" : "baseline") + std::to_string(copy) + ".jpg",
                                 bytes));
    }
    ASSERT_TRUE(resetPeak());
    const long long before = statusBytes("VmRSS:");
    std::vector<std::string> errors(paths.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i) {
        threads.emplace_back([&, i] {
            Status st;
            if (Image *small = LoadSmallImage(paths[i].c_str(), -1, Dictionary(), st)) {
                const PixelData *px = small->GetPixelData();
                if (!px || std::max(px->GetWidth(), px->GetHeight()) > 1024)
                    errors[i] = "bad thumbnail";
                small->Release();
            } else if (st.message.find("truncated") == std::string::npos
                       && st.message.find("too large for a thumbnail") == std::string::npos) {
                errors[i] = st.message;
            }
            Status full;
            Image *img = LoadFullImage(paths[i].c_str(), -1, Dictionary(), full);
            if (img) {
                Status decode;
                if (img->GetPixelData(&decode) || decode.message.find("truncated") == std::string::npos)
                    errors[i] += " full: " + decode.message;
                img->Release();
            } else if (full.message.find("too large") == std::string::npos) {
                errors[i] += " full: " + full.message;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    const long long growth = statusBytes("VmHWM:") - before;
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(errors[i], "") << paths[i];
    EXPECT_LT(growth, kBound) << growth / (1 << 20) << " MB";
}

// A full open is refused, before anything is decoded, when its decode would not fit the memory
// the process may have (here an address-space limit, as on a small machine).
TEST_F(HostileFiles, FullOpenBeyondTheMachinesMemoryIsRefused)
{
    if (kUnderAsan)
        GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: no address-space limit";
    const std::string path = file("limit.jpg", hugeFrame(false, 20000, 20000));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    ASSERT_TRUE(limitAddressSpace(saved));
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, Dictionary(), st);
    Status smallStatus;
    Image *thumbnail = LoadSmallImage(file("limitOk.jpg", encodeJpeg(800, 600, true)).c_str(), -1, Dictionary(),
                                      smallStatus);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_EQ(img, nullptr);
    EXPECT_NE(st.message.find("the image is too large"), std::string::npos) << st.message;
    // An ordinary picture still opens.
    ASSERT_NE(thumbnail, nullptr) << smallStatus.message;
    EXPECT_EQ(thumbnail->GetWidth(), 800);
    thumbnail->Release();
    if (img)
        img->Release();
}

// A header of a few pixels that claims 65140 samples a pixel makes libtiff size lines, strips
// and tiles of hundreds of megabytes to gigabytes (a 228-byte file cost 8.3 GB). Every level
// refuses such a file as damaged, within an address-space limit like the one above and without
// a peak of memory.
TEST_F(HostileFiles, LayoutsOutOfProportionToThePictureAreDamaged)
{
    struct Case
    {
        const char *name;
        uint32_t bits, planar, compression, rowsPerStrip, tileSide;
        size_t dataBytes;
    };
    const Case cases[] = {
        {"samples16.tif", 16, 1, 1, 16000, 0, 94}, // the fuzzer's file: 228 bytes
        {"samples16Tiled.tif", 16, 1, 32773, 0, 256, 94},
        {"samples16Planar.tif", 16, 2, 32773, 16000, 0, 94},
        {"samples8.tif", 8, 1, 32773, 3000, 0, 94},
    };
    const long long kBound = (kUnderAsan ? 1024ll : 256ll) << 20;
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    for (const Case &c : cases) {
        TinyTiff t;
        t.add(256, 4, {4});
        t.add(257, 4, {16000});
        t.add(258, 3, {c.bits});
        t.add(259, 3, {c.compression});
        t.add(262, 3, {2});
        t.add(277, 3, {65140});
        t.add(284, 3, {c.planar});
        if (c.tileSide)
            t.tile(c.tileSide, c.tileSide);
        else
            t.add(278, 4, {c.rowsPerStrip});
        // PackBits: copy the next 127 bytes literally, so the data is well formed as far as it goes.
        std::string data(c.dataBytes, '\x40');
        data[0] = c.compression == 32773 ? '\x7f' : '\x40';
        const std::string bytes = t.bytes(data);
        if (std::string(c.name) == "samples16.tif") {
            EXPECT_EQ(bytes.size(), 228u);
        }
        const std::string path = file(c.name, bytes);

        ASSERT_TRUE(resetPeak());
        const long long before = statusBytes("VmRSS:");
        if (!kUnderAsan) {
            ASSERT_TRUE(limitAddressSpace(saved));
        }
        std::vector<std::string> messages;
        for (auto load : {LoadSmallImage, LoadFullImage}) {
            Status st;
            Image *img = load(path.c_str(), -1, Dictionary(), st, nullptr);
            if (img) {
                if (img->GetPixelData(&st))
                    st.message = "decoded";
                img->Release();
            }
            messages.push_back(st.message);
        }
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
        const long long growth = statusBytes("VmHWM:") - before;
        for (const std::string &m : messages)
            EXPECT_TRUE(m.find("damaged") != std::string::npos || m.find("truncated") != std::string::npos)
                << c.name << ": " << m;
        EXPECT_LT(growth, kBound) << c.name << ": " << growth / (1 << 20) << " MB";
    }
}

// Scan data cut short and followed by another marker (a damaged file, or one cut and padded):
// refused as truncated, never shown as grey.
TEST_F(HostileFiles, DataRunningIntoAMarkerIsTruncated)
{
    for (bool progressive : {false, true}) {
        std::string bytes = encodeJpeg(256, 256, progressive);
        const size_t sos = bytes.rfind("\xff\xda");
        ASSERT_NE(sos, std::string::npos);
        // Keep the first scan's first part, then end the file.
        const size_t firstSos = bytes.find("\xff\xda");
        const size_t cut = firstSos + (progressive ? 40 : (bytes.size() - firstSos) / 3);
        bytes = bytes.substr(0, cut) + "\xff\xd9";
        const std::string path = file(progressive ? "cutProgressive.jpg" : "cutBaseline.jpg", bytes);
        for (auto load : {LoadSmallImage, LoadFullImage}) {
            Status st;
            Image *img = load(path.c_str(), -1, Dictionary(), st, nullptr);
            if (img) {
                EXPECT_EQ(img->GetPixelData(&st), nullptr);
                img->Release();
            }
            EXPECT_NE(st.message.find("truncated"), std::string::npos) << path << ": " << st.message;
        }
    }
}

// A FIFO (from an unpacked archive or a shared folder) in place of the picture or of its
// sidecar is never opened for reading: it would block the loader for ever.
TEST_F(HostileFiles, FifosAreNeverWaitedOn)
{
    const std::string jpeg = s_dir + "/withFifoSidecar.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(jpeg, 32, 32));
    ASSERT_EQ(::mkfifo((jpeg + ".xmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((s_dir + "/withFifoSidecar.xmp").c_str(), 0600), 0);
    Status st;
    Image *img = LoadInfoImage(jpeg.c_str(), -1, withSidecar(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetWidth(), 32);
    img->Release();

    for (const char *name : {"fifo.jpg", "fifo.tif"}) {
        const std::string fifo = s_dir + "/" + name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Status fifoStatus;
        EXPECT_EQ(LoadFullImage(fifo.c_str(), -1, withSidecar(), fifoStatus), nullptr);
        EXPECT_FALSE(fifoStatus.ok());
        Exif exif;
        EXPECT_FALSE(exif.Load(fifo.c_str(), kFileFormatTIFF, withSidecar(), fifoStatus));
    }
}

// One EXIF array of 600 000 values (1.2 MB) is dropped at read, and so never reaches a save;
// the ordinary tags stay.
TEST_F(HostileFiles, OversizedExifTagIsDropped)
{
    const std::string path = s_dir + "/bigTag.tif";
    ASSERT_TRUE(TestFiles::writeTiff(path, kSampleTypeUInt8, 16, 16));
    std::string values;
    values.reserve(1200000);
    for (int i = 0; i < 600000; ++i)
        values += i ? " 7" : "7";
    ASSERT_TRUE(TestFiles::addMetadata(path, {{"Exif.Image.Make", "Acme"}, {"Exif.Image.TransferFunction", values}},
                                       std::string()));
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, withSidecar(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataMakerKey).AsString(), "Acme");
    EXPECT_FALSE(img->GetExif()->GetValue("0:301").IsValid());

    const std::string saved = s_dir + "/bigTagSaved.jpg";
    const PixelData *px = img->GetPixelData();
    ASSERT_NE(px, nullptr);
    ASSERT_TRUE(SavePixelDataWithExif(*px, img->GetExif(), kFileFormatJPEG, saved.c_str(),
                                      Dictionary{{kImageSaveOptionEXIFData, true}}, st))
        << st.message;
    EXPECT_LT(TestFiles::readFile(saved).size(), 600000u);
    img->Release();
}

// An ICC profile and an XMP packet above the 16 MiB metadata limit are not kept (as an IPTC
// block that size is not): the picture opens with its ordinary tags.
TEST_F(HostileFiles, OversizedProfileAndPacketAreDropped)
{
    const std::string path = s_dir + "/bigBlocks.tif";
    ASSERT_TRUE(TestFiles::writeTiff(path, kSampleTypeUInt8, 16, 16));
    std::string icc = TestFiles::srgbProfile();
    icc.resize(17u << 20, '\0');
    icc[0] = '\x01', icc[1] = '\x10', icc[2] = icc[3] = '\0'; // the profile's own size field
    ASSERT_TRUE(TestFiles::addMetadata(
        path, {{"Exif.Image.Make", "Acme"}, {"Xmp.dc.source", std::string(17u << 20, 'x')}}, icc));
    Status st;
    Image *img = LoadInfoImage(path.c_str(), -1, withSidecar(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataMakerKey).AsString(), "Acme");
    EXPECT_EQ(img->GetExif()->GetICCProfileBytes().size(), 0u);
    EXPECT_EQ(img->GetExif()->GetXmpPacket().size(), 0u);
    img->Release();
}

// A link planted where the save's temporary file used to be (a predictable name) must not make
// the save write through it; the output is a plain file and keeps the mode it had.
TEST_F(HostileFiles, SaveNeverWritesThroughPlantedLinks)
{
    const std::string dir = s_dir + "/shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    const std::string victim = s_dir + "/victim.txt";
    file("victim.txt", "precious");
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 24, 16);
    for (FileFormat format : {kFileFormatJPEG, kFileFormatTIFF}) {
        const std::string out = dir + (format == kFileFormatJPEG ? "/out.jpg" : "/out.tif");
        ASSERT_EQ(::symlink(victim.c_str(), (out + "." + std::to_string(::getpid()) + ".tmp").c_str()), 0);
        file(out.substr(s_dir.size() + 1), "old picture");
        ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
        Status st;
        ASSERT_TRUE(SavePixelDataWithExif(*pixels, nullptr, format, out.c_str(), Dictionary(), st)) << st.message;
        EXPECT_EQ(TestFiles::readFile(victim), "precious");
        struct stat sb;
        ASSERT_EQ(::lstat(out.c_str(), &sb), 0);
        EXPECT_TRUE(S_ISREG(sb.st_mode));
        EXPECT_EQ(sb.st_mode & 0777, 0600u);
        Image *back = LoadFullImage(out.c_str(), -1, Dictionary(), st);
        ASSERT_NE(back, nullptr) << st.message;
        EXPECT_EQ(back->GetWidth(), 24);
        back->Release();
    }
    // Nothing is left beside the outputs but the planted links.
    EXPECT_EQ(TestFiles::run("find '" + dir + "' -type f | wc -l"), "2\n");
}

// A link where the picture is saved is replaced by the picture, and lends it nothing: neither
// its target's content nor its target's mode (a link to a 0666 file gave a world-writable
// picture); the new file has the default mode.
TEST_F(HostileFiles, SaveOverALinkTakesTheDefaultMode)
{
    const std::string target = s_dir + "/open.txt";
    file("open.txt", "someone's file");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string out = s_dir + "/linked.jpg";
    ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
    const mode_t savedMask = ::umask(022);
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 24, 16);
    Status st;
    const bool saved = SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, out.c_str(), Dictionary(), st);
    ::umask(savedMask);
    ASSERT_TRUE(saved) << st.message;
    struct stat sb;
    ASSERT_EQ(::lstat(out.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISREG(sb.st_mode));
    EXPECT_EQ(sb.st_mode & 0777, 0644u);
    EXPECT_EQ(TestFiles::readFile(target), "someone's file");
}

// The profile cache lives in a private folder: never "/tmp/.cache" when HOME is unset, never a
// folder another user owns or can write to.
TEST_F(HostileFiles, CacheFolderIsPrivate)
{
    const std::string icc = TestFiles::srgbProfile();
    // Each a different profile, so each path is written afresh.
    auto pathOf = [&](size_t trim) {
        ColorSpace *profile = new ColorSpace(icc.data(), icc.size() - trim);
        const std::string p = profile->GetICCProfilePath();
        profile->Release();
        return p;
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    const std::string path = pathOf(0);
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.rfind("/tmp/.cache", 0), 0u) << path;
    struct stat sb;
    const std::string root = path.substr(0, path.find("/lnvo3/"));
    ASSERT_EQ(::stat(root.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0700u);
    EXPECT_EQ(sb.st_uid, ::geteuid());

    const std::string planted = s_dir + "/plantedCache";
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    ::setenv("XDG_CACHE_HOME", planted.c_str(), 1);
    EXPECT_EQ(pathOf(1), std::string());
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(planted.c_str(), 0700), 0);
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        EXPECT_EQ(pathOf(2), std::string());
    }
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
