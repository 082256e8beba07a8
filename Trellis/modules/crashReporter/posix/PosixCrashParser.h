#pragma once

#include "BaseCrashParser.h"

// Reports saved by CPosixCrashWatcherImplementation: the text goes to the
// report's path + ".txt" and the report is removed.
class CPosixCrashParser : public CBaseCrashParser
{
public:
    ~CPosixCrashParser() override;
    QString convertToText(const QString &reportPath) override;
    QString reportFileExtension() const override;
};
