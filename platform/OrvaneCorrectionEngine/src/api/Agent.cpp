/*
 * Turns a parameter dictionary into corrected pixels, output sizes and coordinate conversions for
 * one image. An agent holds the image, the lens profile and a map of named targets; each target
 * holds one dictionary and prepares it lazily the first time a size, a converter or an image is
 * asked for. Preparing reads the plan, runs automatic detection if requested and builds the
 * geometry model, which the size, region and render calls then share. Rendering traces output
 * pixels back through that model, blurs them when the plan has a tilt-shift, and converts them to
 * the output profile last. Failures are left in the target's last error, to be read after a call
 * returns false.
 */
#include "OrvaneCorrectionEngine/CorrectionEngine.h"

#include "EngineState.h"
#include "Parameters.h"

#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"
#include "OutputProfile.h"
#include "OrvaneCorrectionEngine/TiltShift.h"

#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Logging.h>
#include <OrvaneFramework/PixelData.h>
#include <OrvaneFramework/Progress.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace Orvane {

const char* const ICoordConverter::kInputImage = "InputImage";
const char* const ICoordConverter::kOutputImage = "OutputImage";

ICoordConverter::~ICoordConverter() = default;

using namespace EngineInternal;
using Geometry::GeometryModel;

namespace {

// Levels above this count as 15, which keeps the shift in levelSize within range: the largest
// divisor is 1 << 15 = 32768.
constexpr unsigned kMaxLevel = 15;

// kNoError doubles as the code of a cancelled render: the call returns false, but the caller can
// tell from the zero code that there is nothing to show the user.
enum ErrorCode { kNoError = 0, kCannotRender = 1, kOutOfMemory = 2, kBadInput = 5, kInternal = 6 };

Error makeError(int code, const char* function, const std::string& message)
{
    Error e;
    e.domain = kLogOrigin;
    e.function = function;
    e.message = message;
    e.code = code;
    return e;
}

// The opaque "CoordinateConverter" output value. Two are equal when they come
// from the same parameters on the same image size, so equal output
// dictionaries mean the same geometry.
class ConverterValue : public OpaqueValue
{
public:
    ConverterValue(std::shared_ptr<const GeometryModel> m, Dictionary params)
        : model(std::move(m)), parameters(std::move(params)) {}
    // Preparing the same dictionary twice builds two separate models, so comparing model pointers
    // would make equal results look different. The parameters and the input size are compared
    // instead. Both values must hold a model, since it is dereferenced here.
    bool Equals(const OpaqueValue& other) const override
    {
        const auto* o = dynamic_cast<const ConverterValue*>(&other);
        return o && o->parameters == parameters && o->model->InputWidth() == model->InputWidth()
               && o->model->InputHeight() == model->InputHeight();
    }
    std::string StringRepr() const override { return "<CoordinateConverter>"; }

    // Shared ownership lets an output dictionary, and a converter made from it, go on using the
    // model after the target has dropped it from its cache.
    std::shared_ptr<const GeometryModel> model;
    Dictionary parameters;
};

class CoordConverter : public ICoordConverter
{
public:
    explicit CoordConverter(std::shared_ptr<const GeometryModel> m) : m_model(std::move(m)) {}

    // Scales the fractions up to pixels of the source frame, converts there, then divides by the
    // size of the destination frame. On an input 6000 pixels wide, x = 0.5 enters the conversion
    // as 3000. An unknown frame name or an empty frame fails before anything is written.
    bool ConvertNormalizedPoint(const char* src, const char* dst, float x, float y, float* ox, float* oy) const override
    {
        double sw, sh, dw, dh;
        if (!frameSize(src, sw, sh) || !frameSize(dst, dw, dh))
            return false;
        float px, py;
        if (!ConvertImagePoint(src, dst, float(x * sw), float(y * sh), &px, &py))
            return false;
        *ox = float(px / dw);
        *oy = float(py / dh);
        return true;
    }

