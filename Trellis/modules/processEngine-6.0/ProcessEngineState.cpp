// Undo state of the process engine: the two dictionaries, the keystoning
// points handed to the renderer and the rotations, as the bytes the undo
// framework keeps under key().
//
// Wire format (kept by undo steps, so it must not change): one
// QMap<QString, QVariant> in a QDataStream of default settings, with the
// dictionaries and the points as engine text (QString) under their own
// variable names and the two rotations as int.
#include "ProcessEngine.h"

#include "CAFModulesManager.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsValues.h"
#include "Log.h"
#include "Singleton.h"

#include <OrvaneFramework/LuaSerializer.h>

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>

#include <cmath>

namespace {

// Map keys, and at the same time the variable names of the engine texts.
const CCEDualString kStateInitial("initial");
const CCEDualString kStateResult("result");
const CCEDualString kStateResultKeystoningPoints("resultKeystoningPoints");
const QString kStateCurrentImageRotation = QStringLiteral("currentImageRotation");
const QString kStateInitialImageCameraOrientation = QStringLiteral("InitialImageCameraOrientation");
const char kDictionaryVariable[] = "dictionary";

typedef QMap<QString, QVariant> StateMap;

QString toEngineText(const char *variable, const Orvane::Value &value)
{
    std::string text;
    const bool written = Orvane::LuaSerializer(Orvane::kLuaSyntaxModeDefault).Write(variable, value, text);
    ASSERT_X(written, QStringLiteral("no engine text for %1").arg(QLatin1String(variable)));
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Invalid when the text does not read back.
Orvane::Value fromEngineText(const CCEDualString &variable, const QString &text)
{
    return Orvane::LuaSerializer(Orvane::kLuaSyntaxModeDefault)
        .Read(Orvane::LuaName(variable.toStdString()), text.toUtf8().toStdString());
}

// The map of a state and whether its stream read cleanly; anything after the
// map stays in the stream.
bool readStateMap(QDataStream &stream, StateMap &map)
{
    stream >> map;
    return stream.status() == QDataStream::Ok;
}

// Qt's QMap format as the stored states have it: the count, then the entries
// from the last key to the first. Qt 5.15's own writer goes the other way;
// the reader takes either order.
void writeStateMap(QDataStream &stream, const StateMap &map)
{
    stream << quint32(map.size());
    for (auto it = map.constEnd(); it != map.constBegin();) {
        --it;
        stream << it.key() << it.value();
    }
}

bool hasRequiredEntries(const StateMap &map)
{
    return map.contains(kStateInitial.toQString()) && map.contains(kStateResult.toQString())
           && map.contains(kStateCurrentImageRotation);
}

// The dictionary of one entry; an empty text is an empty dictionary.
bool readDictionaryEntry(const StateMap &map, const CCEDualString &key, Orvane::Dictionary &out)
{
    const QString text = map.value(key.toQString()).toString();
    if (text.isEmpty()) {
        out = Orvane::Dictionary();
        return true;
    }
    bool ok = false;
    out = fromEngineText(key, text).AsDictionary(&ok);
    return ok;
}

bool readPointsEntry(const StateMap &map, Orvane::ValueArray &out)
{
    out = Orvane::ValueArray();
    const QString text = map.value(kStateResultKeystoningPoints.toQString()).toString();
    return text.isEmpty() || fromEngineText(kStateResultKeystoningPoints, text).ComputeCast(out);
}

// The members a state restores, once all of them read back.
struct RestoredState
{
    Orvane::Dictionary initial;
    Orvane::Dictionary result;
    Orvane::ValueArray keystoningPoints;
};

// Equal lists of the trailing points of a state: shared data, or the same
// length and every coordinate within 1e-12.
bool samePoints(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.constData() == b.constData() && a.size() == b.size())
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > 1e-12 || std::abs(a[i].y() - b[i].y()) > 1e-12)
            return false;
    }
    return true;
}

// A dictionary as callers of getBefore/AfterDictionary read it: cleaned like a state.
QString dictionaryText(const Orvane::Dictionary &dictionary, int rawKind, int features, int orientation)
{
    return toEngineText(kDictionaryVariable,
                        Orvane::Value(CEutils::filteredStateDictionary(dictionary, rawKind, features, orientation)));
}

} // namespace

