#pragma once
// The main window as the application shell drives it. The concrete window
// implements the pure operations; CBaseMainWindow the file workflow.
#include <QtWidgets/QMainWindow>

class IMainWindowInterface : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    virtual void setImageActionsEnabled(bool enabled) = 0;
    virtual void browseFolderOfFile(const QString &path) = 0;
    virtual void resetForNewImage() = 0;
    // Opens the image at `path` in the process engine and the views.
    virtual bool openImage(const QString &path, bool addToRecentFiles) = 0;
    virtual bool openFolder(const QString &path) = 0;
    virtual void clearOpenedImage() = 0;
    virtual bool returnResultToPhotoshop() = 0;
    virtual bool saveOpenedFileTo(const QString &path) = 0;
    virtual void setImageModified(bool modified) = 0;
    virtual bool isImageModified() const = 0;
    virtual void setOpenedFileTitle(const QString &path) = 0;
    virtual void saveWindowState() = 0;
    // A QMessageBox::StandardButton: Save, Discard or Cancel.
    virtual int canQuit() = 0;
    // Tells the user that several images cannot be opened at once.
    virtual bool openMultipleImages() = 0;
};

#define IMainWindowInterface_iid "B024AFF8-FED4-45F5-8FEB-22F9C6A153AA"
