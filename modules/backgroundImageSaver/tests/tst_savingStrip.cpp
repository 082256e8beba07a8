// The saving status strip in a host widget made by the test, driven by the
// background saver and the real lnvo3_saver (linked beside this program), and
// its error window. Screenshots go to tests/screenshots.

#include "BackgroundSaver.h"
#include "BackgroundSaverProgressWidget.h"
#include "DataExchangeClientSide.h"
#include "ErrorCollection.h"
#include "ErrorDialog.h"
#include "WidgetAnimation.h"

#include <AppStyleSheets.h>
#include <DrawnPhoto.h>
#include <LanguageManager.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace Cmd = ApplicationCommand;

namespace {

// Upper limit for each wait on the saver. The waits return as soon as their condition holds, so
// the full 60 s is spent only when a test is about to fail.
constexpr int kWaitMs = 60000;

// Draws the widget with its children into a picture. The result of the save is not checked, so a
// folder that cannot be written costs the picture and not the test.
void screenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(LNVO3_SCREENSHOTS));
    widget->grab().save(QStringLiteral(LNVO3_SCREENSHOTS "/") + name + QStringLiteral(".png"));
}

} // namespace

// Every test starts from a new folder, host widget, saver and strip, made by init() and dropped by
// cleanup(), while initTestCase() does once what they all share: the link to the saver program,
// fonts, style and language. Some tests send real saves through m_saver; others call the strip's
// own slots, or use the error classes alone, where the order of events must be exact.
class TestSavingStrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchCountsUpAndEndsDone();
    void aSaveDuringTheStartWaitJoinsThatStart();
    void cancelEndsCanceledWithoutErrors();
    void aCancelEndsWithWhatTheSaverWrote_data();
    void aCancelEndsWithWhatTheSaverWrote();
    void missingDestinationShowsTheErrorWindow();
    void errorsAreGroupedByReason();
    void eachSaveKeepsItsOwnOutcome();
    void aFailedOutputStaysBesideAnotherSavedFromTheSameInput();
    void aFailureAfterACancelledSaveOfTheSameInputIsShown();
    void aSaverThatCannotStartShowsEveryFailure();
    void aSecondBatchSlidesOpenToTheFullHeight();
    void aBatchWhileTheStripSlidesShutOpensItAgain();

private:
    // Gives the path of a JPEG in the test's folder and draws it only if it isn't there yet. A
    // second call with the same name returns the first picture, whatever size it asks for.
    QString photo(const QString &name, int width = 2400, int height = 1600);
    void save(const QString &input, const QString &output);
    // Looks the label up by object name on each call. The result is null if the strip has no such
    // child, and the tests use it without a check.
    QLabel *label(const char *name) const { return m_strip->findChild<QLabel *>(QLatin1String(name)); }

    // Owned by the test and replaced for each one. The declaration order makes the default
    // destruction run the same way as cleanup(): saver, host, then folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CBackgroundSaver> m_saver;
    // Borrowed from m_saver, never deleted here. It is valid from init() until cleanup() drops the
    // saver and the host.
    CBackgroundSaverProgressWidget *m_strip = nullptr;
};

void TestSavingStrip::initTestCase()
{
    // A link cannot be made over an existing name, so one left by an earlier run goes first. The
    // result is ignored because on a first run there is nothing to remove.
    QFile::remove(Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram());
    QVERIFY(QFile::link(QStringLiteral(LNVO3_SAVER), Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram()));
    ORVANE_NAMESPACE::loadFonts();
    ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    ORVANE_NAMESPACE::CLanguageManager *languages = ORVANE_NAMESPACE::CLanguageManager::instance();
    languages->loadLanguages();
    // The tests compare the strip's texts word for word, so the language is set here instead of
    // being left to the machine's settings, and before init() makes the first strip.
    languages->setCurrentLanguageNumber(1033);
    languages->loadLanguageForApp();
}

void TestSavingStrip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<QWidget>();
    m_host->resize(760, 120);
    // Built with the host as parent, the layout installs itself on the host and is deleted with
    // it, so no pointer is kept.
    new QVBoxLayout(m_host.get());
    m_saver = std::make_unique<CBackgroundSaver>();
    m_saver->setupProgressWidget(m_host.get());
    m_strip = m_saver->progressWidget();
    QVERIFY(m_strip);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // A child of a hidden parent is never visible, so this check says something only now that the
    // host is on the screen: the strip stays hidden until there is a save.
    QVERIFY(!m_strip->isVisible());
}