QByteArray CProcessEngine::serialize()
{
    StateMap map;
    map.insert(kStateInitial.toQString(),
               toEngineText(kStateInitial.toStdString().c_str(), Orvane::Value(m_initial.get())));
    map.insert(kStateResult.toQString(),
               toEngineText(kStateResult.toStdString().c_str(), Orvane::Value(m_result.get())));
    map.insert(kStateResultKeystoningPoints.toQString(),
               toEngineText(kStateResultKeystoningPoints.toStdString().c_str(),
                            Orvane::Value(m_resultKeystoningPoints.get())));
    map.insert(kStateCurrentImageRotation, m_currentImageRotation.get());
    map.insert(kStateInitialImageCameraOrientation, m_initialImageCameraOrientation.get());

    QByteArray state;
    QDataStream stream(&state, QIODevice::WriteOnly);
    writeStateMap(stream, map);
    return state;
}

void CProcessEngine::deserialize(const QByteArray &state, bool reprocess, const QString &)
{
    // Everything is read before anything changes: an undo step that does not
    // read back must not wipe the corrections the user is looking at.
    StateMap map;
    QDataStream stream(state);
    RestoredState restored;
    QString problem;
    if (!readStateMap(stream, map))
        problem = QStringLiteral("the state is damaged or truncated");
    else if (!hasRequiredEntries(map))
        problem = QStringLiteral("the state lacks \"initial\", \"result\" or \"currentImageRotation\"");
    else if (!readDictionaryEntry(map, kStateInitial, restored.initial)
             || !readDictionaryEntry(map, kStateResult, restored.result)
             || !readPointsEntry(map, restored.keystoningPoints))
        problem = QStringLiteral("an engine text of the state does not read back");
    if (!problem.isEmpty()) {
        ASSERT_X(false, QStringLiteral("problems in serialization: %1; the current state is kept").arg(problem));
        return;
    }

    const bool initialChanged = m_initial.get() != restored.initial;
    m_initial.set(restored.initial);

    bool tiltShiftUnchanged = true;
    bool resultChanged = false;
    bool distortionChanged = false;
    {
        // Held through the clean-up, so that no task sees the new result without it.
        QWriteLocker locker(&m_result.lock());
        Orvane::Dictionary &result = m_result.lockedValue();
        tiltShiftUnchanged = CEutils::entriesOfKeys(result, m_tiltShiftKeys)
                             == CEutils::entriesOfKeys(restored.result, m_tiltShiftKeys);

        Orvane::Dictionary next = restored.result;
        const Orvane::Value type = next.GetValueForKey(kCEDistortionType.toStdString());
        // An automatic distortion needs a calibration module; without one the
        // stored type and intensity would render nothing sensible.
        if (next.GetValueForKey(kCEDistortionActive.toStdString()).AsBool() && type.IsValid()
            && type.AsString() == kCEAuto.toStdString()
            && !Singleton<CAFModulesManager>::instance().hasLoadedModule()) {
            next.RemoveValueForKey(kCEDistortionType.toStdString());
            if (next.GetValueForKey(kCEDistortionIntensity.toStdString()).IsValid())
                next.RemoveValueForKey(kCEDistortionIntensity.toStdString());
        }
        resultChanged = result != next;
        distortionChanged = CEutils::entriesOfKeys(result, m_distortionKeys)
                            != CEutils::entriesOfKeys(next, m_distortionKeys);
        result = next;
    }

    const bool pointsChanged = m_resultKeystoningPoints.get() != restored.keystoningPoints;
    m_resultKeystoningPoints.set(restored.keystoningPoints);

    bool orientationRead = false;
    bool rotationRead = false;
    const int orientation = map.value(kStateInitialImageCameraOrientation).toInt(&orientationRead);
    const int rotation = map.value(kStateCurrentImageRotation).toInt(&rotationRead);
    if (!orientationRead || !rotationRead) {
        ASSERT_X(false, QStringLiteral("problems in serialization: no rotation in the state"));
    } else {
        // A rotation made for another camera orientation belongs to another image.
        ASSERT(orientation == m_initialImageCameraOrientation.get());
        if (orientation == m_initialImageCameraOrientation.get())
            m_currentImageRotation.set(rotation);
    }

    // Renderings already under way were made for the replaced parameters.
    if (initialChanged)
        bumpGeneration(true);
    if (resultChanged || pointsChanged) {
        bumpGeneration(false);
        m_resultImageSize.set(QSize(-1, -1));
    }
    if (distortionChanged)
        resetAutoValues();

    if (!reprocess)
        return;
    forceProcessImage();
    if (!tiltShiftUnchanged) {
        // The blur covers the whole image: render all of it again at full resolution.
        const QSize size = getSizeOfProcessedResultImage();
        processHiResImage(false, QString(), QRect(0, 0, size.width(), size.height()));
    }
}

