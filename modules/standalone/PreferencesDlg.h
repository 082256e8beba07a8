#pragma once
// The preferences dialog: interface language, background of the image views
// (previewed live while its slider moves), overlay grid size, image-size
// display, the automatic update check with its "Check now" link, the consent
// to usage statistics and the sending of crash reports. Everything but the
// background takes effect on Save; Cancel restores the background and stores
// nothing. Created for one modal run; GUI thread only.
#include <BaseDialog.h>
#include <CEDualString.h>
#include <CheckForUpdateManager.h>

class CIntegerBubbleCESlider;
class CStyledComboBox;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The dialog's form; object names are what the style sheets select.
struct Ui_preferencesDlg
{
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *wRoundedFrame = nullptr;
    QVBoxLayout *roundedFrameVerticalLayout = nullptr;
    QWidget *wHeader = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *lbTop = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QPushButton *pbCloseDialog = nullptr;
    QWidget *wContent = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *languageLabel = nullptr;
    CStyledComboBox *languageComboBox = nullptr;
    QLabel *labelSeparator_1 = nullptr;
    QLabel *label_3 = nullptr;
    CIntegerBubbleCESlider *colorSlider = nullptr;
    QLabel *label_2 = nullptr;
    CIntegerBubbleCESlider *gridOverlaySizeSlider = nullptr;
    QLabel *labelSeparator_6 = nullptr;
    QCheckBox *checkBoxShowImageSize = nullptr;
    QHBoxLayout *horizontalLayout_21 = nullptr;
    QCheckBox *autoCheckForUpdate = nullptr;
    QLabel *checkForUpdateLabel = nullptr;
    QHBoxLayout *horizontalLayout_22 = nullptr;
    QCheckBox *sendStatisticsCheckbox = nullptr;
    QLabel *sendStatisticsLabel = nullptr;
    QCheckBox *sendCrashLogCheckbox = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButtonCancel = nullptr;
    QPushButton *pushButtonSave = nullptr;

    void setupUi(QDialog *preferencesDlg);
    void retranslateUi(QDialog *preferencesDlg);
};

class CPreferencesDlg : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    CPreferencesDlg(QWidget *parent, bool autoCheckForUpdate, int backgroundColor);
    ~CPreferencesDlg() override;

    // "gridOverlay.size" as the dialog shows and saves it.
    static int clampedGridSize(int stored);

    // The form, for tests.
    Ui_preferencesDlg &form() { return ui; }

signals:
    // Live preview (saveChanges false) or final value (true).
    void backgroundChanged(int newBackgroundColor, bool saveChanges);
    void requestCheckForUpdate();
    void autoCheckForUpdateChanged(bool check);

public slots:
    // Arms "Check now" again; the data are not read.
    void onCheckForUpdateRequestCompleted(SCheckForUpdateData data);

private slots:
    void onSendStatisticsLabelLinkActivated(QString url);
    void onCheckForUpdateLabelLinkActivated(QString url);
    void onAbout();
    void accept() override;
    void reject() override;
    void onStatisticsLabelClicked();
    void onColorSliderChanged(CCEDualString parameter, int val);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui_preferencesDlg ui;
    int m_languageIndex = -1;
    bool m_statisticsLabelPressed = false;
    bool m_checkNowArmed = true;
    int m_initialBackgroundColor = 27;
};