    // The same frame on both sides passes the point through unchanged, because q starts as a copy
    // of p and neither chain runs. Input to output uses the converter chain forwards, output to
    // input uses it backwards. The results are written only once the mapping has succeeded.
    bool ConvertImagePoint(const char* src, const char* dst, float x, float y, float* ox, float* oy) const override
    {
        const int s = frame(src), d = frame(dst);
        if (s < 0 || d < 0 || !ox || !oy)
            return false;
        Geometry::Point p{x, y}, q = p;
        if (s == 0 && d == 1 && !m_model->ConverterChain().Forward(p, q))
            return false;
        if (s == 1 && d == 0 && !m_model->ConverterChain().Backward(p, q))
            return false;
        *ox = float(q.x);
        *oy = float(q.y);
        return true;
    }

private:
    // Gives 0 for the input frame, 1 for the output frame and -1 for a null or unknown name, which
    // the callers turn into a failure. The pointer test is a shortcut for callers that pass the
    // constants themselves; other strings are compared by content.
    static int frame(const char* name)
    {
        if (!name)
            return -1;
        if (name == kInputImage || std::strcmp(name, kInputImage) == 0)
            return 0;
        if (name == kOutputImage || std::strcmp(name, kOutputImage) == 0)
            return 1;
        return -1;
    }
    // The output frame here is the uncropped one, so normalised output coordinates are fractions
    // of the whole turned picture and not of the cropped image that the target renders.
    bool frameSize(const char* name, double& w, double& h) const
    {
        const int f = frame(name);
        if (f == 0) {
            w = m_model->InputWidth();
            h = m_model->InputHeight();
        } else if (f == 1) {
            w = m_model->ConverterWidth();
            h = m_model->ConverterHeight();
        } else {
            return false;
        }
        return w > 0 && h > 0;
    }

    std::shared_ptr<const GeometryModel> m_model;
};

// Everything derived from one dictionary. When ok is false, error says why and model is null, so
// ok must be checked before the model is used; output may still hold detection results written
// before the failure.
struct Prepared
{
    Dictionary parameters;
    bool ok = false;
    Error error;
    Plan plan;
    std::shared_ptr<const GeometryModel> model;
    Dictionary output;
};

ValueArray toArray(const double* v, std::size_t n)
{
    ValueArray a;
    for (std::size_t i = 0; i < n; ++i)
        a.Append(v[i]);
    return a;
}

// Size of one side at a reduced level, rounded up so that a partial last pixel is kept: 4001 at
// level 2 gives (4001 + 3) / 4 = 1001. The sum is done in long long so that it cannot overflow,
// and the result is at least 1.
int levelSize(int full, unsigned level)
{
    const long long d = 1ll << std::min(level, kMaxLevel);
    return std::max(1, int((full + d - 1) / d));
}

// Maps the caller's pixel data to a format the renderer can write, and leaves f alone when it
// returns false. RGB is accepted with 8 or 16 bits per sample, premultiplied ARGB with 8 bits
// only, and the first buffer must exist.
bool outputFormat(const PixelData& pd, Render::OutputFormat& f)
{
    if (!pd.IsOK() || !pd.ConstBuffer(0))
        return false;
    if (pd.GetSampleLayout() == kSampleLayoutRGB) {
        if (pd.GetSampleType() == kSampleTypeUInt8)
            f = Render::OutputFormat::RGB8;
        else if (pd.GetSampleType() == kSampleTypeUInt16 || pd.GetSampleType() == kSampleTypeUInt16Host)
            f = Render::OutputFormat::RGB16;
        else
            return false;
        return true;
    }
    if (pd.GetSampleLayout() == kSampleLayoutARGB32Premultiplied && pd.GetSampleType() == kSampleTypeUInt8) {
        f = Render::OutputFormat::ARGB32Premultiplied;
        return true;
    }
    return false;
}

// Spreads a call's progress over about 20 increments that add up to at most 1.
class ProgressReporter
{
public:
    explicit ProgressReporter(Progress* p) : m_p(p) {}
    // Progress is passed on as increments, so the total already sent is remembered and only the
    // difference goes out. Reports of 0.03 and then 0.06 send nothing and then 0.06. Reaching 1
    // sends the remainder however small it is, and a fraction that goes backwards sends nothing.
    void Report(double fraction)
    {
        if (!m_p)
            return;
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (fraction - m_sent >= 0.05 || (fraction >= 1.0 && m_sent < 1.0)) {
            m_p->AddCurrentProgress(fraction - m_sent);
            m_sent = fraction;
        }
    }

private:
    Progress* m_p;
    double m_sent = 0.0;
};

} // namespace

// ---------------------------------------------------------------- agent private

struct Agent::Private
{
    ObjectRef<Image> image;
    int width = 0, height = 0;
    // Guards the target map, the profile, its Exif data and the counter. It is not recursive, and
    // Lens() takes it, so no code that may prepare a target can run while it is held. The targets'
    // own caches and errors are not covered by it.
    mutable std::mutex mutex;
    // The map owns these raw pointers: RemoveTarget and the agent's destructor delete them, so a
    // pointer returned by AddTarget must not be deleted by the caller.
    std::map<std::string, Target*> targets;
    ObjectRef<CalibrationModule> profile;
    std::shared_ptr<Exif> profileExif;
    unsigned counter = 0;

