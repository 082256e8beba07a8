#pragma once
// The standalone main window: the base window's workflow with the least of
// the window's own operations. Opening records the request in the process
// engine; the views and editing come with the full window.
#include <BaseMainWindow.h>

class CApplication;
class QLabel;

class CMainWindow : public CBaseMainWindow
{
    Q_OBJECT
public:
    CMainWindow(CApplication *application, QWidget *parent = nullptr);

    void setImageActionsEnabled(bool enabled) override;
    void browseFolderOfFile(const QString &path) override {}
    void resetForNewImage() override {}
    bool openImage(const QString &path, bool addToRecentFiles) override;
    bool openFolder(const QString &path) override;
    void clearOpenedImage() override;
    bool returnResultToPhotoshop() override { return false; }
    bool saveOpenedFileTo(const QString &path) override;
    void setImageModified(bool modified) override { m_modified = modified; }
    bool isImageModified() const override { return m_modified; }
    void setOpenedFileTitle(const QString &path) override;
    void saveWindowState() override {}
    bool openMultipleImages() override;

signals:
    void firstTimeShowed();
    void updateImageSavedStatistics(const QString &format);

private:
    CApplication *m_app;
    QLabel *m_label;
    bool m_modified = false;
    bool m_imageActionsEnabled = false;
};
