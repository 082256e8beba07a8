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
    // False while no picture has given the scene its rectangle: Qt then
    // answers sceneRect() with the items' own bounds, which grow with every
    // layout made from them, and reading it may emit sceneRectChanged.
    virtual bool hasImageRect() const { return true; }
};

// Whether an item may lay itself out from the scene's rectangle. Scenes of
// other classes are taken to have set their rectangle.
inline bool sceneHasImageRect(const QGraphicsScene *scene)
{
    const auto *imageScene = qobject_cast<const ISceneInterface *>(scene);
    return scene && (!imageScene || imageScene->hasImageRect());
}
