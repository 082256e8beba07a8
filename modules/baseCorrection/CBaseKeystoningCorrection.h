#pragma once
// The common base of the corrections that draw reference points and lines on
// the After scene (keystoning, horizon).
//
// Two coordinate systems meet here. The items live in After-scene
// coordinates: the corrected picture as shown, which moves whenever the
// correction changes. The base also keeps the tool points in normalised
// picture coordinates: the opened, uncorrected picture divided by its width
// and height (0..1 on both axes), which do not change with the correction.
// The process engine maps between the After scene and the picture's pixel
// frame: AfterToInitial (4) one way, InitialToAfter (5) back.
#include "CBaseCorrectionModule.h"

#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <memory>

class CCorrectionItems;
class CEdge;
class CRectangleNode;
class FocusController;
class IProcessEngine;
class QGraphicsItemGroup;

class CBaseKeystoningCorrection : public CBaseCorrectionModule
{
    Q_OBJECT
public:
    // items: the module's After-scene item set, owned by the module from now
    // on; null gives the module an empty set of its own.
    explicit CBaseKeystoningCorrection(int order, CCorrectionItems *items = nullptr);
    ~CBaseKeystoningCorrection() override;

    // Places the nodes of `items` from normalised points converted with
    // `kind` (InitialToAfter to follow the picture): eight points move the
    // eight-point set, four the corners. Returns the converted points; empty
    // for an empty set or no items.
    virtual QVector<QPointF> placeNodesFromNormalizedPoints(IProcessEngine *engine, const QVector<QPointF> &normalized,
                                                            CCorrectionItems *items, int kind);
    // The points of the tool in use, in After-scene coordinates. Default: the
    // four corners (empty when one is missing).
    virtual QVector<QPointF> currentPoints() const;
    // A node or a line of the tool was moved (node or edge may be null);
    // applyNow: the Control (Command) key was held. Default: storeCurrentPoints.
    virtual void toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow);

    // Converts points with the engine's conversion `kind`: from normalised
    // points (scaled to the picture's pixels first) and/or to normalised
    // points (divided by the picture size after). Empty without an engine.
    static QVector<QPointF> setNormalizedPoints(IProcessEngine *engine, const QVector<QPointF> &points, int kind,
                                                bool normalizeResult, bool fromNormalized);

protected:
    // Builds the four corners, their four lines and the eight-point set into
    // `items`, adds them all to `group` (nothing when it is null), names them
    // prefix + their own name and wires them to this module's
    // onMouseReleaseEvent, onKeyReleaseEvent, itemPosChangedAfterKeyPress and
    // onScriptEvent. Called once from attachToHost; the caller then marks the
    // items (CCorrectionItems::markAllItems).
    void createSceneItems(QGraphicsItemGroup *group, CCorrectionItems *items, const QString &prefix);
    // Wires one corner to this module and to the Tab-order controller, which
    // stays off while the corner is dragged.
    void connectNode(FocusController *controller, CRectangleNode *node);
    // Records currentPoints() in normalised picture coordinates: eight points
    // replace the eight-point set, four the four-point set.
    void storeCurrentPoints();
    // Adds "itemsOnAfterScene", "afterSceneItemVisibility", "itemsOnBeforeScene"
    // and "8PointsToolItemsOnBeforeScene" to the module's state map.
    void serializeSceneItems(QMap<QString, QVariant> &map);
    // Restores those entries; a missing one is logged and gives its empty value.
    void deserializeSceneItems(const QMap<QString, QVariant> &map);

protected slots:
    // Lets the focused After view report the key-moved node as if the pointer
    // pressed there.
    void itemPosChangedAfterKeyPress(const CRectangleNode *pNode, const CEdge *pEdge);
    // A script moved the node.
    void onScriptEvent(const CRectangleNode *pNode);

protected:
    CCorrectionItems *m_afterSceneItems;
    QVector<QPointF> m_itemsOnBeforeScene;
    QVector<QPointF> m_8PointsToolItemsOnBeforeScene;

private:
    std::unique_ptr<CCorrectionItems> m_ownedItems;
};
