#pragma once
// The perspective (keystoning) correction module. It keeps the current tool
// (Keystoning::Tool), the four slider values and the reference points,
// turns them into the process engine's keystoning parameters, shows the
// tool's lines on the After scene and follows the corrected picture with
// them, and creates its settings pane and tool pane.
//
// The reference points are kept normalised to the opened picture (see
// CBaseKeystoningCorrection); the nodes are placed anew from them whenever
// the engine reports a new output transform.
//
// GUI thread only. Created without a Qt parent; the host owns it.
#include "CBaseKeystoningCorrection.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class CKeystoningToolPane;
class QGraphicsSceneMouseEvent;

class CKeystoningCorrection : public CBaseKeystoningCorrection
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface)
    // Read by the host's isToolInUse().
    Q_PROPERTY(int correctionMode READ correctionMode)
public:
    // items: the container of the tool items, owned by the module; null
    // gives an empty one.
    explicit CKeystoningCorrection(CCorrectionItems *items = nullptr);
    ~CKeystoningCorrection() override;

    // ISerializableInterface / ICorrectionModuleInterface
    QByteArray serialize() override;
    // Damaged bytes change nothing and are logged.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;
    QWidget *createToolPane(QWidget *parent) override;
    void updateToolPaneIcon() override;
    void setEnabled(bool enabled, const QStringList &reason) override;
    void activateSpecificCorrection(const QString &argument) override;
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    void applyCorrection(bool *applied = nullptr) override;
    void restoreState(const QByteArray &savedState) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;

    // CBaseKeystoningCorrection
    void attachToHost(ICorrectionModuleHost *host) override;
    QVector<QPointF> currentPoints() const override;
    void toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow) override;

    int correctionMode() const { return m_keystoningCorrectionMode; }
    ICorrectionModuleHost *correctionHost() const { return m_host; }
    // Sends the current tool's parameters; true when the engine took new
    // values. Tool 0 removes the tool's keys instead.
    bool sendKeystoningParameters();
    // Whether the engine has an automatic value of `kind` (1 full,
    // 2 horizontals, 3 verticals, as shown); writes nothing to the engine.
    bool isAutoModeAvailable(int kind);
    // Carries the points of the current tool over to `newTool`;
    // autoScenePoints: the eight nodes' scene positions placed from the
    // eight-point set.
    void convertPointsForTool(int newTool, const QVector<QPointF> &autoScenePoints);
    static int engineKeystoningMode(int tool);
    void setCurrentTool(int tool);
    void placeDefaultNodes();
    // The colour of the eight-point tool's vertical lines while that tool is
    // current; the common line colour otherwise.
    QColor verticalLinesColor() const;
    void updateToolPaneColors();
    QIcon toolIcon(int tool) const;

    // Written by the settings pane when a slider moved.
    bool m_changedBySlider = false;

signals:
    void resetModuleUI();
    void serializeToolPaneData(QMap<QString, QVariant> &data);
    void deserializeToolPaneData(QMap<QString, QVariant> data);
    void setPreviewButtonEnabled(bool enabled);
    void setPreviewButtonVisible(bool visible);

public slots:
    void setToolColor(QColor color);
    void setVertical8ptLinesColor(QColor color);
    void onPreviewClicked();
    void transformOutParamsChanged();
    void onMouseReleaseEvent(const CRectangleNode *pNode, const CEdge *pEdge, QGraphicsSceneMouseEvent *pEvent);
    void onKeyReleaseEvent(const CRectangleNode *pNode);
    void updateAllScenePoints();

private slots:
    // A failed run brings no new transform: a deferred state is applied now.
    void onProcessingError();

private:
    IProcessEngine *engine() const;
    void restoreSerializedState(const QByteArray &state);
    // Shows and hides the tool items for a manual tool.
    void showToolItems(int tool);
    void applyToolColors(int tool);
    void hideTools();
    void readSlidersFromEngine();
    void placeNodesFromStoredSets();
    void setDefaultPointSets();
    bool convert4To8(const QVector<QPointF> &corners);
    bool convert8To4(const QVector<QPointF> &eight, int newTool);
    void dropPendingState();

    int m_keystoningCorrectionMode = 0;
    bool m_hasPendingState = false;
    QByteArray m_pendingState;
    int m_upDown = 0;
    int m_leftRight = 0;
    int m_hvRatio = 0;
    int m_intensity = 100;
    QPointer<CKeystoningToolPane> m_toolPane;
    bool m_changedByTool = false;
    bool m_isFirstActivation = true;
    bool m_toolInUse = false;
};
