// The window's services in the real application: the preferences dialog run
// from the window, the update check against KDSoap's server on loopback, and
// the usage events of saved images against a loopback HTTP responder.
#include "Application.h"
#include "DictionaryHooks.h"
#include "LNMixpanelStatisticHandler.h"
#include "MainWindow.h"
#include "PreferencesDlg.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CEParameterKeys.h>
#include <CEutils.h>
#include <CEutilsPoints.h>
#include <CheckForUpdateManager.h>
#include <ColorBubbleCESlider.h>
#include <FolderPathCtrl.h>
#include <HttpResponder.h>
#include <IApplicationInterface.h>
#include <IProcessEngine.h>
#include <LanguageManager.h>
#include <MissingTranslations.h>
#include <MixpanelStatisticSender.h>
#include <PhotoshopClientDataStructure.h>
#include <RecordingLogger.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <StyledComboBox.h>
#include <storageLocation.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <KDSoapServer/KDSoapServer.h>
#include <KDSoapServer/KDSoapServerObjectInterface.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QNetworkReply>
#include <QtCore/QSettings>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDesktopServices>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QWizard>

#include <functional>

using namespace ORVANE_NAMESPACE;

namespace {

// The preference written in initTestCase holds only scheme, host and port, so this path has to
// equal the one the update client asks for by itself.
const QString kUpdatePath = QStringLiteral("/CheckForUpdates/WSCheckForUpdates.asmx");
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// Relies on LNVO3_BUILD_DIR, without which the path starts at "/share". An empty name gives the
// samples folder itself with a trailing slash, which the "folder" row of the Photoshop case uses.
QString samplePath(const QString &name)
{
    return qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/share/lnvo3/samples/") + name;
}

// An unchecked cast: valid only while the CApplication made in main or in the first-start child is
// alive.
CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

// initTestCase checks the result for null once, right after initialize; the cases after it use the
// window without asking again.
CMainWindow *window()
{
    return static_cast<CMainWindow *>(app()->baseMainWindow());
}

// The QSettings object is a local, so its destructor has written the file by the time this
// returns. That matters to readers that go to the file itself, such as the first-start case, which
// copies it for its child.
void setPreference(const QString &key, const QString &value)
{
    QSettings preferences(CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    preferences.setValue(key, value);
}

// A new CSettings for each read, so that a case compares what is stored now and not what an object
// held from before.
QVariant setting(const QString &key)
{
    return CSettings().value(key);
}

// An invalid QVariant removes the key. This lets a data row say "never set", as the "unset" rows
// of gridSizeIsClamped and consentDecidesWhatIsSent do.
void setSetting(const QString &key, const QVariant &value)
{
    CSettings settings;
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
}

// One channel is enough here: the cases set a single number, such as 40 or 120, and expect to read
// the same number back as the red of the background.
int viewBackground()
{
    return window()->form().graphicsViewSingle->backgroundBrush().color().red();
}

// A point inside the label's rich text: on `part`, or before it when `onPart` is false.
QPoint pointInLabel(const QLabel *label, const QString &before, const QString &part, bool onPart)
{
    // The text is taken to start at the label's left edge, on one line and in the label's own
    // font. With 200 pixels of text before a link of 100, the point on the link is at 200 + 50 =
    // 250, and the one on the plain text at 66. Both need the strings in the language shown, so
    // callers pass them through translate.
    const QFontMetrics metrics(label->font());
    const int x = onPart ? metrics.horizontalAdvance(before) + metrics.horizontalAdvance(part) / 2
                         : metrics.horizontalAdvance(before) / 3;
    return QPoint(x, label->height() / 2);
}

// The events of the requests a tracking server received, in order.
QList<QJsonObject> eventsOf(const HttpResponder &tracking)
{
    // Each request yields one entry. Data that does not decode to a JSON object gives an empty
    // object instead of being left out, so the list stays as long as the list of requests.
    QList<QJsonObject> result;
    const QByteArray prefix = "/track/?ip=1&data=";
    for (const auto &request : tracking.requests()) {
        // The order of decoding follows the way the data was wrapped: the percent escapes go
        // first, since base64 may contain "+", "/" and "=", which are escaped in a query; then
        // base64, then JSON. The prefix is cut off by its length alone, without comparing it.
        const QByteArray data = QByteArray::fromPercentEncoding(request.target.mid(prefix.size()));
        result.append(QJsonDocument::fromJson(QByteArray::fromBase64(data)).object());
    }
    return result;
}

// Name of the environment variable that turns a start of this executable into the first-start
// child. Its value is the answer to give: "yes", "no" or "return". main looks at it before
// anything else.
const char kFirstStartChild[] = "LNVO3_FIRST_START_ANSWER";
// A second process of this program, sanitized, beside a load on every core,
// takes minutes to start, answer the question and open its window; its own
// waits take up to kFirstStartWaitMs each.
constexpr int kFirstStartWaitMs = 120000;
// Comes to 360000 ms, six minutes. It is longer than the child's own wait for the session's start,
// so a child whose event never comes can still print its findings before the parent gives up on
// it.
constexpr int kFirstStartChildMs = 3 * kFirstStartWaitMs;

// Answers every update request with "no update" and counts them.
int g_updateRequests = 0;

// The object is created inside KDSoapServer, out of the cases' reach, so the count is kept in a
// global. No thread pool is set, so requests are handled by the event loop of the test's own
// thread, and the count moves only while that loop runs.
class UpdateService : public QObject, public KDSoapServerObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface)
public:
    void processRequest(const KDSoapMessage &, KDSoapMessage &response, const QByteArray &) override
    {
        ++g_updateRequests;
        // The client looks for this argument by name. With this answer a check that the user asked
        // for ends in the "latest version" box, while the automatic one at the start shows
        // nothing.
        response.addArgument(QStringLiteral("FindUpdateWithNotesResult"), QStringLiteral("NoUpdateFound"));
    }
};

class UpdateServer : public KDSoapServer
{
    Q_OBJECT
public:
    QObject *createServerObject() override { return new UpdateService; }
};

// Stands in for the desktop's browser. QDesktopServices calls the slot by its name, "open", so
// renaming it or changing its QUrl parameter would break the registration in initTestCase without
// a compile error.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Closes every message box that shows up while a test runs.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        // A dialog run with exec blocks the code that opened it but keeps the event loop going, so
        // a timer is what can still reach the box from inside a test.
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [this]() {
            // The preferences dialog is left alone because withPreferences runs its body on it and
            // closes it; rejecting it here would end the body's dialog halfway.
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<CPreferencesDlg *>(modal))
                return;
            // A box without a label of this name is closed as well, but leaves no text behind.
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("textLabel")))
                texts.append(label->text());
            // Assumes that whatever is modal here is a dialog. Rejecting ends its exec and takes
            // it off the modal stack, so one box adds one text, which is what lets a case compare
            // the number of texts.
            static_cast<QDialog *>(modal)->reject();
        });
        timer->start();
    }
    QStringList texts;
};

