#pragma once
// What the correction benchmarks share around the real process engine:
// the photograph they measure on, and the view the engine renders it into.
#include "BenchSupport.h"
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CCorrectionModuleHost.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"

#include <QtGui/QImage>

#include <cstdio>

namespace Bench {

// The photograph at `path` in full; null, with the reason on stderr, when it
// cannot be read.
inline COrvaneImageWrapperPtr readPhoto(const QString &path)
{
    QString error;
    COrvaneImageWrapperPtr photo(
        COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
    if (!photo)
        std::fprintf(stderr, "cannot open the photograph: %s\n", qPrintable(error));
    return photo;
}

// `image` written as a JPEG at `path`, as a camera writes it, and read back.
inline COrvaneImageWrapperPtr writtenPhoto(const QImage &image, const QString &path)
{
    if (!image.save(path, "JPEG", 90)) {
        std::fprintf(stderr, "cannot write the photograph %s\n", qPrintable(path));
        return COrvaneImageWrapperPtr();
    }
    return readPhoto(path);
}

// The view shown at the window's size over the scene the host places its
// items on, rendered by the engine.
inline void showView(CBaseGraphicsView &view, CBaseGraphicsScene &scene, CProcessEngine &engine,
                     CCorrectionModuleHost &host)
{
    view.attachScene(&scene);
    view.setProcessEngine(&engine);
    view.resize(1280, 800);
    view.show();
    host.setAfterScene(&scene);
}

} // namespace Bench
