// The folder breadcrumb on a real folder tree (layout, shortening, which
// folder a click opens, and that only existing folders leave it), the palette
// tool button's size hints and icons, and the styled combo box's wheel, item
// positions and popup window.
#include "ControlsTestSupport.h"
#include "FolderPathCtrl.h"
#include "HiDpiPaletteToolButton.h"
#include "RecordingLogger.h"
#include "StyledComboBox.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>

// Drives the widgets with synthetic mouse and wheel events and compares what they show, emit and
// measure with values worked out in the tests. One folder tree, built once in initTestCase under a
// temporary directory, is shared by the breadcrumb tests, so a test that renames a folder must put
// it back before it can fail. Expected texts and sizes are computed from the widget's own font
// metrics, which keeps them independent of the installed font. Table-driven tests take their rows
// from the matching _data slot, and declaring QMargins as a metatype lets it be a column there.
Q_DECLARE_METATYPE(QMargins)

namespace {

// The character that elidedText puts in place of what it cuts; finding it in a text shows that the
// text was shortened.
const QChar kEllipsis(0x2026);

// Turns a plain path into the text the breadcrumb shows: the leading slash stays and each later
// one becomes the separator text, so "/a/b" gives "/", "a", separator, "b". The first character is
// dropped unseen, so the text must begin with a slash.
QString framed(const QString &text)
{
    return QLatin1Char('/') + text.mid(1).replace(QLatin1Char('/'), CFolderPathCtrl::separatorText());
}

// Two blanks for each slash, so "/a/b" gives four. The shortening test adds their width to the
// limit it passes, because the control is expected to set that much aside before it shares out the
// rest.
QString blanksFor(const QString &path)
{
    return QString(2 * path.count(QLatin1Char('/')), QLatin1Char(' '));
}

// A breadcrumb inside a shown window, so that clicks reach a visible control and positions map to
// the screen. The control is created before show() and thus appears together with its parent.
struct Crumb
{
    Crumb()
    {
        window.resize(900, 60);
        ctrl = new CFolderPathCtrl(&window);
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }

    QFontMetrics metrics() const { return QFontMetrics(ctrl->font()); }

    // Sends a move without buttons before the click, since mouseClick delivers just the press and
    // the release and the control would otherwise not have seen the pointer arrive at x. The
    // height is halved to stay within the text line.
    void releaseAt(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at(x, ctrl->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, ctrl->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ctrl, &move);
        QTest::mouseClick(ctrl, button, Qt::NoModifier, at);
    }

    // Clicks midway between the segment's edges: left 10 and right 30 give x = 20. The index must
    // be valid, as at() does no recovery.
    void clickSegment(int i)
    {
        const CFolderPathCtrl::FolderPathSegment s = ctrl->segments().at(i);
        releaseAt((s.left + s.right) / 2);
    }

    QWidget window;
    // Owned by window through the parent link, so it must not be deleted here.
    CFolderPathCtrl *ctrl = nullptr;
};

// Writes a 24 by 24 square of one colour, so that a single pixel tells which icon was painted. The
// file is flushed and closed when the QFile goes out of scope on return, and it lasts as long as
// the caller's directory object.
QString svgFile(const QTemporaryDir &dir, const QString &name, const char *colour)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                          "<rect width='24' height='24' fill='")
               + colour + "'/></svg>");
    return path;
}

// Deriving from the delegate opens up initStyleOption, which Qt keeps protected, so the position
// can be read without painting a view.
class PositionProbe : public CStyledComboBoxDelegate
{
public:
    // A fresh option starts with the position Invalid, so that value comes back unless
    // initStyleOption sets another.
    QStyleOptionViewItem::ViewItemPosition positionOf(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.viewItemPosition;
    }
};

} // namespace

