#pragma once
// What the application shell needs of the process engine: the image it has
// open and whether the user changed it. The engine itself lives elsewhere;
// the application object owns its one instance.
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVector>

class IProcessEngine
{
public:
    virtual ~IProcessEngine() = default;
    // The path of the opened image; empty when none.
    virtual QString openedImagePath() const = 0;
    virtual bool hasOpenedImage() const = 0;
    // True while the opened image's corrections equal its state when opened.
    virtual bool isInInitialState() const = 0;
    virtual bool hasUnsavedCorrections() const = 0;

    // For the keystoning point conversions; the defaults stand for "no image open".
    // Size in pixels of the open image; invalid when none.
    virtual QSize imageSize() const { return QSize(-1, -1); }
    // Quarter turns of the open image.
    virtual int rotation() const { return 0; }
    // One point per input point through the engine's converters (kind 0
    // "BeforeToInitial", 1 "AfterToInitial"); empty when no image is open.
    virtual QVector<QPointF> convertPoints(const QVector<QPointF> &points, int kind)
    {
        Q_UNUSED(points);
        Q_UNUSED(kind);
        return QVector<QPointF>();
    }
};
