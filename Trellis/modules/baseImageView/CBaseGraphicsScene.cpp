/*
 * Keeps the graphics items of one image scene in step with what the process engine delivers. The
 * engine first announces an image size, which is merely stored; the preview that follows sets the
 * scene rectangle from it, and tiles are then laid over the preview. Previews and tile requests
 * are counted, or compared by generation, so that a tile older than the preview shown can be
 * dropped. On the result scene a loupe may track a node, and its picture is requested again
 * whenever it moves, its zoom changes or a new preview arrives. Mouse events pass through the base
 * class before they are re-emitted as signals.
 */
#include "CBaseGraphicsScene.h"

#include "CGraphicsPixmapItem.h"
#include "CLoupeGraphicsItem.h"
#include "IApplicationInterface.h"
#include "ILoupeNode.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "LoupeLayerGroup.h"
#include "ProcessEngineTypes.h"
#include "Settings.h"

#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsSceneMouseEvent>

namespace {

// Null when there is no application interface, so callers have to check the result.
IProcessEngine *applicationEngine()
{
    IApplicationInterface *app = applicationInterface();
    return app ? app->processEngine() : nullptr;
}

// qFuzzyCompare is relative and therefore useless next to zero; adding 1 moves such values away
// from it. An empty width of 0 against an unset size of -1 compares 1 with 0 and counts as
// different.
bool fuzzyDiffers(double a, double b)
{
    return !qFuzzyCompare(a + 1, b + 1);
}

bool sizeDiffers(const QSizeF &a, const QSize &b)
{
    return fuzzyDiffers(a.width(), b.width()) || fuzzyDiffers(a.height(), b.height());
}

// A pixmap alone is not enough: clearItem() sets the logical size to -1 by -1, and an item in that
// state counts as empty.
bool hasSizedPixmap(const CGraphicsPixmapItem *item)
{
    return !item->pixmap().isNull() && item->logicalSize().width() > 0 && item->logicalSize().height() > 0;
}

} // namespace

CBaseGraphicsScene::CBaseGraphicsScene(bool isInitialScene, QObject *parent)
    : ISceneInterface(parent), m_isInitial(isInitialScene)
{
    // Queued delivery needs the type registered under the name used in the signal signatures; the
    // static makes it happen once per process.
    static const int registered = qRegisterMetaType<CProcessedImagePixmap>("CProcessedImagePixmap");
    Q_UNUSED(registered)
    setItemIndexMethod(QGraphicsScene::NoIndex);
    m_loResItem = new CGraphicsPixmapItem;
    m_loResItem->setZValue(0);
    // The tile item is a child of the preview item, so this keeps the tile from being drawn
    // outside the preview.
    m_loResItem->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    m_hiResItem = new CGraphicsPixmapItem(m_loResItem);
    m_itemGroup = new QGraphicsItemGroup;
    // Above the preview item, and with it the tile, which sits at 0.
    m_itemGroup->setZValue(2);
    m_itemGroup->setHandlesChildEvents(false);
    m_loupeLayer = new LoupeLayerGroup;
    addItem(m_loResItem);
    addItem(m_itemGroup);
    addItem(m_loupeLayer);
    // The tile item was never added by itself; it enters the scene with its parent.
    ASSERT(m_hiResItem->scene() == this);

    m_engine = applicationEngine();
    ASSERT_X(m_engine, QStringLiteral("no process engine"));
    connectEngine();
    // Connected after the loupe layer exists, because onRectChanged() passes each new rectangle on
    // to it.
    connect(this, &QGraphicsScene::sceneRectChanged, this, &CBaseGraphicsScene::onRectChanged);
}

CBaseGraphicsScene::~CBaseGraphicsScene() = default;

