/*
 * Describes a saved image as a set of named text properties and sends it as a statistics event,
 * along with a second event for an abnormal end. The save event goes from sendImageSavedStatistics
 * to imageSavedProperties, which collects the picture's data and asks one function per correction
 * for its state. Those functions work on the engine's result dictionary, and two of them also on
 * its cleaned copy. The result still has the Active flags, the edit markers and default values;
 * the copy shows by the mere presence of a key that a value differs from its default. Neither
 * event is sent while statistics are switched off.
 */
#include "LNMixpanelStatisticHandler.h"

#include "DictionaryHooks.h"

#include <CAFModulesManager.h>
#include <CEParameterKeys.h>
#include <CEutilsPoints.h>
#include <CEutilsValues.h>
#include <IApplicationInterface.h>
#include <IProcessEngine.h>
#include <OrvaneImageWrapper.h>
#include <PhotoshopClientDataStructure.h>
#include <ProcessEngine.h>
#include <SharedUtils.h>

#include <OrvaneFramework/Exif.h>

#include <QtCore/QFileInfo>

namespace {

const QString kNone = QStringLiteral("None");
// The Photoshop host mode of the application interface.
constexpr int kPhotoshopMode = 2;
// The output format of the Photoshop hand-back (g_bufferOutputFormat, whose
// header cannot share a unit with the engine types).
const QString kBufferFormat = QStringLiteral("Buffer");
// The Photoshop host waits for the hand-back's process to end: statistics
// hold it no longer than this.
constexpr int kHandBackReplyLimitMs = 1000;

// Presence alone counts, also for a value of 0 or false. On the cleaned dictionary this means "set
// to something other than the default".
bool isPresent(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    return dictionary.GetValueForKey(key.toStdString()).IsValid();
}

bool isTrue(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    // `ok` reports whether the value could be read as a flag at all; one that could not counts as
    // false.
    bool ok = false;
    const bool value = dictionary.GetValueForKey(key.toStdString()).AsBool(&ok);
    return ok && value;
}

QString textOf(const Orvane::Dictionary &dictionary, const CCEDualString &key, bool *present = nullptr)
{
    // `present` lets a caller tell a missing key from an empty text, which the returned string
    // alone does not show.
    const Orvane::Value value = dictionary.GetValueForKey(key.toStdString());
    if (present)
        *present = value.IsValid();
    return QString::fromStdString(value.AsString());
}

bool sameText(const QString &text, const CCEDualString &constant)
{
    return text.compare(constant.toQString(), Qt::CaseInsensitive) == 0;
}

Orvane::ValueArray pointsOf(const Orvane::Dictionary &dictionary)
{
    return dictionary.GetValueForKey(kCEKeystoningPoints.toStdString()).AsValueArray();
}

bool isPhotoshopMode(IApplicationInterface *application)
{
    if (!application)
        return false;
    try {
        return application->applicationMode() == kPhotoshopMode;
    } catch (...) {
        // The mode is not chosen yet.
        return false;
    }
}

// The host's source file, only when it names an existing regular file by
// an absolute path: the exchange data come from another process.
std::shared_ptr<Orvane::Exif> hostSourceExif(const ORVANE_NAMESPACE::PhotoshopClientDataStructure *data)
{
    if (!data)
        return nullptr;
    const QString path = QString::fromStdString(data->imageFileName());
    const QFileInfo info(path);
    // A relative path would be resolved against this process's working directory, which need not
    // be the host's, and could name a different file.
    if (path.isEmpty() || !info.isAbsolute() || !info.isFile())
        return nullptr;
    return COrvaneImageWrapper::loadExif(path);
}

} // namespace

CLNMixpanelStatisticHandler::CLNMixpanelStatisticHandler(QObject *parent) : MixpanelStatisticHandler(parent) {}

CLNMixpanelStatisticHandler::~CLNMixpanelStatisticHandler() = default;

QString CLNMixpanelStatisticHandler::distortionState(const Orvane::Dictionary &result, const QString &exifSourcePath)
{
    bool present = false;
    const QString type = textOf(result, kCEDistortionType, &present);
    // The Active flag has to come from the result, because the clean-up drops it. An active tool
    // with no type is reported like an inactive one.
    if (!isTrue(result, kCEDistortionActive) || !present || type.isEmpty())
        return kNone;
    if (sameText(type, kCEAuto))
        return exifSourcePath.isEmpty() ? QStringLiteral("Auto") : QStringLiteral("Auto with EXIF import");
    return QStringLiteral("Manual");
}

