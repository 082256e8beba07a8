// The update check against KDSoap's server on loopback, and the update dialog
// under Xvfb. URL handlers catch every address, so no browser ever opens.
#include "CheckForUpdateDialog.h"
#include "CheckForUpdateManager.h"

#include "AppStyleSheets.h"
#include "LanguageManager.h"
#include "RecordingLogger.h"
#include "SelfSignedTls.h"
#include "Settings.h"
#include "storageLocation.h"

#include <KDSoapClient/KDSoapMessage.h>
#include <KDSoapServer/KDSoapServer.h>
#include <KDSoapServer/KDSoapServerObjectInterface.h>

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTranslator>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include <functional>

namespace {

// The servers below are set to this path and answer requests only there, so it has to equal the
// path that the manager posts to. The plain case of useHttpsSetting() spells the same path out in
// its expected request line.
const QString kPath = QStringLiteral("/CheckForUpdates/WSCheckForUpdates.asmx");

// One request as the server received it. The arguments are a list of pairs rather than a map, so
// their order and any repeated name survive for the comparison in
// requestCarriesActionAndArguments().
struct Seen
{
    // Kept as delivered, possibly still inside the double quotes that SOAP 1.1 puts around the
    // action header. The test strips them before it compares.
    QByteArray action;
    QString method;
    QString methodNamespace;
    QList<QPair<QString, QString>> arguments;
};

// What the fake service should reply and what it has been asked so far. With fault set, the answer
// list is not used at all.
struct Script
{
    bool fault = false;
    QList<QPair<QString, QString>> answer;
    QList<Seen> seen;
};
// Global because the server creates its service objects itself and a test has no pointer to them.
// No thread pool is given to the servers, so requests are handled in the test's own thread while
// its event loop runs, and no lock is needed.
Script g_script;

// A null value deletes the key, which stands for a preference the user never set; an empty but
// non-null string would be stored as an empty value. The local QSettings object writes its changes
// when it goes out of scope, before the caller constructs a manager.
void setPreference(const QString &key, const QString &value)
{
    QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    if (value.isNull())
        preferences.remove(key);
    else
        preferences.setValue(key, value);
}

QDateTime lastCheckDate()
{
    ORVANE_NAMESPACE::CSettings settings;
    return settings.value(g_checkForUpdateGroup + QLatin1Char('/') + g_lastCheckDateKey).toDateTime();
}

// An invalid QVariant removes the key, while QVariant(false) is valid and is stored. The "auto
// check off" row depends on this difference from the rows that have no setting.
void setCheckSetting(const QString &key, const QVariant &value)
{
    ORVANE_NAMESPACE::CSettings settings;
    const QString full = g_checkForUpdateGroup + QLatin1Char('/') + key;
    if (value.isValid())
        settings.setValue(full, value);
    else
        settings.remove(full);
}

// The reply for an available version. It fills both newVersion and downloadURL, without which
// SCheckForUpdateData::updateAvailable() is false. The notes travel as Base64 of their UTF-8
// bytes, for example "<h2>" becomes "PGgyPg==".
QList<QPair<QString, QString>> updateAnswer(const QString &url, const QString &notes)
{
    return {{QStringLiteral("FindUpdateWithNotesResult"), QStringLiteral("NoError")},
            {QStringLiteral("newVersion"), QStringLiteral("3.2.0")},
            {QStringLiteral("downloadURL"), url},
            {QStringLiteral("releaseNotesB64"), QString::fromLatin1(notes.toUtf8().toBase64())}};
}

// Acts on every modal window that shows up: records it, then lets `act` answer it.
struct ModalWatcher : QObject
{
    // Left empty, the watcher closes the message box by itself. When set, the function must close
    // the window it is given, since the next tick would otherwise find the same window, count it
    // again and call the function once more.
    std::function<void(QWidget *)> act;
    QStringList texts;
    QList<QSize> sizes;
    // Counts the timer ticks that met a visible modal window. It equals the number of windows as
    // long as each one is closed in the tick that finds it.
    int seen = 0;

