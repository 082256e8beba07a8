// Concurrent use as the scanner and the task pool make it: run under ThreadSanitizer
// (label "tsan") in a -DLNVO3_TSAN=ON build.
#include "TestFiles.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Logging.h>
#include <OrvaneFramework/LuaSerializer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Orvane;

namespace {

// A function-local static is built once even when several threads make the first call together, so
// the loader threads can call this without a lock. After that it is only read.
const Dictionary &options()
{
    static const Dictionary d{{kImageLoadOptionEXIFData, true}, {kImageLoadOptionEXIFMakerNote, true},
                              {kImageLoadOptionXMPSidecar, true}};
    return d;
}

// Writes eight files that differ in size and kind. Even indices are JPEGs; odd ones are TIFFs,
// 8-bit for 1 and 5, 16-bit for 3 and 7, and only index 3 passes true as the last argument of
// writeTiff. Each gets the Make "Acme", which the loader threads later look for.
std::vector<std::string> makeImages(const std::string &dir)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        const bool jpeg = i % 2 == 0;
        const std::string p = dir + "/img" + std::to_string(i) + (jpeg ? ".jpg" : ".tif");
        const bool ok = jpeg ? TestFiles::writeJpeg(p, 200 + 8 * i, 150)
                             : TestFiles::writeTiff(p, i % 4 == 1 ? kSampleTypeUInt8 : kSampleTypeUInt16, 180, 120 + 4 * i, i == 3);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(TestFiles::addMetadata(p, {{"Exif.Image.Make", "Acme"}, {"Exif.Image.Model", "T" + std::to_string(i)},
                                               {"Xmp.xmp.Rating", "3"}},
                                           ""));
        paths.push_back(p);
    }
    return paths;
}

// Atomic because the callback runs on whichever thread logs, and several do so at once.
std::atomic<int> g_logged{0};
void countingCallback(const char *, LogLevel, const char *, va_list) { g_logged.fetch_add(1); }

TEST(Threads, EightThreadsLoadDifferentImagesAtOnce)
{
    const auto paths = makeImages(TestFiles::tempDir("threads"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value, since the loop goes on changing its own t while the thread runs;
        // the rest is shared by reference and outlives the threads because they are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Within one round the eight threads pick eight different files, and each moves on
                // by one per round: thread 7 loads images 7, 0 and 1. Rounds are not synchronised,
                // so two threads may still meet on one file.
                const std::string &path = paths[static_cast<size_t>((t + round) % 8)];
                if (GetFileFormat(path.c_str()) < 0)
                    ++failures;
                Status st;
                Image *info = LoadInfoImage(path.c_str(), -1, options(), st);
                Image *small = LoadSmallImage(path.c_str(), -1, options(), st);
                Image *full = LoadFullImage(path.c_str(), -1, options(), st);
                if (!info || !small || !full || !full->GetPixelData()) {
                    ++failures;
                } else {
                    // Records are shared read-only; callers change copies.
                    Exif copy(*full->GetExif());
                    copy.SetValue(Exif::kMetaDataSoftwareKey, Value("Orvane Lineavo 3"));
                    if (std::string(full->GetExif()->GetValue(Exif::kMetaDataMakerKey).AsCStr()) != "Acme")
                        ++failures;
                }
                // Runs on the failure path too, so a load that gave only some of the three images
                // still drops those references.
                for (Image *i : {info, small, full})
                    if (i)
                        i->Release();
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Threads, OneImageDecodesOnceForAllReaders)
{
    const std::string path = TestFiles::tempDir("shared") + "/one.tif";
    ASSERT_TRUE(TestFiles::writeTiff(path, kSampleTypeUInt16, 300, 200));
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, options(), st);
    ASSERT_NE(img, nullptr) << st.message;
    std::vector<const PixelData *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Retained here, before the thread exists, so the count already covers it when its Release
        // runs. The reference from LoadFullImage stays with this function until the end.
        img->Retain();
        threads.emplace_back([img, &seen, t] {
            // Each thread writes only its own element of a vector that is never resized meanwhile,
            // so no lock is needed.
            seen[static_cast<size_t>(t)] = img->GetPixelData();
            img->Release();
        });
    }
    for (auto &th : threads)
        th.join();
    for (const PixelData *p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    img->Release();
}

TEST(Threads, LuaAndLoggingFromManyThreads)
{
    SetLoggingToUseCallback(&countingCallback);
    SetDefaultLoggerMinimumLevel(kLogLevelDebug);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            LuaSerializer lua;
            for (int i = 0; i < 100; ++i) {
                std::string text;
                const Value v(Dictionary{{"t", t}, {"i", i}, {"p", Value(ValueArray{0.1, 0.2})}});
                // The text must read back equal to the original, 0.1 included, so number
                // formatting may not lose digits. Each thread has its own serializer.
                if (!lua.Write("state", v, text) || lua.Read(LuaName("state"), text) != v)
                    ++failures;
                Log("test", kLogLevelInfo, "thread %d round %d", t, i);
            }
        });
    }
    // Resets while the other eight may still be logging, so how many messages reach the callback
    // differs from run to run. The test therefore asserts no total.
    threads.emplace_back([] { ResetToDefaultLogger(); });
    for (auto &th : threads)
        th.join();
    // Sampled after the joins, when no other thread of this test can log; a rise after this could
    // only come from the next Log call.
    const int afterReset = g_logged.load();
    Log("test", kLogLevelError, "after the reset");
    EXPECT_EQ(g_logged.load(), afterReset); // never called once the reset has returned
    EXPECT_EQ(failures.load(), 0);
    // The level is global to the process, so it is put back from Debug for whatever runs next.
    SetDefaultLoggerMinimumLevel(kLogLevelInfo);
}

} // namespace
