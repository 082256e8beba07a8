// What the horizon tool asks of the scene it draws on.
#pragma once

class QGraphicsScene;

namespace HorizonScene {

// False for an image scene whose picture is gone: its rectangle is then its
// items' own, which grows as they move. Any other scene counts as showing one.
bool showsPicture(const QGraphicsScene *scene);

} // namespace HorizonScene
