// The downloader against a loopback HTTP responder: refusals, status and
// redirect rules, the overall percentage, cancels, and that a target file
// appears only when the whole body arrived.

#include "DowloadManager.h"
#include "HttpResponder.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Each test builds its own manager and temporary folder, and a responder where one is needed. The
// manager is declared after the folder and the responder, so it is destroyed before them and no
// transfer outlives what it uses.
class tst_downloader : public QObject
{
    Q_OBJECT

private:
    // Has to be constructed before download() is called, because the first progress report is
    // emitted from inside that call.
    struct Spies
    {
        explicit Spies(CDowloadManager &m)
            : downloaded(&m, &CDowloadManager::downloaded), error(&m, &CDowloadManager::error),
              progress(&m, &CDowloadManager::progressChanged),
              total(&m, &CDowloadManager::totalProgressChanged)
        {
        }
        int all() const { return downloaded.count() + error.count() + progress.count() + total.count(); }
        QSignalSpy downloaded, error, progress, total;
    };

    static QStringList folderEntries(const QTemporaryDir &dir)
    {
        // Hidden entries are listed as well, so a leftover temporary file would show up whatever
        // its name.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // An answer that stalls after its first bytes, so the download stays running.
    static HttpResponder::Answer heldAnswer()
    {
        // The full length of 100 is announced but only 10 bytes are sent. The other 90 wait for
        // releaseHeld(), so the transfer can neither complete nor fail by itself.
        HttpResponder::Answer held{200, QByteArray(100, 'h')};
        held.sendFirst = 10;
        return held;
    }

    // Waits until the downloader reported the end of `id` (either signal).
    static bool waitForEnd(Spies &spies)
    {
        // Counts from the creation of the spies and returns at the first end of any download, so
        // it fits tests that run a single one. Gives false after 10 seconds.
        return QTest::qWaitFor([&]() { return spies.downloaded.count() + spies.error.count() > 0; }, 10000);
    }

private slots:
    // Each row has one reason for refusal: the URL rows get a usable target, and the empty target
    // comes with a valid URL. The malformed row lacks the closing bracket of its IPv6 host.
    void refusedRequests_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("emptyTarget");
        QTest::newRow("empty url") << QUrl() << false;
        QTest::newRow("malformed url") << QUrl(QStringLiteral("http://[::1")) << false;
        QTest::newRow("empty target") << QUrl(QStringLiteral("http://127.0.0.1:1/x")) << true;
    }
    void refusedRequests()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, emptyTarget);
        QTemporaryDir dir;
        CDowloadManager manager;
        Spies spies(manager);
        const QString id = manager.download(url, emptyTarget ? QString() : dir.filePath(QStringLiteral("a.caf")));
        QVERIFY(id.isEmpty());
        // Errors are queued, so without a turn of the event loop a wrongly reported one would go
        // unnoticed by the count below.
        QCoreApplication::processEvents();
        QCOMPARE(spies.all(), 0);
        QVERIFY(folderEntries(dir).isEmpty());
    }

    // An existing target file is removed at the start of a download. This checks that a folder
    // given as target is refused before that step, with the file inside it as proof that nothing
    // was emptied or replaced.
    void folderTargetIsLeftUntouched()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("modules"));
        QVERIFY(QDir().mkpath(folder));
        QFile inside(folder + QStringLiteral("/keep.caf"));
        QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("x") == 1);
        inside.close();

        HttpResponder server;
        CDowloadManager manager;
        Spies spies(manager);
        QVERIFY(manager.download(server.url(QStringLiteral("/f")), folder).isEmpty());
        QCOMPARE(spies.all(), 0);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFile::exists(folder + QStringLiteral("/keep.caf")));
        QVERIFY(server.requests().isEmpty());
    }

    void completeBodyBecomesTheTarget()
    {
        HttpResponder server;
        const QByteArray body(1000, 'm');
        server.setAnswer("/list.db", {200, body});
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("TmpCAFList.db"));

        CDowloadManager manager;
        Spies spies(manager);
        QStringList order;
        connect(&manager, &CDowloadManager::downloaded, [&]() { order << QStringLiteral("downloaded"); });
        connect(&manager, &CDowloadManager::totalProgressChanged, [&](int) { order << QStringLiteral("total"); });
        const QString id = manager.download(server.url(QStringLiteral("/list.db")), target);
        // A UUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
        QCOMPARE(id.size(), 38);
        // QUuid yields the null value for text it cannot parse, so this shows that the id is well
        // formed.
        QVERIFY(QUuid(id) != QUuid());
        // The first progress report is synchronous, before anything is sent.
        QCOMPARE(spies.progress.count(), 1);
        QCOMPARE(spies.progress.at(0), (QVariantList{id, qint64(0), qint64(0)}));

        QVERIFY(waitForEnd(spies));
        QCOMPARE(spies.downloaded.count(), 1);
        QCOMPARE(spies.downloaded.at(0).at(0).toString(), id);
        // Earlier totals come from progress reports, so only the last two entries matter: the
        // overall percentage is updated after `downloaded`, not before it.
        QCOMPARE(order.mid(order.size() - 2), (QStringList{QStringLiteral("downloaded"), QStringLiteral("total")}));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        // Nothing but the target is left in the folder.
        QCOMPARE(folderEntries(dir), QStringList{QStringLiteral("TmpCAFList.db")});
        // Gives a queued error the chance to arrive, so the zero below also rules out a late one.
        QCoreApplication::processEvents();
        QCOMPARE(spies.error.count(), 0);
    }

    // A pre-existing target (even read-only) is gone at the start, so a
    // failed download never leaves the old or a partial file behind.
    void failuresLeaveNoFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("sendFirst");
        QTest::newRow("404") << 404 << QByteArray() << -1;
        QTest::newRow("500") << 500 << QByteArray() << -1;
        QTest::newRow("203, not the file") << 203 << QByteArray() << -1;
        QTest::newRow("redirect to another host") << 302 << QByteArray("http://localhost:%1/m.caf") << -1;
        // 40 of the 200 announced bytes arrive before the connection is cut, so the body is
        // recognisably short.
        QTest::newRow("server gone mid-body") << 200 << QByteArray() << 40;
    }
    void failuresLeaveNoFile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(int, sendFirst);
        HttpResponder server;
        HttpResponder::Answer answer{status, QByteArray(200, 'b')};
        if (!location.isEmpty())
            answer.location = QString::fromLatin1(location).arg(server.port()).toLatin1();
        answer.sendFirst = sendFirst;
        // Has an effect only in the row with a sendFirst of 0 or more; with -1 the responder sends
        // the whole body and never reads this flag.
        answer.cutAfterFirst = true;
        server.setAnswer("/m.caf", answer);
        server.setAnswer("/other.caf", {200, "served elsewhere"});

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("m.caf"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old module") > 0);
        old.close();
        // Read-only, so the download has to cope with a target that cannot simply be opened for
        // writing.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));

        CDowloadManager manager;
        Spies spies(manager);
        QVERIFY(!manager.download(server.url(QStringLiteral("/m.caf")), target).isEmpty());
        // Checked before the event loop runs, which proves that the old file is removed inside
        // download() and not when the answer arrives.
        QVERIFY(!QFile::exists(target));
        QVERIFY(waitForEnd(spies));
        QCOMPARE(spies.error.count(), 1);
        // An unwanted status, a refused redirect and a broken connection all end in the same error
        // value.
        QCOMPARE(spies.error.at(0).at(1).value<CDowloadManager::DownloadError>(), CDowloadManager::ConnectionError);
        QCOMPARE(spies.downloaded.count(), 0);
        QVERIFY(folderEntries(dir).isEmpty());
        // A failure has to update the overall percentage too, not only a success.
        QCOMPARE(spies.total.count() > 0, true);
    }

    // The counterpart of the refused redirect above. The Location is a bare path, so it resolves
    // to the same scheme, host and port. The 301 itself has an empty body, so the text "module"
    // can only come from the second request, and it is stored under the name that was asked for.
    void sameOriginRedirectIsFollowed()
    {
        HttpResponder server;
        HttpResponder::Answer moved{301, QByteArray()};
        moved.location = "/real.caf";
        server.setAnswer("/m.caf", moved);
        server.setAnswer("/real.caf", {200, "module"});
        QTemporaryDir dir;
        CDowloadManager manager;
        Spies spies(manager);
        QVERIFY(!manager.download(server.url(QStringLiteral("/m.caf")), dir.filePath(QStringLiteral("m.caf"))).isEmpty());
        QVERIFY(waitForEnd(spies));
        QCOMPARE(spies.downloaded.count(), 1);
        QFile file(dir.filePath(QStringLiteral("m.caf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("module"));
    }

    void totalPercentage_data()
    {
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<int>("expected");
        // The percentage is taken over the summed bytes: 50 + 150 received of 100 + 300 expected
        // is 200 of 400, hence 50.
        QTest::newRow("100 and 300 bytes, 50 and 150 received") << true << 50;
        // Without a Content-Length there is no total to divide by, and the result stays at 0
        // although bytes have arrived.
        QTest::newRow("unknown sizes") << false << 0;
    }
    void totalPercentage()
    {
        QFETCH(bool, sendLength);
        QFETCH(int, expected);
        HttpResponder server;
        HttpResponder::Answer small{200, QByteArray(100, 's')};
        small.sendFirst = 50;
        small.sendLength = sendLength;
        // 200 ms is past the first 100 ms, in which progress reports are held back, so the report
        // of the first 50 bytes gets through.
        small.firstBytesDelayMs = 200;
        HttpResponder::Answer large{200, QByteArray(300, 'l')};
        large.sendFirst = 150;
        large.sendLength = sendLength;
        large.firstBytesDelayMs = 200;
        server.setAnswer("/small", small);
        server.setAnswer("/large", large);

        QTemporaryDir dir;
        CDowloadManager manager;
        Spies spies(manager);
        const QString a = manager.download(server.url(QStringLiteral("/small")), dir.filePath(QStringLiteral("s")));
        const QString b = manager.download(server.url(QStringLiteral("/large")), dir.filePath(QStringLiteral("l")));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        // Wait until both halves are reported.
        auto received = [&](const QString &id, qint64 bytes) {
            // Searches all reports for the exact count, since other reports for either download
            // may come before or after it. The count is reached because the responder stalls
            // exactly there.
            for (const auto &args : spies.progress)
                if (args.at(0).toString() == id && args.at(1).toLongLong() == bytes)
                    return true;
            return false;
        };
        QVERIFY(QTest::qWaitFor([&]() { return received(a, 50) && received(b, 150); }, 10000));
        QCOMPARE(spies.total.last().at(0).toInt(), expected);
        // Half of each body is in by now, yet neither a target nor a temporary file may exist
        // before a body is complete.
        QVERIFY(folderEntries(dir).isEmpty());

        // Sends the remaining 50 and 150 bytes and closes. In the row without lengths, that close
        // is what marks the end of the body.
        server.releaseHeld(false);
        QVERIFY(QTest::qWaitFor([&]() { return spies.downloaded.count() == 2; }, 10000));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("l"))).size(), 300);
        // With both downloads finished nothing is left to count, so the percentage falls back to 0
        // instead of staying at 100.
        QCOMPARE(spies.total.last().at(0).toInt(), 0);
    }

    void cancelReportsLaterAndWritesNothing()
    {
        HttpResponder server;
        server.setAnswer("/m.caf", heldAnswer());
        QTemporaryDir dir;
        CDowloadManager manager;
        Spies spies(manager);
        const QString id = manager.download(server.url(QStringLiteral("/m.caf")), dir.filePath(QStringLiteral("m.caf")));
        // Waits for the request to reach the responder, so that the cancel hits a transfer in
        // progress and not one still to be sent.
        QVERIFY(QTest::qWaitFor([&]() { return !server.requests().isEmpty(); }, 10000));

        // An unknown id must be ignored. If it queued an error, that one would arrive first and
        // fail the id comparison below.
        manager.cancelDownload(QStringLiteral("{not-a-download}"));
        QCOMPARE(spies.error.count(), 0);
        manager.cancelDownload(id);
        QCOMPARE(spies.error.count(), 0); // queued, never from inside the cancel
        QVERIFY(spies.error.wait(10000));
        QCOMPARE(spies.error.count(), 1);
        QCOMPARE(spies.error.at(0).at(0).toString(), id);
        QCOMPARE(spies.error.at(0).at(1).value<CDowloadManager::DownloadError>(), CDowloadManager::CanceledError);
        // Offers the rest of the body after the cancel; the short wait then lets any late data or
        // signal arrive before the final checks.
        server.releaseHeld(false);
        QTest::qWait(50);
        QCOMPARE(spies.downloaded.count(), 0);
        QVERIFY(folderEntries(dir).isEmpty());
    }

    void cancelAllOfThree()
    {
        HttpResponder server;
        server.setAnswer("/m.caf", heldAnswer());
        QTemporaryDir dir;
        CDowloadManager manager;
        Spies spies(manager);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!manager.download(server.url(QStringLiteral("/m.caf")), dir.filePath(QString::number(i))).isEmpty());
        // All three must be under way first, so that the cancel has to walk through several
        // running entries.
        QVERIFY(QTest::qWaitFor([&]() { return server.requests().size() == 3; }, 10000));

        manager.cancelAllDownloads();
        // Read straight after the call, before the queued errors are delivered: the percentage is
        // reset inside cancelAllDownloads() itself.
        QCOMPARE(spies.total.last().at(0).toInt(), 0);
        QVERIFY(QTest::qWaitFor([&]() { return spies.error.count() == 3; }, 10000));
        for (const auto &args : spies.error)
            QCOMPARE(args.at(1).value<CDowloadManager::DownloadError>(), CDowloadManager::CanceledError);
        // Delivering the three errors must not bring back a stale percentage.
        QCOMPARE(spies.total.last().at(0).toInt(), 0);
        QVERIFY(folderEntries(dir).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that the network code and
// the queued signals need, without a display.
QTEST_GUILESS_MAIN(tst_downloader)
#include "tst_downloader.moc"
