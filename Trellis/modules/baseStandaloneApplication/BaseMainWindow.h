#pragma once
// The host-independent file workflow of the main window: open (path, dialog,
// drop, delayed call), save in place or under a new name, close, and the
// quit check, for the four host modes. The concrete window supplies the
// widgets and the process engine's work through IMainWindowInterface.
//
// Unsaved work is never discarded by an open, a drop or a quit whose save
// was cancelled or failed. GUI thread only.
#include "IMainWindowInterface.h"

#include <SerializableUiImpl.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

class CBaseApplication;

// Set when the user saved or handed the result back; the run turns a false
// value into the exit code 3.
bool isResultAccepted();
void setResultAccepted(bool accepted);

// The window is a serialisable form: every undo step captures its own state
// and that of its serialisable widgets. The concrete window supplies the
// own state.
class CBaseMainWindow : public IMainWindowInterface, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(IMainWindowInterface ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // `application` is not owned and outlives the window.
    explicit CBaseMainWindow(CBaseApplication *application, QWidget *parent = nullptr);
    ~CBaseMainWindow() override;

    bool openFile(const QString &path, bool addToRecentFiles, const QString &savePath);
    int canQuit() override;
    // Whether Exit may be carried out now; the concrete window disables it
    // while a rendering is under way.
    virtual bool isQuitEnabled() const { return true; }
    // Whether quitting now would lose anything: an unsaved edit here, or work
    // the concrete window still has under way.
    virtual bool hasWorkToLose() const;
    // A close is being decided: its questions are open or it waits for its save.
    bool isQuitCheckUnderway() const { return m_quitCheckUnderway; }
    // The quit waits for the saves it let through (the window is disabled).
    bool isQuitWaiting() const { return m_quitWaitsForSaves; }

    // The first steps of every way out of the picture or the program: a Save
    // As still waiting to open opens now, and the open correction tool closes
    // as its Return would. False when the tool refused to apply (its message
    // shown): the way out ends there and nothing is lost.
    bool prepareToLeave();
    // The way out to carry on once the picture's saves have all been written.
    using WayOut = std::function<void()>;
    // Leaving the opened picture (for another, the browser, none): the
    // first steps above, the question about the work to lose and the save
    // the user chooses, then the picture's saves under way. True: the way
    // out goes on now. False: the picture stays for now; while its saves are
    // under way the window waits for them from the event loop, and runs
    // `again` once they have all been written (a failure keeps the picture).
    bool leavePicture(const WayOut &again);
    // A Save As was asked for and has not opened yet.
    bool isSaveAsPending() const { return m_saveAsTimer.isActive(); }
    // Opens a picture another start handed over, as saveOldAndOpenNewFile
    // does; a way out that waits carries it (see handedOverFiles).
    bool openHandedOverFile(const QString &filePath);

    // SerializableUiImpl
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    // The stored path of the opened image (the file it was opened from, not
    // the one whose EXIF is in use); empty when none.
    Q_INVOKABLE QString openedFilePath() const;
    Q_INVOKABLE QString openedFileName() const;

public slots:
    bool saveOldAndOpenNewFile(const QString &filePath = QString(), bool bAddToRecentFiles = true);
    bool saveOpenedFile();
    void saveOpenedFileAsSlot();
    bool saveOpenedFileAs(const QString &format = QString());
    void closeApp();
    bool closeOpenedFile();

signals:
    // A quit attempt (a close of the window) has ended: `leaving` is true when
    // the window closes for good, false when the attempt was called off.
    void quitAttemptEnded(bool leaving);

private slots:
    void delayedOpenErrorMessage();
    void delayedOpenImage(const QString &filePath);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // saveOldAndOpenNewFile and closeOpenedFile with the way out to carry on
    // after the picture's saves (the caller's whole request).
    bool openAnotherPicture(const QString &filePath, bool addToRecentFiles, const WayOut &again);
    bool closePicture(const WayOut &again);
    // The open picture has saves under way: the concrete window waits for
    // them (from the event loop, taking no input) and runs `again` once they
    // have all been written. False when there is nothing to wait for.
    virtual bool waitForPictureSaves(const WayOut &again)
    {
        Q_UNUSED(again);
        return false;
    }
    // A way out waits for the picture's saves, or goes on after them, with
    // the answer to its question given.
    virtual bool isWayOutAnswered() const { return false; }
    // The pictures handed over by another start that the request being made
    // opens (empty for the user's own requests).
    const QStringList &handedOverFiles() const { return m_handedOver; }
    // Opens the Save As still waiting on its timer, now.
    bool openPendingSaveAs();

    // Save / Don't save / Cancel about the modified picture.
    int askToSaveModifiedPicture();
    // Closes the open correction tool as its Return would. False when the
    // apply was refused: the tool stays, its message has been shown.
    virtual bool closeOpenTool() { return true; }
    // Whether a correction tool is open.
    virtual bool isToolOpen() const { return false; }
    // The edit (with no tool open: the history's current state) differs from
    // the last save that succeeded and from every save still under way.
    bool hasEditToLose() const;
    // Judges the edit as above, and the modified mark follows the judgement.
    bool isWorkToLose();
    // The quit's question about the work to lose, and the save or hand-back
    // the user chooses: the part of canQuit after the first steps.
    int askAboutWorkToLose();
    // canQuit has handed saves to the saver that the quit waits for: the
    // close is ignored, the quit stays under way until endQuitWait.
    void startQuitWait() { m_quitWaitsForSaves = true; }
    // The quit's saves have ended: `leaving` closes the window, otherwise the
    // quit is called off and the window stays.
    void endQuitWait(bool leaving);
    // Photoshop mode, quitting with work the user chose to keep: hands the
    // result back and sets the result-accepted flag. Save lets the window
    // close, Cancel keeps it.
    virtual int returnResultOnQuit();
    enum class HandBack {
        Returned,    // the result went back to the host
        SavedToFile, // the host is gone: the picture went to a file instead
        Kept,        // nothing went anywhere: the work stays in the window
    };
    // Photoshop mode, the Save command: hands the result back.
    virtual HandBack handBackOnSave();
    bool hasOpenedImage() const;

    CBaseApplication *m_application;
    QString m_savePath;
    QString m_lastUsedPictureDir;

private:
    // Accepts a drag of folders or of exactly one openable file (Standalone only).
    void acceptOpenableDrag(QDropEvent *event);

    bool m_closing = false;
    // A quit attempt is under way: its questions, or its wait for its saves.
    bool m_quitCheckUnderway = false;
    bool m_quitWaitsForSaves = false;
    // The wait belongs to a close, which goes through when the saves succeed.
    bool m_quitWaitCloses = false;
    // The quit's saves have ended well: the next close goes through.
    bool m_quitDecided = false;
    // Save As opens shortly after its command (the menu closes first).
    QTimer m_saveAsTimer;
    // While it waits, the user's input to the window opens it first (see
    // saveOpenedFileAsSlot).
    QPointer<QObject> m_saveAsInputGate;
    // See handedOverFiles.
    QStringList m_handedOver;
    // The key the gate took is going through the shortcut map again.
    bool m_replayingSaveAsKey = false;

protected:
    // A key opened the pending Save As and it was confirmed: a way out that
    // key starts counts that save as confirmed for it (until the event loop turns).
    bool m_saveAsConfirmedForInput = false;
};