    // Collects what the geometry needs to know about the lens. Exif data given together with a
    // profile takes precedence over the image's own. The 35 mm-equivalent focal length is taken
    // directly if recorded, otherwise from the focal length times the body's crop factor: 50 mm on
    // a 1.5 body gives 75. If neither works, the default of LensInfo stays.
    LensInfo Lens() const
    {
        std::lock_guard<std::mutex> l(mutex);
        LensInfo lens;
        std::shared_ptr<Exif> exif = profileExif ? profileExif : (image ? image->GetExif() : nullptr);
        double focal = 0;
        if (exif) {
            focal = exif->GetValue("E:37386").AsDouble();
            const double f35 = exif->GetValue("E:41989").AsDouble();
            if (f35 > 0) {
                lens.focal35mm = f35;
            } else if (focal > 0) {
                const double crop = CAFList::GetBodyCropFactorInLoadedList(exif->GetValue(Exif::kMetaDataMakerKey).AsString(),
                                                                           exif->GetValue(Exif::kMetaDataModelKey).AsString());
                if (crop > 0)
                    lens.focal35mm = focal * crop;
            }
        }
        // Without a known focal length the distortion is sampled at the short end of the profile's
        // range.
        if (profile && profile->IsLoaded()) {
            const CalibrationModule::DistortionSample s =
                profile->GetDistortionAt(focal > 0 ? focal : profile->GetFocalMin());
            lens.profileK[0] = s.k1;
            lens.profileK[1] = s.k2;
            lens.profileK[2] = s.k3;
            // A module that knows its sensor gives the field of view the EXIF lacked.
            if (lens.focal35mm == 24.0 && focal > 0 && profile->GetSensorWidthMm() > 0)
                lens.focal35mm = focal * 36.0 / profile->GetSensorWidthMm();
        }
        return lens;
    }
};

// ---------------------------------------------------------------- target private

struct Target::Private
{
    // Not owned. The agent deletes its targets in its own destructor, so this pointer stays valid
    // for as long as the target exists.
    Agent::Private* agent = nullptr;
    std::string name;
    unsigned mode = 2;
    Dictionary parameters;
    // The two most recently used results. Going back and forth between two sets of parameters, as
    // in a before and after comparison, rebuilds nothing.
    std::shared_ptr<Prepared> current, previous;
    Error lastError;
    // Owns the converter last handed out, of which callers only get a plain pointer.
    std::unique_ptr<CoordConverter> converter;
    std::shared_ptr<Source> source;

    // Fetches the pixel source on first use and keeps it for the life of the target. A failed or
    // cancelled attempt leaves the pointer null, so the next call tries again.
    std::shared_ptr<Source> Source_(Status& st, Progress* progress)
    {
        if (!source)
            source = SourceFor(agent->image.get(), st, progress);
        return source;
    }

    // Returns the prepared state for the present dictionary. A match in the second slot is swapped
    // to the front; otherwise a new result is built and the older of the two is dropped. For
    // dictionaries A, B, A only two builds take place. Failed results are kept like good ones. The
    // reference stays valid until two further builds have pushed its entry out.
    const Prepared& Ensure()
    {
        if (current && current->parameters == parameters)
            return *current;
        if (previous && previous->parameters == parameters) {
            std::swap(current, previous);
            return *current;
        }
        // The result is complete before either slot changes, so an exception thrown while
        // preparing leaves the cache as it was.
        auto p = std::make_shared<Prepared>(Prepare(parameters));
        previous = current;
        current = p;
        return *current;
    }

