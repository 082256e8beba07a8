#include "BackgroundSaver.h"

CBackgroundSaver::CBackgroundSaver(QObject *parent) : QObject(parent) {}

CBackgroundSaver::~CBackgroundSaver() = default;

void CBackgroundSaver::sendFileProcessCommand(const QString &inputFile, const QString &outputFile,
                                              const Orvane::Dictionary &corrections, int jpegQuality,
                                              bool tiff8Bits, bool tiffCompression,
                                              const QString &calibrationModuleFile, const QString &exifFile)
{
    m_files.append({inputFile, outputFile, corrections, jpegQuality, tiff8Bits, tiffCompression,
                    calibrationModuleFile, exifFile});
}

int CBackgroundSaver::indexOf(const QString &inputFile) const
{
    for (int i = 0; i < m_files.size(); ++i)
        if (m_files.at(i).inputFile == inputFile)
            return i;
    return -1;
}

void CBackgroundSaver::reportSaved(const QString &inputFile)
{
    const int i = indexOf(inputFile);
    if (i < 0)
        return;
    const FileProcessCommand command = m_files.takeAt(i);
    emit imageSaveComplete(QFileInfo(command.inputFile), QFileInfo(command.outputFile));
    emit imageSaveCompleated(true);
}

void CBackgroundSaver::reportFailed(const QString &inputFile, int error)
{
    const int i = indexOf(inputFile);
    if (i < 0)
        return;
    const FileProcessCommand command = m_files.takeAt(i);
    emit imageSaveError(QFileInfo(command.inputFile), error);
    emit imageSaveCompleated(false);
}
