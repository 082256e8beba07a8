/*
 * Tests the file dialogs in both of their modes: interactive, where a real QFileDialog opens, and
 * scripted, where answers set beforehand are returned instead. The scripted slot gives the shared
 * CScripting instance a script path, which switches the whole process over. For that reason the
 * interactive slot has to come first, and Qt Test keeps the order of declaration.
 */
#include "NativeDialogs.h"
#include "Scripting.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

class TestNativeDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: the process is not scripted yet.
    void normalRunShowsFoldersOnly()
    {
        bool dirsOnly = false;
        // The call below blocks in the dialog's own event loop, so the inspection must be queued
        // before it. Rejecting the dialog is what lets that call return.
        QTimer::singleShot(50, [&dirsOnly] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            dialog->reject();
        });
        // A fallback: if the first timer found no QFileDialog, this closes whatever modal widget
        // is open so that the run does not hang.
        QTimer::singleShot(2000, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The Qt dialog is requested because a native one would not appear as a QFileDialog widget
        // for the timer to find.
        const QString answer = CNativeDialogs().getExistingDirectory(nullptr, QStringLiteral("Folder"), QDir::tempPath(),
                                                                     QFileDialog::DontUseNativeDialog);
        QVERIFY(answer.isEmpty());
        QVERIFY(dirsOnly);
    }

    void scriptedPresetsAnswerOnce()
    {
        QTemporaryDir folder;
        QFile script(folder.filePath(QStringLiteral("dialogs.js")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("var a;");
        script.close();
        CScripting &runner = Singleton<CScripting>::instance();
        runner.setPathToScript(script.fileName());
        QVERIFY(runner.isScriptingMode());

        CNativeDialogs &dialogs = Singleton<CNativeDialogs>::instance();
        dialogs.setSaveFileName(QStringLiteral("/tmp/out.jpg"));
        QCOMPARE(dialogs.getSaveFileName(nullptr, QString(), QString(), QString()), QStringLiteral("/tmp/out.jpg"));
        // The list mixes a string with a number; the number 12 is expected back as the text "12".
        dialogs.setOpenFileNames({QStringLiteral("/tmp/a.jpg"), 12});
        QCOMPARE(dialogs.getOpenFileNames(nullptr, QString(), QString(), QString()),
                 (QStringList{QStringLiteral("/tmp/a.jpg"), QStringLiteral("12")}));
        // The folder preset also answers getFileBrowserDirectory.
        dialogs.setExistingDirectory(QStringLiteral("/tmp/folder"));
        QCOMPARE(dialogs.getFileBrowserDirectory(nullptr, QString(), QString(), QString()),
                 QStringLiteral("/tmp/folder"));
        QVERIFY(!runner.hasFailed());

        // The preset was used up by the first call, so a second one returns an empty list and
        // marks the script run as failed.
        QVERIFY(dialogs.getOpenFileNames(nullptr, QString(), QString(), QString()).isEmpty());
        QVERIFY(runner.hasFailed());
        QVERIFY(dialogs.getSaveFileName(nullptr, QString(), QString(), QString()).isEmpty());
        QVERIFY(dialogs.getOpenFileName(nullptr, QString(), QString(), QString()).isEmpty());

    }
};

QTEST_MAIN(TestNativeDialogs)
#include "tst_nativeDialogs.moc"
