/*
 * Replaces the alert presenter with one that collects titles and texts in a list, so the tests can
 * check which messages CErrStrings shows right after construction, after its texts are cleared,
 * and after they are translated again, without opening a dialog.
 */
#include "ErrStrings.h"

#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

namespace {

QList<QPair<QByteArray, QByteArray>> g_alerts;

void recordAlert(const QByteArray &title, const QByteArray &text)
{
    g_alerts.append({title, text});
}

} // namespace

class TestErrStrings : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_alerts.clear();
        CErrStrings::setAlertPresenter(&recordAlert);
    }
    // A null presenter detaches recordAlert(), so nothing is added to the list between tests.
    void cleanup() { CErrStrings::setAlertPresenter(nullptr); }

    void alertsRightAfterConstruction()
    {
        const CErrStrings texts;
        texts.ShowOutOfMemoryDialog();
        texts.ShowUnhandledExceptionDialog();
        texts.ShowOutOfMemoryInPhotoshopDialog();
        texts.ShowSmallFreeSpaceDialog();
        QCOMPARE(g_alerts.size(), 4);
        QCOMPARE(g_alerts.at(0).first, QByteArray("Error"));
        QCOMPARE(g_alerts.at(0).second, QByteArray("Out of memory. Program will be closed."));
        QCOMPARE(g_alerts.at(1).second, QByteArray("Unhandled exception. Program will be closed."));
        // Both places for the product name must be filled, leaving no % marker.
        QCOMPARE(g_alerts.at(2).second.count("Orvane Lineavo 3"), 2);
        QVERIFY(!g_alerts.at(2).second.contains('%'));
        QCOMPARE(g_alerts.at(3).second, QByteArray("Mac free space drive message"));
    }

    void clearedTextsShowNothingUntilRetranslated()
    {
        CErrStrings texts;
        texts.ClearData();
        texts.ShowOutOfMemoryDialog();
        texts.ShowUnhandledExceptionDialog();
        QVERIFY(g_alerts.isEmpty());
        texts.Retranslate();
        // Called twice to show that repeating it neither duplicates nor loses a text.
        texts.Retranslate();
        texts.ShowOutOfMemoryDialog();
        QCOMPARE(g_alerts.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestErrStrings)
#include "tst_errStrings.moc"