    // Detection fills a copy of the plan's geometry with the points and the angle it finds, and
    // the final model is then built from that copy. What was found is also written to the output
    // dictionary, so the caller can read the values in use. The agent's mutex must be free,
    // because Lens() locks it.
    Prepared Prepare(const Dictionary& params)
    {
        Prepared p;
        p.parameters = params;
        const int w = agent->width, h = agent->height;
        p.plan = ReadPlan(params, agent->Lens());
        Geometry::GeometryParameters g = p.plan.geometry;
        Dictionary& out = p.output;

        // Only detection needs pixels at this stage. With fixed parameters the sizes and
        // converters are worked out without building the source.
        if (p.plan.keystoningAuto || p.plan.horizonAuto) {
            Status st;
            if (!Source_(st, nullptr)) {
                p.error = makeError(kBadInput, "EnsurePrepared", st.message);
                return p;
            }
        }
        // Detection runs on frames that do not depend on the level asked for.
        if (p.plan.keystoningAuto) {
            // Lines are looked for in the frame after distortion, the one the tool's points refer
            // to. Perspective, horizon, crop, turns and size bound are switched off, so this model
            // adds nothing beyond that stage.
            Geometry::GeometryParameters dg = g;
            dg.keystoningActive = dg.horizonActive = dg.cropActive = false;
            dg.outputRotation = dg.outputSizeBound = 0;
            const GeometryModel dm(w, h, dg);
            std::vector<std::uint8_t> grey;
            int aw = 0, ah = 0;
            double sx = 1, sy = 1;
            Detect::PerspectiveResult r;
            // Stays in force if the model is invalid or no analysis image can be made, so the
            // output dictionary has a status in every case.
            r.status = "NotEnoughLines";
            if (dm.IsValid() && Detect::AnalysisImage(*source->pyramid, dm.InputToD(), dm.DWidth(), dm.DHeight(),
                                                      Detect::kAnalysisMaxSide, grey, aw, ah, sx, sy))
                r = Detect::FitPerspective(Detect::DetectSegments(grey.data(), aw, ah, aw), aw, ah, p.plan.autoFamily);
            out.SetValueForKey("KeystoningAutoStatus", r.status);
            // How many lines the answer rests on, for measuring the fit on photographs.
            out.SetValueForKey("KeystoningAutoLines", r.lines);
            // Four lines with two end points each make 16 numbers, x and y alternating; any other
            // count means no usable fit.
            if (r.points.size() == 16) {
                std::vector<double> pts(16);
                // Goes from analysis pixels to pixels of D and then to fractions of D. With sx = 4
                // and a D width of 4000, x = 200 becomes 800 and then 0.2.
                for (int i = 0; i < 16; ++i)
                    pts[i] = i % 2 == 0 ? r.points[i] * sx / dm.DWidth() : r.points[i] * sy / dm.DHeight();
                out.SetValueForKey("KeystoningPoints", toArray(pts.data(), pts.size()));
                g.tool = Geometry::KeystoningTool::FourLines;
                g.points = pts;
            } else {
                // Without a fit the tool is cleared along with its points, so that points left in
                // the parameters are not applied in place of a detected result.
                g.tool = Geometry::KeystoningTool::None;
                g.points.clear();
            }
        }
        if (p.plan.horizonAuto) {
            // With automatic keystoning the horizon is not detected a second time: the angle is
            // set to zero and the status tells the caller why.
            if (params.GetValueForKey("KeystoningMode").AsString() == "Auto") {
                out.SetValueForKey("HorizonAutoStatus", "DisabledWithKeystoningAuto");
                g.horizonDeg = 0.0;
            } else {
                // The perspective settings are kept here, unlike in the keystoning detection: the
                // tilt is measured on the picture after perspective correction, the same frame in
                // which the horizon angle is applied.
                Geometry::GeometryParameters hg = g;
                hg.horizonActive = hg.cropActive = false;
                hg.outputRotation = hg.outputSizeBound = 0;
                const GeometryModel hm(w, h, hg);
                Detect::HorizonResult r;
                r.status = "NotEnoughLines";
                std::vector<std::uint8_t> grey;
                int aw = 0, ah = 0;
                double sx = 1, sy = 1;
                if (hm.IsValid()) {
                    // The analysis image is drawn from the input, so both stages are chained:
                    // input to D, then D to U.
                    Geometry::Chain toU;
                    toU.Append(hm.InputToD());
                    toU.Append(hm.DToU());
                    if (Detect::AnalysisImage(*source->pyramid, toU, hm.UWidth(), hm.UHeight(), Detect::kAnalysisMaxSide,
                                              grey, aw, ah, sx, sy))
                        r = Detect::FitHorizon(Detect::DetectSegments(grey.data(), aw, ah, aw));
                }
                out.SetValueForKey("HorizonAutoStatus", r.status);
                g.horizonDeg = 0.0;
                if (r.status == "Ok") {
                    out.SetValueForKey("KeystoningHorizon", r.angleDeg);
                    g.horizonDeg = r.angleDeg;
                }
            }
        }
        // Built afresh with the detected values; the models used for detection leave out the crop
        // and turns and cannot serve for output.
        auto model = std::make_shared<GeometryModel>(w, h, g);
        if (!model->IsValid()) {
            p.error = makeError(kCannotRender, "EnsurePrepared", model->ErrorMessage());
            return p;
        }
        const Geometry::RectD crop = model->CropRectAuto();
        const double c[4] = {crop.x, crop.y, crop.w, crop.h};
        out.SetValueForKey("CropRectAuto", toArray(c, 4));
        // The value shares the model and carries the parameters, which are what its equality test
        // compares.
        out.SetValueForKey("CoordinateConverter", Value(std::make_shared<const ConverterValue>(model, params)));
        out.SetValueForKey("OutputWidth", model->OutputWidth());
        out.SetValueForKey("OutputHeight", model->OutputHeight());
        p.model = model;
        p.ok = true;
        return p;
    }