    ModalWatcher()
    {
        // A modal dialog runs its own event loop inside the manager's call, so the test's code
        // stands still until the dialog closes. A timer still fires in that nested loop and can
        // answer the dialog from inside. As a child of the watcher it stops when the watcher is
        // destroyed.
        auto *timer = new QTimer(this);
        timer->setInterval(30);
        connect(timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            // A window may already be the active modal one before it is on screen. Waiting for
            // visibility means that the size recorded below is that of the window as shown.
            if (!modal || !modal->isVisible())
                return;
            ++seen;
            sizes.append(modal->size());
            // Only the message box is expected to have this label. The update dialog is recorded
            // through its count and size and leaves texts unchanged unless it has a label of that
            // name.
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("textLabel")))
                texts.append(label->text());
            // The order matters: the test's own action comes first, then the button of the message
            // box, and last a plain reject, which assumes the window is a QDialog. Without some
            // answer the nested loop would never return and the test would hang.
            if (act)
                act(modal);
            else if (auto *button = modal->findChild<QPushButton *>(QStringLiteral("mbSipleButton")))
                button->click();
            else
                static_cast<QDialog *>(modal)->reject();
        });
        timer->start();
    }
};

} // namespace

// Stands in for the browser. QDesktopServices finds the slot by the name "open" given in
// initTestCase(), so renaming it here alone would break the link at run time and not at compile
// time.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class ServiceObject : public QObject, public KDSoapServerObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface)
public:
    // Records the request before choosing the reply, so a request that ends in a fault is counted
    // as well. Argument values are turned into strings, which lets the tests compare them with
    // plain text.
    void processRequest(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction) override
    {
        Seen seen;
        seen.action = soapAction;
        seen.method = request.name();
        seen.methodNamespace = request.namespaceUri();
        for (const KDSoapValue &child : request.childValues())
            seen.arguments.append(qMakePair(child.name(), child.value().toString()));
        g_script.seen.append(seen);
        // A fault replaces the normal reply, hence the early return: none of the scripted answer
        // values are added to it.
        if (g_script.fault) {
            response.createFaultMessage(QStringLiteral("soap:Server"), QStringLiteral("Service down for upkeep"),
                                        KDSoap::SOAP1_1);
            return;
        }
        for (const auto &pair : g_script.answer)
            response.addArgument(pair.first, pair.second);
    }
};

class ServiceServer : public KDSoapServer
{
    Q_OBJECT
public:
    // The server takes ownership of the object. It holds no state of its own, so it makes no
    // difference to the tests how many of them are created.
    QObject *createServerObject() override { return new ServiceObject; }
};

class tst_checkForUpdate : public QObject
{
    Q_OBJECT

private:
    ServiceServer m_server;
    CRecordingLogger m_logger;
    UrlCatcher m_catcher;
    QWidget m_window;

