#pragma once

#include <QtCore/QString>

// Turns a saved crash report into readable text.
class CBaseCrashParser
{
public:
    virtual ~CBaseCrashParser() = default;
    // The text file's path, or `reportPath` itself when it is no crash report
    // or cannot be converted.
    virtual QString convertToText(const QString &reportPath) = 0;
    // With its leading dot.
    virtual QString reportFileExtension() const = 0;
};