    // Renders one rectangle into pd. The origin is in full-size output pixels, and the steps say
    // how many of those one pixel of pd covers. The checks run first, so the buffer is not touched
    // when the parameters, the format or the source are unusable.
    bool Render(PixelData& pd, double ox, double oy, double stepX, double stepY, unsigned level, Progress* progress,
                const char* function)
    {
        if (!EngineInternal::IsInitialized()) {
            lastError = makeError(kInternal, function, "the engine is not initialised");
            return false;
        }
        const Prepared& p = Ensure();
        if (!p.ok) {
            lastError = p.error;
            return false;
        }
        Render::OutputFormat fmt;
        if (!outputFormat(pd, fmt)) {
            lastError = makeError(kInternal, function, "unsupported output pixel data");
            return false;
        }
        Status st;
        if (!Source_(st, progress)) {
            // A cancel while the source was being built is not a failure the user should see.
            if (progress && progress->IsCancelRequested()) {
                lastError = makeError(kNoError, function, "cancelled");
                return false;
            }
            lastError = makeError(kBadInput, function, st.message.empty() ? "the image has no pixels" : st.message);
            Log(kLogOrigin, kLogLevelError, "%s: %s", function, lastError.message.c_str());
            return false;
        }
        const auto start = std::chrono::steady_clock::now();
        ProgressReporter reporter(progress);
        Render::RenderRequest rq;
        rq.chain = &p.model->RenderChain();
        rq.originX = ox;
        rq.originY = oy;
        rq.stepX = stepX;
        rq.stepY = stepY;
        // Full size, and mode 1 at any level, get the bicubic filter; other reduced renders use
        // the cheaper bilinear one.
        rq.interpolation = (mode == 1 || level == 0) ? Render::Interpolation::Bicubic : Render::Interpolation::Bilinear;
        if (progress)
            rq.isCancelled = [progress] { return progress->TestCancel(); };
        // The blur takes no progress callback, so the rendering before it is scaled to end at 0.8
        // and the rest is reported in one step when all is done.
        const double renderShare = p.plan.tiltShift ? 0.8 : 1.0;
        rq.progress = [&reporter, renderShare](double f) { reporter.Report(f * renderShare); };
        const Render::OutputView ov{static_cast<std::uint8_t*>(pd.Buffer(0)), pd.GetWidth(), pd.GetHeight(),
                                    pd.GetBytesPerRow(), fmt};
        bool ok = true;
        if (!p.plan.tiltShift) {
            ok = Render::RenderImage(*source->pyramid, rq, ov);
        } else {
            const GeometryModel& m = *p.model;
            // Works on copies of the gradients: the plan belongs to the cached result, and scaling
            // its points from fractions to pixels in place would scale them again on the next
            // render.
            Blur::TiltShiftParameters ts;
            ts.top = p.plan.top;
            ts.bottom = p.plan.bottom;
            for (Blur::Gradient* gr : {&ts.top, &ts.bottom}) {
                gr->noCorrection = {gr->noCorrection.x * m.UWidth(), gr->noCorrection.y * m.UHeight()};
                gr->fullCorrection = {gr->fullCorrection.x * m.UWidth(), gr->fullCorrection.y * m.UHeight()};
            }
            ts.shape = FindBlurShape(p.plan.blurShapeId);
            // The largest radius follows the diagonal of the uncropped frame, so the crop does not
            // change the strength of the blur. For 6000 x 4000 the diagonal is about 7211 and the
            // radius about 108 pixels.
            ts.maxRadiusPx = 0.015 * std::hypot(double(m.UWidth()), double(m.UHeight()));
            // Output pixels per U pixel shrink with the level and the size bound.
            const double scale = std::max(stepX / m.OutputScaleX(), stepY / m.OutputScaleY());
            // A region (high-resolution tile, loupe) is rendered grown by the blur's reach within the
            // picture, so that near its edges it blurs the neighbours' pixels as the whole picture does.
            const double maxR = ts.maxRadiusPx / scale;
            const int reach = Blur::BlurReach(maxR), align = Blur::BlurAlignment(maxR);
            // The region's position in rendered pixels: a left edge of 1000 with a step of 2 is
            // column 500.
            const long long ix = std::llround(ox / stepX), iy = std::llround(oy / stepY);
            // Size of the whole picture at this step, rounded up as in levelSize. The small
            // subtraction stops a quotient such as 1001.0000000001 from rounding up to 1002.
            const long long fullW = std::llround(std::ceil(m.OutputWidth() / stepX - 1e-6));
            const long long fullH = std::llround(std::ceil(m.OutputHeight() / stepY - 1e-6));
            // Moves the start back by the reach and then down to a multiple of the alignment,
            // without leaving the picture. With ix = 1000, a reach of 130 and an alignment of 64,
            // 870 becomes 832 and the left margin is 168. The outer min keeps the start from
            // passing the region's own edge, so the margins are never negative.
            const long long gx0 = std::min(ix, std::max(0ll, (ix - reach) / align * align));
            const long long gy0 = std::min(iy, std::max(0ll, (iy - reach) / align * align));
            const long long gx1 = std::max(ix + ov.width, std::min(fullW, ix + ov.width + reach));
            const long long gy1 = std::max(iy + ov.height, std::min(fullH, iy + ov.height + reach));
            const int left = int(ix - gx0), top = int(iy - gy0);
            const int gw = int(gx1 - ix) + left, gh = int(gy1 - iy) + top;
            const double gox = ox - left * stepX, goy = oy - top * stepY;
            std::vector<std::uint8_t> grown;
            Render::OutputView gv = ov;
            // Without margins the caller's buffer is rendered and blurred directly; otherwise a
            // tightly packed temporary buffer takes its place and the request's origin moves to
            // the grown corner.
            if (gw != ov.width || gh != ov.height) {
                const std::size_t bpp = fmt == Render::OutputFormat::RGB8 ? 3 : (fmt == Render::OutputFormat::RGB16 ? 6 : 4);
                grown.resize(std::size_t(gw) * gh * bpp);
                gv = {grown.data(), gw, gh, std::size_t(gw) * bpp, fmt};
                rq.originX = gox;
                rq.originY = goy;
            }
            ok = Render::RenderImage(*source->pyramid, rq, gv);
            const Geometry::Chain& toOut = m.UToOutput();
            // Takes a position in the buffer being blurred, margins included, back through size
            // bound, turns and crop to the uncropped frame where the gradients are defined. That
            // is why it starts from the grown origin and not from ox and oy.
            auto toFrame = [&](double x, double y, Geometry::Point& u) {
                return toOut.Backward({gox + x * stepX, goy + y * stepY}, u);
            };
            ok = ok && Blur::ApplyTiltShift(gv, toFrame, ts, scale, 0, rq.isCancelled);
            // Copies only the requested region out of the grown buffer, skipping the top rows and
            // left columns of the margin. The grown rows have no padding, so rowBytes / gw is
            // exactly the bytes per pixel.
            if (ok && gv.data != ov.data)
                for (int y = 0; y < ov.height; ++y)
                    std::memcpy(ov.data + std::size_t(y) * ov.rowBytes,
                                gv.data + std::size_t(y + top) * gv.rowBytes + std::size_t(left) * (gv.rowBytes / gw),
                                std::size_t(ov.width) * (gv.rowBytes / gw));
        }
        if (!ok) {
            // A cancel is not a failure the user should see.
            lastError = makeError(progress && progress->IsCancelRequested() ? kNoError : kInternal, function,
                                  progress && progress->IsCancelRequested() ? "cancelled" : "render failed");
            if (lastError.code != kNoError)
                Log(kLogOrigin, kLogLevelError, "%s: %s", function, lastError.message.c_str());
            return false;
        }
        // Comes after the blur, so the blur works on unconverted values, and it is applied to the
        // caller's view only, so the discarded margins cost no conversion.
        ConvertToOutputProfile(agent->image.get(), parameters.GetValueForKey("OutputICCProfile").AsString(), ov);
        reporter.Report(1.0);
        lastError = Error();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Log(kLogOrigin, kLogLevelDebug, "%s %s level %u: %dx%d in %.1f ms", name.c_str(), function, level, pd.GetWidth(),
            pd.GetHeight(), ms);
        return true;
    }
};