QByteArray CProcessEngine::outlineParameters() const
{
    const Orvane::Dictionary stored = CEutils::filteredStateDictionary(
        m_result.get(), imageRawKind(), imageFeatures(), m_initialImageCameraOrientation.get());
    const Orvane::Dictionary outline =
        CEutils::entriesOfKeys(stored, m_distortionKeys + m_perspectiveKeys);
    return toEngineText(kDictionaryVariable, Orvane::Value(outline)).toUtf8();
}

bool CProcessEngine::isImageProcessingNeeded(const QByteArray &oldProcessEngineState,
                                             const QByteArray &newProcessEngineState)
{
    StateMap oldMap;
    QVector<QPointF> oldPoints;
    QDataStream oldStream(oldProcessEngineState);
    readStateMap(oldStream, oldMap);
    // States written by serialize() end after the map: their list reads empty.
    oldStream >> oldPoints;
    if (!hasRequiredEntries(oldMap))
        return true;

    StateMap newMap;
    QVector<QPointF> newPoints;
    QDataStream newStream(newProcessEngineState);
    readStateMap(newStream, newMap);
    newStream >> newPoints;
    if (!samePoints(oldPoints, newPoints))
        return true;
    if (!hasRequiredEntries(newMap))
        return true;

    Orvane::Dictionary oldResult;
    Orvane::Dictionary newResult;
    const bool oldRead = readDictionaryEntry(oldMap, kStateResult, oldResult);
    const bool newRead = readDictionaryEntry(newMap, kStateResult, newResult);
    ASSERT(oldRead && newRead);
    // A result we cannot read may differ in anything: render again.
    if (!oldRead || !newRead || oldResult != newResult)
        return true;
    return oldMap.value(kStateCurrentImageRotation).toInt() != newMap.value(kStateCurrentImageRotation).toInt();
}

bool CProcessEngine::isSameEditInStates(const QByteArray &oldProcessEngineState,
                                        const QByteArray &newProcessEngineState) const
{
    const auto read = [](const QByteArray &state, StateMap &map, RestoredState &restored) {
        QDataStream stream(state);
        return readStateMap(stream, map) && hasRequiredEntries(map)
               && readDictionaryEntry(map, kStateResult, restored.result) && readPointsEntry(map, restored.keystoningPoints);
    };
    StateMap oldMap;
    StateMap newMap;
    RestoredState oldState;
    RestoredState newState;
    if (!read(oldProcessEngineState, oldMap, oldState) || !read(newProcessEngineState, newMap, newState))
        return false;
    if (oldState.keystoningPoints != newState.keystoningPoints
        || oldMap.value(kStateCurrentImageRotation).toInt() != newMap.value(kStateCurrentImageRotation).toInt())
        return false;
    return !differsFrom(oldState.result, newState.result);
}

QString CProcessEngine::getBeforeDictionary() const
{
    return dictionaryText(m_initial.get(), imageRawKind(), imageFeatures(), m_initialImageCameraOrientation.get());
}

QString CProcessEngine::getAfterDictionary() const
{
    return dictionaryText(m_result.get(), imageRawKind(), imageFeatures(), m_initialImageCameraOrientation.get());
}