    QString serverSetting() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Runs one check and waits for its completion signal.
    bool runCheck(CCheckForUpdateManager &manager, bool force)
    {
        QSignalSpy completed(&manager, &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        if (force)
            manager.onForceCheckForUpdate();
        else
            manager.onCheckForUpdate();
        return completed.count() == 1 || completed.wait(10000);
    }

    static QString shot(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }

private slots:
    void initTestCase()
    {
        m_server.setPath(kPath);
        // Port 0 lets the system choose a free port, so parallel runs do not collide, and binding
        // to loopback keeps the service off the network.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
        // Local files get a handler too, so that a file address which was opened by mistake would
        // appear in the catcher's list and fail the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
        // Four parallel lists: name, number, an unused empty column and locale code belong
        // together by index. The entry with number 7 has an empty code on purpose, for the row
        // that expects "en" to be sent in its place.
        ORVANE_NAMESPACE::CLanguageManager::instance()->createLanguageModel(
            {QStringLiteral("English"), QStringLiteral("Japanese"), QStringLiteral("French"), QStringLiteral("None")},
            {QStringLiteral("1033"), QStringLiteral("1041"), QStringLiteral("1036"), QStringLiteral("7")},
            {QString(), QString(), QString(), QString()},
            {QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("fr"), QString()});
        ORVANE_NAMESPACE::CLanguageManager::instance()->setCurrentLanguageNumber(1033);
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        m_window.resize(800, 600);
        m_window.show();
    }

    void cleanupTestCase()
    {
        // Qt keeps a pointer to the handler object, so the handlers have to be removed while the
        // catcher, a member of this test object, still exists.
        for (const char *scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Qt Test runs this before every test function and again before each of its data rows. Each
    // row therefore starts with the plain local server, the reply "NoUpdateFound", no stored check
    // date and no automatic-check setting, a state in which an automatic check is sent.
    void init()
    {
        g_script = Script();
        g_script.answer = {{QStringLiteral("FindUpdateWithNotesResult"), QStringLiteral("NoUpdateFound")}};
        m_catcher.urls.clear();
        m_logger.clear();
        setPreference(g_checkForUpdateHostKey, serverSetting());
        setPreference(g_checkForUpdateUseHttpsKey, QString());
        setPreference(g_checkForUpdateIgnoreSslKey, QString());
        setCheckSetting(g_lastCheckDateKey, QVariant());
        setCheckSetting(g_isAutoCheckKey, QVariant());
        ORVANE_NAMESPACE::CLanguageManager::instance()->setCurrentLanguageNumber(1033);
    }

    // The language is chosen by number and the service is told a code. Two rows differ from the
    // table in initTestCase(): "ja" must be sent as "jp", and the empty code as "en".
    void requestCarriesActionAndArguments_data()
    {
        QTest::addColumn<uint>("language");
        QTest::addColumn<QString>("locale");
        QTest::newRow("english") << 1033u << "en";
        QTest::newRow("japanese as jp") << 1041u << "jp";
        QTest::newRow("french") << 1036u << "fr";
        QTest::newRow("empty code as en") << 7u << "en";
    }
    void requestCarriesActionAndArguments()
    {
        QFETCH(uint, language);
        QFETCH(QString, locale);
        ORVANE_NAMESPACE::CLanguageManager::instance()->setCurrentLanguageNumber(language);
        CCheckForUpdateManager manager(&m_window);
        QVERIFY(runCheck(manager, false));
        QCOMPARE(g_script.seen.size(), 1);
        const Seen &seen = g_script.seen.first();
        QByteArray action = seen.action;
        // The quotes are optional here, so the test passes whether or not the server library has
        // removed them. Both ends are checked before two characters are cut, leaving an unquoted
        // action untouched.
        if (action.startsWith('"') && action.endsWith('"'))
            action = action.mid(1, action.size() - 2);
        QCOMPARE(QString::fromUtf8(action), CCheckForUpdateManager::serviceNamespace() + "/FindUpdateWithNotes");
        QCOMPARE(seen.method, QStringLiteral("FindUpdateWithNotes"));
        QCOMPARE(seen.methodNamespace, QStringLiteral("http://updates.orvanelabs.com/CheckForUpdates"));
        // Lists are compared element by element, so the order of the arguments is part of the
        // expectation and not only their names and values.
        const QList<QPair<QString, QString>> expected = {{"locale", locale},
                                                         {"product", "Orvane Lineavo 3"},
                                                         {"platform", "Mac"},
                                                         {"version", "3.1.251.0"}};
        QCOMPARE(seen.arguments, expected);
    }

    // What a forced check shows for each kind of answer.
    void forcedCheckReportsOutcome_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("answerCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("no update") << false << "" << "NoUpdateFound"
                                   << "You are using the latest version of Orvane Lineavo 3.";
        QTest::newRow("unknown code") << false << "" << "Whatever"
                                      << "You are using the latest version of Orvane Lineavo 3.";
        QTest::newRow("service fault") << true << "" << ""
                                       << "Check for update error: Service down for upkeep";
        QTest::newRow("unreachable") << false << "http://127.0.0.1:1" << ""
                                     << "Check for update error: The update service refused the connection.";
    }
    void forcedCheckReportsOutcome()
    {
        QFETCH(bool, fault);
        QFETCH(QString, host);
        QFETCH(QString, answerCode);
        QFETCH(QString, text);
        g_script.fault = fault;
        g_script.answer = {{QStringLiteral("FindUpdateWithNotesResult"), answerCode}};
        if (!host.isEmpty())
            setPreference(g_checkForUpdateHostKey, host);
        ModalWatcher watcher;
        CCheckForUpdateManager manager(&m_window);
        QSignalSpy stop(&manager, &CCheckForUpdateManager::checkForUpdateStopAnimation);
        QVERIFY(runCheck(manager, true));
        QCOMPARE(watcher.texts.size(), 1);
        // Only the beginning is compared, so text that follows the expected sentence does not fail
        // the test. The failing text is printed because QVERIFY2 alone would show just the
        // condition.
        QVERIFY2(watcher.texts.first().startsWith(text), qPrintable(watcher.texts.first()));
        QCOMPARE(watcher.sizes.first(), QSize(520, 165));
        QCOMPARE(stop.count(), 1);
        QVERIFY(qAbs(lastCheckDate().secsTo(QDateTime::currentDateTime())) < 60);
    }

    // The dialog for an available update; only web addresses are opened.
    void updateDialogOpensDownloadPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("opened");
        QTest::newRow("update, https") << "https://updates.example/ln3" << true << true;
        QTest::newRow("update, http") << "http://updates.example/ln3" << true << true;
        QTest::newRow("remind me later") << "https://updates.example/ln3" << false << false;
        QTest::newRow("file address refused") << "file:///etc/passwd" << true << false;
        QTest::newRow("javascript refused") << "javascript:alert(1)" << true << false;
    }
    void updateDialogOpensDownloadPage()
    {
        QFETCH(QString, url);
        QFETCH(bool, accept);
        QFETCH(bool, opened);
        g_script.answer = updateAnswer(url, QStringLiteral("<h2>What's new</h2><ul><li>Faster</li></ul>"));
        QString notes;
        bool isHtml = false;
        ModalWatcher watcher;
        // The lambda writes to notes and isHtml by reference; they are declared before the watcher
        // and so outlive it. The description is read before the click, while the dialog still
        // exists.
        watcher.act = [&](QWidget *modal) {
            auto *description = modal->findChild<QTextBrowser *>(QStringLiteral("description"));
            if (description) {
                notes = description->toPlainText();
                isHtml = description->toHtml().contains(QLatin1String("<li"));
            }
            modal->findChild<QPushButton *>(accept ? QStringLiteral("pbUpdate") : QStringLiteral("pbRemindMeLater"))
                ->click();
        };
        CCheckForUpdateManager manager(&m_window);
        // An automatic check: "NoError" shows its result too.
        QVERIFY(runCheck(manager, false));
        QCOMPARE(watcher.seen, 1);
        // These checks together show that the notes were rendered as HTML: the plain text has the
        // words without the "<h2>" tag, and the document still contains a list item. Notes shown
        // as raw text would fail the second check.
        QVERIFY2(notes.contains(QLatin1String("What's new")) && notes.contains(QLatin1String("Faster")),
                 qPrintable(notes));
        QVERIFY(!notes.contains(QLatin1String("<h2>")));
        QVERIFY(isHtml);
        QCOMPARE(m_catcher.urls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_catcher.urls.first(), QUrl(url));
    }

    // The rows lie on both sides of the one-day limit: 25 hours is 90000 seconds and is sent, 23
    // hours is 82800 seconds, less than 86400, and is held back. A date in the future also holds
    // the check back.
    void automaticCheckStaysQuietOrIsHeldBack_data()
    {
        QTest::addColumn<QVariant>("autoCheck");
        QTest::addColumn<int>("lastCheckHoursAgo"); // 0: none stored
        QTest::addColumn<bool>("sent");
        QTest::newRow("first start, nothing found") << QVariant() << 0 << true;
        QTest::newRow("a day ago") << QVariant() << 25 << true;
        QTest::newRow("23 hours ago") << QVariant() << 23 << false;
        QTest::newRow("in the future") << QVariant() << -5 << false;
        QTest::newRow("auto check off") << QVariant(false) << 0 << false;
    }
    void automaticCheckStaysQuietOrIsHeldBack()
    {
        QFETCH(QVariant, autoCheck);
        QFETCH(int, lastCheckHoursAgo);
        QFETCH(bool, sent);
        setCheckSetting(g_isAutoCheckKey, autoCheck);
        const QDateTime before = QDateTime::currentDateTime();
        // The sign turns hours ago into an offset: 25 gives -90000 seconds, and -5 gives +18000
        // seconds, a date five hours ahead. With 0 the value is computed but not stored.
        const QDateTime stored = before.addSecs(-3600 * lastCheckHoursAgo);
        if (lastCheckHoursAgo != 0)
            setCheckSetting(g_lastCheckDateKey, stored);
        ModalWatcher watcher;
        CCheckForUpdateManager manager(&m_window);
        QSignalSpy completed(&manager, &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        manager.onCheckForUpdate();
        // A check that is held back has no signal to wait for, so the test lets the event loop run
        // for 300 ms and expects silence. The request count below then confirms that nothing
        // reached the server.
        if (sent)
            QVERIFY(completed.wait(10000));
        else
            QVERIFY(!completed.wait(300));
        QCOMPARE(g_script.seen.size(), sent ? 1 : 0);
        QCOMPARE(watcher.seen, 0);
        // A check held back by its stored date must leave that date unchanged; moving it forward
        // would postpone the next check again and again. Comparing whole seconds ignores
        // milliseconds that the settings store may drop.
        if (sent)
            QVERIFY(qAbs(lastCheckDate().secsTo(QDateTime::currentDateTime())) < 60);
        else if (lastCheckHoursAgo == 0) // back-dated by one day
            QVERIFY(qAbs(lastCheckDate().secsTo(before.addDays(-1))) < 60);
        else
            QCOMPARE(lastCheckDate().toSecsSinceEpoch(), stored.toSecsSinceEpoch());
    }

    // Both reasons to hold back an automatic check apply at once: it is switched off, and the last
    // check lies an hour in the future. A forced check must still send one request and show one
    // dialog.
    void forcedCheckRunsDespiteGate()
    {
        setCheckSetting(g_isAutoCheckKey, false);
        setCheckSetting(g_lastCheckDateKey, QDateTime::currentDateTime().addSecs(3600));
        ModalWatcher watcher;
        CCheckForUpdateManager manager(&m_window);
        QVERIFY(runCheck(manager, true));
        QCOMPARE(g_script.seen.size(), 1);
        QCOMPARE(watcher.seen, 1);
    }

    // A bare host:port follows "UseHTTPS": only exactly "0" is plain HTTP. A
    // raw listener tells a TLS hello from a plain POST by its first bytes.
    void useHttpsSetting_data()
    {
        QTest::addColumn<QString>("useHttps");
        QTest::addColumn<bool>("plain");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("missing") << QString() << false;
    }
    void useHttpsSetting()
    {
        QFETCH(QString, useHttps);
        QFETCH(bool, plain);
        // A plain TCP listener is enough because only the first bytes matter. It never answers
        // properly, so every row ends as a failed transfer, which still has to produce the
        // completion signal.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        QByteArray first;
        connect(&probe, &QTcpServer::newConnection, this, [&]() {
            QTcpSocket *socket = probe.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&first, socket]() {
                first += socket->readAll();
                // Dropping the connection at once makes the check fail without waiting for a
                // timeout.
                socket->abort();
            });
        });
        setPreference(g_checkForUpdateHostKey, QStringLiteral("127.0.0.1:%1").arg(probe.serverPort()));
        setPreference(g_checkForUpdateUseHttpsKey, useHttps);
        CCheckForUpdateManager manager(&m_window);
        QSignalSpy completed(&manager, &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        // An automatic check, because its failure is not shown. A forced one would open an error
        // dialog, and there is no ModalWatcher here to close it.
        manager.onCheckForUpdate();
        QVERIFY(completed.wait(10000));
        QVERIFY(!first.isEmpty());
        if (plain)
            QVERIFY2(first.startsWith("POST /CheckForUpdates/WSCheckForUpdates.asmx"), first.constData());
        else
            QCOMPARE(first.at(0), char(0x16)); // TLS handshake record
    }

    // Only exactly "Debug" writes the answers to the log.
    void debugServerResponse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("logged");
        QTest::newRow("Debug") << "Debug" << 1;
        QTest::newRow("debug") << "debug" << 0;
        QTest::newRow("missing") << QString() << 0;
    }
    void debugServerResponse()
    {
        QFETCH(QString, value);
        QFETCH(int, logged);
        setPreference(g_checkForUpdateDebugResponseKey, value);
        CCheckForUpdateManager manager(&m_window);
        QVERIFY(runCheck(manager, false));
        QCOMPARE(m_logger.count(QStringLiteral("Check for update response: ")), logged);
        // The log entry must contain the service's answer itself and not just the prefix counted
        // above.
        if (logged)
            QCOMPARE(m_logger.count(QStringLiteral("NoUpdateFound")), 1);
        // init() does not reset this preference, so the test removes it itself to keep later
        // checks from logging their answers.
        setPreference(g_checkForUpdateDebugResponseKey, QString());
    }

    // A self-signed certificate fails the check, whatever "IgnoreSSLErrors" says.
    void selfSignedCertificateFails()
    {
        QSslConfiguration tls;
        if (!makeSelfSignedTls(&tls))
            QSKIP("openssl could not make a test certificate");
        ServiceServer tlsServer;
        tlsServer.setPath(kPath);
        tlsServer.setFeatures(KDSoapServer::Ssl);
        tlsServer.setSslConfiguration(tls);
        QVERIFY(tlsServer.listen(QHostAddress::LocalHost, 0));

        // The first pass has no preference, the second sets it to "1". Both expect the same error;
        // the second also expects one log line saying that the preference has no effect. The log
        // is cleared in each pass so that the counts do not add up.
        for (const QString &ignore : {QString(), QStringLiteral("1")}) {
            m_logger.clear();
            setPreference(g_checkForUpdateHostKey, QStringLiteral("https://127.0.0.1:%1").arg(tlsServer.serverPort()));
            setPreference(g_checkForUpdateIgnoreSslKey, ignore);
            ModalWatcher watcher;
            CCheckForUpdateManager manager(&m_window);
            QVERIFY(runCheck(manager, true));
            QCOMPARE(watcher.texts.size(), 1);
            QCOMPARE(watcher.texts.first(),
                     QStringLiteral("Check for update error: The update service's certificate was not accepted."));
            // The certificate is refused during the handshake, before any HTTP data is sent, so
            // the service object must not have seen a request.
            QVERIFY(g_script.seen.isEmpty());
            QCOMPARE(m_logger.count(QStringLiteral("certificate errors are not ignored")), ignore.isEmpty() ? 0 : 1);
        }
    }

    // A request whose transfer fails is told by kind in the user's language,
    // the network library's own words only in the log.
    void transportFailureInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << "refused" << "Der Update-Dienst hat die Verbindung abgelehnt.";
        QTest::newRow("certificate") << "certificate" << "Das Zertifikat des Update-Dienstes wurde nicht akzeptiert.";
        QTest::newRow("closed at once") << "closed" << "Der Update-Dienst ist nicht erreichbar.";
        // A handshake that fails without a certificate in question: a plain
        // HTTP server on the HTTPS address answers the greeting with a 400.
        QTest::newRow("plain HTTP behind https") << "plain" << "Der Update-Dienst ist nicht erreichbar.";
    }
    void transportFailureInTheUsersLanguage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Destroying a QTranslator also removes it from the application, so the German texts end
        // with this function even if a check fails halfway, and later tests see English again.
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/translations/orvane_de.qm")));
        QCoreApplication::installTranslator(&catalogue);

        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        // Taken before the "refused" case closes the listener, because serverPort() returns 0 once
        // it no longer listens. Closing it leaves an address where a connection is refused.
        QString host = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
        // Declared outside the branches so that it is still listening when the check runs below;
        // only the certificate case starts it.
        ServiceServer tlsServer;
        if (kind == QLatin1String("refused")) {
            listener.close();
        } else if (kind == QLatin1String("closed")) {
            // The connection is accepted and then reset before a reply is sent. This differs from
            // "refused", where no connection comes about, and has its own expected text.
            connect(&listener, &QTcpServer::newConnection, this, [&listener]() { listener.nextPendingConnection()->abort(); });
        } else if (kind == QLatin1String("plain")) {
            connect(&listener, &QTcpServer::newConnection, this, [&listener]() {
                QTcpSocket *peer = listener.nextPendingConnection();
                // Waits for the client's TLS greeting before replying, so the client reads an HTTP
                // line where it expects a TLS record. The handshake fails although no certificate
                // was ever offered, and the text must not blame one.
                connect(peer, &QTcpSocket::readyRead, peer, [peer]() {
                    peer->readAll();
                    peer->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    peer->disconnectFromHost();
                });
            });
            host = QStringLiteral("https://127.0.0.1:%1").arg(listener.serverPort());
        } else {
            QSslConfiguration tls;
            QVERIFY(makeSelfSignedTls(&tls));
            tlsServer.setPath(kPath);
            tlsServer.setFeatures(KDSoapServer::Ssl);
            tlsServer.setSslConfiguration(tls);
            QVERIFY(tlsServer.listen(QHostAddress::LocalHost, 0));
            host = QStringLiteral("https://127.0.0.1:%1").arg(tlsServer.serverPort());
        }
        setPreference(g_checkForUpdateHostKey, host);
        ModalWatcher watcher;
        CCheckForUpdateManager manager(&m_window);
        QVERIFY(runCheck(manager, true));
        // Comparing the whole list also proves that exactly one message was shown. Prefix and
        // reason must both be German, while the log line checked next stays English.
        QCOMPARE(watcher.texts, QStringList{QStringLiteral("Fehler bei der Suche nach Updates: ") + reason});
        QCOMPARE(m_logger.count(QStringLiteral("Check for update error: Network transport error (")), 1);
    }

    // Cancelling follows directly on the start, before the event loop runs again, so no reply can
    // have been handled yet. The check is a forced one, which would otherwise report its outcome,
    // so the silence comes from the cancel.
    void cancelEndsSilently()
    {
        ModalWatcher watcher;
        CCheckForUpdateManager manager(&m_window);
        QSignalSpy completed(&manager, &CCheckForUpdateManager::checkForUpdateRequestCompleted);
        const QDateTime before = QDateTime::currentDateTime();
        manager.onForceCheckForUpdate();
        manager.onCancelCheckForUpdate();
        QVERIFY(!completed.wait(500));
        QCOMPARE(watcher.seen, 0);
        QVERIFY(qAbs(lastCheckDate().secsTo(before.addDays(-1))) < 60);
    }

    void dialogKeysFocusAndDrag()
    {
        CCheckForUpdateDialog dialog(&m_window, QStringLiteral("<p>Release <b>3.2</b></p><p><a href=\"https://notes.example/a\">"
                                                               "Details</a> <a href=\"file:///etc/hosts\">local</a></p>"));
        QCOMPARE(dialog.objectName(), QStringLiteral("CheckForUpdateDialog"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        auto *update = dialog.findChild<QPushButton *>(QStringLiteral("pbUpdate"));
        auto *description = dialog.findChild<QTextBrowser *>(QStringLiteral("description"));
        QVERIFY(update && description);

        // The same dialog object is shown twice, to prove that it can be reused: Escape must
        // reject it, and Return must accept it through the focused "Update" button.
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.size(), QSize(623, 488));
            // Focus can arrive a little after the window is exposed, so the comparison is retried
            // until it holds or times out.
            QTRY_COMPARE(dialog.focusWidget(), update);
            if (key == Qt::Key_Escape)
                dialog.grab().save(shot(QStringLiteral("checkForUpdate_dialog.png")));
            QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
            QCOMPARE(dialog.result(), key == Qt::Key_Escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            // Move the focus away: the next show gives it back to "Update".
            dialog.findChild<QPushButton *>(QStringLiteral("pbRemindMeLater"))->setFocus();
        }

        // Only web links of the notes open, and the dialog stays open.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Emits the browser's signal by name, as a click on a link would. The file link is sent
        // second; since file addresses have a handler too, it would show up as a second entry if
        // it were opened.
        QMetaObject::invokeMethod(description, "anchorClicked", Q_ARG(QUrl, QUrl(QStringLiteral("https://notes.example/a"))));
        QMetaObject::invokeMethod(description, "anchorClicked", Q_ARG(QUrl, QUrl(QStringLiteral("file:///etc/hosts"))));
        QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://notes.example/a"))});
        QVERIFY(dialog.isVisible());

        // A press in the header drags; one on the content card does not.
        const QPoint start = dialog.pos();
        QWidget *content = dialog.findChild<QWidget *>(QStringLiteral("wContent"));
        QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The move is built by hand so that it carries the left button as held, and it goes
        // straight to the dialog, with the position converted to the dialog's coordinates. From
        // (5, 5) to (45, 45) it would shift the window by 40 pixels each way if the content card
        // started a drag.
        QMouseEvent moveContent(QEvent::MouseMove, dialog.mapFromGlobal(content->mapToGlobal(QPoint(45, 45))),
                                content->mapToGlobal(QPoint(45, 45)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &moveContent);
        QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, QPoint(45, 45));
        QCOMPARE(dialog.pos(), start);
        QWidget *header = dialog.findChild<QWidget *>(QStringLiteral("wHeader"));
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
        // The same distance from the header: (200, 30) to (240, 70) has to move the window by
        // exactly (40, 40). Both positions are converted before the event is sent, while the
        // window is still at its old place.
        QMouseEvent moveHeader(QEvent::MouseMove, dialog.mapFromGlobal(header->mapToGlobal(QPoint(240, 70))),
                               header->mapToGlobal(QPoint(240, 70)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &moveHeader);
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(240, 70));
        QCOMPARE(dialog.pos(), start + QPoint(40, 40));
        dialog.reject();
    }

    // These notes are plain text, unlike those of the other dialog test. Their line breaks must
    // survive, whereas HTML would fold them into spaces, and 200 lines must lead to scrolling
    // instead of a larger window.
    void longNotesScrollInFixedSize()
    {
        QString notes;
        for (int i = 0; i < 200; ++i)
            notes += QStringLiteral("Line %1\n").arg(i);
        CCheckForUpdateDialog dialog(&m_window, notes);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *description = dialog.findChild<QTextBrowser *>(QStringLiteral("description"));
        QCOMPARE(dialog.size(), QSize(623, 488));
        QVERIFY(description->verticalScrollBar()->maximum() > 0);
        QVERIFY(description->toPlainText().startsWith(QLatin1String("Line 0\nLine 1\n")));
        dialog.grab().save(shot(QStringLiteral("checkForUpdate_longNotes.png")));
        dialog.reject();
    }
};

// The macro creates the QApplication before the test object, which is required because that object
// has a QWidget member. The include after it brings in the moc code for the Q_OBJECT classes
// defined in this source file.
QTEST_MAIN(tst_checkForUpdate)
#include "tst_checkForUpdate.moc"