// ---------------------------------------------------------------- target

Target::Target(std::unique_ptr<Private> p) : d(std::move(p)) {}
Target::~Target() = default;

const std::string& Target::GetName() const { return d->name; }
unsigned Target::GetCorrectionMode() const { return d->mode; }
const Dictionary& Target::GetParameters() const { return d->parameters; }

// Nothing is computed here; the next call that needs geometry prepares it. Setting an equal
// dictionary changes nothing and keeps the converter, while a different one destroys it.
void Target::SetParameters(const Dictionary& parameters)
{
    if (parameters == d->parameters)
        return;
    d->parameters = parameters;
    d->converter.reset();
}

// The level is ignored because one prepared model serves every level.
bool Target::EnsurePrepared(unsigned)
{
    const Prepared& p = d->Ensure();
    d->lastError = p.ok ? Error() : p.error;
    return p.ok;
}

bool Target::ComputeScaledOutputSize(unsigned level, int& width, int& height)
{
    const Prepared& p = d->Ensure();
    if (!p.ok) {
        d->lastError = p.error;
        return false;
    }
    width = levelSize(p.model->OutputWidth(), level);
    height = levelSize(p.model->OutputHeight(), level);
    d->lastError = Error();
    return true;
}

bool Target::ComputeScaledDownOutputRect(unsigned level, const Rect& full, Rect& scaled)
{
    const Prepared& p = d->Ensure();
    if (!p.ok) {
        d->lastError = p.error;
        return false;
    }
    // The clipped rectangle only decides whether the request touches the picture; the result is
    // computed from the rectangle as given.
    const Rect f = full.Intersect(Rect(0, 0, p.model->OutputWidth(), p.model->OutputHeight()));
    if (full.IsEmpty() || f.IsEmpty()) {
        d->lastError = makeError(kCannotRender, "ComputeScaledDownOutputRect", "empty region");
        return false;
    }
    // The position is rounded down and the size up: at level 3, left 1000 and width 801 give left
    // 125 and width 101.
    const long long s = 1ll << std::min(level, kMaxLevel);
    scaled = Rect(int(full.left / s), int(full.top / s), levelSize(full.width, level), levelSize(full.height, level));
    return true;
}

