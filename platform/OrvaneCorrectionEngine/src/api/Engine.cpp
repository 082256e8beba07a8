/*
 * Holds one process-wide state, an initialized flag and a list of blur shapes, behind a
 * reader-writer lock, and answers support queries about image files and camera bodies. Initialize
 * builds the shape list outside the lock, merging an optional package over the built-in shapes,
 * then publishes list and flag together; FindBlurShape reads from that list. Separately, SourceFor
 * shares one decoded source per image through a map of weak pointers under its own mutex, so a
 * source lives only as long as somebody holds it. IsImageSupported needs Initialize to have run,
 * while SourceFor and IsBodyCalibrated do not check for it.
 */
#include "OrvaneCorrectionEngine/CorrectionEngine.h"

#include "EngineState.h"

#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"

#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Logging.h>
#include <OrvaneFramework/LuaSerializer.h>
#include <OrvaneFramework/PixelData.h>

#include <fstream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sstream>

namespace Orvane {

// Built during dynamic initialization, so static initializers in other translation units cannot
// count on it being set yet.
const std::shared_ptr<const Filter> Filter::IdentityFilter = std::make_shared<const Filter>();

namespace EngineInternal {

const char* const kLogOrigin = "OrvaneCorrectionEngine";

namespace {
constexpr std::size_t kMaxShapes = 64;
// 64 MiB, checked against the file size before a package is read into memory.
constexpr std::streamsize kMaxPackageBytes = 64 * 1024 * 1024;

struct State
{
    std::shared_mutex lock;
    bool initialized = false;
    // Starts with the built-in shapes, so FindBlurShape has something to search even before
    // Initialize.
    std::vector<Blur::Shape> shapes = Blur::BuiltinShapes();
};

// A function-local static is constructed on first use, and the language makes that construction
// thread-safe.
State& state()
{
    static State s;
    return s;
}

// Sources by image; the source retains its image, so an address is never reused while listed.
std::mutex g_sourcesMutex;
std::map<const Image*, std::weak_ptr<Source>> g_sources;

// A value that does not read as a string gives an empty one, so ParseBlurShapes can catch missing
// and unreadable fields with a single test.
std::string textOf(const Dictionary& d, const char* key)
{
    bool ok = false;
    std::string s = d.GetValueForKey(key).AsString(&ok);
    return ok ? s : std::string();
}

// Strips blanks at both ends: for "  AB " b is 2 and e is 3, so substr(2, 2) gives "AB". Text made
// only of blanks has no first character to find and gives an empty string.
std::string trimmed(const Value& v)
{
    bool ok = false;
    std::string s = v.AsString(&ok);
    if (!ok)
        return {};
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
} // namespace

// Defined here because the header only forward-declares Render::Pyramid, and destroying the
// unique_ptr needs the complete type.
Source::~Source() = default;

bool IsInitialized()
{
    std::shared_lock<std::shared_mutex> l(state().lock);
    return state().initialized;
}

// Returns a copy, so the result stays valid after the lock is released and a later Initialize
// replaces the list. An unknown id falls back to the default id, and if the list lacks that too,
// to the first built-in shape.
Blur::Shape FindBlurShape(const std::string& id)
{
    std::shared_lock<std::shared_mutex> l(state().lock);
    for (const Blur::Shape& s : state().shapes)
        if (s.id == id)
            return s;
    for (const Blur::Shape& s : state().shapes)
        if (s.id == Blur::DefaultShapeId())
            return s;
    return Blur::BuiltinShapes().front();
}

// Checks the list as a whole, then each entry in turn, and stops at the first bad one. After a
// failure the output may hold the entries before it, so callers must use it only when the result
// is true.
bool ParseBlurShapes(const std::string& text, std::vector<Blur::Shape>& shapes, std::string& error)
{
    LuaSerializer lua;
    const Value v = lua.Read(LuaName("BlurShapes"), text);
    ValueArray list;
    if (!v.IsValid() || !v.ComputeCast(list)) {
        error = v.IsValid() ? "BlurShapes is not a list" : lua.LastError();
        return false;
    }
    if (list.Count() > kMaxShapes) {
        error = "too many shapes";
        return false;
    }
    shapes.clear();
    for (const Value& e : list) {
        bool ok = false;
        const Dictionary d = e.AsDictionary(&ok);
        if (!ok) {
            error = "a shape is not a table";
            return false;
        }
        Blur::Shape s;
        s.id = textOf(d, "id");
        const std::string kind = textOf(d, "kind");
        if (s.id.empty() || (kind != "disc" && kind != "polygon")) {
            error = "a shape lacks its id or kind";
            return false;
        }
        s.kind = kind == "disc" ? Blur::Shape::Kind::Disc : Blur::Shape::Kind::Polygon;
        // Edge and roundness are limited to 0..1, so an edge of 1.7 is stored as 1.0; the rotation
        // is taken as given.
        s.edge = std::clamp(d.GetValueForKey("edge").AsDouble(), 0.0, 1.0);
        s.rotationDeg = d.GetValueForKey("rotation").AsDouble();
        s.roundness = std::clamp(d.GetValueForKey("roundness").AsDouble(), 0.0, 1.0);
        // Blades are read and range-checked for polygons only; a disc may omit them.
        if (s.kind == Blur::Shape::Kind::Polygon) {
            s.blades = d.GetValueForKey("blades").AsInt();
            if (s.blades < 3 || s.blades > 16) {
                error = "blades out of 3..16 in " + s.id;
                return false;
            }
        }
        shapes.push_back(s);
    }
    return true;
}

// Looks the image up, decodes with the mutex released so that other images are not held up, then
// looks again before publishing. Two threads may both build a source for one image, but the second
// to arrive drops its own and returns the first.
std::shared_ptr<Source> SourceFor(Image* image, Status& status, Progress* progress)
{
    if (!image) {
        status.set(5, "SourceFor", "no image");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> l(g_sourcesMutex);
        auto it = g_sources.find(image);
        if (it != g_sources.end())
            if (std::shared_ptr<Source> s = it->second.lock())
                return s;
    }
    // Decoding happens once inside the image, under its own lock.
    const PixelData* pd = image->GetPixelData(&status, progress);
    if (!pd || !pd->IsOK() || pd->GetSampleLayout() != kSampleLayoutRGB) {
        // An error already recorded during decoding is kept; the general message is set only when
        // there is none.
        if (status.code == 0)
            status.set(5, "SourceFor", "the image has no usable pixels");
        return nullptr;
    }
    auto s = std::make_shared<Source>();
    // The pixels member is a plain pointer that Source never releases; this reference keeps the
    // image alive alongside it.
    s->image = ObjectRef<Image>::RetainOf(image);
    s->pixels = pd;
    s->pyramid = std::make_unique<Render::Pyramid>(Render::ImageView{
        static_cast<const std::uint8_t*>(pd->ConstBuffer()), pd->GetWidth(), pd->GetHeight(), pd->GetBytesPerRow(),
        PixelData::BytesPerSample(pd->GetSampleType())});
    std::lock_guard<std::mutex> l(g_sourcesMutex);
    std::weak_ptr<Source>& slot = g_sources[image];
    if (std::shared_ptr<Source> other = slot.lock())
        return other;  // another thread was first
    slot = s;
    // Each new entry also sweeps out the dead ones, which keeps the map from growing with every
    // image ever opened. The new entry survives because s still holds its source.
    for (auto it = g_sources.begin(); it != g_sources.end();)
        it = it->second.expired() ? g_sources.erase(it) : std::next(it);
    return s;
}

} // namespace EngineInternal

using namespace EngineInternal;

// Fails only on an API version other than 2. A package that is absent, too large or malformed
// still leaves the engine initialized with the built-in shapes.
bool Engine::Initialize(const Configuration& c)
{
    if (c.apiVersion != 2) {
        Log(kLogOrigin, kLogLevelError, "Initialize: unsupported API version %d", int(c.apiVersion));
        return false;
    }
    std::vector<Blur::Shape> shapes = Blur::BuiltinShapes();
    if (!c.blurShapesPath.empty()) {
        std::ifstream in(c.blurShapesPath, std::ios::binary);
        if (in) {
            std::ostringstream buf;
            in.seekg(0, std::ios::end);
            const std::streamsize size = in.tellg();
            // Back to the start, since the read below begins at the current position and the size
            // query left it at the end.
            in.seekg(0);
            std::vector<Blur::Shape> parsed;
            std::string error;
            if (size > kMaxPackageBytes) {
                Log(kLogOrigin, kLogLevelError, "Blur shapes %s: file too large, using the built-in shapes",
                    c.blurShapesPath.c_str());
            } else {
                buf << in.rdbuf();
                if (ParseBlurShapes(buf.str(), parsed, error)) {
                    // A shape with a known id replaces the old one in place, and a new id is
                    // appended. If the package repeats an id, the later entry wins.
                    for (const Blur::Shape& p : parsed) {
                        auto it = std::find_if(shapes.begin(), shapes.end(), [&](const Blur::Shape& s) { return s.id == p.id; });
                        if (it != shapes.end())
                            *it = p;
                        else
                            shapes.push_back(p);
                    }
                } else {
                    Log(kLogOrigin, kLogLevelError, "Blur shapes %s: %s; using the built-in shapes",
                        c.blurShapesPath.c_str(), error.c_str());
                }
            }
        }
    }
    {
        // The exclusive lock covers both writes, so no reader sees the flag set with the old list.
        std::unique_lock<std::shared_mutex> l(state().lock);
        state().shapes = std::move(shapes);
        state().initialized = true;
    }
    Log(kLogOrigin, kLogLevelDebug, "Initialized (%d render threads)", Render::DefaultThreadCount());
    return true;
}

// Clears the flag only; the shapes and any live sources remain usable.
void Engine::Finalize()
{
    {
        std::unique_lock<std::shared_mutex> l(state().lock);
        state().initialized = false;
    }
    Log(kLogOrigin, kLogLevelDebug, "Finalized");
}

bool Engine::IsInitialized()
{
    return EngineInternal::IsInitialized();
}

// Returns 0 for a supported image, otherwise the code of the first test that fails. The order
// therefore matters: a 4000 x 12 picture from a blacklisted body gives 1, not 9.
int Engine::IsImageSupported(const std::string& path)
{
    if (!EngineInternal::IsInitialized())
        return 8;
    Status st;
    Dictionary options;
    // The make and model tested at the end come from the EXIF data, so it is requested with the
    // load.
    options.SetValueForKey(kImageLoadOptionEXIFData, true);
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(LoadInfoImage(path.c_str(), kFileFormatNone, options, st));
    if (!img)
        return 7;
    if (img->GetFileFormat() == kFileFormatDNGLinear)
        return 6;
    switch (img->GetKind()) {
    case kImageKindNotDecodable:
        return 7;
    case kImageKindGreyAlpha:
        return 3;
    case kImageKindUnsupported:
        return 2;
    default:
        break;
    }
    int w = 0, h = 0;
    if (!img->GetSize(w, h))
        return 7;
    if (w < 16 || h < 16)
        return 1;
    if (std::shared_ptr<Exif> exif = img->GetExif()) {
        const std::string make = trimmed(exif->GetValue(Exif::kMetaDataMakerKey));
        const std::string model = trimmed(exif->GetValue(Exif::kMetaDataModelKey));
        // Without a make the blacklist is not consulted and the image passes.
        if (!make.empty() && CAFList::IsBodyBlacklistedInLoadedList(make, model))
            return 9;
    }
    return 0;
}

// Returns 1 or 0, with 0 for a missing make; the file format plays no part in the answer.
int Engine::IsBodyCalibrated(const Exif& exif, FileFormat)
{
    const std::string make = trimmed(exif.GetValue(Exif::kMetaDataMakerKey));
    const std::string model = trimmed(exif.GetValue(Exif::kMetaDataModelKey));
    return !make.empty() && CAFList::IsBodyCalibratedInLoadedList(make, model) ? 1 : 0;
}

unsigned FullScaleForImage(Image*)
{
    return 0;
}

// A frame without area gives a default Rect before any conversion is tried; otherwise the casts
// drop any fraction left in the result.
Rect CropPixelRect(double x, double y, double width, double height, int frameWidth, int frameHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return Rect();
    const Geometry::RectD r = Geometry::CropToPixels({x, y, width, height}, frameWidth, frameHeight);
    return Rect(int(r.x), int(r.y), int(r.w), int(r.h));
}

} // namespace Orvane
