#pragma once
// The horizon correction: levels the picture by one rotation angle, written
// to the engine's perspective stage ("KeystoningHorizon" with its switches).
// The angle comes from a reference line drawn on the After scene (to become
// horizontal or vertical), from a typed or slid value, or from the engine's
// automatic horizon.
//
// Two angles are kept apart: the one the engine uses (rotationAngle) and the
// one measured but not yet applied (intermediateRotationAngle). Moving the
// line changes only the second; Preview, Apply or a release with Control
// held writes it.
//
// GUI thread only. Created without a Qt parent; the host owns it.
#include "CBaseKeystoningCorrection.h"
#include "CorrectionModeNames.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class CHorizonToolPane;
class QGraphicsSceneMouseEvent;

class CHorizonCorrection : public CBaseKeystoningCorrection
{
    Q_OBJECT
    // Read by the host's isToolInUse(): a HorizonMode::Mode.
    Q_PROPERTY(int correctionMode READ correctionMode)
public:
    // items: the container of the line's items, owned by the module; null
    // gives an empty one.
    explicit CHorizonCorrection(CCorrectionItems *items = nullptr);
    ~CHorizonCorrection() override;

    // ISerializableInterface / ICorrectionModuleInterface
    QByteArray serialize() override;
    // Damaged bytes change nothing and are logged. Deferred: the enabled flag
    // and the mode at once, the rest at the engine's next output.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;
    // A new pane in the line modes; otherwise the last one while it lives.
    QWidget *createToolPane(QWidget *parent) override;
    void updateToolPaneIcon() override;
    void setEnabled(bool enabled, const QStringList &reason) override;
    // A HorizonMode name; any other is logged.
    void activateSpecificCorrection(const QString &argument) override;
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    void applyCorrection(bool *applied = nullptr) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;

    // CBaseKeystoningCorrection
    void attachToHost(ICorrectionModuleHost *host) override;
    // Places the line from its stored ends, cut to the visible scene.
    QVector<QPointF> placeNodesFromNormalizedPoints(IProcessEngine *engine, const QVector<QPointF> &normalized,
                                                    CCorrectionItems *items, int kind) override;
    // Measures the line against the applied angle.
    void toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow) override;

    int correctionMode() const { return m_correctionMode; }
    // The angle the engine uses, and the one shown (measured, typed or
    // detected), in degrees.
    double rotationAngle() const { return m_rotationAngle; }
    double intermediateRotationAngle() const { return m_intermediateRotationAngle; }
    CHorizonToolPane *toolPane() const { return m_toolPane; }
    ICorrectionModuleHost *correctionModuleHost() const { return m_host; }
    static QIcon modeIcon(int mode);

signals:
    void onRotationAngleWasChanged(double angle);
    void resetModuleUI();
    void serializeToolPaneData(QMap<QString, QVariant> &serializingMap);
    void deserializeToolPaneData(QMap<QString, QVariant> serializingMap);
    void setPreviewButtonEnabled(bool enable);
    void setPreviewButtonVisible(bool visible);

public slots:
    void setToolColor(QColor color);
    // A typed or slid angle, used unchanged; ends the automatic mode.
    void setRotationAngle(double angle);

private slots:
    void onPreviewClicked();
    void transformOutParamsChanged();
    // A failed run brings no new output: a deferred state is applied now.
    void onProcessingError();
    void onMouseReleaseEvent(const CRectangleNode *pNode, const CEdge *pEdge, QGraphicsSceneMouseEvent *pEvent);
    void onKeyReleaseEvent(const CRectangleNode *pNode);
    void onSceneRectChanged(QRectF rect);
    void onSceneMousePressEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void onSceneMouseReleaseEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void onSceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *mouseEvent);

private:
    IProcessEngine *engine() const;
    bool isCurrentCorrection() const;
    // The one place that writes the angle; true when the engine took new values.
    bool applyHorizonParameters();
    void writeStatisticsFlags();
    // Back to no angle, with the line at the default of `mode`.
    void clearAngles(int mode);
    void announceAngle(double angle);
    void restoreFromMap(const QByteArray &data);
    void dropPendingState();
    void placeDefaultLine(int mode);
    void activateLineTool(int mode);
    void hideLineTool();
    void connectSceneMouseEvents();
    void repaintScene();
    // Leave/Enter to the widget under the pointer, so hover states follow a
    // restore without the pointer being moved.
    static void refreshHoverUnderPointer();

    int m_correctionMode = HorizonMode::None;
    int m_sceneDragState = 0;
    double m_rotationAngle = 0.0;
    double m_intermediateRotationAngle = 0.0;
    bool m_hasPendingState = false;
    QByteArray m_pendingState;
    QPointer<CHorizonToolPane> m_toolPane;
    bool m_changedByTool = false;
    bool m_changedBySlider = false;
    bool m_isFirstActivation = true;
    bool m_placingDefaultLine = false;
    QPointF m_dragStart;
};
