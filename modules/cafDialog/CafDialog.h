#pragma once
// The optical-module selection dialog: the candidate modules of the open
// image with their installation state, the download or update of one of
// them, and the chosen id handed back to the manager. Built, run once and
// destroyed by CAFModulesManager::showCalibrationModulesDialog.

#include "BaseDialog.h"
#include "DowloadManager.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;
class CCafItem;
class CCafBackuper;

class CCafDialog : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    enum Mode { ChooseOrDownload = 0, UpdateAvailable = 1, InstalledAndCurrent = 2 };

    CCafDialog(const QStringList &moduleIds, QString *selectedModuleId, QWidget *parent = nullptr);
    ~CCafDialog() override;

    static int modulesState(const QStringList &moduleIds);
    // A fixed answer for callers' tests; -1 goes back to the folder's.
    static void setModulesState(int state);

    int mode() const { return m_mode; }
    CCafItem *item(int number) const;

    struct Form
    {
        QWidget *wRoundedFrame = nullptr;
        QWidget *wHeader = nullptr;
        QLabel *lbTop = nullptr;
        QPushButton *pbCloseDialog = nullptr;
        QLabel *label = nullptr;
        QWidget *centralWidget = nullptr;
        QVBoxLayout *verticalLayout_2 = nullptr;
        QLabel *labelLink = nullptr;
        QPushButton *cancelButton = nullptr;
        QPushButton *downloadButton = nullptr;
    };
    const Form &form() const { return m_ui; }

public slots:
    int exec() override;
    QString buttonText() const;
    int cafCount() const;
    QString cafName(int number) const;
    QString cafID(int number) const;
    int cafState(int number) const;
    bool isChecked(int number) const;
    void clickCaf(int number);
    void clickOK();

private slots:
    void onItemSelected(CCafItem *item);
    void onDownloadButtonPressed();
    void onDownloaded();
    void onDownloadError(const QString &downloadID, CDowloadManager::DownloadError error);
    void reject() override;
    void onDownloadCafItemCanceled(const CCafItem &item);

private:
    void setupForm();
    void updateDownloadButtonText(CCafItem *item);
    void setDownloadButtonBusy(const QString &text);
    void startDownload(CCafItem *item);
    void showRefusedDownload();
    void queueReject();

    Form m_ui;
    QMap<CCafItem *, QString> m_itemDownloadIds;
    QList<CCafItem *> m_items;
    QString *m_selectedModuleId;
    CDowloadManager *m_downloadManager;
    int m_mode = ChooseOrDownload;
    CCafBackuper *m_backuper = nullptr;
};
