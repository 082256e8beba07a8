#pragma once
// The distortion correction's panel frame: its header button deletes the
// calibration module in use (the pane does the work), its state also keeps
// whether manual distortion was on, and a restored state hides the
// additional-options button while there is neither a loaded calibration
// module nor manual distortion. GUI thread only; owned by its Qt parent.
#include "COutsidePanelWidget.h"

class DistortionOutsideWidget : public COutsidePanelWidget
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    explicit DistortionOutsideWidget(QWidget *parent = nullptr);
    ~DistortionOutsideWidget() override;

    // The frame's state plus whether "manualDistortion" is checked; without
    // the pane's buttons, the plain frame's bytes (logged).
    QByteArray serializeOwnState() override;
    // Takes the manual flag first: the frame's restore asks
    // isAdditionalOptionsButtonForcedHidden().
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    bool isAdditionalOptionsButtonForcedHidden() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_manualDistortionChecked = false;
};
