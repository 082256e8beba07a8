#pragma once
// The test host with an After scene: hands out one hidden item group per
// module key on that scene, and is itself the object whose
// correctionOrModuleStateIsChanged() the modules forward.
#include "ViewTestSupport.h"

#include <QtCore/QHash>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

class SceneTestHost : public QObject, public FakeHost
{
    Q_OBJECT
public:
    QGraphicsItemGroup *itemGroupFor(const QString &key) override
    {
        groupRequests.append(key);
        if (!afterScene || key.isEmpty())
            return nullptr;
        QGraphicsItemGroup *&group = groups[key];
        if (!group) {
            group = new QGraphicsItemGroup;
            group->hide();
            afterScene->addItem(group);
        }
        group->setHandlesChildEvents(false);
        return group;
    }
    QObject *qobject() override { return this; }

    QGraphicsScene *afterScene = nullptr;
    QHash<QString, QGraphicsItemGroup *> groups;
    QStringList groupRequests;

signals:
    void correctionOrModuleStateIsChanged();
};
