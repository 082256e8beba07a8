// Kept apart from the module's sources: the image scene's header and the
// application's types declare the same mode name.
#include "HorizonScene.h"

#include "CBaseGraphicsScene.h"

bool HorizonScene::showsPicture(const QGraphicsScene *scene)
{
    const auto *pictureScene = dynamic_cast<const CBaseGraphicsScene *>(scene);
    return !pictureScene || !pictureScene->sceneSize().isEmpty();
}
