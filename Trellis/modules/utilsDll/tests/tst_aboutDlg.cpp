/*
 * Tests the about box: its fixed texts, the licence files it shows as escaped HTML, and when it
 * closes. Each test fills a fresh folder and only then makes the box, which reads the folder on
 * construction. Up to two files land in the first notice label; with more, a reader thread
 * delivers the rest, which become further labels once the event loop runs. Checks on those later
 * labels therefore poll, while checks on the first label can follow the constructor directly.
 */
#include "AboutDlg.h"
#include "LicensesDownloadThread.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <functional>

namespace {

// A failing QVERIFY returns from this helper only: the test is marked as failed but its body runs
// on. The file is closed on return, so the content is on disk before a box is made.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The notice labels all carry the same object name. Index 0 is the label the box is built with;
// the later ones follow in the order they were added, which the tests rely on when they compare
// texts by position.
QStringList labelTexts(CAboutDlg *box)
{
    QStringList texts;
    const QList<QLabel *> labels = box->findChildren<QLabel *>(QStringLiteral("lbVisitOrvanePatentsPage"));
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

// Calls `seen` for each event of one type that reaches `target`, before the target handles it.
class CEventWatch : public QObject
{
public:
    CEventWatch(QObject *target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        // The filter runs in the target's thread, ahead of the target's own handler, so `seen`
        // finds the state from before the event took effect.
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        // False lets the event go on to the target; true would swallow it and the box would never
        // be painted.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Stands between two files. A file "a\n" followed by another gives "a<br>", then this, and the
// next text starts with a "<br>" of its own if it is in the same label.
const QString kSeparator = QStringLiteral("<br>") + QString(54, QLatin1Char('*')) + QStringLiteral("<br>");

} // namespace

class TestAboutDlg : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. The reset deletes the previous folder with its files, so no
    // test sees the licences of another.
    void init()
    {
        m_folder.reset(new QTemporaryDir);
        setLicensesDirName(m_folder->path());
    }

    void textsOfTheBox()
    {
        QScopedPointer<CAboutDlg> box(new CAboutDlg);
        QCOMPARE(box->windowTitle(), QStringLiteral("About Orvane Lineavo 3"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("aboutLabel"))->text(),
                 QStringLiteral("Version 3.1.4 / Build 251 / 64 bit"));
        QVERIFY(box->findChild<QLabel *>(QStringLiteral("lbVisitOrvaneHomePage"))->text().contains(QLatin1String("https://")));
        // value(0) yields an empty string when there is no label, so the test fails at the next
        // check instead of reading past the list.
        const QString notice = labelTexts(box.data()).value(0);
        QVERIFY(notice.contains(QLatin1String("Orvane Lineavo")));
        QVERIFY(!notice.contains(QLatin1String("%1")));
        QCOMPARE(box->size(), QSize(540, 508));

        QLabel *product = box->findChild<QLabel *>(QStringLiteral("label_1"));
        // An empty name must not leave a trailing space behind the product title.
        box->updateProductName(QString());
        QCOMPARE(product->text(), QStringLiteral("Orvane Lineavo 3"));
        box->updateProductName(QStringLiteral("Trial"));
        QCOMPARE(product->text(), QStringLiteral("Orvane Lineavo 3 Trial"));
    }

    void lineByLineAndEscaped()
    {
        // Each newline turns into one "<br>", so the empty line gives two in a row:
        // "x<br><br>y<br>". The second file checks that an upper-case suffix counts and that the
        // order ignores case, as "B" would sort before "a" by character code.
        writeFile(m_folder->filePath("a.txt"), "x\n\ny\n");
        writeFile(m_folder->filePath("B.TXT"), "Copyright <name of author>\nsee <https://www.gnu.org/licenses/>\n");
        writeFile(m_folder->filePath(".hidden.txt"), "hidden");
        writeFile(m_folder->filePath("notes.md"), "markdown-notes");
        QScopedPointer<CAboutDlg> box(new CAboutDlg);
        // Two files fit into the first label, so no reader thread is started.
        QVERIFY(!box->findChild<LicensesDownloadThread *>());
        const QString notice = labelTexts(box.data()).value(0);
        const QString expectedTail = QStringLiteral("x<br><br>y<br>") + kSeparator + QStringLiteral("<br>")
            + QStringLiteral("Copyright &lt;name of author&gt;<br>see &lt;https://www.gnu.org/licenses/&gt;<br>");
        QVERIFY2(notice.endsWith(expectedTail), qPrintable(notice));
        QVERIFY(!notice.contains(QLatin1String("hidden")));
        QVERIFY(!notice.contains(QLatin1String("markdown-notes")));
    }

    void laterFilesArriveAsLabels()
    {
        for (const char *name : {"a", "b", "c", "d", "e"})
            writeFile(m_folder->filePath(QString::fromLatin1(name) + ".txt"), QByteArray(name) + "\n");
        QScopedPointer<CAboutDlg> box(new CAboutDlg);
        // The separator after b is there already, because c is known to follow.
        QVERIFY(labelTexts(box.data()).value(0).endsWith(QStringLiteral("a<br>") + kSeparator + QStringLiteral("<br>b<br>")
                                                         + kSeparator));
        // Five files make four labels: a and b share the first, and c, d and e get one each. The
        // last text ends without a separator.
        QTRY_COMPARE(labelTexts(box.data()).size(), 4);
        const QStringList texts = labelTexts(box.data());
        QCOMPARE(texts.mid(1), (QStringList{QStringLiteral("c<br>") + kSeparator, QStringLiteral("d<br>") + kSeparator,
                                            QStringLiteral("e<br>")}));
    }

    // Texts the reader has handed over by the time the box is shown wait for
    // its first paint: their labels follow it, and the box never leaves out one.
    void paintsBeforeTheLaterLabels()
    {
        // Eight files: two go into the first label and six through the reader, which makes the
        // seven labels expected at the end.
        for (int i = 0; i < 8; ++i)
            writeFile(m_folder->filePath(QStringLiteral("f%1.txt").arg(i)), QByteArray("line\n").repeated(200));
        QPointer<CAboutDlg> box(new CAboutDlg);
        auto *reader = box->findChild<LicensesDownloadThread *>();
        QVERIFY(reader);
        // Every fileRead is queued before the box is first shown.
        QVERIFY(reader->wait(10000));
        // -1 means not painted yet. Only the first paint stores its count; later ones find a value
        // of 0 or more and leave it.
        int labelsAtFirstPaint = -1;
        CEventWatch watch(box, QEvent::Paint, [&]() {
            if (labelsAtFirstPaint < 0)
                labelsAtFirstPaint = labelTexts(box).size();
        });
        box->show();
        QTRY_VERIFY(labelsAtFirstPaint >= 0);
        QCOMPARE(labelsAtFirstPaint, 1);
        QTRY_COMPARE(labelTexts(box).size(), 7);
        delete box;
    }

    // A licence as long as Qt's is not one label, which the GUI thread would
    // lay out in one go: it comes in pieces of whole lines, each a fraction
    // of it, that together hold every line in order, the separator last.
    void longLicenceComesInPieces()
    {
        writeFile(m_folder->filePath("a.txt"), "a\n");
        writeFile(m_folder->filePath("b.txt"), "b\n");
        QByteArray licence;
        // Every seventh line is empty, starting with the first, so cuts can also fall next to
        // blank lines. The other lines hold "<", ">" and "&", whose escapes must survive the
        // cutting.
        for (int line = 0; licence.size() < 130 * 1024; ++line)
            licence += (line % 7 == 0) ? QByteArray("\n") : "Line " + QByteArray::number(line) + " of <the licence> & more\n";
        writeFile(m_folder->filePath("c.txt"), licence);
        writeFile(m_folder->filePath("d.txt"), "d\n");
        QPointer<CAboutDlg> box(new CAboutDlg);
        box->show();
        QString expected = QString::fromLatin1(licence).toHtmlEscaped();
        expected.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        expected += kSeparator;
        QStringList pieces;
        // The list is read anew on each poll, without the first label, which holds a and b. The
        // text of d comes last, so its arrival means that every piece of c is there. The size
        // check comes first because last() needs a list that isn't empty.
        QTRY_VERIFY_WITH_TIMEOUT((pieces = labelTexts(box).mid(1)).size() > 1
                                     && pieces.last() == QStringLiteral("d<br>"), 20000);
        pieces.removeLast();
        QVERIFY2(pieces.size() >= 8, qPrintable(QString::number(pieces.size())));
        for (const QString &piece : qAsConst(pieces))
            QVERIFY2(piece.size() < expected.size() / 8, qPrintable(QString::number(piece.size())));
        // The "<br>" at a cut belongs to neither piece, so joining with "<br>" must give back the
        // whole text. A lost, doubled or split line would show here.
        QCOMPARE(pieces.join(QStringLiteral("<br>")), expected);
        // A piece without a tag still shows "&lt;" as "<".
        for (const QLabel *label : box->findChildren<QLabel *>(QStringLiteral("lbVisitOrvanePatentsPage")).mid(1))
            QCOMPARE(label->textFormat(), Qt::RichText);
        delete box;
    }

    // An empty first file must give neither a text nor a separator, so b stands alone as if it
    // were the only file.
    void emptyFirstFileLeavesNoTrace()
    {
        writeFile(m_folder->filePath("a.txt"), "");
        writeFile(m_folder->filePath("b.txt"), "b\n");
        QScopedPointer<CAboutDlg> box(new CAboutDlg);
        const QString notice = labelTexts(box.data()).value(0);
        QVERIFY(notice.endsWith(QLatin1String("b<br>")));
        QVERIFY(!notice.contains(QLatin1String("****")));
    }

    // The reader thread is stopped and waited for, however early the box goes.
    void closingWhileTheReaderRuns()
    {
        const QByteArray big(512 * 1024, 'l');
        // Two digits keep the order by name equal to the order by number. About 20 MB in all gives
        // the reader enough work to be still busy when the box is deleted.
        for (int i = 0; i < 40; ++i)
            writeFile(m_folder->filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), big + "\n");
        for (int round = 0; round < 3; ++round) {
            auto *box = new CAboutDlg;
            auto *reader = box->findChild<LicensesDownloadThread *>();
            QVERIFY(reader);
            // There is nothing to compare: Qt aborts the program when a QThread is destroyed while
            // it runs, so getting through all rounds is the result.
            delete box;
        }
    }

    void closesWhenDeactivatedAfterFirstShow()
    {
        QPointer<CAboutDlg> box(new CAboutDlg);
        // A deactivation before the first show must not close the box. After the show the same
        // event makes it close and delete itself, which the QPointer reveals by turning null.
        QEvent early(QEvent::WindowDeactivate);
        QApplication::sendEvent(box, &early);
        QVERIFY(box);
        box->show();
        QVERIFY(box->isVisible());
        QEvent late(QEvent::WindowDeactivate);
        QApplication::sendEvent(box, &late);
        QTRY_VERIFY(box.isNull());
    }

private:
    QScopedPointer<QTemporaryDir> m_folder;
};

QTEST_MAIN(TestAboutDlg)
#include "tst_aboutDlg.moc"