// An application interface in Photoshop mode, for the host's EXIF rule.
class PhotoshopApplication : public IApplicationInterface
{
public:
    PhotoshopClientDataStructure data;
    int applicationMode() const override { return 2; }
    // Null on purpose: the handler under test gets its engine through setProcessEngine and not
    // from the host.
    IProcessEngine *processEngine() override { return nullptr; }
    QMainWindow *mainWindow() const override { return nullptr; }
    bool isMainWindowActive() const override { return false; }
    QByteArray saveApplicationState() override { return {}; }
    void restoreApplicationState(const QByteArray &) override {}
    QString hostDisplayName() const override { return QStringLiteral("Photoshop"); }
    // Points to the member above, which the case fills with the file name, width and height before
    // it asks for the properties.
    PhotoshopClientDataStructure *photoshopData() override { return &data; }
    QDateTime startTime() const override { return QDateTime::currentDateTime(); }
    bool startedWithFiles() const override { return false; }
    QString previousRunState() const override { return QString(); }
};

// The marker for a missing property is not empty, so a property that is absent can be told from
// one that is present but empty. The Photoshop case needs this: its unread rows pass only if "Body
// maker" is there with an empty value.
QString valueOf(const StatisticProperties &properties, const QString &name)
{
    for (const auto &pair : properties) {
        if (pair.first == name)
            return pair.second;
    }
    return QStringLiteral("<absent>");
}

// Builds a flat array. The eight numbers passed for a keystoning quad are its four corners, two
// numbers each.
Orvane::ValueArray points(std::initializer_list<double> values)
{
    Orvane::ValueArray array;
    for (double v : values)
        array.Append(Orvane::Value(v));
    return array;
}

} // namespace


// All cases share one application, one window with an open sample picture, one update server and
// one tracking responder, and Qt Test runs them in the order declared. The first case has to stay
// first, because it looks at what the window's first show set off and cleanup then clears the
// recorded requests. Consent is restored by cleanup; other settings, the update count and the
// responder's answer are set or put back by the cases that use them.
class TestMainWindowServices : public QObject
{
    Q_OBJECT

private:
    UpdateServer m_updateServer;
    HttpResponder m_tracking;
    UrlCatcher m_urls;
    // Not owned. main declares the logger before the test object, so it outlives it.
    CRecordingLogger *m_logger;

    // Opens the preferences through the window's action, runs `body` on the
    // open dialog and then closes it with Cancel unless the body closed it.
    void withPreferences(const std::function<void(CPreferencesDlg &)> &body)
    {
        // The dialog may be deleted while the body runs, for instance after a click on Save. The
        // QPointer then turns null, which is why it is tested again after the body.
        QPointer<CPreferencesDlg> seen;
        bool opened = false;
        // Queued before the action is triggered, since trigger does not return until the dialog
        // has closed. The zero timer fires in the dialog's own event loop, and for the same reason
        // the lambda may refer to the locals of this function.
        QTimer::singleShot(0, this, [&]() {
            seen = window()->findChild<CPreferencesDlg *>();
            if (!seen)
                return;
            opened = true;
            QVERIFY(QTest::qWaitForWindowExposed(seen));
            // A failing QVERIFY inside the body returns from the body alone. The failure is
            // recorded, and the click on Cancel below still closes the dialog, so trigger can
            // return.
            body(*seen);
            if (seen && seen->isVisible())
                seen->form().pushButtonCancel->click();
        });
        window()->form().action_Preferences->trigger();
        // Without this check a dialog that never appeared would let a case pass whose assertions
        // all sit in the body.
        QVERIFY2(opened, "the preferences dialog did not open");
        // The dialog has to be gone, not just hidden: findChild in the next call would otherwise
        // pick up the old one.
        QVERIFY(!window()->findChild<CPreferencesDlg *>());
    }

    QList<QJsonObject> trackedEvents() const { return eventsOf(m_tracking); }

    QStringList eventNames() const
    {
        QStringList result;
        for (const QJsonObject &event : trackedEvents())
            result.append(event.value("event").toString());
        return result;
    }

    // An event without a "Process" property adds an empty string. Callers only ask whether a
    // certain marker is contained, so these entries do no harm.
    QStringList processes() const
    {
        QStringList result;
        for (const QJsonObject &event : trackedEvents())
            result.append(event.value("properties").toObject().value("Process").toString());
        return result;
    }

    // Found by type among the application's children, so it gives null until the application has
    // made its handler; initTestCase checks for that.
    CLNMixpanelStatisticHandler *handler() const { return app()->findChild<CLNMixpanelStatisticHandler *>(); }

public:
    explicit TestMainWindowServices(CRecordingLogger *logger) : m_logger(logger) {}

private slots:
    // The order matters. The servers must listen and the preferences must name them before
    // initialize, because the window's first show already asks the update service and sends the
    // session's start.
    void initTestCase()
    {
        m_updateServer.setPath(kUpdatePath);
        // Port 0 lets the system pick a free one, so parallel runs do not collide. The number is
        // known only after listen, hence the preference is written next.
        QVERIFY(m_updateServer.listen(QHostAddress::LocalHost, 0));
        setPreference(g_checkForUpdateHostKey, QStringLiteral("http://127.0.0.1:%1").arg(m_updateServer.serverPort()));
        m_tracking.setAnswer("/track/", HttpResponder::Answer{200, "1"});
        setPreference(g_statisticsTrackingHostKey, m_tracking.hostSetting());
        setPreference(g_statisticsProjectTokenKey, kToken);
        // The handlers take http and file as well, though the program should open neither. If one
        // were opened, it would show up in the catcher's list and fail the comparison instead of
        // reaching the desktop.
        for (const char *scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "open");

        // A user who agreed to the statistics.
        setStatisticSent(true);
        QVERIFY(CBaseApplication::engineStarted());
        QVERIFY(app()->initialize(nullptr) != CBaseApplication::InitFailed);
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(window()->checkForUpdateManager());
        QVERIFY(handler());
    }

    // Runs after each data row too, not only after each function. The update count is not reset
    // here; a case that counts requests sets it to zero itself.
    void cleanup()
    {
        m_tracking.clearRequests();
        m_urls.urls.clear();
        setStatisticSent(true);
    }

