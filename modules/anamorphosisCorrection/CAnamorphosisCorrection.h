#pragma once
// The volume-deformation (anamorphosis) correction: restores the proportions
// of subjects stretched towards the edges of wide-angle pictures. It keeps
// the enabled flag and the selected kind (horizontal/vertical or diagonal)
// and writes them as "AnamorphosisActive" and "AnamorphosisType"; its pane
// writes the three intensities. No scene items, no tool pane.
//
// After every engine write, either the module is enabled with a kind and
// both keys are present, or no kind is selected and neither key is.
//
// GUI thread only. Created without a Qt parent; the host owns it.
#include "CBaseCorrectionModule.h"

class CAnamorphosisCorrection : public CBaseCorrectionModule
{
    Q_OBJECT
public:
    // The kinds; the numbers are the saved "selectedAnamorphosisTyp".
    enum Type { HorizontalVertical = 0, Diagonal = 1, NoType = 2 };

    CAnamorphosisCorrection();
    ~CAnamorphosisCorrection() override;

    QByteArray serialize() override;
    // Damaged bytes change nothing and are logged; the engine is not touched
    // (its parameters come back with the engine's own state).
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;
    QWidget *createToolPane(QWidget *parent) override;
    void updateToolPaneIcon() override;
    void setEnabled(bool enabled, const QStringList &reason) override;
    // "hvCorrection" or "fisheyeCorrection"; any other text re-applies.
    void activateSpecificCorrection(const QString &argument) override;
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    // Takes the correction out of the picture; the module stays enabled.
    void applyCorrection(bool *applied = nullptr) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;
    bool isCancelable() const override;
    void attachToHost(ICorrectionModuleHost *host) override;

    int selectedType() const { return m_selectedType; }
    ICorrectionModuleHost *correctionModuleHost() const { return m_host; }

    // The tool arguments the pane sends.
    static QString hvCorrection() { return QStringLiteral("hvCorrection"); }
    static QString fisheyeCorrection() { return QStringLiteral("fisheyeCorrection"); }

signals:
    void resetModuleUI();

private:
    void writeSelection();
    void removeSelection();

    int m_selectedType = NoType;
};
