#pragma once

// A running correction engine, photographs drawn by the test and saved as
// JPEG, and a process engine that has one of them open.

#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QTemporaryDir>
#include "DrawnPhoto.h"

#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace EngineFixture {

inline QString writePhoto(const QTemporaryDir &dir, int width, int height)
{
    const QImage image = drawnPhoto(width, height);
    const QString path = dir.filePath(QStringLiteral("photo-%1x%2.jpg").arg(width).arg(height));
    return image.save(path, "JPEG", 90) ? path : QString();
}

inline COrvaneImageWrapperPtr openPhoto(const QString &path)
{
    QString error;
    return COrvaneImageWrapperPtr(
        COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
}

// Opens the photo and waits until both previews arrived.
inline bool openAndWait(CProcessEngine &engine, const COrvaneImageWrapperPtr &image)
{
    QSignalSpy result(&engine, &CProcessEngine::loResResultImageProcessed);
    QSignalSpy initial(&engine, &CProcessEngine::loResInitialImageProcessed);
    engine.resetBeforeOpen();
    if (!engine.openImage(image, 1))
        return false;
    return (result.count() > 0 || result.wait(10000)) && (initial.count() > 0 || initial.wait(10000));
}

} // namespace EngineFixture