// Uses the string form of connect because the engine is reached as a plain QObject, so signal
// names and argument lists must match the engine's exactly. The initial and the result scene
// listen to separate sets of signals, and loupe pictures go to the result scene alone.
void CBaseGraphicsScene::connectEngine()
{
    QObject *engine = m_engine ? m_engine->asQObject() : nullptr;
    if (!engine)
        return;
    m_engineObject = engine;
    if (m_isInitial) {
        connect(engine, SIGNAL(loResInitialImageProcessed(CProcessedImagePixmap)), this,
                SLOT(onLoResImageProcessed(CProcessedImagePixmap)));
        connect(engine, SIGNAL(hiResInitialImageProcessed(CProcessedImagePixmap, QRect, bool)), this,
                SLOT(onHiResImageProcessed(CProcessedImagePixmap, QRect, bool)));
        connect(engine, SIGNAL(initialImageSizeChanged(QSize)), this, SLOT(changeSceneSize(QSize)));
    } else {
        connect(engine, SIGNAL(loupeResultImageProcessed(QPixmap, QRectF)), this,
                SLOT(onLoupeImageProcessed(QPixmap, QRectF)));
        connect(engine, SIGNAL(loResResultImageProcessed(CProcessedImagePixmap)), this,
                SLOT(onLoResImageProcessed(CProcessedImagePixmap)));
        connect(engine, SIGNAL(hiResResultImageProcessed(CProcessedImagePixmap, QRect, bool)), this,
                SLOT(onHiResImageProcessed(CProcessedImagePixmap, QRect, bool)));
        connect(engine, SIGNAL(resultImageSizeChanged(QSize)), this, SLOT(changeSceneSize(QSize)));
    }
}

// The QPointer turns null when the engine's QObject is destroyed, which keeps the raw pointer
// beside it from being handed out afterwards.
IProcessEngine *CBaseGraphicsScene::processEngine() const
{
    return m_engineObject ? m_engine : nullptr;
}

bool CBaseGraphicsScene::isEmpty() const
{
    return !hasSizedPixmap(m_loResItem) && !hasSizedPixmap(m_hiResItem) && !m_loupe;
}

void CBaseGraphicsScene::clearItem(CGraphicsPixmapItem *item)
{
    item->setPixmap(QPixmap());
    item->setLogicalSize(QSize(-1, -1));
}

void CBaseGraphicsScene::clearImage()
{
    deleteLoupe();
    clearItem(m_loResItem);
    clearItem(m_hiResItem);
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all)
        item->clearFocus();
    clearFocus();
    // Reset before the rectangle, so that slots run by sceneRectChanged already see hasImageRect()
    // return false.
    m_sceneRectSet = false;
    setSceneRect(QRectF());
    // Back to the unset size, so that reopening an image of the same size is not taken for no
    // change in changeSceneSize().
    m_sceneSize = QSize(-1, -1);
    m_hiResRequested = false;
    m_loResGeneration = 0;
    update();
}

void CBaseGraphicsScene::noteHiResRequested()
{
    m_hiResRequested = true;
    m_loResSerialAtHiResRequest = m_loResSerial;
}

// Does not touch the scene rectangle, which follows with the next preview or whole-area tile. The
// tile and the loupe picture go at once because they were cut for the old size, while the old
// preview stays visible until it is replaced.
void CBaseGraphicsScene::changeSceneSize(QSize size)
{
    if (size == m_sceneSize)
        return;
    clearItem(m_hiResItem);
    if (m_loupe)
        m_loupe->clearPixmap();
    m_sceneSize = size;
}

void CBaseGraphicsScene::onLoResImageProcessed(CProcessedImagePixmap pixmap)
{
    // A null preview changes nothing, whereas a null tile removes the one shown.
    if (pixmap.isNull())
        return;
    ++m_loResSerial;
    m_loResGeneration = pixmap.generation();
    m_loResItem->setPixmap(pixmap);
    m_loResItem->setLogicalSize(pixmap.processedSize());
    // Also when the items happen to span the size already: an unset scene
    // rectangle would grow with every item placed later.
    // Set before the rectangle, so that its sceneRectChanged finds it usable.
    if (!m_sceneRectSet || sizeDiffers(sceneRect().size(), m_sceneSize)) {
        m_sceneRectSet = true;
        setSceneRect(0, 0, m_sceneSize.width(), m_sceneSize.height());
    }
    // The loupe's picture was rendered before this preview, so it is asked for again.
    if (m_loupe)
        requestLoupeRender();
    emit loResUpdated();
}