void TestSavingStrip::cleanup()
{
    // The saver goes first, while the host it was set up with still exists, and the folder last,
    // because its destructor deletes the pictures that the other two were working with.
    m_saver.reset();
    m_host.reset();
    m_dir.reset();
}

QString TestSavingStrip::photo(const QString &name, int width, int height)
{
    const QString path = m_dir->filePath(name);
    // drawing a large picture takes time, and tests that save one input several times need it
    // unchanged on disk between the saves.
    if (!QFile::exists(path))
        drawnPhoto(width, height).save(path, "JPEG", 92);
    return path;
}

void TestSavingStrip::save(const QString &input, const QString &output)
{
    // Drops the id that the saver returns. Tests that have to match an end to its save call
    // sendFileProcessCommand themselves and keep the id.
    m_saver->sendFileProcessCommand(input, output, Orvane::Dictionary(), 90, false, false, QString(), QString());
}

// Collects each text the status label shows, in order, while a batch runs and one more picture
// joins it, and checks the whole sequence only after the end. Checking afterwards keeps the test
// independent of how fast the saver works.
void TestSavingStrip::batchCountsUpAndEndsDone()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("out"));
    QStringList seen;
    const auto look = [&] {
        // Texts of a hidden label are left out, and a text equal to the last one is not added
        // again, so the timer and the progress signal may both look at the same state without
        // leaving doubles.
        const QString text = label("statusLabel")->text();
        if (label("statusLabel")->isVisible() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
    };
    // Every progress report, as soon as the strip has shown it: on a busy
    // machine several arrive in one pass of the event loop, and a look now
    // and then would miss the ones between.
    connect(m_saver.get(), &CBackgroundSaver::progressChanged, this, look);
    // The start's "1 of 1" comes before any report.
    QTimer watch;
    connect(&watch, &QTimer::timeout, look);
    watch.start(5);
    for (int i = 0; i < 5; ++i)
        save(photo(QStringLiteral("s%1.jpg").arg(i)), m_dir->filePath(QStringLiteral("out/s%1.jpg").arg(i)));
    QVERIFY(m_strip->isVisible());
    // Asks whether the text was ever seen, not whether it is shown now, since the label may have
    // moved on between two looks. Waiting for the third picture makes sure the late one comes in
    // the middle of the batch.
    QTRY_VERIFY2_WITH_TIMEOUT(seen.contains(QStringLiteral("Saving image 3 of 5")), qPrintable(seen.join(QLatin1String(", "))),
                              kWaitMs);
    screenshot(m_host.get(), QStringLiteral("savingStrip_during"));
    save(photo(QStringLiteral("late.jpg")), m_dir->filePath(QStringLiteral("out/late.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(label("errorLabel")->text() == QStringLiteral("Done!"), kWaitMs);
    watch.stop();
    screenshot(m_host.get(), QStringLiteral("savingStrip_done"));

    QCOMPARE(seen.first(), QStringLiteral("Saving image 1 of 1"));
    // The late picture joins the running batch: the count goes on "of 6"
    // from where it stood (3 or more, as far as the saver had got meanwhile),
    // never starting again and never going back.
    const QRegularExpression count(QStringLiteral("^Saving image (\\d+) of (\\d+)$"));
    int number = 0;
    int total = 0;
    // The first text is skipped because its total of 1 would fail the test for 5 or 6. After "3 of
    // 5", a "3 of 6" passes: the total rose and the number did not fall. A "1 of 6" would fail as
    // a count started again, and a "4 of 5" after a "4 of 6" as a total going back.
    for (const QString &text : seen.mid(1)) {
        const QRegularExpressionMatch match = count.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(seen.join(QLatin1String(", "))));
        const int n = match.captured(1).toInt();
        const int of = match.captured(2).toInt();
        QVERIFY2(of >= total && n >= number && (of == 5 || of == 6) && (of == 5 || n >= 3),
                 qPrintable(seen.join(QLatin1String(", "))));
        number = n;
        total = of;
    }
    // The late picture must be counted to the end as well, so the last text has both numbers at 6.
    QCOMPARE(seen.last(), QStringLiteral("Saving image 6 of 6"));
    QVERIFY(!label("statusLabel")->isVisible());
    QVERIFY(m_strip->findChild<QToolButton *>(QStringLiteral("doneButton"))->isVisible());
    QVERIFY(!m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible());
    // The button's picture is set through its style sheet, so the name in there tells a good end
    // from a failed one, which has "alert" instead.
    QVERIFY(m_strip->findChild<QToolButton *>(QStringLiteral("doneButton"))->styleSheet().contains(QLatin1String("checkmark")));
    // Hidden 5 s after the end (and the 250 ms slide).
    QTest::qWait(4000);
    // With the wait before it and the limit after it, this brackets the hiding: still there about
    // 4 s after the end, gone before about 8 s.
    QVERIFY(m_strip->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isVisible(), 4000);
}

// Two saves asked without a return to the event loop between them must share one saver process.
// The test counts the children of its own process to prove it.
void TestSavingStrip::aSaveDuringTheStartWaitJoinsThatStart()
{
    QSignalSpy saved(m_saver.get(), &CBackgroundSaver::imageSaveComplete);
    // The first save returns at once: the strip shows the start, and the
    // saver is started from the event loop once that display has stood.
    save(photo(QStringLiteral("j1.jpg"), 300, 200), m_dir->filePath(QStringLiteral("j1_out.jpg")));
    QVERIFY(m_strip->isVisible());
    QCOMPARE(label("statusLabel")->text(), QStringLiteral("Saving image 1 of 1"));
    // No events have run since the save was asked, so the start is still waiting. This is the
    // state in which the second save has to arrive; a saver already alive would make the test show
    // nothing.
    QVERIFY(!m_saver->client()->isSaverAlive());
    save(photo(QStringLiteral("j2.jpg"), 300, 200), m_dir->filePath(QStringLiteral("j2_out.jpg")));
    QVERIFY(!m_saver->client()->isSaverAlive());
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, kWaitMs);
    const qint64 pid = m_saver->client()->lastSaverPid();
    QVERIFY(pid > 0);
    // One saver: this process has one child, the saver just used.
    QDir proc(QStringLiteral("/proc"));
    int children = 0;
    // The listing also has folders that are not processes; those without a stat file are skipped
    // when the open fails. The entry for the test's own process is read too, but its parent is
    // another process, so it does not count.
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or a ")", so the split
        // starts two characters after the last one. From "4711 (a (b) c) S 4700 1" it takes "S",
        // "4700", "1": the state first, then the parent's pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // State Z is a process that has ended but has not been collected by its parent yet. It is
        // no running saver, so it is left out.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == QCoreApplication::applicationPid())
            ++children;
    }
    QCOMPARE(children, 1);
}

