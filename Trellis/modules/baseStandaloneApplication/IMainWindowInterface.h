#pragma once
// The main window as the application shell and the other subsystems drive
// it. The concrete window implements the pure operations; CBaseMainWindow
// the file workflow.
#include <QtCore/QList>
#include <QtCore/QSharedPointer>
#include <QtWidgets/QMainWindow>

class COrvaneImageWrapper;
class IViewInterface;

class IMainWindowInterface : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // The height left for the settings dock below the window's bars.
    virtual int availableDockHeight() const = 0;
    // Enables or disables quitting and the window's close button.
    virtual void setQuitEnabled(bool enabled) = 0;
    virtual bool isCropToolInactive() const = 0;
    // Single view, the pair's "After" view, the pair's "Before" view.
    virtual QList<IViewInterface *> imageViews() const = 0;
    virtual void setImageActionsEnabled(bool enabled) = 0;
    virtual void browseFolderOfFile(const QString &path) = 0;
    virtual void resetForNewImage() = 0;
    // Tells the user that several images cannot be opened at once.
    virtual bool openMultipleImages() = 0;
    // Opens a loaded image in the process engine and the views; waits for the engine.
    virtual bool openImage(const QSharedPointer<COrvaneImageWrapper> &image, bool addToRecentFiles) = 0;
    // The Photoshop host's pixels; records the image's first undo step.
    virtual bool openHostImage(const QSharedPointer<COrvaneImageWrapper> &image) = 0;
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
};

#define IMainWindowInterface_iid "B024AFF8-FED4-45F5-8FEB-22F9C6A153AA"
Q_DECLARE_INTERFACE(IMainWindowInterface, IMainWindowInterface_iid)
