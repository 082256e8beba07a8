#pragma once

// The runner of automated test scripts (Qt Script / ECMAScript). One instance
// per process, Singleton<CScripting>::instance(). It lives on the GUI thread;
// only log() may be called from other threads.
//
// A script is loaded only from the program's own command line (setPathToScript
// by the application shell); nothing handed over by another process reaches it.

#include "utilsDll_global.h"
#include "Singleton.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QVariant>
#include <QtScript/QScriptValue>

class QAbstractButton;
class QAction;
class QScriptEngine;

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CScripting : public QObject, public Singleton<CScripting>
{
    Q_OBJECT
public:
    enum jsSignal { initializeTestSignal = 0, startTestSignal, cleanupTestSignal, exceptionInTestSignal };

    // Exit codes of a scripted run: the verdict FAIL, and the hard exit of a run
    // still stuck after its time-out plus the grace period.
    enum { ScriptFailedExitCode = 1, ScriptHungExitCode = 2 };
    // Time given to a timed-out run to write its verdict and quit on its own.
    static constexpr int hardExitGraceMs = 10000;

    CScripting();
    ~CScripting() override;

    void setPathToScript(const QString &path);
    void setTimeOut(int msec);
    void startScript();
    bool isScriptingMode() const;
    // The folder of the script and its report; empty before a script was loaded.
    QString reportFolder() const;
    void makeObjectScriptable(const QString &name, QObject *object);

    // True once anything failed (fail(), an exception, a time-out); the
    // application shell turns it into the process exit code.
    bool hasFailed() const;
    int verdictExitCode() const;
    // True once the verdict is written: the run is only closing.
    bool hasVerdict() const;

    QString lastExceptionMessage(const QScriptValue &exception) const;

    // The engine that runs the scripts, for objects handed back to them.
    QScriptEngine *scriptEngine();

signals:
    void initializeTest();
    void cleanupTest();
    void startTest();
    void exceptionInTest();
    void testFinished();
    void resendSignal(QObject *object);
    void createUndoCommandForSlider(const QString &slidername);

public slots:
    QString testName();
    void run();
    bool isEqualImages(const QString &pathToImage1, const QString &pathToImage2, double diff = 0.5);
    bool isEqualImagesBySize(const QString &pathToImage1, const QString &pathToImage2, int tolerance = 2);
    void test();
    void shortcut(QWidget *object, QChar key, int modifier);
    void sendSignal(QObject *object);
    void log(const QVariant &message);
    bool compare(const QVariant &actual, const QVariant &expected, bool bAbortTestIfCompareFailed = true);
    void wait(int msec);
    void fail(const QString &message = QString());
    void setLineEditText(QWidget *pParentWindow, const QString &name, const QString &strText);
    QString getLineEditText(QWidget *pParentWindow, const QString &name);
    void clickButton(QWidget *pParentWindow, const QString &name);
    void triggerAction(QWidget *pParentWindow, const QString &name);
    void setItemChecked(QWidget *pParentWindow, const QString &name, bool bChecked);
    bool isItemChecked(QWidget *pParentWindow, const QString &name);
    bool isItemEnabled(QWidget *pParentWindow, const QString &name);
    bool isItemVisible(QWidget *pParentWindow, const QString &name);
    void setSlider(QWidget *pParentWindow, const QString &name, int value);
    int getSliderValue(QWidget *pParentWindow, const QString &name);
    QObject *getSubObject(QWidget *pParentWindow, const QString &name);
    uint dirContentCount(const QString &pathToDir, bool bFilesOnly = true);
    void clearDir(const QString &pathToDir);
    bool removeFile(const QString &pathToFile);
    bool isFileExist(const QString &pathToFile);
    bool copyFile(const QString &pathToSrcFile, const QString &pathToDestFile);
    bool isEqualFiles(const QString &pathToFile1, const QString &pathToFile2);
    bool stringEndsWith(const QString &str, const QString &endsWithStr);
    void addShownMessageBox(const QString &message);
    bool isMessageBoxShown(const QString &message, int messageBoxNumber = -1);
    QString platformName();
    QVariant getSettingValue(const QString &strKey);
    bool hasSettingKey(const QString &strKey);
    void setSettingValue(const QString &strKey, const QVariant &val);
    void removeSettingKey(const QString &strKey);

private slots:
    void handleJScriptException(const QScriptValue &exception);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void invokeSignalForScript(jsSignal signal);
    void keepWorking(int msec);
    void armHardExit();
    void disarmHardExit();

    class Private;
    QScopedPointer<Private> d;
};

// The text a value shows in the report and in compare messages.
UTILSDLL_EXPORT QString qVariantToString(const QVariant &value);

} // namespace ORVANE_NAMESPACE