// Large pictures written as TIFF, and a wait for the first start, so that the cancel meets a save
// under way with others still queued behind it.
void TestSavingStrip::cancelEndsCanceledWithoutErrors()
{
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    for (int i = 0; i < 5; ++i)
        save(photo(QStringLiteral("c%1.jpg").arg(i), 4000, 3000), m_dir->filePath(QStringLiteral("c%1.tif").arg(i)));
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    QVERIFY(m_strip->totalCount() > 0);
    QTest::mouseClick(m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Checked without running the event loop: the strip must drop its count within the click
    // itself, before the saver has answered anything.
    QCOMPARE(m_strip->totalCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(label("errorLabel")->text() == QStringLiteral("Canceled!"), kWaitMs);
    // Saves ended by a cancel are not failures, so none of the five may appear in the error
    // window.
    QCOMPARE(m_strip->errors()->count(), 0);
    screenshot(m_host.get(), QStringLiteral("savingStrip_canceled"));
}

// Cancel pressed while the saver renders, or once it has already written the file but its
// report has not been read yet: the strip and the save's end say what the disk holds.
void TestSavingStrip::aCancelEndsWithWhatTheSaverWrote_data()
{
    QTest::addColumn<bool>("writtenFirst");
    QTest::addColumn<QString>("endLabel");
    QTest::newRow("written before the cancel") << true << QStringLiteral("Done!");
    QTest::newRow("cancelled while it renders") << false << QStringLiteral("Canceled!");
}

// In both rows the cancel is pressed after the saver reported its start. What differs is whether
// the file is already complete by then, and the label, the end signal and the disk must all agree
// on it.
void TestSavingStrip::aCancelEndsWithWhatTheSaverWrote()
{
    QFETCH(bool, writtenFirst);
    QFETCH(QString, endLabel);
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    QSignalSpy ended(m_saver.get(), &CBackgroundSaver::saveEnded);
    const QString output = m_dir->filePath(QStringLiteral("late.jpg"));
    const quint64 id = m_saver->sendFileProcessCommand(photo(QStringLiteral("late-in.jpg"), 6000, 4000), output,
                                                       Orvane::Dictionary(), 90, false, false, QString(), QString());
    QVERIFY(id > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    if (writtenFirst) {
        // Without the event loop the saver's report of the file waits unread: the saver puts a
        // complete file in place before it reports.
        QElapsedTimer waited;
        waited.start();
        // A poll, not a wait with events: those would read the report the test holds back.
        while (!QFileInfo::exists(output) && waited.elapsed() < kWaitMs)
            QThread::msleep(5);
        QVERIFY2(QFileInfo::exists(output),
                 qPrintable(QStringLiteral("the saver wrote nothing; the folder holds: ")
                            + QDir(m_dir->path()).entryList(QDir::Files).join(QStringLiteral(", "))));
    }
    // click() calls the connected slots before it returns. In the first row the cancel is
    // therefore handled ahead of the saver's report, which still waits for the event loop.
    m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->click();
    QCOMPARE(m_strip->totalCount(), 0);
    // All three are needed: the saver idle, an end text set, and the cancel button gone. Any one
    // alone could hold while the end is still being worked out, and the checks below would read a
    // state in between.
    QTRY_VERIFY2_WITH_TIMEOUT(!m_saver->isProcessing() && !label("errorLabel")->text().isEmpty()
                                  && !m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible(),
                              qPrintable(label("errorLabel")->text()), kWaitMs);
    QCOMPARE(label("errorLabel")->text(), endLabel);
    QCOMPARE(m_strip->errors()->count(), 0);
    // The cancel and the saver's own report both concern this save, yet it may end only once, and
    // with its own id.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toULongLong(), id);
    QCOMPARE(ended.first().at(1).toBool(), writtenFirst);
    QCOMPARE(QFileInfo::exists(output), writtenFirst);
    QVERIFY(m_saver->pendingSaveIds().isEmpty());
}

void TestSavingStrip::missingDestinationShowsTheErrorWindow()
{
    const QString input = photo(QStringLiteral("lost.jpg"), 300, 200);
    save(input, m_dir->filePath(QStringLiteral("nowhere/lost.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(label("errorLabel")->text().contains(QLatin1String("Show 1 error")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isProcessing(), kWaitMs);
    QVERIFY(m_strip->findChild<QToolButton *>(QStringLiteral("doneButton"))->styleSheet().contains(QLatin1String("alert")));
    screenshot(m_host.get(), QStringLiteral("savingStrip_error"));

    QStringList texts;
    QString toolTip;
    QSize size;
    // Set up before the window opens, because onLinkActivated() returns only after the window has
    // closed. The timer fires while it is open, gathers what it shows and closes it. The captured
    // locals are still alive then, as this method has not gone on.
    QTimer::singleShot(300, [&] {
        auto *dialog = qobject_cast<CErrorDialog *>(QApplication::activePopupWidget());
        QVERIFY(dialog);
        size = dialog->size();
        for (QLabel *l : dialog->findChildren<QLabel *>())
            texts.append(l->text());
        // Only the row of the failed picture is expected to have a tool tip, and it carries the
        // full path of the input, which is compared after the window has closed.
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            if (!w->toolTip().isEmpty())
                toolTip = w->toolTip();
        }
        screenshot(dialog, QStringLiteral("savingStrip_errorWindow"));
        // Closes the window; without it onLinkActivated() would not return and the test would
        // stand still.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    m_strip->onLinkActivated(QStringLiteral("showErrorslink"));
    QCOMPARE(size.width(), 330);
    QVERIFY(size.height() <= 585);
    QVERIFY2(texts.contains(QStringLiteral("1 image couldn't be saved as the destination folder couldn't be found.")),
             qPrintable(texts.join(QLatin1String(" | "))));
    QCOMPARE(toolTip, input);
    // Seen and closed: the strip hides 5 s later.
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isVisible(), 8000);
    // The errors go with the strip, so the next batch does not count failures the user has already
    // seen.
    QCOMPARE(m_strip->errors()->count(), 0);
}

// Works on the error collection and its window alone, with no saver. The ids run from 1 to 5: a, b
// and c with one reason, d with another, and e cancelled.
void TestSavingStrip::errorsAreGroupedByReason()
{
    ErrorCollection errors;
    const QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    quint64 id = 0;
    for (const QString &name : names)
        errors.addError(QFileInfo(m_dir->filePath(name)), Cmd::OutputFileExists, QFileInfo(), ++id);
    errors.addError(QFileInfo(m_dir->filePath(QStringLiteral("d.jpg"))), Cmd::ProcessingError, QFileInfo(), ++id);
    // A cancelled save's later error is ignored.
    errors.addError(QFileInfo(m_dir->filePath(QStringLiteral("e.jpg"))), Cmd::Canceled, QFileInfo(), ++id);
    // Passes id without raising it, so this is save 5 again, the one just cancelled. It adds
    // nothing, and the count stays at 4: a, b, c and d.
    errors.addError(QFileInfo(m_dir->filePath(QStringLiteral("e.jpg"))), Cmd::ProcessingError, QFileInfo(), id);
    QCOMPARE(errors.count(), 4);

    // The window is given a pointer to the local collection, so it is deleted by hand below,
    // before the collection goes out of scope.
    auto *dialog = new CErrorDialog(&errors);
    QList<QLabel *> groups;
    // The window has other labels too; the words common to both sentences pick out the group
    // headings, in the order they stand in the window.
    for (QLabel *l : dialog->findChildren<QLabel *>()) {
        if (l->text().contains(QLatin1String("couldn't be saved")))
            groups.append(l);
    }
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0)->text(), QStringLiteral("3 images couldn't be saved as a file with the same name already exists in the destination folder."));
    QCOMPARE(groups.at(1)->text(), QStringLiteral("1 image couldn't be saved as a processing error occurred."));
    // The most recent failure of a reason comes first.
    QStringList rows;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->toolTip().isEmpty())
            rows.append(QFileInfo(w->toolTip()).fileName());
    }
    QCOMPARE(rows, (QStringList{QStringLiteral("c.jpg"), QStringLiteral("b.jpg"), QStringLiteral("a.jpg"),
                                QStringLiteral("d.jpg")}));
    delete dialog;
}

// Each save's outcome is its own: another save of the same files, cancelled or written, leaves
// an error standing; only the save that failed, found written after all, takes its error back.
void TestSavingStrip::eachSaveKeepsItsOwnOutcome()
{
    const QFileInfo file(m_dir->filePath(QStringLiteral("f.jpg")));
    const QFileInfo output(m_dir->filePath(QStringLiteral("out/f.jpg")));
    // All calls use the same input and output and differ only in the last argument, the save's id.
    // Nothing but the id can therefore tell the saves apart.
    m_strip->onImageSaveError(file, Cmd::Canceled, output, 1);
    m_strip->onImageSaveError(file, Cmd::OutputFolderNotFound, output, 2);
    m_strip->onImageSaveError(file, Cmd::OutputFileExists, output, 3);
    // The cancelled save's own late failure.
    m_strip->onImageSaveError(file, Cmd::ProcessingError, output, 1);
    // Saves 2 and 3 count. Save 1 was cancelled, and its later processing error does not bring it
    // back.
    QCOMPARE(m_strip->errors()->count(), 2);
    // Save 4 wrote the same file but never failed, so it has no error to take back and both stay.
    m_strip->onImageSaveComplete(file, output, 4);
    QCOMPARE(m_strip->errors()->count(), 2);
    // Save 3 is the one with the "file exists" error. Its success removes that error alone and
    // leaves the missing folder of save 2.
    m_strip->onImageSaveComplete(file, output, 3);
    QCOMPARE(m_strip->errors()->errors().values(), QList<QFileInfo>{file});
    QCOMPARE(m_strip->errors()->errors().keys(), QList<Cmd::SaveErrorCode>{Cmd::OutputFolderNotFound});
    QVERIFY2(label("errorLabel")->text().contains(QLatin1String("Show 1 error")), qPrintable(label("errorLabel")->text()));
}

void TestSavingStrip::aFailedOutputStaysBesideAnotherSavedFromTheSameInput()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("out"));
    const QString input = photo(QStringLiteral("one.jpg"), 300, 200);
    save(input, m_dir->filePath(QStringLiteral("nowhere/one.jpg")));
    save(input, m_dir->filePath(QStringLiteral("out/one.jpg")));
    // The good output on disk shows that the second save has been carried out; the wait after it
    // lets the strip finish too, so the count below is the final one.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(QStringLiteral("out/one.jpg"))), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_strip->isProcessing(), kWaitMs);
    QCOMPARE(m_strip->errors()->count(), 1);
    QVERIFY2(label("errorLabel")->text().contains(QLatin1String("Show 1 error")), qPrintable(label("errorLabel")->text()));
    // The collection lists a failure under its reason by the input file, not by the output that
    // could not be written.
    QCOMPARE(m_strip->errors()->errors().values(Cmd::OutputFolderNotFound), QList<QFileInfo>{QFileInfo(input)});
    screenshot(m_host.get(), QStringLiteral("savingStrip_oneOfTwoOutputsFailed"));
}

