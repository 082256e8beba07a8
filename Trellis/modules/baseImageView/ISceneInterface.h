#pragma once
// An image scene as the views and the main window see it. The concrete scene
// is CBaseGraphicsScene. GUI thread only.
#include <QtWidgets/QGraphicsScene>

class ISceneInterface : public QGraphicsScene
{
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;
    ~ISceneInterface() override = default;

    // True when neither pixmap item shows a sized pixmap and there is no loupe.
    virtual bool isEmpty() const = 0;
    // True for the scene of the initial (uncorrected) image.
    virtual bool isInitialScene() const = 0;
    virtual QGraphicsScene *scene() = 0;
};
