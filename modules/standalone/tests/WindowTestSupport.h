#pragma once
// Shared by the tests that run the real application and main window: the
// sample photographs of the build, the application, its window and engine.
#include "Application.h"
#include "MainWindow.h"
#include "SamplePhotos.h"

#include <DelayedCall.h>
#include <IProcessEngine.h>
#include <LanguageManager.h>
#include <MainWindowUiLocker.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstdlib>

namespace WindowTestSupport {

// The longest a wait for the window or the engine may take: a sanitized
// rendering beside a load on every core takes tens of seconds. A wait ends as
// soon as its condition holds, so only a fault waits this long.
constexpr int kLoadedMachineTimeoutMs = 120000;

inline CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

inline CMainWindow *window()
{
    return static_cast<CMainWindow *>(app()->baseMainWindow());
}

inline IProcessEngine *engine()
{
    return app()->processEngine();
}

// Nothing is left of a rendering: none runs or waits, neither in the
// engine's queue nor behind its short delay after a parameter change, and the
// modules have had its output (a restore they defer waits for it); the
// window has been told of every one that ended; its block is lifted. A check
// that starts before this may see a rendering end in the middle of a key
// press (which then does something else) or the window block under it.
// The engine's part of that: no rendering runs, none waits behind its short
// delay after a change, and its late output has gone out.
inline bool engineIsQuiet(IProcessEngine *pe)
{
    if (pe->isProcessingActive())
        return false;
    // The worker posts its reports before it counts as idle. Taken in
    // first: a rendering's last report schedules the engine's late
    // output (the automatic crop), which is then still to come.
    QCoreApplication::sendPostedEvents();
    return !pe->isProcessingActive()
        && !CDelayedCall::isActive(pe->asQObject(), "reprocessImageAfterChangeCEParameter")
        && !CDelayedCall::isActive(pe->asQObject(), "transformOutParamsChanged");
}

inline bool windowIsQuiet()
{
    CMainWindow *w = window();
    if (!w)
        return false;
    if (IProcessEngine *pe = engine()) {
        if (!engineIsQuiet(pe))
            return false;
    }
    const CMainWindowUiLocker *locker = w->uiLocker();
    return !locker || (locker->blockCount() == 0 && !locker->isApplied());
}

// The row of the interface language `id` (1033 English, 1031 German, 1041
// Japanese, ...) in the language manager's list, loaded first; -1 when the
// language is not there.
inline int languageRow(uint id)
{
    ORVANE_NAMESPACE::CLanguageManager *languages = ORVANE_NAMESPACE::CLanguageManager::instance();
    languages->loadLanguages();
    for (int row = 0; row < languages->model()->rowCount(); ++row) {
        if (languages->model()->index(row, 1).data().toUInt() == id)
            return row;
    }
    return -1;
}

// Opens the picture `path` in the window, unless it is the picture open
// already and `reopen` is false, and waits until the engine has processed it
// and reported its transform output (both restart the undo history) and the
// window is quiet. False, with the reason logged, when the picture is missing
// or does not open: a test that needs it then fails.
inline bool openPicture(const QString &path, bool reopen = false, int timeoutMs = kLoadedMachineTimeoutMs)
{
    if (!QFileInfo(path).isFile()) {
        qWarning("the picture %s is missing", qPrintable(path));
        return false;
    }
    CMainWindow *w = window();
    IProcessEngine *pe = engine();
    if (!w || !pe) {
        qWarning("no window or process engine to open %s in", qPrintable(path));
        return false;
    }
    if (!reopen && pe->isPictureLoaded() && QFileInfo(pe->openedImagePath()) == QFileInfo(path))
        return QTest::qWaitFor(windowIsQuiet, timeoutMs);
    QSignalSpy finished(pe->asQObject(), SIGNAL(processingFinished()));
    QSignalSpy transformed(pe->asQObject(), SIGNAL(transformOutParamsChanged()));
    if (!w->openFile(path, false, QString())) {
        qWarning("the picture %s did not open", qPrintable(path));
        return false;
    }
    const bool settled = QTest::qWaitFor(
        [&] { return finished.count() > 0 && transformed.count() > 0 && pe->isPictureLoaded() && windowIsQuiet(); },
        timeoutMs);
    QCoreApplication::processEvents();
    if (!settled)
        qWarning("the picture %s was not processed in time", qPrintable(path));
    return settled;
}

// The same for the sample `name` of the build.
inline bool openSample(const QString &name, bool reopen = false)
{
    return openPicture(samplePath(name), reopen);
}

// The mean difference a channel between `a` and the picture of `file` read
// at a's size (the file's own size in `fileSize`); -1 when they cannot be compared.
inline double meanDifference(const QImage &a, const QString &file, QSize *fileSize)
{
    QImageReader reader(file);
    *fileSize = reader.size();
    reader.setScaledSize(a.size());
    const QImage b = reader.read().convertToFormat(QImage::Format_RGB888);
    const QImage c = a.convertToFormat(QImage::Format_RGB888);
    if (b.isNull() || c.isNull() || b.size() != c.size())
        return -1;
    qint64 sum = 0;
    for (int y = 0; y < c.height(); ++y) {
        const uchar *p = c.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int i = 0; i < c.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return double(sum) / (qint64(c.width()) * c.height() * 3);
}

} // namespace WindowTestSupport
