#pragma once

// The base of every correction's settings pane: reports slider moves to the
// process engine and, as the user activity "AdditionalControlTouched", to the
// correction-module host; records slider undo steps; shows the optional info
// widget while the correction's tool is active. Code-driven slider updates
// (reset, actualising from the engine) reach the engine but report nothing.
// GUI thread only.

#include "CEDualString.h"

#include <QtWidgets/QWidget>

#include <memory>

class CorrectionInfoWidget;
class CUndoCommand;
class ICorrectionModuleHost;

class CBaseCorrectionSettings : public QWidget
{
    Q_OBJECT
public:
    // The host is not owned; user activities are reported under correctionId,
    // and the pane is named correctionId + "Settings".
    CBaseCorrectionSettings(ICorrectionModuleHost *host, const QString &correctionId, QWidget *parent = nullptr);
    ~CBaseCorrectionSettings() override;

    ICorrectionModuleHost *correctionModuleHost() const;
    QString correctionId() const;

    // Whether the info widget should show: not after the user dismissed it
    // for this image, and only when the field of view is not well estimated.
    virtual bool isInfoWidgetWanted() const;
    // Puts the pane's own controls back; the base hides the info widget.
    virtual void resetControls();
    // Every engine-parameter slider below the pane back to its default.
    virtual void resetSliders();
    virtual QWidget *infoWidget() const;
    // Panes with a message build their CorrectionInfoWidget here and hand it
    // to setInfoWidget; nothing in the base.
    virtual void createInfoWidget();

    Q_INVOKABLE bool isInfoWidgetIsVisible() const;
    Q_INVOKABLE QString infoWidgetMessage() const;

signals:
    void setBottomControlsVisible(bool showButton, bool showTheHoleControl);
    void showBottomControls();
    void onCreateUndoCommand(QString text);
    // The controller takes ownership of the step.
    void onPushUndoCommand(CUndoCommand *command);
    void enableAdditionalHeaderControl(bool enable);

protected slots:
    virtual void modulesStateWasChanged() = 0;
    virtual void actualizeSlidersVAlue();
    virtual void moduleReseted();
    virtual void sliderValueChanged(CCEDualString parameter, int val);
    void sliderValueChanged(CCEDualString parameter, double val);
    virtual void onShowAdditionalOptions(bool show) = 0;
    virtual void onSliderValueChangedManually(CCEDualString engineParameter);
    virtual void onInfoLinkWasClicked();

public slots:
    virtual void onToolWasActivated(bool act);
    virtual void onAdditionalHeaderButtonClicked();
    virtual void onResetForNewImage();

protected:
    // Keeps a guarded pointer; the widget belongs to its Qt parent. Its link
    // is connected to onInfoLinkWasClicked().
    void setInfoWidget(CorrectionInfoWidget *widget);
    bool isResetting() const;
    bool isActualising() const;

private:
    void notifyAdditionalControlTouched(const CCEDualString &parameter);

    struct Private;
    std::unique_ptr<Private> d;
};
