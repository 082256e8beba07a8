/*
 * Tests steer the crop code by writing the public fields here and read back what it did from the
 * same objects. The engine keeps one live parameter dictionary, which the change and remove calls
 * edit and resultDictionary() returns, next to logs of several of the calls; the image geometry
 * comes from the size fields and the toInitial transform. The scene host gives the module its item
 * groups and a notifier object. The setters send no signals, so a test emits them by hand after
 * changing a field. The closeTo overloads and the map functions serve the comparisons.
 */
#pragma once
// Doubles for the crop tests: an engine whose conversions between the After
// scene and the opened image are an affine map and its inverse, and a host
// that hands out item groups on a real scene.
#include "ViewTestSupport.h"

#include <CEParameterKeys.h>

#include <QtCore/QDataStream>
#include <QtGui/QTransform>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

class AffineEngine : public QObject, public IProcessEngine
{
    Q_OBJECT
public:
    QString openedImagePath() const override { return QString(); }
    // QSize::isValid() accepts 0 by 0, so the default of -1 by -1 means no image, while
    // isPictureLoaded() also asks for a width above 0.
    bool hasOpenedImage() const override { return opened.isValid(); }
    bool isInInitialState() const override { return true; }
    bool hasUnsavedCorrections() const override { return false; }
    QObject *asQObject() override { return this; }
    bool isPictureLoaded() const override { return opened.width() > 0; }
    const QSize &originalImageSize() const override { return opened; }
    QSize cachedSizeOfProcessedResultImage() override { return result; }
    int currentImageRotation() const override { return rotation; }
    int imageFeatures() const override { return features; }
    QRectF getAutoCropRect(bool recompute) override
    {
        autoCropRequests.append(recompute);
        return autoCrop;
    }
    void setCropRectOnRotatedImage(const QRectF &rect) override { storedCropRect = rect; }

    QVector<QPointF> convertPoints(const QVector<QPointF> &points, int type) override
    {
        // An empty answer stands for corners that could not be carried over; convertPoint() itself
        // ignores this flag.
        if (failConversions)
            return {};
        QVector<QPointF> out;
        for (const QPointF &p : points)
            out.append(convertPoint(p, type));
        return out;
    }
    QPointF convertPoint(const QPointF &point, int type) override
    {
        if (type == AfterToInitial)
            return toInitial.map(point);
        // With toInitial a shift by (10, 0), After point (50, 10) is image point (60, 10), and
        // this branch takes it back. A transform without an inverse would act as identity here,
        // since inverted() returns that.
        if (type == InitialToAfter)
            return toInitial.inverted().map(point);
        return point;
    }

    bool changeCEPropertyFloat(const CCEDualString &key, double value) override
    {
        const Orvane::Value old = parameters.GetValueForKey(key.toStdString());
        bool ok = false;
        // An equal number is neither stored nor logged, so changes lists real changes only. The
        // comparison is exact, with no tolerance.
        if (old.IsNumber() && old.AsDouble(&ok) == value && ok)
            return false;
        parameters.SetValueForKey(key.toStdString(), Orvane::Value(value));
        changes.append(QString::fromStdString(key.toStdString()));
        return true;
    }
    bool changePropertyBool(const CCEDualString &key, bool value) override
    {
        parameters.SetValueForKey(key.toStdString(), Orvane::Value(value));
        return true;
    }
    bool removeCEProperty(const CCEDualString &key) override
    {
        removed.append(QString::fromStdString(key.toStdString()));
        // Asked before the removal, because the return value tells whether the key was there; the
        // log above records the call either way.
        const bool had = parameters.HasValueForKey(key.toStdString());
        parameters.RemoveValueForKey(key.toStdString());
        return had;
    }
    bool addCEDictionaryParameters(const Orvane::Dictionary &dictionary) override
    {
        added.append(dictionary);
        // The whole dictionary is kept in added, but just these two keys reach the live
        // parameters.
        for (const std::string &k : {kCECropActive.toStdString(), kCECropAuto.toStdString()}) {
            if (dictionary.HasValueForKey(k))
                parameters.SetValueForKey(k, dictionary.GetValueForKey(k));
        }
        return true;
    }
    Orvane::Dictionary resultDictionary() const override { return parameters; }
    Orvane::Dictionary lastTransformationParameters() const override
    {
        Orvane::Dictionary output;
        if (hasOutput)
            output.SetValueForKey(kCECropRectAuto.toStdString(), Orvane::Value(true));
        return output;
    }
    QByteArray outlineParameters() const override { return outline; }

