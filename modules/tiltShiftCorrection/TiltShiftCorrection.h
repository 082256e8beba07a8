#pragma once
// The miniature effect: a sharp band on the corrected photograph, blurred
// above and below with the chosen lens shape. The module turns the band's
// record into the engine's tilt-shift parameters, keeps its state as bytes for
// undo and the window state, and offers the slots scripted runs drive it by.
// GUI thread only.
#include "CBaseCorrectionModule.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>

class CTiltShiftItemGroup;
class CTiltShiftSettings;
class TiltShiftToolPane;

class CTiltShiftCorrection : public CBaseCorrectionModule
{
    Q_OBJECT
    Q_INTERFACES(ICorrectionModuleInterface ISerializableInterface)
public:
    // The band: distances are from the centre in image heights, the position
    // in fractions of the shown image, angles in degrees (clockwise on screen).
    struct Params
    {
        qint32 intensityTop = 40;
        qint32 intensityBottom = 40;
        QPointF position = QPointF(0.5, 0.5);
        double topAngle = 0.0;
        double bottomAngle = 0.0;
        double centerToStartDeltaTop = 0.1;
        double centerToEndDeltaTop = 0.25;
        double centerToStartDeltaBottom = 0.1;
        double centerToEndDeltaBottom = 0.25;
        bool blurSymmetric = true;
        bool posSymmetric = true;
    };

    // Every distance from the centre stays in [0, 1]; the breadth keeps this
    // much room inside, and the transition this much beyond the breadth.
    static constexpr double kMinBreadth = 0.05;
    static constexpr double kMaxBreadth = 0.95;
    static constexpr double kMinTransitionWidth = 0.05;

    CTiltShiftCorrection();
    ~CTiltShiftCorrection() override;

    // ISerializableInterface
    QByteArray serialize() override;
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;

    // ICorrectionModuleInterface
    QWidget *createToolPane(QWidget *parent) override;
    void updateToolPaneIcon() override;
    void setEnabled(bool enabled, const QStringList &reason) override;
    void activateSpecificCorrection(const QString &argument) override;
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    void applyCorrection(bool *applied = nullptr) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;
    bool isCancelable() const override;

    void attachToHost(ICorrectionModuleHost *host) override;

    // True when the process engine took new values; false without a host,
    // engine or the enabled flag, and when the engine held these values.
    bool applyToEngine(const Params &params);
    void updateEngineState();

    CTiltShiftItemGroup *itemGroup() const { return m_itemGroup; }
    ICorrectionModuleHost *correctionModuleHost() const { return m_host; }
    CTiltShiftSettings *settingsPane() const { return m_settingsPane; }

    // One gradient: the points at the offsets dNo and dFull (image heights)
    // from the centre, turned by angle in the shown frame of aspect
    // `aspect`, then turned back by `rotation` quarter turns.
    static Orvane::Dictionary makeGradient(int intensity, double cx, double cy, double dNo, double dFull,
                                           double angle, double aspect, int rotation);
    // The shown frame's width over height, with the effective crop undone;
    // 1 without a usable size.
    static double shownAspect(const QSize &resultSize, const QRectF &effectiveCrop);

signals:
    void resetModuleUI();

private slots:
    void onParamsChanged(Params params);
    void setToolColor(QColor color);
    void onActivateTiltshiftTool(bool activate);
    void onShowTiltShiftTool();

public slots:
    void setTopAngleManually(double v);
    double getTopAngle();
    void setBottomAngleManually(double v);
    double getBottomAngle();
    void setPosition(double x, double y);
    double getPositionX();
    double getPositionY();
    void setTopBreadthLine(double v);
    void setBottomBreadthLine(double v);
    double getTopBreadthLine();
    double getBottomBreadthLine();
    void setTopTransitionLine(double v);
    void setBottomTransitionLine(double v);
    double getTopTransitionLine();
    double getBottomTransitionLine();
    void setIntensityTopManually(int value);
    int getIntensityTop();
    void setIntensityBottomManually(int value);
    int getIntensityBottom();
    void makeMouseHover();
    void makeMouseLeave();
    bool itemsVisible();
    void setBlurSymmetric(bool symmetric);
    void setPosSymmetric(bool symmetric);
    void checkBlurSymmetric(bool checked);
    void checkPosSymmetric(bool checked);
    QString getBlurShape();
    void setBlurShape(QString strValue);

private:
    void setBreadth(bool top, double v);
    void setTransition(bool top, double v);
    // Lays the group out from its record and tells the module and engine.
    void relayoutAndEmit();

    CTiltShiftItemGroup *m_itemGroup = nullptr;
    QPointer<TiltShiftToolPane> m_toolPane;
    CTiltShiftSettings *m_settingsPane = nullptr;
};

Q_DECLARE_METATYPE(CTiltShiftCorrection::Params)

// The 74-byte record, field by field in declaration order (Qt_5_7 streams).
QDataStream &operator<<(QDataStream &stream, const CTiltShiftCorrection::Params &params);
QDataStream &operator>>(QDataStream &stream, CTiltShiftCorrection::Params &params);