bool Target::ComputeScaledOutputImage(PixelData& out, unsigned level, Progress* progress)
{
    int w = 0, h = 0;
    if (!ComputeScaledOutputSize(level, w, h))
        return false;
    if (out.GetWidth() != w || out.GetHeight() != h) {
        d->lastError = makeError(kInternal, "ComputeScaledOutputImage", "the pixel data does not have the output size");
        return false;
    }
    const Prepared& p = d->Ensure();
    // The step is the true ratio of the sizes and not the power of two. A width of 4001 drawn in
    // 1001 columns has a step of about 3.997, so the last column still falls inside the picture.
    return d->Render(out, 0, 0, double(p.model->OutputWidth()) / w, double(p.model->OutputHeight()) / h, level, progress,
                     "ComputeScaledOutputImage");
}

bool Target::ComputeScaledOutputSubImage(PixelData& out, unsigned level, int left, int top, int width, int height,
                                         Progress* progress)
{
    Rect scaled;
    if (!ComputeScaledDownOutputRect(level, Rect(left, top, width, height), scaled))
        return false;
    // The buffer must have exactly the size that ComputeScaledDownOutputRect gives for the same
    // region and level, so callers ask for that first.
    if (out.GetWidth() != scaled.width || out.GetHeight() != scaled.height) {
        d->lastError = makeError(kInternal, "ComputeScaledOutputSubImage", "the pixel data does not have the region size");
        return false;
    }
    // The origin stays in full-size pixels; only the steps carry the reduction.
    return d->Render(out, left, top, double(width) / scaled.width, double(height) / scaled.height, level, progress,
                     "ComputeScaledOutputSubImage");
}

Error Target::GetError(unsigned, Progress*)
{
    return d->lastError;
}

// Returns whatever preparing wrote, even after a failure; the last error is not updated here.
Dictionary Target::GetOutputParams(unsigned, bool)
{
    return d->Ensure().output;
}

// Returns null if the dictionary holds no converter value. The result belongs to the target and
// lasts until the next successful call, a change of parameters or the end of the target.
ICoordConverter* Target::GetCoordConverterFromOutputParams(const Dictionary& outputParameters)
{
    std::shared_ptr<const OpaqueValue> o = outputParameters.GetValueForKey("CoordinateConverter").AsOpaque();
    auto cv = std::dynamic_pointer_cast<const ConverterValue>(o);
    if (!cv)
        return nullptr;
    d->converter = std::make_unique<CoordConverter>(cv->model);
    return d->converter.get();
}