    double cropRatio(bool *present = nullptr) const
    {
        // The optional flag separates a stored 0 from a missing or non-numeric value.
        const Orvane::Value v = parameters.GetValueForKey(kCECropRatio.toStdString());
        if (present)
            *present = v.IsNumber();
        return v.AsDouble();
    }
    bool boolParameter(const CCEDualString &key) const
    {
        return parameters.GetValueForKey(key.toStdString()).AsBool();
    }

    QSize opened{-1, -1};
    QSize result{0, 0};
    QTransform toInitial; // After scene -> opened image
    bool failConversions = false;
    int rotation = 0;
    int features = 0;
    QRectF autoCrop{0, 0, 1, 1};
    // The engine holds the output of a rendering ("CropRectAuto" in it).
    bool hasOutput = false;
    QRectF storedCropRect;
    Orvane::Dictionary parameters;
    QByteArray outline;
    QStringList changes;
    QStringList removed;
    QList<Orvane::Dictionary> added;
    QList<bool> autoCropRequests;

signals:
    void transformOutParamsChanged();
    void ceParamsChanged();
};

// Stands for the host object whose change signal modules follow.
class HostNotifier : public QObject
{
    Q_OBJECT
signals:
    void correctionOrModuleStateIsChanged();
};

// A host over one scene: every module key gets its own item group.
class SceneHost : public FakeHost
{
public:
    explicit SceneHost(QGraphicsScene *scene) : m_scene(scene) {}
    QObject *qobject() override { return &hostNotifier; }
    QGraphicsItemGroup *itemGroupFor(const QString &key) override
    {
        if (noGroups)
            return nullptr;
        // One group per key, made on first request and owned by the scene; the map holds plain
        // pointers, valid as long as the scene keeps the group. Child events stay with the
        // children, so a handle in the group gets its own mouse events.
        if (!m_groups.contains(key)) {
            auto *group = new QGraphicsItemGroup;
            group->setHandlesChildEvents(false);
            m_scene->addItem(group);
            m_groups.insert(key, group);
        }
        return m_groups.value(key);
    }
    void addItemToScene(QGraphicsItem *item) override { m_scene->addItem(item); }
    bool isModuleEnabled(const QString &id) const override { return enabled.contains(id); }

    QStringList activityTexts() const
    {
        QStringList texts;
        for (const Activity &a : activities)
            texts.append(a.activity + QLatin1Char('/') + a.argument);
        return texts;
    }

    QStringList enabled;
    bool noGroups = false;
    HostNotifier hostNotifier;

private:
    QGraphicsScene *m_scene;
    QMap<QString, QGraphicsItemGroup *> m_groups;
};

inline bool closeTo(double a, double b, double tolerance = 1e-3)
{
    // A NaN on either side compares false, so it fails the check.
    return qAbs(a - b) <= tolerance;
}

inline bool closeTo(const QPointF &a, const QPointF &b, double tolerance = 1e-3)
{
    return closeTo(a.x(), b.x(), tolerance) && closeTo(a.y(), b.y(), tolerance);
}

inline bool closeTo(const QRectF &a, const QRectF &b, double tolerance = 1e-3)
{
    return closeTo(a.topLeft(), b.topLeft(), tolerance) && closeTo(a.width(), b.width(), tolerance)
           && closeTo(a.height(), b.height(), tolerance);
}

// State maps in the stream form of the module's and the panes' states.
inline QVariantMap readMap(const QByteArray &bytes)
{
    QVariantMap map;
    QDataStream stream(bytes);
    // Must be the version writeMap() sets, or bytes written by one could be read in another
    // layout.
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    return map;
}

inline QByteArray writeMap(const QVariantMap &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}