void CBaseGraphicsScene::onHiResImageProcessed(CProcessedImagePixmap pixmap, QRect rect, bool bHiResOfWholeArea)
{
    if (pixmap.isNull()) {
        clearItem(m_hiResItem);
        return;
    }
    // A tile asked for before the preview now shown may have been rendered
    // with older parameters. When the engine says which parameters both were
    // rendered for, a tile of the shown preview's or newer ones is current:
    // the engine answers a request it held back while a change was pending
    // only after that change's preview.
    const bool generationsKnown = pixmap.generation() != 0 && m_loResGeneration != 0;
    // With generations, a preview of 7 rejects a tile of 6 and accepts 7 or 8. Without them the
    // counter decides: a tile requested at serial 3 is old once a fourth preview has made it 4.
    const bool olderThanPreview = generationsKnown ? pixmap.generation() < m_loResGeneration
                                                   : m_loResSerial != m_loResSerialAtHiResRequest;
    // Until a request has been noted there is nothing to compare with, so the age test is skipped.
    if (m_hiResRequested && olderThanPreview) {
        ORVANE_NAMESPACE::logInfo(QStringLiteral("High-resolution tile older than the preview dropped"));
        return;
    }
    // A whole-area tile that fits neither the scene rectangle nor the announced size belongs to
    // another image size and is ignored.
    const bool rectMatches = !sizeDiffers(sceneRect().size(), m_sceneSize);
    const bool pixmapMatches = pixmap.processedSize() == m_sceneSize;
    if (bHiResOfWholeArea && !rectMatches && !pixmapMatches)
        return;
    ASSERT(rect.left() <= rect.right() && rect.top() <= rect.bottom());
    ASSERT(rect.width() >= pixmap.width() && rect.height() >= pixmap.height());
    const QRectF before = sceneRect();
    // The pixmap's image size is that of the whole image the tile was cut
    // from; the tile covers the part of the requested region inside it.
    const QRect whole(QPoint(0, 0), pixmap.processedSize());
    // The region may reach past the image. For a 1000 by 800 image, a region at (900, 700) of 200
    // by 200 is cut to 100 by 100, so the pixmap is not stretched over the part outside. Without a
    // valid image size the region is used as it is.
    const QRect covered = rect.isEmpty() ? whole : (whole.isValid() ? rect.intersected(whole) : rect);
    m_hiResItem->setPixmap(pixmap);
    m_hiResItem->setLogicalSize(covered.size());
    // A child item's position is in its parent's coordinates, hence the mapping from the scene.
    m_hiResItem->setPos(m_loResItem->mapFromScene(QPointF(covered.topLeft())));
    // A tile of the whole image can arrive before the preview of a new size. It then sets the
    // scene rectangle itself, and the preview item, which clips the tile, is given the same size.
    if (bHiResOfWholeArea && !rectMatches && pixmapMatches) {
        m_loResItem->setLogicalSize(m_sceneSize);
        m_sceneRectSet = true;
        setSceneRect(0, 0, m_sceneSize.width(), m_sceneSize.height());
        return;
    }
    ASSERT(sceneRect() == before);
}

void CBaseGraphicsScene::onRectChanged(QRectF r)
{
    ASSERT_X_RETURN(m_loupeLayer, QStringLiteral("Bug!!!"));
    m_loupeLayer->setRect(r);
}

bool CBaseGraphicsScene::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        emit hovered(true);
    else if (event->type() == QEvent::Leave)
        emit hovered(false);
    return ISceneInterface::event(event);
}

void CBaseGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class goes first, so items have already reacted, for instance by taking focus, when
    // listeners get the signal. The move and release handlers keep the same order.
    ISceneInterface::mousePressEvent(event);
    emit sceneMousePressEvent(event);
}

void CBaseGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    ISceneInterface::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        emit sceneMouseMoveEventWithButtonsPressed(event);
}

void CBaseGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    ISceneInterface::mouseReleaseEvent(event);
    emit sceneMouseReleaseEvent(event);
}

// --- Loupe -------------------------------------------------------------

void CBaseGraphicsScene::requestLoupeRender()
{
    if (!m_loupe)
        return;
    // The engine is asked anew for every request: it belongs to the application.
    IProcessEngine *engine = applicationEngine();
    // Falls back to the engine this scene was connected to at construction.
    if (!engine)
        engine = processEngine();
    ASSERT_X_RETURN(engine, QStringLiteral("no process engine"));
    engine->processLoupeRect(m_loupe->requestRect(), true, nullptr);
}