// A save cancelled while it renders, then, with "Canceled!" still shown, a save of the same
// picture where nothing can be written (below a plain file): that failure is the strip's end.
void TestSavingStrip::aFailureAfterACancelledSaveOfTheSameInputIsShown()
{
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    QSignalSpy ended(m_saver.get(), &CBackgroundSaver::saveEnded);
    const QString input = photo(QStringLiteral("again.jpg"), 6000, 4000);
    const quint64 cancelled = m_saver->sendFileProcessCommand(input, m_dir->filePath(QStringLiteral("again.tif")),
                                                              Orvane::Dictionary(), 90, false, false, QString(),
                                                              QString());
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->click();
    QTRY_VERIFY2_WITH_TIMEOUT(!m_saver->isProcessing() && label("errorLabel")->text() == QStringLiteral("Canceled!"),
                              qPrintable(label("errorLabel")->text()), kWaitMs);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first(), (QList<QVariant>{cancelled, false}));

    // A path below a plain file can never be a folder, whatever rights the test runs with, and the
    // missing folder cannot be created either. The failure is thus certain on each machine.
    QFile plain(m_dir->filePath(QStringLiteral("plainfile")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a folder");
    plain.close();
    const QString target = plain.fileName() + QStringLiteral("/out.jpg");
    // Made only after the cancelled save has ended, so it counts the failures of the second save
    // alone.
    QSignalSpy failed(m_saver.get(), &CBackgroundSaver::imageSaveError);
    const quint64 id = m_saver->sendFileProcessCommand(input, target, Orvane::Dictionary(), 90, false, false,
                                                       QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 2, kWaitMs);
    QCOMPARE(ended.last(), (QList<QVariant>{id, false}));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).value<Cmd::SaveErrorCode>(), Cmd::OutputFolderNotFound);
    QCOMPARE(failed.first().at(2).value<QFileInfo>().filePath(), target);
    // The saver and the strip come to rest separately, so both are waited for before the label is
    // read.
    QTRY_VERIFY2_WITH_TIMEOUT(!m_saver->isProcessing() && !m_strip->isProcessing()
                                  && !m_strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible(),
                              qPrintable(label("errorLabel")->text()), kWaitMs);
    QVERIFY2(label("errorLabel")->text().contains(QLatin1String("Show 1 error")), qPrintable(label("errorLabel")->text()));
    QCOMPARE(m_strip->errors()->errors().values(Cmd::OutputFolderNotFound), QList<QFileInfo>{QFileInfo(input)});
}