QString CLNMixpanelStatisticHandler::anamorphosisState(const Orvane::Dictionary &result)
{
    const QString type = textOf(result, kCEAnamorphosisType);
    if (!isTrue(result, kCEAnamorphosisActive) || type.isEmpty())
        return kNone;
    // The engine's own type text is passed on unchanged, so a new type shows up in the statistics
    // under its engine name.
    return type;
}

// Names the perspective tool by ruling out cases in order: tool off, nothing set, nothing edited,
// sliders only, then each tool with points of its own. What is left, such as a chosen tool whose
// points are still the defaults, is "Manual".
QString CLNMixpanelStatisticHandler::perspectiveState(const Orvane::Dictionary &result,
                                                      const Orvane::Dictionary &cleaned)
{
    bool modePresent = false;
    const QString mode = textOf(result, kCEKeystoningMode, &modePresent);
    if (!isTrue(result, kCEKeystoningActive))
        return kNone;
    // With no tool chosen the module removes the mode, yet the Up / Down,
    // Left / Right and ratio sliders still correct the picture: a manual
    // perspective, which every rule below then reports as one.
    bool bySliders = false;
    // The clean-up drops these sliders at 0, so presence means a real shift: Up / Down at 12
    // counts, at 0 it does not.
    for (const CCEDualString *key : {&kCEKeystoningUpDown, &kCEKeystoningLeftRight, &kCEKeystoningHVRatio})
        bySliders = bySliders || isPresent(cleaned, *key);
    if (!modePresent && !bySliders)
        return kNone;
    bool edited = false;
    for (const CCEDualString *key : {&kCEKeystoningBlendingIntensity, &kCEKeystoningKeepCenter, &kCEKeystoningUpDown,
                                     &kCEKeystoningLeftRight, &kCEKeystoningScale, &kCEKeystoningHVRatio,
                                     &kCEKeystoningPoints})
        edited = edited || isPresent(cleaned, *key);
    // A known tool name is enough to count as edited, even with every value at its default. An
    // empty or unknown mode needs at least one changed value above.
    for (const CCEDualString *known : {&kCEParallel, &kCERectangle, &kCEFourLines, &kCEAuto})
        edited = edited || sameText(mode, *known);
    if (!edited)
        return kNone;

    // Comes before the point tests, so a picture last set by slider alone is manual whatever tool
    // name is stored. With both markers present the tool decides.
    if (isPresent(result, kCEKeystoningChangedBySlider) && !isPresent(result, kCEKeystoningChangedByTool))
        return QStringLiteral("Manual");
    // Prepares the default sets before the next line reads them.
    CEutils::ensureDefaultKeystoningPoints();
    const CEutils::DefaultKeystoningPoints defaults = CEutils::defaultKeystoningPoints();
    // Read from the result, not the cleaned copy, where default points have been removed and could
    // not be compared.
    const Orvane::ValueArray points = pointsOf(result);
    if (sameText(mode, kCEParallel) && !(points == defaults.quadCounterClockwise))
        return kCEParallel.toQString();
    // Both corner orders of the default rectangle count as untouched, while "Parallel" above is
    // compared with one order only.
    if (sameText(mode, kCERectangle) && !(points == defaults.quadClockwise)
        && !(points == defaults.quadCounterClockwise))
        return kCERectangle.toQString();
    // Four lines with two ends each make the eight points of the reported name.
    if (sameText(mode, kCEFourLines) && !(points == defaults.eightPoints))
        return QStringLiteral("8 points");
    if (sameText(mode, kCEAuto))
        return QStringLiteral("Auto");
    return QStringLiteral("Manual");
}

QString CLNMixpanelStatisticHandler::horizonState(const Orvane::Dictionary &result, const Orvane::Dictionary &cleaned)
{
    const bool automatic = isTrue(result, kCEKeystoningHorizonAuto);
    // The automatic horizon needs its own test, because the clean-up drops the value when the flag
    // is set. Without it, a value of 0 is missing from the cleaned copy and gives "None", while
    // 1.5 is still there and goes on.
    if (!isTrue(result, kCEKeystoningActive) || !isPresent(result, kCEKeystoningHorizon)
        || !(isPresent(cleaned, kCEKeystoningHorizon) || automatic))
        return kNone;
    if (automatic)
        return QStringLiteral("Auto");
    if (isPresent(result, kCEHorizonChangedBySlider) && !isPresent(result, kCEHorizonChangedByTool))
        return QStringLiteral("Manual");
    // Reached with the tool's marker, with both markers or with none.
    return QStringLiteral("Tool");
}