class TestBreadcrumbAndButtons : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot first, and a failed check here keeps the test slots from running. The
    // looks are loaded before any widget exists.
    void initTestCase()
    {
        ControlsTest::loadLooks();
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/Users");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/me/Documents/Photos/Summer")));
        // Opening for writing is enough to create the file; it stays empty and serves as a path
        // that exists but is no folder.
        QFile file(m_root + QStringLiteral("/me/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void pathThatFits_data()
    {
        QTest::addColumn<QString>("relative"); // to the tree's root
        QTest::addColumn<QString>("shown");
        QTest::newRow("folder") << "/me/Documents" << "/me/Documents";
        // The extra slashes vanish from the display, yet the last segment is still expected to
        // open the path with them.
        QTest::newRow("trailing separators") << "/me/Documents//" << "/me/Documents";
    }
    // A limit of 5000 is meant to leave the path uncut, hence no tooltip and a control exactly as
    // large as its text. Each segment is then clicked in turn, and the recorded URLs must be the
    // growing prefixes of the path.
    void pathThatFits()
    {
        QFETCH(QString, relative);
        QFETCH(QString, shown);
        Crumb c;
        const QString path = m_root + relative;
        c.ctrl->setPath(path, 5000);
        const QString text = framed(m_root + shown);
        QCOMPARE(c.ctrl->displayText(), text);
        QVERIFY(c.ctrl->toolTip().isEmpty());
        QCOMPARE(c.ctrl->size(), c.metrics().size(Qt::TextSingleLine, text));
        // For "/tmp/x/Users" this gives "tmp", "x" and "Users". The slash removed here belongs to
        // the first segment, which is why that one is compared with it put back.
        const QStringList names = (m_root + shown).mid(1).split(QLatin1Char('/'));
        QCOMPARE(c.ctrl->segments().size(), names.size());
        QCOMPARE(c.ctrl->segments().first().text, QLatin1Char('/') + names.first());

        QSignalSpy activated(c.ctrl, &CFolderPathCtrl::linkActivated);
        for (int i = 0; i < names.size(); ++i)
            c.clickSegment(i);
        QCOMPARE(activated.count(), names.size());
        // Stops before the last name, which is compared separately. For "/tmp/x/Users", i = 1
        // joins two names and expects "/tmp/x".
        for (int i = 0; i + 1 < names.size(); ++i)
            QCOMPARE(activated.at(i).at(0).toUrl(),
                     QUrl::fromLocalFile(QLatin1Char('/') + names.mid(0, i + 1).join(QLatin1Char('/'))));
        // The last segment opens the path as given.
        QCOMPARE(activated.last().at(0).toUrl(), QUrl::fromLocalFile(path));
    }

    // With no names after the slash, the slash itself becomes the one segment and has to be
    // clickable.
    void rootFolder()
    {
        Crumb c;
        c.ctrl->setPath(QStringLiteral("/"), 500);
        QCOMPARE(c.ctrl->displayText(), QStringLiteral("/"));
        QCOMPARE(c.ctrl->segments().size(), 1);
        QSignalSpy activated(c.ctrl, &CFolderPathCtrl::linkActivated);
        c.clickSegment(0);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toUrl(), QUrl::fromLocalFile(QStringLiteral("/")));
    }

    // The path must be resolved while setPath runs: the working directory is already restored when
    // folderPath is read.
    void relativePathMadeAbsolute()
    {
        Crumb c;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_root));
        c.ctrl->setPath(QStringLiteral("me/Documents"), 5000);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the later tests in the wrong directory.
        QDir::setCurrent(cwd);
        QCOMPARE(c.ctrl->folderPath(), m_root + QStringLiteral("/me/Documents"));
        QCOMPARE(c.ctrl->displayText(), framed(m_root + QStringLiteral("/me/Documents")));
    }

    // The path is split into a head, up to and including the last slash, and a tail, the last
    // name. The rule column names the part that is expected to be cut, and the test checks with
    // the real font that each row meets the conditions for its rule.
    void shortening_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("available"); // A; -1: maxWidth 0
        QTest::addColumn<QString>("rule");
        const QString longName = QStringLiteral("A folder with a rather long name, longer than the space");
        QTest::newRow("tail stays whole") << "/deep/folder/structure/with/many/levels/" << "Photos" << 120
                                          << "head";
        QTest::newRow("head of at most 49 stays whole") << "/a/" << longName << 160 << "tail";
        QTest::newRow("both shortened") << "/deep/folder/structure/with/many/levels/" << longName << 160
                                        << "both";
        QTest::newRow("A below 50 is 50") << "/deep/folder/structure/with/many/levels/" << longName << -1
                                          << "both";
    }
    // Recomputes the sharing of the available width A between head and tail. A tail narrower than
    // A - 50 stays whole and the head gets the rest; otherwise a head of at most 49 stays whole
    // and the tail gets the rest; otherwise the head gets 50 and the tail A - 50.
    void shortening()
    {
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(int, available);
        QFETCH(QString, rule);
        Crumb c;
        const QFontMetrics fm = c.metrics();
        const QString path = head + tail;
        // The long head has seven slashes, so the width of 14 blanks is added to A in the next
        // call.
        const int blanks = fm.horizontalAdvance(blanksFor(path));
        c.ctrl->setPath(path, available < 0 ? 0 : available + blanks);
        const int a = available < 0 ? 50 : available;
        const int wH = fm.horizontalAdvance(head);
        const int wT = fm.horizontalAdvance(tail);
        // If the path fitted, nothing would be shortened and the row would prove nothing.
        QVERIFY(wH + wT > a);
        QString expected;
        if (rule == QLatin1String("head")) {
            // With A = 120 the tail must be narrower than 70, which leaves the head more than 50.
            QVERIFY(wT < a - 50);
            expected = fm.elidedText(head, Qt::ElideMiddle, a - wT) + tail;
        } else if (rule == QLatin1String("tail")) {
            // With A = 160 the tail needs 110 or more, and a head of at most 49 leaves it at least
            // 111.
            QVERIFY(wT >= a - 50 && wH <= 49);
            expected = head + fm.elidedText(tail, Qt::ElideMiddle, a - wH);
        } else {
            QVERIFY(wT >= a - 50 && wH > 49);
            // A = 160 gives 50 to the head and 110 to the tail; A = 50 leaves the tail a width of
            // 0.
            expected = fm.elidedText(head, Qt::ElideMiddle, 50) + fm.elidedText(tail, Qt::ElideMiddle, a - 50);
        }
        QVERIFY(expected.contains(kEllipsis));
        // Slashes are replaced after the shortening, so those lost in the cut get no separator.
        QCOMPARE(c.ctrl->displayText(), framed(expected));
        QCOMPARE(c.ctrl->toolTip(), QDir::toNativeSeparators(path));
    }

    // A cut segment's text no longer names a folder, so the click must be resolved through the
    // full path. The same segment is clicked twice, first with its folder in place and then with
    // the folder renamed.
    void shortenedSegmentOpensRealFolder()
    {
        // Widths are found at which the shortened head cuts into "Documents",
        // as in me…os standing for me/Documents/Photos.
        Crumb c;
        const QString path = m_root + QStringLiteral("/me/Documents/Photos/Summer");
        int shortened = -1;
        // The loop ends as soon as a width matches, so the control keeps the layout that the found
        // index refers to.
        for (int width = 40; width < 2000 && shortened < 0; width += 2) {
            c.ctrl->setPath(path, width);
            const QList<CFolderPathCtrl::FolderPathSegment> segments = c.ctrl->segments();
            for (int i = 0; i + 1 < segments.size(); ++i) {
                // The part after the first ellipsis, empty if the segment has none.
                const QString after = segments.at(i).text.section(kEllipsis, 1);
                // Accepts an ending such as "ents" but not "nts", which is too short, nor the
                // whole "Documents", where the cut would not run through the name. Photos has to
                // follow uncut, so that the segment surely ends at Documents.
                if (segments.at(i).text.contains(kEllipsis) && after.size() >= 4
                    && QStringLiteral("Documents").endsWith(after) && after != QLatin1String("Documents")
                    && segments.at(i + 1).text == QLatin1String("Photos"))
                    shortened = i;
            }
        }
        QVERIFY2(shortened >= 0, "no width shortens the head inside Documents");
        QSignalSpy activated(c.ctrl, &CFolderPathCtrl::linkActivated);
        {
            // Lives in its own block, so that it is gone before the second closer is created for
            // the click that should bring up a box.
            ControlsTest::MessageBoxCloser unexpected;
            c.clickSegment(shortened);
            QVERIFY2(unexpected.closed == 0, qPrintable(c.ctrl->displayText()));
        }
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toUrl(), QUrl::fromLocalFile(m_root + QStringLiteral("/me/Documents")));

        // Gone since it was shown: the user is told, nothing is opened.
        QVERIFY(QDir(m_root + QStringLiteral("/me")).rename(QStringLiteral("Documents"), QStringLiteral("Moved")));
        // Created before the click so that what the failed lookup logs is counted.
        CRecordingLogger log;
        ControlsTest::MessageBoxCloser closer;
        c.clickSegment(shortened);
        // Renamed back before any check on the click, since a failing check returns and the other
        // tests need Documents.
        QVERIFY(QDir(m_root + QStringLiteral("/me")).rename(QStringLiteral("Moved"), QStringLiteral("Documents")));
        QCOMPARE(closer.closed, 1);
        QVERIFY(closer.text.startsWith(QStringLiteral("The selected folder could not be found")));
        // Still the one signal from the first click.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(log.count(QStringLiteral("ASSERT_X in")), 1);
    }

    void onlyExistingFoldersAreOpened_data()
    {
        QTest::addColumn<QString>("relative");
        // Counted from the end because the depth of the temporary directory varies: 1 is the last
        // segment, 2 the one before it.
        QTest::addColumn<int>("segmentFromEnd");
        QTest::newRow("missing folder") << "/gone/deeper" << 2;
        QTest::newRow("missing last folder") << "/me/gone" << 1;
        // The receiver hands the URL to the system's open service.
        QTest::newRow("a file") << "/me/notes.txt" << 1;
    }
    // A file is refused in the same way as a missing folder: one message box and no signal.
    void onlyExistingFoldersAreOpened()
    {
        QFETCH(QString, relative);
        QFETCH(int, segmentFromEnd);
        Crumb c;
        c.ctrl->setPath(m_root + relative, 5000);
        QSignalSpy activated(c.ctrl, &CFolderPathCtrl::linkActivated);
        ControlsTest::MessageBoxCloser closer;
        c.clickSegment(c.ctrl->segments().size() - segmentFromEnd);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(closer.closed, 1);
        QCOMPARE(closer.text, QStringLiteral("The selected folder could not be found. Please check that the folder "
                                             "was not moved and that the disk is connected."));
    }

    // Segments 1 and 2 always exist here: the temporary directory adds at least one name, followed
    // by Users, me and Documents.
    void clicksThatDoNothing()
    {
        Crumb c;
        c.ctrl->setPath(m_root + QStringLiteral("/me/Documents"), 5000);
        const QList<CFolderPathCtrl::FolderPathSegment> segments = c.ctrl->segments();
        QSignalSpy activated(c.ctrl, &CFolderPathCtrl::linkActivated);
        // On the separator between two segments.
        c.releaseAt((segments.at(1).right + segments.at(2).left) / 2);
        // The right button on a segment.
        const CFolderPathCtrl::FolderPathSegment s = segments.at(1);
        c.releaseAt((s.left + s.right) / 2, Qt::RightButton);
        QCOMPARE(activated.count(), 0);
    }

    // The expected sizes are sums. With text under a 30 pixel icon, 38 is added to the text
    // height; padding of 2, 1, 4 and 7 adds 2 + 4 = 6 to the width and 1 + 7 to the height, making
    // 46. Without text the height is 37, or 44 with 7 below.
    void paletteSizeHint_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("icon");
        QTest::addColumn<QMargins>("padding");
        QTest::addColumn<QSize>("extra"); // added to the text size, or the whole hint without text
        QTest::newRow("beside") << int(Qt::ToolButtonTextBesideIcon) << "Level" << QSize(16, 16) << QMargins()
                                << QSize(8 + 16, 16);
        QTest::newRow("beside, padding ignored") << int(Qt::ToolButtonTextBesideIcon) << "Level" << QSize(16, 16)
                                                 << QMargins(3, 3, 3, 3) << QSize(8 + 16, 16);
        QTest::newRow("under, no text") << int(Qt::ToolButtonTextUnderIcon) << "" << QSize(30, 30) << QMargins()
                                        << QSize(30, 37);
        QTest::newRow("under, no text, padding") << int(Qt::ToolButtonTextUnderIcon) << "" << QSize(30, 30)
                                                 << QMargins(0, 0, 0, 7) << QSize(30, 44);
        QTest::newRow("under, text") << int(Qt::ToolButtonTextUnderIcon) << "Images" << QSize(30, 30) << QMargins()
                                     << QSize(0, 38);
        QTest::newRow("under, text, padding") << int(Qt::ToolButtonTextUnderIcon) << "Images" << QSize(30, 30)
                                              << QMargins(2, 1, 4, 7) << QSize(6, 46);
    }
    // Sets up a button from the row and compares its hint with the measured text plus the extra
    // size.
    void paletteSizeHint()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        QFETCH(QSize, icon);
        QFETCH(QMargins, padding);
        QFETCH(QSize, extra);
        CHiDpiPaletteToolButton button;
        button.setToolButtonStyle(Qt::ToolButtonStyle(style));
        button.setText(text);
        QPixmap pixmap(icon);
        // A new pixmap has undefined content until it is filled.
        pixmap.fill(Qt::white);
        button.setIcon(QIcon(pixmap));
        button.setIconSize(icon);
        // Rows with null margins leave the button's own default padding in force.
        if (!padding.isNull())
            button.setPadding(padding.left(), padding.top(), padding.right(), padding.bottom());
        // Applies the style and its font now, so that the text is measured below with the font the
        // hint uses.
        button.ensurePolished();
        if (text.isEmpty()) {
            QCOMPARE(button.sizeHint(), extra);
            return;
        }
        const QSize t = button.fontMetrics().size(Qt::TextShowMnemonic, text);
        // Stacked, the wider of text and icon decides the width: a text 42 wide over a 30 pixel
        // icon with 6 of padding gives 48. Side by side, the extra size is simply added to the
        // text.
        if (style == Qt::ToolButtonTextUnderIcon)
            QCOMPARE(button.sizeHint(), QSize(qMax(t.width(), icon.width()) + extra.width(), t.height() + extra.height()));
        else
            QCOMPARE(button.sizeHint(), t + extra);
    }

    void paletteDefaults()
    {
        CHiDpiPaletteToolButton button;
        QCOMPARE(button.normalTextColor(), QColor(QStringLiteral("#777777")));
        QCOMPARE(button.hoverTextColor(), QColor(QStringLiteral("#aaaaaa")));
        QCOMPARE(button.pressedTextColor(), QColor(QStringLiteral("#555555")));
        QCOMPARE(button.padding(), QMargins());
        QCOMPARE(button.iconOpacity(), 1.0);
    }

    // A checked button without a checked icon must not fall back to the red one, and at half
    // opacity the red mixes with what lies behind it; both count as "other".
    void paletteIcons_data()
    {
        QTest::addColumn<bool>("withChecked");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<QString>("centre"); // "red", "blue", "other"
        QTest::newRow("unchecked") << true << false << 1.0 << "red";
        QTest::newRow("checked") << true << true << 1.0 << "blue";
        QTest::newRow("checked without its icon") << false << true << 1.0 << "other";
        QTest::newRow("half opacity") << true << false << 0.5 << "other";
    }
    void paletteIcons()
    {
        QFETCH(bool, withChecked);
        QFETCH(bool, checked);
        QFETCH(qreal, opacity);
        QFETCH(QString, centre);
        QTemporaryDir dir;
        CHiDpiPaletteToolButton button;
        button.setCheckable(true);
        button.setFixedSize(40, 28);
        button.setNormalIconFilePath(svgFile(dir, QStringLiteral("idle.svg"), "#ff0000"),
                                     withChecked ? svgFile(dir, QStringLiteral("selected.svg"), "#0000ff") : QString(),
                                     QSize(24, 24));
        button.setIconOpacity(opacity);
        button.setChecked(checked);
        // The middle of the 40 by 28 button. A centred 24 by 24 icon covers x from 8 to 32 and y
        // from 2 to 26, so this pixel lies well inside it.
        const QColor seen = button.grab().toImage().pixelColor(20, 14);
        if (centre == QLatin1String("red"))
            QCOMPARE(seen, QColor(Qt::red));
        else if (centre == QLatin1String("blue"))
            QCOMPARE(seen, QColor(Qt::blue));
        else
            QVERIFY2(seen != QColor(Qt::red) && seen != QColor(Qt::blue), qPrintable(seen.name()));
    }

    // An empty path leaves the icon file as it was, while the size passed with it still takes
    // effect.
    void emptyNormalPathKeepsIcon()
    {
        QTemporaryDir dir;
        CHiDpiPaletteToolButton button;
        button.setFixedSize(40, 28);
        const QString idle = svgFile(dir, QStringLiteral("idle.svg"), "#ff0000");
        button.setNormalIconFilePath(idle, QString(), QSize(24, 24));
        button.setNormalIconFilePath(QString(), QString(), QSize(8, 8));
        QCOMPARE(button.normalIconFilePath(), idle);
        QCOMPARE(button.property("normalIconFilePath").toString(), idle);
        const QImage image = button.grab().toImage();
        // Still the red icon, now in the new, smaller rectangle.
        QCOMPARE(image.pixelColor(20, 14), QColor(Qt::red));
        // A centred 8 pixel icon covers x from 16 to 24, so x = 10 is now outside; the former 24
        // pixel icon covered it from 8 on.
        QVERIFY(image.pixelColor(10, 14) != QColor(Qt::red));
    }

    // A positive delta moves towards row 0 and a negative one towards the end; 120 is one notch of
    // a usual wheel. Where no enabled row lies in that direction, the current row stays.
    void comboWheel_data()
    {
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        const QList<bool> middleOff{true, false, true};
        QTest::newRow("up skips a disabled row") << middleOff << 2 << 120 << 0;
        QTest::newRow("up at the top") << middleOff << 0 << 120 << 0;
        QTest::newRow("down skips a disabled row") << middleOff << 0 << -120 << 2;
        QTest::newRow("down over disabled rows only") << QList<bool>{true, false, false} << 0 << -120 << 0;
        QTest::newRow("no delta") << middleOff << 2 << 0 << 2;
    }
    // The box takes the wheel event even when the row does not change, but it reports an
    // activation only for a real change.
    void comboWheel()
    {
        QFETCH(QList<bool>, enabled);
        QFETCH(int, current);
        QFETCH(int, delta);
        QFETCH(int, expected);
        CStyledComboBox box;
        auto *model = new QStandardItemModel(&box);
        for (int i = 0; i < enabled.size(); ++i) {
            auto *item = new QStandardItem(QString(QChar('A' + i)));
            item->setEnabled(enabled.at(i));
            model->appendRow(item);
        }
        box.setModel(model);
        box.setCurrentIndex(current);
        QSignalSpy byRow(&box, QOverload<int>::of(&QComboBox::activated));
        QSignalSpy byText(&box, &QComboBox::textActivated);
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Events start out accepted, so this is what makes the later isAccepted check prove
        // anything.
        wheel.ignore();
        QCoreApplication::sendEvent(&box, &wheel);
        QVERIFY(wheel.isAccepted());
        QCOMPARE(box.currentIndex(), expected);
        // Going from 2 to 0 over a disabled row is one step and one signal of each kind, not two.
        const int emitted = expected != current ? 1 : 0;
        QCOMPARE(byRow.count(), emitted);
        QCOMPARE(byText.count(), emitted);
        if (emitted) {
            QCOMPARE(byRow.at(0).at(0).toInt(), expected);
            QCOMPARE(byText.at(0).at(0).toString(), box.itemText(expected));
        }
    }

    // While the list is open the box must leave the wheel alone. Row 1 is current and the delta
    // points up, so a step would show as row 0.
    void comboWheelWhilePopupOpen()
    {
        CStyledComboBox box;
        box.addItems({QStringLiteral("A"), QStringLiteral("B")});
        box.setCurrentIndex(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showPopup();
        QTRY_VERIFY(box.view()->window()->isVisible());
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.ignore();
        // Calls event() directly, so the accepted flag shows the box's own answer and not the
        // outcome of the application's delivery.
        box.event(&wheel);
        QVERIFY(!wheel.isAccepted());
        QCOMPARE(box.currentIndex(), 1);
        box.hidePopup();
    }

    // The position follows from the row and the row count: a single row is OnlyOne, and three rows
    // give Beginning, Middle and End. An invalid index has no position.
    void comboItemPositions()
    {
        PositionProbe probe;
        QStandardItemModel one;
        one.appendRow(new QStandardItem(QStringLiteral("only")));
        QCOMPARE(probe.positionOf(one.index(0, 0)), QStyleOptionViewItem::OnlyOne);
        QStandardItemModel three;
        for (const char *text : {"a", "b", "c"})
            three.appendRow(new QStandardItem(QString::fromLatin1(text)));
        QCOMPARE(probe.positionOf(three.index(0, 0)), QStyleOptionViewItem::Beginning);
        QCOMPARE(probe.positionOf(three.index(1, 0)), QStyleOptionViewItem::Middle);
        QCOMPARE(probe.positionOf(three.index(2, 0)), QStyleOptionViewItem::End);
        QCOMPARE(probe.positionOf(QModelIndex()), QStyleOptionViewItem::Invalid);
    }

    // The popup is opened twice, since the window flags and attributes have to hold on reopening
    // as well as the first time.
    void comboPopupStaysFrameless()
    {
        CStyledComboBox box;
        box.addItems({QStringLiteral("A"), QStringLiteral("B")});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (int i = 0; i < 2; ++i) {
            box.showPopup();
            // The view sits inside a container widget, and that container is the popup window that
            // carries the flags.
            QWidget *popup = box.view()->parentWidget();
            QTRY_VERIFY(popup->isVisible());
            QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
            QVERIFY(popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
            QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
            QVERIFY(popup->testAttribute(Qt::WA_MacNoShadow));
            box.hidePopup();
            // Waits until the popup is really hidden, so that the next round tests a new opening.
            QTRY_VERIFY(!popup->isVisible());
        }
    }

private:
    // Removes the whole tree from disk when the test object is destroyed.
    QTemporaryDir m_dir;
    // The Users folder inside m_dir, without a trailing slash; empty until initTestCase has run.
    QString m_root;
};

// The application object comes first because widgets cannot exist without it. The fixed 96 DPI
// keeps font sizes in pixels from following the screen, and the result of qExec becomes the exit
// code, which is 0 when no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBreadcrumbAndButtons tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_breadcrumbAndButtons.moc"
