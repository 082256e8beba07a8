#pragma once
// Test pictures drawn in code, and metadata written with Exiv2 as an independent writer.

#include <OrvaneFramework/PixelData.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestFiles {

// A fresh folder under $TMPDIR for one test.
std::string tempDir(const std::string &name);
// Gradients, a disc and a bar, so rows and channels differ; 8- or 16-bit RGB.
Orvane::PixelDataPtr drawScene(Orvane::SampleType type, int w, int h);
// Expected 16-bit sample of drawScene at (x, y, channel).
uint16_t sceneSample(int w, int h, int x, int y, int c);
// An sRGB profile from lcms2.
std::string srgbProfile();

bool writeJpeg(const std::string &path, int w, int h, int quality = 95);
bool writeTiff(const std::string &path, Orvane::SampleType type, int w, int h, bool lzw = false);
// A DNG skeleton: IFD0 with DNGVersion, Make, Model and a tiny image of the given photometric.
bool writeDng(const std::string &path, const std::string &make, int photometric, int w, int h);

// Adds EXIF (key -> text as exiv2 reads it, e.g. "Exif.Image.Make" -> "Canon"), XMP ("Xmp.*")
// and an ICC profile, through Exiv2.
bool addMetadata(const std::string &path, const std::map<std::string, std::string> &tags, const std::string &icc,
                 const std::string &thumbnailJpeg = std::string());
// Adds IPTC datasets in the order given (a key may repeat, e.g. "Iptc.Application2.Keywords").
bool addIptc(const std::string &path, const std::vector<std::pair<std::string, std::string>> &datasets);
std::string readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &bytes);
// Output of a command (stdout), e.g. the exiv2 tool.
std::string run(const std::string &command);
// Every entry under a folder, recursively.
std::string listTree(const std::string &dir);

} // namespace TestFiles
