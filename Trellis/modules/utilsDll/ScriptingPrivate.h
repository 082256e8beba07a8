#pragma once

// State of the script runner, shared by its two source files.

#include "Scripting.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>
#include <QtScript/QScriptEngine>

#include <functional>
#include <memory>

namespace ORVANE_NAMESPACE {

class CScripting::Private
{
public:
    struct HardExit;

    QFile reportFile;
    QTextStream reportStream;
    QScriptEngine engine;
    QString testName;
    QString reportFolder;
    QString scriptText;           // empty: no script drives the run
    QStringList shownMessageBoxes;
    qint64 startTime = 0;         // ms since the epoch when the report was opened
    int timeOut = -1;             // ms; -1: none
    bool finished = false;
    bool verdictWritten = false; // from the verdict on, before testFinished
    bool failed = false;
    bool timedOut = false;
    int timeOutTimerId = 0;
    QMutex reportLock;            // guards reportStream (log() runs on any thread)
    std::shared_ptr<HardExit> hardExit;
};

} // namespace ORVANE_NAMESPACE
