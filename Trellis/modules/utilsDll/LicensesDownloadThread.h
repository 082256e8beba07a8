#pragma once

// Reads the acknowledgement files that the about box does not read itself.
// Not part of the library's public headers.

#include "utilsDll_global.h"

#include <QtCore/QStringList>
#include <QtCore/QThread>

class QFile;

class UTILSDLL_EXPORT LicensesDownloadThread : public QThread
{
    Q_OBJECT
public:
    // paths: absolute paths, copied; only the thread reads them afterwards.
    LicensesDownloadThread(const QStringList &paths, QObject *parent);

signals:
    // One file's text as rich text, emitted for every file that opened.
    void fileRead(const QString &contents);

protected:
    void run() override;

private:
    const QStringList m_paths;
};

// "<br>", 54 asterisks, "<br>": between two acknowledgement texts.
UTILSDLL_EXPORT extern const QString licensesSeparator;

// An opened text file as rich text: each line escaped and followed by "<br>".
UTILSDLL_EXPORT QString readLicenseFile(QFile *file);

// The folder of the acknowledgement files: share/lnvo3/Licenses of the install
// tree. Tests may point it elsewhere before building a box.
UTILSDLL_EXPORT QString licensesDirName();
UTILSDLL_EXPORT void setLicensesDirName(const QString &folder);
