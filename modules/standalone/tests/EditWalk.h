#pragma once
// A seeded walk of user steps over the real main window: tools opened by key
// or button, handles dragged, Return, Escape, undo and redo, slider nudges,
// the crop panel's switches and Reset All, each sent through the window
// system. After every step it checks what a user relies on: Escape gives the
// edit from when the tool became current, a history position gives one edit
// whether undo or redo reached it, with "Constrain to image" the output shows
// nothing outside the picture, and a tool opened is current and shown.
// It also leaves: Ctrl+Q and SIGTERM, the next and previous picture, each
// question answered Cancel, "Don't save" or Save; Save As at random moments,
// over the opened picture (and then undo or Reset All back to the start and
// a way out), where nothing can be written, with the saver held, cancelled in
// the saving strip, with every saver killed before it reports, with a newer
// edit after a held save, with a second start handing a picture over while
// the way out waits, Ctrl+S or Ctrl+Q pressed twice (the second Ctrl+Q while
// the first's box shows), SIGTERM twice. Another program
// rewrites, replaces or removes the opened picture's file. Then every edit is
// on disk or was asked about, every file is one the user asked for and holds
// the picture the window showed as it was saved (its pixels), a way out asks
// its question at most once and nothing when the picture shown is its
// file's, a hand-over is opened or named, a step that changes nothing shown
// leaves undo and redo as they were, and every confirmed save is written
// before the program ends. A walk
// whose answer ends the program stops there: the window cannot be used
// again, so each such walk runs in a process of its own. Otherwise it ends
// with a save through the saver, the file's size the window's. Shared by the
// window test and the bench program.
#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace EditWalk {

// The edit the window holds: the host's bytes of every module (without the
// entry naming the current tool, which Escape changes), the current tool, the
// engine's result dictionary in text form, and the size shown.
struct Edit
{
    QByteArray modules;
    QString tool;
    QString result;
    QSize shown;
};

Edit currentEdit();

// What differs between two edits, for a failure's message: the module
// entries (but those in `ignored`) and whether the result dictionaries or the
// tools differ; empty when nothing does.
QString difference(const Edit &expected, const Edit &actual, bool withResult,
                   const QStringList &ignored = QStringList());

// What the open tool `module` ("Keystoning", "Horizon", "Crop", "TiltShift")
// does not show of its own: its handles in the view (with `needsHandles`; the
// perspective point tool has none until one is placed) and its tool pane;
// empty when it shows all.
QString missingOfTheTool(const QString &module, bool needsHandles = true);

// The result dictionary rendered as the saver renders it, at the scale
// level `level` (each level halves); null when the engine cannot render.
QImage renderedResult(unsigned level);

// The pixels of `image`, its outer row and column aside, that are black: all
// channels below 12, what the engine gives outside the picture.
int blackPixels(const QImage &image, QPoint *first = nullptr);

// The river photograph, its levels lifted so that no pixel of its own is
// black, written to `folder` once; empty, with the reason in `error`, when
// that fails or the copy still has a black pixel.
QString brightPicture(const QString &folder, QString *error);

// Opens `path` afresh (a new history), no tool current, every correction
// reset, the single view shown; false with the reason in `error`.
bool startOn(const QString &path, QString *error);

// Saves the picture to `path` through the window's Save As, the options
// dialog confirmed: in the saver process, or here when the picture's file
// was replaced since it was opened. The saved picture's size, or an
// invalid size with the reason in `error`.
QSize saveThroughTheWindow(const QString &path, QString *error);

// Makes `saverProgram` the saver the window starts; false when it cannot.
bool useSaver(const QString &saverProgram, QString *error);

// SIGTERM is taken by the application as the program takes it; false when
// its handlers could not be set up.
bool takeQuitSignals(QString *error);

// The environment of a process that runs one walk: its own single-instance
// lock and temporary folder under `folder`, so it does not hand its start
// over to the process that started it.
QStringList childEnvironment(const QString &folder);

class CWalk
{
public:
    // The walk's pictures and the files it saves go to a folder of its own
    // under `saveFolder`.
    CWalk(quint32 seed, int steps, const QString &saveFolder);
    ~CWalk();

    // Runs the steps, checking after each; false at the first failure.
    bool run();

