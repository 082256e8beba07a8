#pragma once

// The framed block of one correction in the settings column: a 30-pixel
// header with the disclosure box, the on/off switch, the title, an optional
// header button and the reset button; the correction's settings pane below
// it; and a strip with the button that shows or hides the pane's additional
// options. Switch and reset reach the correction-module host as the user
// activities "ModuleActivate", "ModuleDeactivate" and "ModuleReset", each
// followed by an undo step. Whether the block is expanded and whether the
// options are hidden is kept per correction across runs. The style sheets
// select the form's widgets by object name, so those names are fixed.
// GUI thread only.

#include "SerializableUiImpl.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>

class ICorrectionModuleHost;
class ICorrectionModuleInterface;

class COutsidePanelWidget : public QWidget, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    explicit COutsidePanelWidget(QWidget *parent = nullptr);
    // Writes the expanded and options-hidden states of the bound correction.
    ~COutsidePanelWidget() override;

    // Binds the frame once; neither pointer is owned. Puts the module's
    // settings pane inside and applies the stored states.
    void setCorrectionModule(ICorrectionModuleInterface *module, ICorrectionModuleHost *host);
    ICorrectionModuleInterface *correctionModule() const;

    // The switch, the options flags and the header button's enabled state.
    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    // Asked on restore when the stored state shows the options button; a
    // frame whose correction never shows it answers true.
    virtual bool isAdditionalOptionsButtonForcedHidden() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The settings shown under `root`, in widget order: each checkable
    // button's state, slider's value and combo box's index, with its object
    // name. The frames' own disclosure and options controls are left out.
    static QStringList shownSettings(const QWidget *root);

signals:
    void showAdditionalOptions(bool show);
    void heightIsChanged();
    void onCreateUndoCommand(QString text);
    void toolWasActivated(bool act);
    void additionalHeaderButtonClicked();

public slots:
    void onCorrectionOrModuleStateChanged();
    void setBottomControlsVisible(bool showButton, bool showTheHoleControl);
    void showBottomControls();
    void onEnableAdditionalHeaderControl(bool enable);
    void onSetExpanded(bool expanded);
    bool isExpanded();
    void onReset();
    void onHideShowAdditionalOptions();
    void onModuleEnabled(bool enabled);
    bool isModuleEnabled();
    bool isAdditionalHeaderControlEnabled();
    bool isAdditionalHeaderControlVisible();
    void clickAdditionalHeaderControl();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void saveExpandedState();
    void applyOptionsLook();

    struct Private;
    std::unique_ptr<Private> d;
};
