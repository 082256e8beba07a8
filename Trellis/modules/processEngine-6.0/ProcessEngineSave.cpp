// Saving the corrected image and handing it to the Photoshop host.
#include "ProcessEngine.h"

#include "BackgroundSaver.h"

void CProcessEngine::saveOpenedFile(const QString &, int, bool, bool, Orvane::FileFormat, CBackgroundSaver *) {}

bool CProcessEngine::saveOpenedFileSync(const QString &, int, bool, bool, Orvane::FileFormat)
{
    return false;
}

PixelDataPtr CProcessEngine::processOpenedImageForPS()
{
    return PixelDataPtr();
}

void CProcessEngine::onSaveFailed(const void *) {}
void CProcessEngine::onSaveImageToFileCompleted(const void *, Orvane::FileFormat) {}
void CProcessEngine::onBackgroundSaveComplete(const QFileInfo &, const QFileInfo &) {}
void CProcessEngine::onBackgroundSaveError(const QFileInfo &, int) {}