    // The first show asks the update service once, on its own and silently
    // (no update there), and the application's handler sends the session's start.
    void firstShowChecksForUpdatesAndStartsTheSession()
    {
        // The window was shown in initTestCase, so the event may be there already or still be on
        // its way; polling covers both.
        QTRY_VERIFY_WITH_TIMEOUT(eventNames().contains(QStringLiteral("Session Started")), 10000);
        // The check may have finished before the spy exists, and a wait would then run into its
        // timeout. So the signal is awaited only if no request has reached the server yet, and the
        // count is polled in any case.
        QSignalSpy completed(window()->checkForUpdateManager(), &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        if (g_updateRequests == 0)
            QVERIFY(completed.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(g_updateRequests, 1, 10000);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(setting(g_checkForUpdateGroup + '/' + g_lastCheckDateKey).toDateTime().isValid());
    }

    // A user of their own, whom nobody asked yet: the program asks before its
    // window, and its tracking server sees nothing until the answer, the
    // session's start after a yes (the box ticked), and nothing after a no
    // (the box left as it comes, by the button or by Return). An event from
    // before the answer is dropped, not sent later. The window then opens
    // on the sample pictures the question put in place. The question speaks
    // the program's language: none of its texts goes untranslated.
    void firstStartAsksBeforeAnyStatistics_data()
    {
        // An empty language leaves the child's store without the key. The events column is the
        // exact, comma-joined list of event names the child must have received, with the empty
        // string for none at all.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("events");
        QTest::newRow("yes") << "yes" << "" << "Session Started";
        QTest::newRow("no, German") << "no" << "1031" << "";
        QTest::newRow("Return, French") << "return" << "1036" << "";
        QTest::newRow("yes, Japanese") << "yes" << "1041" << "Session Started";
    }
    void firstStartAsksBeforeAnyStatistics()
    {
        QFETCH(QString, answer);
        QFETCH(QString, language);
        QFETCH(QString, events);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFirstStartChild), answer);
        // Every place the program may keep its data in moves into the temporary folder. The child
        // thus finds no earlier consent, and the user's own files are neither read nor changed.
        for (const char *place : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const QString folder = home.filePath(QLatin1String(place));
            QVERIFY(QDir().mkpath(folder));
            // The runtime folder must belong to its owner alone, with mode 0700, or Qt complains
            // about it; the other folders get the same mode.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QLatin1String(place), folder);
        }
        QVERIFY(QDir().mkpath(home.filePath("HOME/Pictures")));
        // The same loopback-only hosts as this test's own preferences; no consent.
        const QString preferences = home.filePath("XDG_CONFIG_HOME/Orvane Labs/lnvo3/Preferences.ini");
        // QFile::copy neither creates folders nor overwrites a file, so the folder is made first.
        // The copy keeps the update host of this process; the child replaces the tracking host
        // with a responder of its own.
        QVERIFY(QDir().mkpath(QFileInfo(preferences).absolutePath()));
        QVERIFY(QFile::copy(CStorageLocation::getPreferencesFilePath(), preferences));
        // Written before the child starts, so that the question, the first thing it shows, already
        // comes in this language.
        if (!language.isEmpty()) {
            QSettings store(home.filePath("XDG_CONFIG_HOME/Orvane Labs/lnvo3/Data.plist"), QSettings::IniFormat);
            store.setValue(QStringLiteral("OrvaneAppLanguage"), language);
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        // Warnings and the printed results end up in one text, which is then shown whole when a
        // check below fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The same executable without arguments: only the environment variable makes it take the
        // child's path in main.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // This blocks without running the event loop, so no server of this process answers in the
        // meantime. That is why the child needs its own tracking responder.
        QVERIFY(child.waitForFinished(kFirstStartChildMs));
        const QString output = QString::fromUtf8(child.readAll());
        // The exit code names the step that failed: 10 when the window was not shown after
        // initialize, 11 when it was not exposed in time, 12 when a sender exists after a "no".
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("asked: yes")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("before the answer: 0")), qPrintable(output));
        // The brackets make the match exact: "events: []" is not found in "events: [Session
        // Started]", so a "no" row fails as soon as one event was sent.
        QVERIFY2(output.contains(QStringLiteral("events: [") + events + QLatin1Char(']')), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("consent: ") + (answer == QLatin1String("yes") ? "1" : "0")), qPrintable(output));
        if (!language.isEmpty())
            QVERIFY2(output.contains(QStringLiteral("untranslated: []")), qPrintable(output));
        const int bundled = QDir(QFileInfo(samplePath(QStringLiteral("Kite.jpg"))).path())
                                .entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        // Keeps the last comparison from passing on an empty folder, where zero pictures would
        // equal zero.
        QVERIFY(bundled > 0);
        QVERIFY2(output.contains(QStringLiteral("browser on the samples: %1 pictures").arg(bundled)), qPrintable(output));
    }

    // Preferences.

    void gridSizeIsClamped_data()
    {
        // The size is held between 5 and 200, with 50 when nothing is stored: 3 is raised to 5,
        // 500 is cut to 200, and 120 stays as it is.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shownAndSaved");
        QTest::newRow("3") << QVariant(3) << 5;
        QTest::newRow("500") << QVariant(500) << 200;
        QTest::newRow("unset") << QVariant() << 50;
        QTest::newRow("120") << QVariant(120) << 120;
    }
    void gridSizeIsClamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shownAndSaved);
        setSetting(QStringLiteral("gridOverlay.size"), stored);
        // Lies outside the allowed range, so a body that never ran cannot match a row.
        int shown = -1;
        withPreferences([&](CPreferencesDlg &dialog) {
            shown = dialog.form().gridOverlaySizeSlider->sliderData()->value();
            // Save is clicked without touching the slider. The stored value must still change, for
            // example from 3 to 5, because the dialog writes what it shows.
            dialog.form().pushButtonSave->click();
        });
        QCOMPARE(shown, shownAndSaved);
        QCOMPARE(setting(QStringLiteral("gridOverlay.size")).toInt(), shownAndSaved);
        // Crash reports were allowed, so Save installed the reporter.
        QVERIFY(CPosixCrashWatcherImplementation::instance().isEnabled());
    }

    void backgroundFollowsTheSliderAndCancelRestoresIt()
    {
        setSetting(QStringLiteral("sceneBackgroundColor"), 40);
        // The setting alone does not repaint an open window, so the view is brought to the same
        // value. The slot is called by name and the call's result is not looked at; the comparison
        // below notices if it had no effect.
        QMetaObject::invokeMethod(window(), "setBackgroundColor", Q_ARG(int, 40), Q_ARG(bool, false));
        QCOMPARE(viewBackground(), 40);

        int duringDialog = -1;
        bool actionBlocked = false;
        withPreferences([&](CPreferencesDlg &dialog) {
            // While the dialog is open the action's signals are blocked, so triggering it again
            // opens no second dialog. The check after the dialog makes sure that the action works
            // again.
            actionBlocked = window()->form().action_Preferences->signalsBlocked();
            // The view follows the slider at once, before anything is saved: 120 while the dialog
            // is open, then 40 again after Cancel, with the stored value at 40 throughout.
            dialog.form().colorSlider->setOrvaneIntegerValue(120, true);
            duringDialog = viewBackground();
            // Cancel, by the close button.
            dialog.form().pbCloseDialog->click();
        });
        QVERIFY(actionBlocked);
        QVERIFY(!window()->form().action_Preferences->signalsBlocked());
        QCOMPARE(duringDialog, 120);
        QCOMPARE(viewBackground(), 40);
        QCOMPARE(setting(QStringLiteral("sceneBackgroundColor")).toInt(), 40);

        withPreferences([&](CPreferencesDlg &dialog) {
            // The dialog must open with the stored 40, not with the 120 previewed before Cancel.
            QCOMPARE(dialog.form().colorSlider->sliderData()->value(), 40);
            dialog.form().colorSlider->setOrvaneIntegerValue(90, true);
            // Two changes in a row: Save has to store the last one, 70, and not the first.
            dialog.form().colorSlider->setOrvaneIntegerValue(70, true);
            dialog.form().pushButtonSave->click();
        });
        QCOMPARE(viewBackground(), 70);
        QCOMPARE(setting(QStringLiteral("sceneBackgroundColor")).toInt(), 70);
    }

    void statisticsLabelTextTogglesAndItsLinkOpensOnlyTheBrowser()
    {
        bool afterText = false;
        bool afterLink = true;
        withPreferences([&](CPreferencesDlg &dialog) {
            QLabel *label = dialog.form().sendStatisticsLabel;
            QCheckBox *box = dialog.form().sendStatisticsCheckbox;
            // Same context and source text as in the dialog, so the widths measured in
            // pointInLabel fit the label in whatever language is running.
            const QString before = QCoreApplication::translate("preferencesDlg", "I agree to participate anonymously in the ");
            const QString link = QCoreApplication::translate("preferencesDlg", "Product Improvement Program");
            QVERIFY(box->isChecked());
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, false));
            QTRY_VERIFY(!box->isChecked());
            afterText = box->isChecked();
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, true));
            // The click on the link must reach the browser but leave the box as the first click
            // made it, unchecked. A link click that also toggled the box would turn it on again.
            QTRY_COMPARE(m_urls.urls.size(), 1);
            // The label's click is settled once queued calls have run.
            QCoreApplication::processEvents();
            afterLink = box->isChecked();
        });
        QVERIFY(!afterText);
        QVERIFY(!afterLink);
        QCOMPARE(m_urls.urls.value(0).scheme(), QStringLiteral("https"));
        QVERIFY(m_urls.urls.value(0).path().endsWith(QStringLiteral("/improvement_program")));
        // Cancelled: the consent is as before.
        QVERIFY(isStatisticSent());
    }

    void linksOpenOnlyStrictHttpsAddresses_data()
    {
        // The "no host" row has the right scheme and fails only for its empty host. The
        // "malformed" row has a blank in the host, and "%zz" is no valid percent escape, so strict
        // parsing turns it down.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.example.org/intl/redirect/ln/improvement_program" << true;
        QTest::newRow("http") << "http://www.example.org/page" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("malformed") << "https://www.exa mple.org/%zz" << false;
    }
    void linksOpenOnlyStrictHttpsAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        withPreferences([&](CPreferencesDlg &dialog) {
            // Emitting the label's signal directly passes any address to the dialog, also ones its
            // own text would never contain.
            emit dialog.form().sendStatisticsLabel->linkActivated(url);
        });
        // Compared once, without polling: an accepted address has to be at the handler by the time
        // the dialog has closed.
        QCOMPARE(m_urls.urls.size(), opened ? 1 : 0);
    }

    void checkNowRequestsOneCheckUntilItCompletes()
    {
        BoxCloser boxes;
        // The check at the program's start has already been counted, so the case starts again from
        // zero.
        g_updateRequests = 0;
        withPreferences([&](CPreferencesDlg &dialog) {
            QLabel *label = dialog.form().checkForUpdateLabel;
            QCheckBox *box = dialog.form().autoCheckForUpdate;
            // The two blanks stand between the text and the link in the label. They are measured
            // too, so that the point for the link falls on the link.
            const QString before =
                QCoreApplication::translate("preferencesDlg", "Automatically check for updates every 24h") + "  ";
            const QString link = QCoreApplication::translate("preferencesDlg", "Check now");
            const bool initial = box->isChecked();
            // The text toggles the box.
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, false));
            QCOMPARE(box->isChecked(), !initial);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, false));
            QCOMPARE(box->isChecked(), initial);

            // Both spies are made before the click, so that even an answer that comes at once is
            // recorded.
            QSignalSpy requested(&dialog, &CPreferencesDlg::requestCheckForUpdate);
            QSignalSpy completed(window()->checkForUpdateManager(),
                                 &CCheckForUpdateManager::checkForUpdateRequestCompleted);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, true));
            QCOMPARE(requested.count(), 1);
            QCOMPARE(box->isChecked(), initial);
            // Until the answer: neither the link nor the text does anything.
            if (completed.isEmpty()) {
                QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, true));
                QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, false));
                QCOMPARE(requested.count(), 1);
                QCOMPARE(box->isChecked(), initial);
            }
            // The signal may have come during the clicks above. Waiting then would be for a second
            // one and run into the timeout, so the count is looked at first.
            QVERIFY(completed.count() == 1 || completed.wait(10000));
            QTRY_COMPARE(g_updateRequests, 1);
            // Armed again.
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, pointInLabel(label, before, link, false));
            // The box is left the other way round. withPreferences closes the dialog with Cancel,
            // so this is not stored.
            QCOMPARE(box->isChecked(), !initial);
        });
        QCOMPARE(g_updateRequests, 1);
        // Looks for the English wording, so this case depends on the interface being in English.
        QTRY_VERIFY(boxes.texts.join(' ').contains(QStringLiteral("latest version")));
        // No link of the update label reached the browser.
        QVERIFY(m_urls.urls.isEmpty());
    }

    void checkForUpdatesActionRunsAForcedCheck()
    {
        BoxCloser boxes;
        g_updateRequests = 0;
        QSignalSpy completed(window()->checkForUpdateManager(), &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        window()->form().actionCheck_for_updates->trigger();
        // The automatic check at the start has stored its date by now, yet the action must ask the
        // service again instead of waiting for the next day.
        QVERIFY(completed.wait(10000));
        QCOMPARE(g_updateRequests, 1);
        // An update check the user asked for reports its result even when there is nothing new, in
        // exactly one box.
        QTRY_COMPARE(boxes.texts.size(), 1);
    }

    void saveStoresTheChoicesAndCancelNone()
    {
        CLanguageManager *languages = CLanguageManager::instance();
        if (languages->model()->rowCount() < 2)
            QSKIP("fewer than two interface languages");
        const unsigned int language = languages->currentLanguageNumber();
        // Picks a row that is surely not the current one: row 1 if row 0 is active, otherwise row
        // 0.
        const int otherRow = languages->currentLanguageIndex() == 0 ? 1 : 0;
        setSetting(QStringLiteral("showImageSize"), true);
        allowCrashReportSending(true);
        const bool crashReporterWasEnabled = CPosixCrashWatcherImplementation::instance().isEnabled();

        // Cancel and Save get the same edits, so the only difference between the two halves of the
        // case is the button.
        auto editEverything = [&](CPreferencesDlg &dialog) {
            dialog.form().languageComboBox->setCurrentIndex(otherRow);
            dialog.form().sendStatisticsCheckbox->setChecked(false);
            dialog.form().sendCrashLogCheckbox->setChecked(false);
            dialog.form().checkBoxShowImageSize->setChecked(false);
            dialog.form().autoCheckForUpdate->setChecked(false);
        };
        withPreferences([&](CPreferencesDlg &dialog) {
            editEverything(dialog);
            dialog.form().pushButtonCancel->click();
        });
        QCOMPARE(languages->currentLanguageNumber(), language);
        QVERIFY(isStatisticSent());
        QVERIFY(crashReportSendingAllowed());
        QVERIFY(setting(QStringLiteral("showImageSize")).toBool());
        // The setting may never have been written, and an absent value counts as on; only a stored
        // "false" would mean that Cancel saved something.
        QVERIFY(setting(g_checkForUpdateGroup + '/' + g_isAutoCheckKey).toBool()
                || !setting(g_checkForUpdateGroup + '/' + g_isAutoCheckKey).isValid());

        withPreferences([&](CPreferencesDlg &dialog) {
            editEverything(dialog);
            dialog.form().pushButtonSave->click();
        });
        QVERIFY(languages->currentLanguageNumber() != language);
        QVERIFY(!isStatisticSent());
        QVERIFY(!crashReportSendingAllowed());
        QVERIFY(!setting(QStringLiteral("showImageSize")).toBool());
        // isVisibleTo asks whether the widget would show if the window did, so the result does not
        // depend on the state of the window itself.
        QVERIFY(!window()->form().widgetSingleSize->isVisibleTo(window()));
        QCOMPARE(setting(g_checkForUpdateGroup + '/' + g_isAutoCheckKey).toBool(), false);
        // Crash reports off: the reporter is not taken away, only its permission.
        QCOMPARE(CPosixCrashWatcherImplementation::instance().isEnabled(), crashReporterWasEnabled);
        QVERIFY(m_logger->count(QStringLiteral("crash reporter cannot be uninstalled")) > 0);

        // Back to how the other cases expect it.
        languages->changeLanguage(languages->currentLanguageIndex() == 0 ? 1 : 0);
        if (languages->currentLanguageNumber() != language)
            languages->changeLanguage(otherRow == 0 ? 1 : 0);
        QCOMPARE(languages->currentLanguageNumber(), language);
        setSetting(QStringLiteral("showImageSize"), true);
        setSetting(g_checkForUpdateGroup + '/' + g_isAutoCheckKey, true);
        allowCrashReportSending(true);
    }

    void preferencesScreenshot()
    {
        // Only saving the picture is checked, nothing is compared with it. The image stays in
        // /tmp/shots for a person to look at.
        withPreferences([&](CPreferencesDlg &dialog) {
            QDir dir(QStringLiteral("/tmp/shots"));
            dir.mkpath(QStringLiteral("."));
            QVERIFY(dialog.grab().save(dir.filePath(QStringLiteral("preferences.png"))));
        });
    }

    // Usage statistics.

    void correctionStates_data()
    {
        // Most rows copy the dictionary of an earlier row and change a key or two, so the
        // difference between two rows shows which key decides the reported state.
        QTest::addColumn<Orvane::Dictionary>("result");
        QTest::addColumn<QString>("exifSource");
        QTest::addColumn<QString>("distortion");
        QTest::addColumn<QString>("perspective");
        QTest::addColumn<QString>("horizon");

        // Has to come before the default points are read on the next line.
        CEutils::ensureDefaultKeystoningPoints();
        const Orvane::ValueArray parallel = CEutils::defaultQuadPointsCounterClockwise();
        // The first corner is at 0.2 where a rectangle would have 0.25, so the quad really
        // corrects something.
        const Orvane::ValueArray moved = points({0.2, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25});
        auto keystoning = [](const QString &mode, const Orvane::ValueArray &pts) {
            Orvane::Dictionary d;
            d.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
            d.SetValueForKey(kCEKeystoningMode.toStdString(), Orvane::Value(mode.toStdString()));
            d.SetValueForKey(kCEKeystoningPoints.toStdString(), Orvane::Value(pts));
            return d;
        };

        Orvane::Dictionary barrel;
        barrel.SetValueForKey(kCEDistortionActive.toStdString(), Orvane::Value(true));
        barrel.SetValueForKey(kCEDistortionType.toStdString(), Orvane::Value(std::string("Barrel")));
        QTest::newRow("barrel") << barrel << QString() << "Manual" << "None" << "None";

        Orvane::Dictionary automatic = barrel;
        // The same type "auto" gives two states: with a file as the source of EXIF data it is
        // "Auto with EXIF import", with an empty source plain "Auto".
        automatic.SetValueForKey(kCEDistortionType.toStdString(), Orvane::Value(std::string("auto")));
        QTest::newRow("auto, EXIF file") << automatic << "/photos/a.jpg" << "Auto with EXIF import" << "None"
                                         << "None";
        QTest::newRow("auto, host pixels") << automatic << QString() << "Auto" << "None" << "None";

        Orvane::Dictionary inactive = barrel;
        // The type "Barrel" is still in the dictionary; the active flag alone makes the state
        // "None".
        inactive.SetValueForKey(kCEDistortionActive.toStdString(), Orvane::Value(false));
        QTest::newRow("distortion off") << inactive << QString() << "None" << "None" << "None";

        Orvane::Dictionary scaled = keystoning(QStringLiteral("Parallel"), parallel);
        scaled.SetValueForKey(kCEKeystoningScale.toStdString(), Orvane::Value(1.3));
        QTest::newRow("parallel, default points, scale") << scaled << QString() << "None" << "Manual" << "None";

        // The mode is written in lower case here, and the reported state is still "Parallel". The
        // flag of the tool is what sets this row apart from "Manual".
        Orvane::Dictionary tool = keystoning(QStringLiteral("parallel"), moved);
        tool.SetValueForKey(kCEKeystoningChangedByTool.toStdString(), Orvane::Value(true));
        QTest::newRow("parallel, moved by the tool") << tool << QString() << "None" << "Parallel" << "None";

        Orvane::Dictionary slider = tool;
        // The same moved points as in the row before, but changed by sliders: the flag and not the
        // points decides between "Parallel" and "Manual".
        slider.RemoveValueForKey(kCEKeystoningChangedByTool.toStdString());
        slider.SetValueForKey(kCEKeystoningChangedBySlider.toStdString(), Orvane::Value(true));
        QTest::newRow("sliders only") << slider << QString() << "None" << "Manual" << "None";

        // No tool chosen: the module has removed the mode and the points.
        Orvane::Dictionary noTool;
        noTool.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
        noTool.SetValueForKey(kCEKeystoningUpDown.toStdString(), Orvane::Value(40));
        noTool.SetValueForKey(kCEKeystoningChangedBySlider.toStdString(), Orvane::Value(true));
        QTest::newRow("no tool, Up / Down moved") << noTool << QString() << "None" << "Manual" << "None";

        Orvane::Dictionary once;
        once.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
        // No flag says that a slider was used; a value other than 0 is enough for "Manual".
        once.SetValueForKey(kCEKeystoningLeftRight.toStdString(), Orvane::Value(-15));
        QTest::newRow("no tool, Left / Right moved one step") << once << QString() << "None" << "Manual" << "None";

        // The reverse of the row before: the slider flag is still set, but with Up / Down at 0 and
        // the intensity at 100 nothing is corrected, so the state is "None".
        Orvane::Dictionary atRest = noTool;
        atRest.SetValueForKey(kCEKeystoningUpDown.toStdString(), Orvane::Value(0));
        atRest.SetValueForKey(kCEKeystoningBlendingIntensity.toStdString(), Orvane::Value(100));
        QTest::newRow("no tool, sliders back at rest") << atRest << QString() << "None" << "None" << "None";

        Orvane::Dictionary switchedOff = noTool;
        switchedOff.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(false));
        QTest::newRow("no tool, perspective off") << switchedOff << QString() << "None" << "None" << "None";

        // A horizon of 0 that is not automatic counts as no horizon correction, though the key is
        // there. The perspective is "Manual" even with the default points and no scale, because a
        // mode is active.
        Orvane::Dictionary flat = keystoning(QStringLiteral("Parallel"), parallel);
        flat.SetValueForKey(kCEKeystoningHorizon.toStdString(), Orvane::Value(0.0));
        flat.SetValueForKey(kCEKeystoningHorizonAuto.toStdString(), Orvane::Value(false));
        QTest::newRow("horizon 0, not auto") << flat << QString() << "None" << "Manual" << "None";

        Orvane::Dictionary tilted = flat;
        tilted.SetValueForKey(kCEKeystoningHorizon.toStdString(), Orvane::Value(2.5));
        tilted.SetValueForKey(kCEHorizonChangedBySlider.toStdString(), Orvane::Value(true));
        QTest::newRow("horizon by slider") << tilted << QString() << "None" << "Manual" << "Manual";

        Orvane::Dictionary autoHorizon = flat;
        // The horizon value is still 0.0; the automatic flag alone makes the state "Auto".
        autoHorizon.SetValueForKey(kCEKeystoningHorizonAuto.toStdString(), Orvane::Value(true));
        QTest::newRow("horizon auto") << autoHorizon << QString() << "None" << "Manual" << "Auto";
    }
    void correctionStates()
    {
        QFETCH(Orvane::Dictionary, result);
        QFETCH(QString, exifSource);
        const quint32 mask = 0;
        // Perspective and horizon are judged from the raw and the cleaned dictionary together, the
        // distortion from the raw one and the EXIF source. QTEST fetches the expected column by
        // its name, so those columns need no QFETCH.
        const Orvane::Dictionary cleaned = cleanupCorrectionDictionary(result, 0, &mask);
        QTEST(CLNMixpanelStatisticHandler::distortionState(result, exifSource), "distortion");
        QTEST(CLNMixpanelStatisticHandler::perspectiveState(result, cleaned), "perspective");
        QTEST(CLNMixpanelStatisticHandler::horizonState(result, cleaned), "horizon");
    }

    void imageSavedEventOfAManualDistortionAndAPerspective()
    {
        IProcessEngine *engine = app()->processEngine();
        // The picture comes from the command line that main builds for the application.
        QVERIFY(engine->hasOpenedImage());
        QVERIFY(engine->changePropertyBool(kCEDistortionActive, true));
        QVERIFY(engine->changeCEPropertyString(kCEDistortionType, CCEDualString(QStringLiteral("Barrel"))));
        QVERIFY(engine->changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine->changeCEPropertyString(kCEKeystoningMode, kCEParallel));
        QVERIFY(engine->changePropertyValueArray(kCEKeystoningPoints,
                                                 points({0.2, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25})));
        QVERIFY(engine->changePropertyBool(kCEKeystoningChangedByTool, true));

        // Values that depend on the picture are read from the engine, so the sample's camera data
        // is not repeated here. The list is compared as a whole: a property too many fails as well
        // as a missing one.
        const StatisticProperties expected{
            {"Input format", "JPG"},
            {"Input megapixels", engine->inputMegapixels()},
            {"Body maker", engine->bodyMaker()},
            {"Body model", engine->bodyModel()},
            {"Lens", engine->lens().isEmpty() ? QStringLiteral("None") : engine->lens()},
            {"Distortion correction", "Manual"},
            {"Deformation correction", "None"},
            {"Perspective correction", "Parallel"},
            {"Horizon correction", "None"},
            {"Miniature effect correction", "None"},
            {"Output format", "TIFF"},
            {"CAF ID", ""}};
        QCOMPARE(handler()->imageSavedProperties(QStringLiteral("TIFF")), expected);
        // An empty body maker would make the comparison above agree on nothing, so the sample must
        // really carry camera data.
        QVERIFY(!engine->bodyMaker().isEmpty());

        // The window's signal reaches the analytics service, without waiting on it.
        emit window()->updateImageSavedStatistics(QStringLiteral("TIFF"));
        // The session's own start event may arrive meanwhile.
        auto imageSaved = [this]() {
            for (const QJsonObject &event : trackedEvents()) {
                if (event.value("event") == QStringLiteral("Image saved"))
                    return event;
            }
            return QJsonObject();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!imageSaved().isEmpty(), 10000);
        const QJsonObject properties = imageSaved().value("properties").toObject();
        // Only the expected names are looked up in the received event, so anything else the sender
        // adds to the properties does not matter here.
        for (const auto &pair : expected)
            QCOMPARE(properties.value(pair.first).toString(), pair.second);
    }

    // A save's event never holds up the window: with a service that does not
    // answer, the signal returns before the request has even been read
    // (waiting would run the event loop until the server had it).
    void imageSavedDoesNotWaitForTheReply()
    {
        HttpResponder::Answer silent;
        silent.silent = true;
        m_tracking.setAnswer("/track/", silent);
        const int before = m_tracking.requests().size();
        emit window()->updateImageSavedStatistics(QStringLiteral("JPG"));
        // The responder lives in this thread and can read a request only when the event loop runs.
        // An unchanged count right after the signal therefore shows that the signal did not wait.
        QCOMPARE(m_tracking.requests().size(), before);
        QTRY_COMPARE_WITH_TIMEOUT(m_tracking.requests().size(), before + 1, 10000);
        m_tracking.setAnswer("/track/", HttpResponder::Answer{200, "1"});
    }

    // The Photoshop hand-back is the run's last act, its process ends right
    // after the event: that one waits, so the service has it on return.
    void handBackEventWaitsForTheReply()
    {
        // Counts by event name and output format together, so image events of other formats do not
        // change the number.
        auto bufferEvents = [this]() {
            int n = 0;
            for (const QJsonObject &event : trackedEvents()) {
                const QJsonObject properties = event.value("properties").toObject();
                n += event.value("event") == QStringLiteral("Image saved")
                     && properties.value("Output format") == QStringLiteral("Buffer");
            }
            return n;
        };
        const int before = bufferEvents();
        handler()->sendImageSavedStatistics(QStringLiteral("Buffer"));
        // Compared without polling, in contrast to the cases that use the window's signal: the
        // call itself must have run the event loop until the responder had the event.
        QCOMPARE(bufferEvents(), before + 1);
    }

    // A service that takes the hand-back's event and never answers holds the
    // host only briefly, however long the sender would wait otherwise.
    void handBackEventDoesNotHoldTheHostForASilentService()
    {
        // The handler makes its sender only when it has something to send, so an event goes out
        // first. Its arrival is awaited, so that clearing the requests leaves nothing of it
        // behind.
        handler()->sendAbnormalTerminationStatistics(QStringLiteral("Marker"), QStringLiteral("Marker"));
        CMixpanelStatisticSender *sender = handler()->existingSender();
        QVERIFY(sender);
        QTRY_VERIFY_WITH_TIMEOUT(processes().contains(QStringLiteral("Marker")), 10000);
        m_tracking.clearRequests();
        const int timeout = sender->replyTimeout();
        HttpResponder::Answer silent;
        silent.silent = true;
        m_tracking.setAnswer("/track/", silent);
        // Also runs when a QVERIFY below returns early. Otherwise the later cases would meet a
        // silent service and a timeout of half an hour.
        const auto restore = qScopeGuard([&]() {
            sender->setReplyTimeout(timeout);
            m_tracking.setAnswer("/track/", HttpResponder::Answer{200, "1"});
        });
        // Comes to 1800000 ms, far beyond the watchdog's 30 seconds. If the call returns in time,
        // the hand-back's own limit ended the wait and not the sender's timeout.
        sender->setReplyTimeout(30 * 60 * 1000);
        // Should the event still wait for the reply, the request is ended
        // here rather than after half an hour.
        bool cut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&]() {
            cut = true;
            // Aborting the replies finishes them, so a call still waiting comes back and the case
            // fails on the flag instead of hanging.
            for (QNetworkReply *reply : sender->findChildren<QNetworkReply *>())
                reply->abort();
        });
        watchdog.start(30000);
        handler()->sendImageSavedStatistics(QStringLiteral("Buffer"));
        QVERIFY2(!cut, "the hand-back's event waited for a service that never answers");
        // Returning early must not mean dropping the event. The list was cleared before, so a
        // request found here is the hand-back's.
        QTRY_VERIFY_WITH_TIMEOUT(!m_tracking.requests().isEmpty(), 10000);
    }

    void consentDecidesWhatIsSent_data()
    {
        QTest::addColumn<QVariant>("consent");
        QTest::addColumn<bool>("sent");
        QTest::newRow("off") << QVariant("0") << false;
        // Nobody asked yet: nothing goes out.
        QTest::newRow("unset") << QVariant() << false;
        QTest::newRow("on") << QVariant("1") << true;
    }
    void consentDecidesWhatIsSent()
    {
        QFETCH(QVariant, consent);
        QFETCH(bool, sent);
        // Written by its key and not with setStatisticSent, which could not express "unset".
        setSetting(QStringLiteral("OrvaneSendStat"), consent);
        // Two routes to the service are tried with the same consent: the window's signal and a
        // direct call of the handler.
        emit window()->updateImageSavedStatistics(QStringLiteral("JPG"));
        handler()->sendAbnormalTerminationStatistics(QStringLiteral("Image saver"), QStringLiteral("Crashed"));
        // Markers sent with consent afterwards, one after the other: a request
        // made before them has arrived once both have (requests may travel
        // over parallel connections).
        setStatisticSent(true);
        for (const QString &marker : {QStringLiteral("Marker 1"), QStringLiteral("Marker 2")}) {
            handler()->sendAbnormalTerminationStatistics(marker, QStringLiteral("Marker"));
            QTRY_VERIFY_WITH_TIMEOUT(processes().contains(marker), 10000);
        }
        // This row's own events: the session's start may arrive meanwhile.
        QStringList names;
        for (const QJsonObject &event : trackedEvents()) {
            const QString name = event.value("event").toString();
            if (name == QLatin1String("Image saved")
                || event.value("properties").toObject().value("Process") == QLatin1String("Image saver"))
                names.append(name);
        }
        // The two events may arrive in either order, so the names are sorted before they are
        // compared with the sorted expectation.
        names.sort();
        const QStringList expected = sent ? QStringList{"Abnormal termination", "Image saved"} : QStringList();
        QCOMPARE(names, expected);
        if (sent) {
            QVERIFY(processes().contains(QStringLiteral("Image saver")));
            for (const QJsonObject &event : trackedEvents()) {
                const QJsonObject properties = event.value("properties").toObject();
                if (properties.value("Process") == QStringLiteral("Image saver"))
                    QCOMPARE(properties.value("Reason").toString(), QStringLiteral("Crashed"));
            }
        }
    }

    void photoshopSourceFileIsReadOnlyWhenItIsAnAbsoluteRegularFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("read");
        // Apart from the first row, each name breaks one condition: not absolute, a folder, not
        // there, or empty. The picture's name in the relative row is the same as in the accepted
        // one.
        QTest::newRow("absolute file") << samplePath(QStringLiteral("Kite.jpg")) << true;
        QTest::newRow("relative") << QStringLiteral("share/lnvo3/samples/Kite.jpg") << false;
        QTest::newRow("folder") << samplePath(QString()) << false;
        QTest::newRow("missing") << samplePath(QStringLiteral("none.jpg")) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void photoshopSourceFileIsReadOnlyWhenItIsAnAbsoluteRegularFile()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, read);
        PhotoshopApplication host;
        host.data.setValue<std::string>("imgFileName", fileName.toStdString());
        // The megapixels come from the host's size and not from the file: 6000 x 4000 = 24000000
        // pixels, reported as "24.0" in every row, also when the file is not read.
        host.data.setValue<std::int32_t>("width", 6000);
        host.data.setValue<std::int32_t>("height", 4000);
        // Declared after the host it points to, so it is destroyed first. It is separate from the
        // application's own handler, which keeps its normal mode.
        CLNMixpanelStatisticHandler psHandler(nullptr);
        psHandler.setApplication(&host);
        psHandler.setProcessEngine(app()->processEngine());
        const StatisticProperties properties = psHandler.imageSavedProperties(QStringLiteral("TIFF"));
        QCOMPARE(valueOf(properties, "Input format"), QStringLiteral("TIFF"));
        QCOMPARE(valueOf(properties, "Input megapixels"), QStringLiteral("24.0"));
        // The camera data can come only from the source file, so a filled body maker shows that it
        // was read.
        QCOMPARE(!valueOf(properties, "Body maker").isEmpty(), read);
        if (!read)
            QCOMPARE(valueOf(properties, "Lens"), QStringLiteral("None"));
    }
};