    QString failure() const { return m_failure; }
    // The steps done, one a line, and how to replay the walk.
    QStringList steps() const { return m_log; }
    QString replay() const;
    // The failure and the numbered steps up to it, for the output.
    QString report() const;
    // How often each kind of step ran.
    const QMap<QString, int> &kinds() const { return m_kinds; }
    // An answer ended the program: this process's window is done.
    bool programEnded() const { return m_programEnded; }

private:
    struct Step;
    struct Save;
    struct Leaving;
    struct Shown;
    struct SecondStart;
    bool walk();
    bool doStep();
    // `variants`: also a key twice, a held save, a hand-over.
    bool chooseWayOut(Step &step, bool variants = true);
    bool doWayOut(Step &step);
    bool checkWayOut(const Step &step, const Edit &before, const Leaving &leaving);
    bool checkSaves();
    bool backFromTheBrowser(const QString &picture);
    bool checkEnd(const QString &when);
    bool saveAs(Step &step, const QString &name, bool quitAfter, int presses = 1);
    bool saveAsWithTheSaverHeld(Step &step);
    bool saveAsWithSaverDeaths(Step &step);
    // Self-contained steps, each with its own checks.
    bool leaveWhileASaveIsHeld(Step &step);
    void confirmSave(const QString &name);
    std::shared_ptr<void> planOwnAnswers();
    bool saveAsThenATool(Step &step);
    bool changeThePictureFile(Step &step);
    bool closeAToolUnchanged(Step &step);
    bool holdASaveThenEdit(Step &step);
    bool handOverDuringTheWait(Step &step, SecondStart &second);
    bool checkHandOver(const Step &step, SecondStart &second, int dialogsBefore);
    bool checkQuestions(const Step &step, const Leaving &leaving);
    bool pressPanelReset(const QString &widget);
    bool openTool(const QString &button);
    Shown shownNow() const;
    bool checkNothingShownChanged(const Step &step);
    bool nudge(const QString &slider, bool right, int presses);
    void holdSaver(bool hold);
    void holdTheSaverAtWork();
    void noteHistoryPosition(const Edit &after, int indexBefore, int countBefore);
    void opened();
    bool rendersAsOpened() const;
    bool workToLose(const Edit &edit, bool asOpened) const;
    QString lastSaveDifference(const Edit &edit) const;
    bool pictureFileChanging() const;
    bool fileHoldsTheOpened() const;
    bool savedOverThePicture() const;
    bool showsTheOpened() const;
    bool fileShows(const QString &path, const QImage &now) const;
    static bool fileShows(const QString &path, const QImage &now, const QSize &size);
    bool lost(const Leaving &leaving, bool stillToLose) const;
    bool filesShowTheEdit() const;
    QString newName();
    bool fail(const QString &why);
    bool check(const Step &step, const Edit &before, int indexBefore, int countBefore);
    bool resetPanelAfterASave(Step &step, const Edit &before, int indexBefore);
    bool settle();
    quint32 next(quint32 bound) { return bound ? quint32(m_random() % bound) : 0; }
    void count(const Step &step);

    quint32 m_seed;
    int m_steps;
    QString m_saveFolder;
    std::mt19937 m_random;
    QString m_failure;
    QStringList m_log;
    QMap<QString, int> m_kinds;
    // The dialogs shown during the current step, noted and closed.
    QStringList *m_dialogs = nullptr;
    // The edit Escape gives back, kept when a tool became current; its result
    // dictionary counts only when it was taken with no tool current.
    bool m_hasCopy = false;
    bool m_copyHasResult = false;
    Edit m_copy;
    // The modules the copy does not speak for (see check()).
    QStringList m_copyIgnores;
    // The edit at each history position, since the step that made it.
    QMap<int, Edit> m_atIndex;

    // The ways out.
    QString m_pictures;   // the two pictures the walk edits, copies
    QString m_out;        // where Save As writes
    QString m_readOnly;   // a file: names under it cannot be written
    QStringList m_sources;
    QStringList m_replaced; // sources a Save As wrote over
    int m_names = 0;
    int m_opening = 0;      // counts the pictures opened
    QString m_picture;      // the file it was opened from
    // The picture as opened has nothing black of its own, so anything black
    // in its output lies outside it (not so once a save over its file with
    // the area outside shown has been opened).
    bool m_sourceBright = true;
    // The picture as opened, rendered at 1/8, and its size.
    QImage m_openedImage;
    QSize m_openedSize;
    // Another program changed the opened picture's file since it was opened:
    // it holds another picture, or nothing.
    QString m_fileChangedBy;
    // After a save over the picture: "Ctrl+Z" or "Reset All" back to the
    // start, then (m_wayOutNext) a way out: "leave" one that leaves, or
    // the way out of that kind.
    QString m_backToStart;
    QString m_wayOutNext;
    // After a panel's reset: a redo.
    bool m_redoNext = false;
    // The window as the step began (see checkNothingShownChanged()).
    std::unique_ptr<Shown> m_shownBefore;
    // The picture a second start hands over, and the folder it lies in.
    QString m_handed;
    std::unique_ptr<QList<Save>> m_saves;
    std::unique_ptr<QObject> m_context;
    int m_errorsShown = 0;
    int m_heldPid = 0;
    int m_heldSince = 0; // the step that held the saver for the one after it
    int m_holdMs;        // the longest a hold lasts
    std::function<void()> m_hiddenHook;
    bool m_programEnded = false;
    struct Answers;
    std::unique_ptr<Answers> m_answers;
    // Draws the steps added later, apart from the others.
    std::mt19937 m_extra;
};

} // namespace EditWalk