void CBaseGraphicsScene::deleteLoupe()
{
    if (!m_loupe)
        return;
    // removeItem() hands ownership back to the caller, so the delete is needed; the pointer is
    // cleared because many methods test it to learn whether a loupe exists.
    removeItem(m_loupe);
    delete m_loupe;
    m_loupe = nullptr;
}

void CBaseGraphicsScene::onLoupeScenePositionHasChanged(QPointF)
{
    requestLoupeRender();
}

void CBaseGraphicsScene::onLoupeImageProcessed(QPixmap image, QRectF rect)
{
    // A picture requested earlier can arrive after the loupe was closed and is then ignored.
    if (m_loupe)
        m_loupe->acceptRender(image, rect);
}

void CBaseGraphicsScene::setLoupeZoomFactor(double f)
{
    // Zero and an unchanged factor are ignored. A negative factor is stored, but the loupe itself
    // receives 0.
    if (f == 0 || qFuzzyCompare(f, m_loupeZoomFactor))
        return;
    m_loupeZoomFactor = f;
    if (m_loupe) {
        m_loupe->setZoomFactor(qMax(f, 0.0));
        requestLoupeRender();
    }
    emit loupeZoomFactorChanged(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("loupeScaleMul"), 4.0).toDouble());
}

// Creates the loupe on first use and lets it change over to another node later. Nothing happens on
// the initial scene, while loupes are not allowed, or for a node without a graphics object.
void CBaseGraphicsScene::attachLoupe(const ILoupeNode *pTo, bool needShowToolTip)
{
    if (!m_loupeAllowed || !pTo || !pTo->nodeObject() || isInitialScene())
        return;
    if (!m_loupe) {
        m_loupe = new CLoupeGraphicsItem(m_loupeLayer, m_loResItem);
        ASSERT(m_loupe->scene() == this);
        connect(m_loupe, &CLoupeGraphicsItem::scenePositionHasChanged, this,
                &CBaseGraphicsScene::onLoupeScenePositionHasChanged);
        m_loupe->setZoomFactor(qMax(m_loupeZoomFactor, 0.0));
    }
    // Attaching again to the same node leaves the loupe alone and emits no second loupeAttached.
    if (m_loupe->trackedNode() == pTo)
        return;
    ASSERT(pTo->nodeObject()->scene() == m_loupe->scene());
    m_loupe->track(pTo);
    if (!needShowToolTip)
        m_loupe->setToolTipVisible(false);
    emit loupeAttached();
}

void CBaseGraphicsScene::detachLoupe(const ILoupeNode *pFrom)
{
    // Only the node being tracked can detach the loupe: if it has moved on from node A to node B,
    // a late call for A leaves it open.
    if (pFrom && !isInitialScene() && m_loupe && m_loupe->trackedNode() == pFrom)
        deleteLoupe();
}

bool CBaseGraphicsScene::closeLoupe(QPointF *ptScenePos)
{
    if (!m_loupe)
        return false;
    // The position has to be read before the loupe is deleted.
    if (ptScenePos)
        *ptScenePos = m_loupe->scenePos();
    deleteLoupe();
    return true;
}

bool CBaseGraphicsScene::closeLoupe()
{
    return closeLoupe(nullptr);
}

void CBaseGraphicsScene::allowLoupe(bool bAllow)
{
    if (isInitialScene() || bAllow == m_loupeAllowed)
        return;
    m_loupeAllowed = bAllow;
    if (!bAllow) {
        deleteLoupe();
        return;
    }
    // When loupes are allowed again in the middle of a drag, the node being moved gets its loupe
    // at once. The cast gives null when nothing has focus or the focused item is no loupe node.
    const ILoupeNode *node = dynamic_cast<const ILoupeNode *>(focusItem());
    if (node && node->isBeingMoved())
        attachLoupe(node, true);
}

void CBaseGraphicsScene::setToolTipVisible(bool visible)
{
    if (m_loupe)
        m_loupe->setToolTipVisible(visible);
}