namespace {

// The click goes to the native window and Qt itself finds the widget under the point, as with a
// real mouse. The window must already have a handle, which the caller's timer checks before it
// clicks.
void clickThroughWindow(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

void clickThroughWindow(QWidget *widget)
{
    clickThroughWindow(widget, widget->rect().center());
}

// On the box itself: the middle of a check box wider than its text (a short
// Japanese one) is outside what takes a click.
void tickThroughWindow(QCheckBox *box)
{
    // initFrom takes over the box's size, state and layout direction, so the style places the
    // indicator where it is actually drawn.
    QStyleOptionButton option;
    option.initFrom(box);
    clickThroughWindow(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

// The second process of firstStartAsksBeforeAnyStatistics: the program's
// start as it runs for a new user, with a tracking server of its own.
int runFirstStartChild(char *program, const QString &answer)
{
    // No picture is passed, unlike in main, so the window opens on its folder of samples.
    // QApplication keeps referring to argc and argv, which therefore live as long as this
    // function.
    int argc = 1;
    char *argv[] = {program, nullptr};
    CApplication application(argc, argv);
    // Asked after the program's catalogues, which are installed again after it.
    CMissingTranslations missing;
    missing.ignoreContext(QStringLiteral("QShortcut"));
    CLanguageManager::instance()->loadLanguageForApp();
    QStringList untranslated;
    // Made once the application exists: its sockets need the event loop.
    HttpResponder tracking;
    tracking.setAnswer("/track/", HttpResponder::Answer{200, "1"});
    // Replaces the host copied from the parent, whose responder cannot answer while the parent
    // waits for this process.
    setPreference(g_statisticsTrackingHostKey, tracking.hostSetting());
    setPreference(g_statisticsProjectTokenKey, kToken);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);

    bool asked = false;
    bool answered = false;
    int clicks = 0;
    // Stays -1 if the question never appears, so the parent's search for "before the answer: 0"
    // fails then.
    int before = -1;
    QTimer answering;
    // initialize runs the question in a modal loop and does not return before it is answered, so
    // the answer has to come from a timer started beforehand.
    QObject::connect(&answering, &QTimer::timeout, [&]() {
        auto *question = qobject_cast<QWizard *>(QApplication::activeModalWidget());
        if (answered || !question || !question->isVisible() || !question->windowHandle() || !question->windowHandle()->isExposed())
            return;
        const bool byReturn = answer == QLatin1String("return");
        if (byReturn && !question->isActiveWindow()) {
            // No window manager activates it here.
            question->activateWindow();
            return;
        }
        if (!asked) {
            asked = true;
            // Read while the question is on screen, when its texts have been looked up in the
            // catalogues but those of the main window have not.
            untranslated = missing.missing();
            // The saver's abnormal end reported while the question is open.
            QMetaObject::invokeMethod(application.findChild<CLNMixpanelStatisticHandler *>(),
                                      "sendAbnormalTerminationStatistics", Q_ARG(QString, QStringLiteral("LNCore")),
                                      Q_ARG(QString, QStringLiteral("Crashed")));
            // Gives a request that was wrongly sent the chance to reach the responder before the
            // requests are counted.
            QCoreApplication::processEvents();
            before = tracking.requests().size();
        }
        auto *agree = question->findChild<QCheckBox *>(QStringLiteral("statisticsCheckBox"));
        if (answer == QLatin1String("yes") && !agree->isChecked()) {
            tickThroughWindow(agree);
            // A click while the page still lays itself out can miss the box:
            // the next rounds click again, a few times.
            if (!agree->isChecked() && ++clicks < 10)
                return;
        }
        // Set before the click, since closing the question runs the event loop and the timer may
        // fire again in the middle of it. After ten misses the question is answered with the box
        // unticked, and the parent then finds the wrong consent.
        answered = true;
        if (byReturn)
            QTest::keyClick(question->windowHandle(), Qt::Key_Return);
        else
            clickThroughWindow(question->button(QWizard::FinishButton));
    });
    answering.start(20);
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    answering.stop();
    auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
    if (!QTest::qWaitForWindowExposed(mainWindow))
        return 11;
    auto *handler = application.findChild<CLNMixpanelStatisticHandler *>();
    // After a yes the session's start comes; after a no there is not even a sender.
    if (answer == QLatin1String("yes"))
        QTest::qWaitFor([&]() { return !tracking.requests().isEmpty(); }, kFirstStartWaitMs);
    else if (handler->existingSender())
        return 12;
    // The wait above may have timed out; the list is then empty and the parent's comparison fails.
    // After a "no" nothing is waited for, because without a sender no event can follow.
    QStringList names;
    for (const QJsonObject &event : eventsOf(tracking))
        names << event.value(QStringLiteral("event")).toString();
    // Both paths are cleaned, so a trailing slash does not count as a different folder.
    const QString samples = QDir::cleanPath(CStorageLocation::getSamplePicturesLocation());
    const bool onSamples = QDir::cleanPath(mainWindow->form().localDrivePath->folderPath()) == samples;
    // The parent searches the output for these exact words, so a change here needs the same change
    // in firstStartAsksBeforeAnyStatistics.
    std::printf("asked: %s\n", asked ? "yes" : "no");
    std::printf("before the answer: %d\n", before);
    std::printf("events: [%s]\n", qPrintable(names.join(QLatin1Char(','))));
    std::printf("consent: %s\n", qPrintable(CSettings().value(QStringLiteral("OrvaneSendStat")).toString()));
    std::printf("untranslated: [%s]\n", qPrintable(untranslated.join(QStringLiteral(", "))));
    // Prints -1 if the browser shows another folder, a number the parent never expects.
    std::printf("browser on the samples: %d pictures\n",
                onSamples ? QDir(samples).entryList({QStringLiteral("*.jpg")}, QDir::Files).size() : -1);
    // Output to a pipe is buffered. Flushing now keeps the results even if the application fails
    // while it is being taken down.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Decided before any application object exists, since a process can have only one at a time
    // and the child creates its own.
    const QString firstStartAnswer = qEnvironmentVariable(kFirstStartChild);
    if (!firstStartAnswer.isEmpty())
        return runFirstStartChild(argv[0], firstStartAnswer);

    // Made before the application, so it is there for messages from the start on and is destroyed
    // last.
    CRecordingLogger logger;
    // The application's argument list points into this buffer, so it has to stay alive and
    // unchanged as long as the application does.
    QByteArray image = samplePath(QStringLiteral("Kite.jpg")).toUtf8();
    // The application gets the picture as its only argument, while the options of the test run go
    // to qExec alone. Neither sees the arguments of the other.
    int appArgc = 2;
    char *appArgv[] = {argv[0], image.data(), nullptr};
    CApplication application(appArgc, appArgv);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    // Created after the application, because its servers need the event loop, and therefore
    // destroyed before it.
    TestMainWindowServices test(&logger);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowServices.moc"