// The saver's loader fails at once, as with a missing library (exit code 127): every save fails,
// and the strip says so, also for a save made after that batch has gone from the screen.
void TestSavingStrip::aSaverThatCannotStartShowsEveryFailure()
{
    const QString broken = m_dir->filePath(QStringLiteral("broken-saver"));
    {
        // The inner block closes the script before it is run. Until then its text may still sit in
        // the buffer, and Linux refuses to execute a file that is open for writing.
        QFile script(broken);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'lnvo3_saver: error while loading shared libraries' >&2\nexit 127\n");
    }
    QVERIFY(QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString link = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
    QFile::remove(link);
    QVERIFY(QFile::link(broken, link));
    // Runs on each way out from here, also when a check fails and returns early. Without it the
    // tests that follow would start the broken script in place of the saver.
    const auto restore = qScopeGuard([link] {
        QFile::remove(link);
        QFile::link(QStringLiteral(LNVO3_SAVER), link);
    });
    QDir(m_dir->path()).mkdir(QStringLiteral("out"));
    const QString input = photo(QStringLiteral("in.jpg"), 300, 200);
    const QStringList outputs = {m_dir->filePath(QStringLiteral("out/a.jpg")), m_dir->filePath(QStringLiteral("out/b.jpg"))};
    for (const QString &output : outputs)
        save(input, output);
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing() && m_saver->pendingFileCount() == 0, kWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_strip->isVisible() && label("errorLabel")->text().contains(QLatin1String("Show 2 errors")),
                              qPrintable(label("errorLabel")->text()), 8000);
    // Both saves read the same input, so it has to be listed twice: one entry for each failed
    // save, not one for each picture.
    QCOMPARE(m_strip->errors()->errors().values(Cmd::ProcessingError), (QList<QFileInfo>{QFileInfo(input), QFileInfo(input)}));
    for (const QString &output : outputs)
        QVERIFY(!QFile::exists(output));
    screenshot(m_host.get(), QStringLiteral("savingStrip_saverCannotStart"));

    // Seen and gone, then one more save.
    QVERIFY(QMetaObject::invokeMethod(m_strip, "runHideAnimation"));
    QTRY_VERIFY(!m_strip->isVisible());
    save(input, outputs.first());
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing() && m_saver->pendingFileCount() == 0, kWaitMs);
    // One error and not three: the two from the batch that has gone from the screen are not
    // carried into this one.
    QTRY_VERIFY2_WITH_TIMEOUT(m_strip->isVisible() && label("errorLabel")->text().contains(QLatin1String("Show 1 error")),
                              qPrintable(label("errorLabel")->text()), 8000);
}

