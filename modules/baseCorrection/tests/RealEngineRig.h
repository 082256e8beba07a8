#pragma once
// A correction's tests with the real process engine, joined as the main
// window joins it: the After view and its scene, the correction-module host
// and the undo history; reading a photograph, opening it and waiting for its
// first preview. Waiting for the engine to settle is UndoWalk::settle.
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionModuleHost.h"
#include "CUndoController.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "UndoWalk.h"
#include "ViewTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

namespace RealEngine {

// The After view shows the scene the host places its items on, rendered by
// the engine.
inline void joinView(CBeforeAfterView *view, CBaseGraphicsScene *scene, CProcessEngine *engine,
                     CCorrectionModuleHost *host)
{
    view->attachScene(scene);
    view->setProcessEngine(engine);
    view->setCorrectionModuleHost(host);
    host->setAfterScene(scene);
}

// As the main window registers them: the picture, then the corrections,
// then the window's forms when there is one.
inline void registerWithHistory(CProcessEngine *engine, CCorrectionModuleHost *host, FormWindow *form = nullptr)
{
    CUndoController &undo = CUndoController::instance();
    undo.setApplicationInterface(TestApplication::instance());
    undo.registerObject(engine);
    undo.registerObject(host);
    if (form)
        undo.registerObject(form);
}

// As the main window does: late engine output refreshes the newest step.
inline void refreshLastStepOnLateOutput(CProcessEngine *engine)
{
    QObject::connect(engine, &CProcessEngine::transformOutParamsChanged, &CUndoController::instance(),
                     &CUndoController::onUpdateLastCommand, Qt::UniqueConnection);
}

// The shipped sample photograph `name` in the build tree; it may not be
// built.
inline QString samplePhoto(const QString &name)
{
    return QDir(qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath()))
        .filePath(QStringLiteral("share/lnvo3/samples/") + name);
}

// A photograph from the desktop wallpapers or, where none is installed, a
// drawn one written into `dir`; empty when it cannot be written.
inline QString wallpaperOrDrawnPhoto(const QTemporaryDir &dir)
{
    const QString wallpaper = ViewTest::wallpaperPhoto();
    if (!wallpaper.isEmpty())
        return wallpaper;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    return dir.isValid() && ViewTest::drawnPhoto(1920, 1080).save(path, "JPEG", 92) ? path : QString();
}

// The photograph at `path` in full; null, with the reason as a warning,
// when it cannot be read.
inline COrvaneImageWrapperPtr readPhoto(const QString &path)
{
    QString error;
    COrvaneImageWrapperPtr photo(
        COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
    if (!photo)
        qWarning().noquote() << "cannot read" << path << error;
    return photo;
}

// Opens the photograph as the main window does: the engine, then the host's
// reset for a new image; waits for the scene's first preview and fits the
// view to it.
inline bool open(CProcessEngine *engine, CCorrectionModuleHost *host, CBaseGraphicsScene *scene,
                 CBeforeAfterView *view, const QString &path)
{
    const COrvaneImageWrapperPtr photo = readPhoto(path);
    if (!photo)
        return false;
    QSignalSpy previews(scene, &CBaseGraphicsScene::loResUpdated);
    engine->resetBeforeOpen();
    if (!engine->openImage(photo, 1))
        return false;
    host->resetForNewImage();
    if (previews.isEmpty() && !previews.wait(60000))
        return false;
    view->setZoom(view->fitToViewZoom());
    return true;
}

// A fresh history whose only step is the picture as opened.
inline void startHistory()
{
    CUndoController &undo = CUndoController::instance();
    undo.resetUndoStack();
    undo.createUndoCommand(QStringLiteral("baseline"));
}

} // namespace RealEngine
