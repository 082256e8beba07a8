#pragma once
// The main program's manager of background saving: takes the images the
// process engine hands over, remembers which input files are in flight and
// reports each outcome by signal.
//
// This is the client's first slice: the requests are kept and the outcomes
// arrive through reportSaved()/reportFailed(); the link to the image-saver
// process joins it with the saver itself.

#include <OrvaneFramework/Value.h>

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class CBackgroundSaver : public QObject
{
    Q_OBJECT
public:
    struct FileProcessCommand
    {
        QString inputFile;
        QString outputFile;
        Orvane::Dictionary corrections;
        int jpegQuality = 0;
        bool tiff8Bits = false;
        bool tiffCompression = false;
        QString calibrationModuleFile;
        QString exifFile;
    };

    explicit CBackgroundSaver(QObject *parent = nullptr);
    ~CBackgroundSaver() override;

    void sendFileProcessCommand(const QString &inputFile, const QString &outputFile,
                                const Orvane::Dictionary &corrections, int jpegQuality, bool tiff8Bits,
                                bool tiffCompression, const QString &calibrationModuleFile, const QString &exifFile);

    bool isProcessing() const { return !m_files.isEmpty(); }
    int pendingFileCount() const { return m_files.size(); }
    const QList<FileProcessCommand> &pendingCommands() const { return m_files; }

    // The saver's replies for one input file.
    void reportSaved(const QString &inputFile);
    void reportFailed(const QString &inputFile, int error);

signals:
    void imageSaveComplete(QFileInfo inputPath, QFileInfo outputPath);
    void imageSaveStarted(QFileInfo inputPath, QFileInfo outputPath);
    void imageSaveError(QFileInfo path, int error);
    void imageSaveCompleated(bool res);

private:
    int indexOf(const QString &inputFile) const;

    QList<FileProcessCommand> m_files;
};