void TestSavingStrip::aSecondBatchSlidesOpenToTheFullHeight()
{
    // The second round is the real test: it opens a strip that a finished hide slide has left
    // behind, and must reach the same height of 81 as the first, not stop at a smaller one.
    for (int batch = 0; batch < 2; ++batch) {
        m_strip->onFilesAddedForProcessing(1);
        m_strip->onProgressChanged(0, 1, 10.0);
        QTRY_COMPARE(m_strip->height(), 81);
        QVERIFY(m_strip->isVisible());
        m_strip->onProgressChanged(0, 0, 0.0);
        // Called by name, which spares the wait for the strip's own delay. The check fails if no
        // such method can be invoked.
        QVERIFY(QMetaObject::invokeMethod(m_strip, "runHideAnimation"));
        QTRY_VERIFY(!m_strip->isVisible());
    }
}

void TestSavingStrip::aBatchWhileTheStripSlidesShutOpensItAgain()
{
    m_strip->onFilesAddedForProcessing(1);
    m_strip->onProgressChanged(0, 1, 10.0);
    QTRY_COMPARE(m_strip->height(), 81);
    m_strip->onProgressChanged(0, 0, 0.0);
    QVERIFY(QMetaObject::invokeMethod(m_strip, "runHideAnimation"));
    // The next batch comes while the strip is still sliding shut.
    QVERIFY(m_strip->isVisible());
    // No events have run since the slide began, so the strip is still visible and the new batch
    // meets the hiding halfway, not a strip already hidden.
    m_strip->onFilesAddedForProcessing(1);
    m_strip->onProgressChanged(0, 1, 10.0);
    m_strip->onImageSaveError(QFileInfo(m_dir->filePath(QStringLiteral("in.jpg"))), Cmd::OutputFolderNotFound,
                              QFileInfo(m_dir->filePath(QStringLiteral("plainfile/out.jpg"))));
    m_strip->onProgressChanged(0, 0, 0.0);
    // Looks at the strip only once nothing moves. A closing slide that had gone on beside the new
    // batch would by then have hidden it or left it at another height.
    QTRY_VERIFY(!CAnimationManager::instance().isAnimationRunning(m_strip));
    QVERIFY2(m_strip->isVisible() && m_strip->height() == 81,
             qPrintable(QStringLiteral("visible %1, height %2").arg(m_strip->isVisible()).arg(m_strip->height())));
    QVERIFY(label("errorLabel")->isVisible());
    QVERIFY2(label("errorLabel")->text().contains(QLatin1String("Show 1 error")), qPrintable(label("errorLabel")->text()));
}

// Runs the private slots as tests, with init() and cleanup() around each test and each data row.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestSavingStrip)
#include "tst_savingStrip.moc"
