/*
 * Declares a dialog whose widgets are created in code by setupUi; a caller constructs it with the
 * notes, runs it and reads the dialog result.
 */
#pragma once
// The modal dialog that offers a newer version: its release notes, "Update"
// (accepts) and "Remind me later" (rejects). Links in the notes open in the
// browser only when they are http or https.

#include "BaseDialog.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTextBrowser;
class QUrl;
class QVBoxLayout;

namespace ORVANE_NAMESPACE {
class CIconViewer;
}

class CCheckForUpdateDialog : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    CCheckForUpdateDialog(QWidget *parent, const QString &releaseNotes);
    ~CCheckForUpdateDialog() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    // Receives the clicks on links because setupUi tells the text browser not to follow them
    // itself.
    void onAnchorClicked(const QUrl &url);

private:
    void setupUi();
    void retranslateUi();

    // These pointers are null until setupUi has run, which the constructor sees to. The class
    // deletes none of them: widgets belong to their parent widget, and layouts and spacers to the
    // layout or widget that holds them, so Qt frees them all with the dialog.
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *wRoundedFrame = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *wHeader = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSpacerItem *verticalSpacer_3 = nullptr;
    ORVANE_NAMESPACE::CIconViewer *wUpdateIcon = nullptr;
    QSpacerItem *verticalSpacer_4 = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    QLabel *lbUpdateText = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    QPushButton *pbCloseDialog = nullptr;
    QSpacerItem *verticalSpacer_2 = nullptr;
    QVBoxLayout *horizontalLayout_3 = nullptr;
    QWidget *wContent = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QTextBrowser *description = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *skipUpdate = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *pbRemindMeLater = nullptr;
    QPushButton *pbUpdate = nullptr;
};
