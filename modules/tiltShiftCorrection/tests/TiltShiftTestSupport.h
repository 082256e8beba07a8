#pragma once
// Doubles for the tilt-shift tests: an engine that keeps the "result"
// parameters it is given and reports a result size and rotation, and a host
// whose item group for the module sits on a scene of its own.
#include "CEDualString.h"
#include "ViewTestSupport.h"

#include <OrvaneFramework/Value.h>

#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

class ParameterEngine : public FakeEngine
{
public:
    QSize cachedSizeOfProcessedResultImage() override { return resultSize; }
    int currentImageRotation() const override { return rotation; }
    bool isPictureLoaded() const override { return pictureLoaded; }
    // As the process engine: false, and nothing written, when every value is held already.
    bool addCEDictionaryParameters(const Orvane::Dictionary &d) override
    {
        ++addCalls;
        bool changed = false;
        for (const auto &entry : d)
            changed = changed || parameters.GetValueForKey(entry.first) != entry.second;
        if (!changed)
            return false;
        parameters.AddEntriesFromDictionary(d);
        return true;
    }
    bool removeCEProperty(const CCEDualString &key) override
    {
        const bool had = parameters.HasValueForKey(key.toStdString());
        parameters.RemoveValueForKey(key.toStdString());
        return had;
    }
    QPointF point(const std::string &gradient, const std::string &which) const
    {
        const Orvane::ValueArray a =
            parameters.GetValueForKey(gradient).AsDictionary().GetValueForKey(which).AsValueArray();
        return QPointF(a.GetValueAtIndex(0).AsDouble(), a.GetValueAtIndex(1).AsDouble());
    }

    QSize resultSize = QSize(1000, 800);
    int rotation = 0;
    bool pictureLoaded = true;
    int addCalls = 0;
    Orvane::Dictionary parameters;
};

class SceneHost : public FakeHost
{
public:
    SceneHost()
    {
        scene.setSceneRect(0, 0, 1000, 800);
        group = new QGraphicsItemGroup;
        group->setHandlesChildEvents(false);
        scene.addItem(group);
    }
    QGraphicsItemGroup *itemGroupFor(const QString &) override { return group; }
    ICorrectionModuleInterface *currentModule() const override { return current; }
    bool isModuleEnabled(const QString &) const override { return enabled; }

    QGraphicsScene scene;
    QGraphicsItemGroup *group = nullptr;
    ICorrectionModuleInterface *current = nullptr;
    bool enabled = false;
};