StatisticProperties CLNMixpanelStatisticHandler::imageSavedProperties(const QString &outputFileFormat)
{
    if (!m_processEngine)
        return {};
    IProcessEngine *engine = m_processEngine;
    QString inputFormat;
    QString megapixels;
    QString maker;
    QString model;
    QString lens;
    if (isPhotoshopMode(m_application)) {
        // m_application is not null in this branch, as isPhotoshopMode answers false for null. The
        // exchange data can still be null, which gives 0 pixels and no Exif.
        const ORVANE_NAMESPACE::PhotoshopClientDataStructure *data = m_application->photoshopData();
        inputFormat = outputFileFormat;
        // Each side is widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a
        // 32-bit int holds. A 6000 by 4000 picture is reported as "24.0".
        const qint64 pixels = data ? qint64(data->pictureWidth()) * qint64(data->pictureHeight()) : 0;
        megapixels = QString::number(double(pixels) / 1000000.0, 'f', 1);
        const std::shared_ptr<Orvane::Exif> exif = hostSourceExif(data);
        // Without readable Exif the maker and model stay empty, and the lens becomes "None" below.
        if (exif) {
            maker = CEutils::exifValue(exif.get(), Orvane::Exif::kMetaDataMakerKey).toString();
            model = CEutils::exifValue(exif.get(), Orvane::Exif::kMetaDataModelKey).toString();
            lens = CProcessEngine::lensInfoText(exif->GetValue(Orvane::Exif::kMetaDataOrvaneLensInfoKey));
        }
    } else {
        inputFormat = fileFormatName(engine->inputFormat());
        megapixels = engine->inputMegapixels();
        maker = engine->bodyMaker();
        model = engine->bodyModel();
        lens = engine->lens();
    }
    if (lens.isEmpty())
        lens = kNone;

    const Orvane::Dictionary result = engine->resultDictionary();
    const quint32 featureMask = quint32(engine->imageFeatures());
    // The raw kind and mask must be those of this image, since they select which noise and blur
    // defaults are dropped.
    const Orvane::Dictionary cleaned = cleanupCorrectionDictionary(result, engine->imageRawKind(), &featureMask);

    // The texts on the left are the property names the statistics are collected under, so renaming
    // one splits its data. The miniature effect is read from the result, where its Active flag
    // still exists.
    return {{QStringLiteral("Input format"), inputFormat},
            {QStringLiteral("Input megapixels"), megapixels},
            {QStringLiteral("Body maker"), maker},
            {QStringLiteral("Body model"), model},
            {QStringLiteral("Lens"), lens},
            {QStringLiteral("Distortion correction"), distortionState(result, engine->imageFilePath())},
            {QStringLiteral("Deformation correction"), anamorphosisState(result)},
            {QStringLiteral("Perspective correction"), perspectiveState(result, cleaned)},
            {QStringLiteral("Horizon correction"), horizonState(result, cleaned)},
            {QStringLiteral("Miniature effect correction"),
             isTrue(result, kCETiltShiftActive) ? QStringLiteral("Active") : kNone},
            {QStringLiteral("Output format"), outputFileFormat},
            {QStringLiteral("CAF ID"), CAFModulesManager::instance().currentModuleId()}};
}

void CLNMixpanelStatisticHandler::sendImageSavedStatistics(QString outputFileFormat)
{
    // Tested before the properties are built, so no Exif is read and no dictionary cleaned when
    // nothing will be sent.
    if (!ORVANE_NAMESPACE::isStatisticSent() || !m_processEngine)
        return;
    const StatisticProperties properties = imageSavedProperties(outputFileFormat);
    // A save in the window does not wait: a quit must not wait on the reply.
    // The Photoshop hand-back is the run's last act and the process ends
    // right after it, which could take the request along: that one waits
    // for its reply, but not long, as the host waits for the process.
    const bool endsTheRun = outputFileFormat == kBufferFormat;
    // The comparison with "Buffer" is exact, including case. Only that format waits for the reply,
    // for at most 1000 ms; any other passes false and -1.
    sender()->sendEvent(QStringLiteral("Image saved"), properties, endsTheRun,
                        endsTheRun ? kHandBackReplyLimitMs : -1);
}

void CLNMixpanelStatisticHandler::sendAbnormalTerminationStatistics(QString instanceName, QString reason)
{
    // Needs no process engine, unlike the save event, so it also works when the engine never
    // started.
    if (!ORVANE_NAMESPACE::isStatisticSent())
        return;
    sender()->sendEvent(QStringLiteral("Abnormal termination"),
                        {{QStringLiteral("Reason"), reason}, {QStringLiteral("Process"), instanceName}}, false);
}