// ---------------------------------------------------------------- agent

Agent::Agent(Image* image) : d(std::make_unique<Private>())
{
    // The agent holds its own reference to the image. With a null image the size stays 0 x 0, and
    // AddTarget then refuses to create targets.
    d->image = ObjectRef<Image>::RetainOf(image);
    if (image)
        image->GetSize(d->width, d->height);
}

Agent::~Agent()
{
    std::lock_guard<std::mutex> l(d->mutex);
    for (auto& t : d->targets)
        delete t.second;
    d->targets.clear();
}

// Returns null when the engine is not initialised, the image is missing or empty, or its kind
// cannot be corrected. The filter argument is not used.
Target* Agent::AddTarget(unsigned mode, const Dictionary& parameters, std::shared_ptr<const Filter>)
{
    if (!EngineInternal::IsInitialized() || !d->image || d->width <= 0 || d->height <= 0)
        return nullptr;
    const int kind = d->image->GetKind();
    if (kind == kImageKindNotDecodable || kind == kImageKindGreyAlpha || kind == kImageKindUnsupported
        || !d->image->HasPixels())
        return nullptr;
    auto p = std::make_unique<Target::Private>();
    p->agent = d.get();
    p->mode = mode;
    p->parameters = parameters;
    std::lock_guard<std::mutex> l(d->mutex);
    // The counter is not reset when targets are removed, so a later target does not take over the
    // name of a removed one.
    p->name = "T" + std::to_string(++d->counter);
    Target* t = new Target(std::move(p));
    d->targets[t->GetName()] = t;
    Log(kLogOrigin, kLogLevelDebug, "AddTarget %s (mode %u)", t->GetName().c_str(), mode);
    return t;
}

// An unknown name is ignored. The entry leaves the map under the lock, but the target is destroyed
// after the lock is released, so freeing its cached data does not hold up other calls.
void Agent::RemoveTarget(const std::string& name)
{
    Target* t = nullptr;
    {
        std::lock_guard<std::mutex> l(d->mutex);
        auto it = d->targets.find(name);
        if (it == d->targets.end())
            return;
        t = it->second;
        d->targets.erase(it);
    }
    Log(kLogOrigin, kLogLevelDebug, "RemoveTarget %s", name.c_str());
    delete t;
}

CalibrationModule* Agent::GetProfile() const
{
    std::lock_guard<std::mutex> l(d->mutex);
    return d->profile.get();
}

bool Agent::SetProfile(CalibrationModule* module)
{
    std::lock_guard<std::mutex> l(d->mutex);
    d->profile = ObjectRef<CalibrationModule>::RetainOf(module);
    // Exif data that came with an earlier profile must not outlive it; Lens() then falls back on
    // the image's own.
    d->profileExif.reset();
    return true;
}

bool Agent::SetProfileWithImageInfo(CalibrationModule* module, const Exif& exif, int, ImageOrientation)
{
    if (!module || !module->IsLoaded())
        return false;
    // A module that does not match the image is only logged and is still used.
    if (!module->ValidateImage(exif, d->image.get()))
        Log(kLogOrigin, kLogLevelWarning, "module %s does not match this image", module->GetModuleID().c_str());
    // Copied so that the caller's object need not outlive the call, and before locking to keep the
    // locked part short.
    auto copy = std::make_shared<Exif>(exif);
    std::lock_guard<std::mutex> l(d->mutex);
    d->profile = ObjectRef<CalibrationModule>::RetainOf(module);
    d->profileExif = std::move(copy);
    return true;
}

// Scheduling is not offered: the arguments are ignored and the answer is false. Images come from
// the targets' own compute calls.
bool Agent::ScheduleProcess(std::string, unsigned, Region*, Region*, std::string, ThreadGraph)
{
    return false;
}

Dictionary Agent::GetOutputParameters(const std::string& name, unsigned scale)
{
    Target* t = nullptr;
    {
        std::lock_guard<std::mutex> l(d->mutex);
        auto it = d->targets.find(name);
        if (it == d->targets.end())
            return Dictionary();
        t = it->second;
    }
    // Must run after the lock is released: preparing the target calls Lens(), which locks the same
    // mutex and would deadlock. The target must therefore not be removed by another thread during
    // this call.
    return t->GetOutputParams(scale, false);
}

} // namespace Orvane
