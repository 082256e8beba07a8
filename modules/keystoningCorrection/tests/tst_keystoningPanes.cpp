// The keystoning panes over a recording host: the settings pane's tool
// buttons, automatic mode, button states and own state; the tool pane's
// colour pickers, layout and data; the line colours kept in the settings.
#include "AppStyleSheets.h"
#include "CKeystoningCorrection.h"
#include "CKeystoningSettings.h"
#include "CKeystoningToolPane.h"
#include "CEParameterKeys.h"
#include "ColorBubbleCESlider.h"
#include "HiDpiPaletteToolButton.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "StyledComboBox.h"
#include "ViewTestSupport.h"

#include <QtCore/QDataStream>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QColorDialog>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// A loaded picture whose automatic values are available or not, at a
// settable rotation; records the kinds it was asked for.
class PaneEngine : public FakeEngine
{
public:
    bool isPictureLoaded() const override { return loaded; }
    int currentImageRotation() const override { return rotation; }
    // The returned value is an empty QVariant even when bAvailable is set to true, so tests can
    // judge only which kind was asked for and what the pane then sent to the host.
    QVariant getAutoValue(int type, bool *bAvailable) override
    {
        askedKinds.append(type);
        if (bAvailable)
            *bAvailable = autoAvailable;
        return QVariant();
    }
    bool loaded = true;
    bool autoAvailable = true;
    int rotation = 0;
    // Kept in the order of asking and never cleared here, so comparing the whole list also proves
    // that nothing was asked twice.
    QList<int> askedKinds;
};

// State travels as a string-to-QVariant map streamed by QDataStream. The same helper feeds the
// module's deserialize and the pane's deserializeOwnState. No stream version is set, so the bytes
// follow the default of the Qt in use.
QByteArray stateBytes(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

// The on/off flag is streamed by itself into its own byte array. setModule then stores that array
// as the value of "baseCorrection", so it is a stream nested inside the outer map.
QByteArray enabledBytes(bool enabled)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << enabled;
    return bytes;
}

// A module wired to a recording host and engine, together with the settings pane it created. Each
// test, and each data row, builds its own, so recorded activities and button states do not carry
// over; only the settings outlive it.
struct Fixture
{
    Fixture()
    {
        // The engine goes into the host first, then the host into the module, and only then is the
        // pane created, so the pane never starts on a module without a host. The qobject_cast
        // leaves pane null if the module returns another widget type.
        host.engine = &engine;
        module.setCorrectionModuleHost(&host);
        pane.reset(qobject_cast<CKeystoningSettings *>(module.createSettingsWidget(nullptr)));
    }
    // The module in `mode`, on or off.
    void setModule(int mode, bool enabled)
    {
        module.deserialize(stateBytes({{QStringLiteral("keystoningCorrectionMode"), mode},
                                       {QStringLiteral("baseCorrection"), enabledBytes(enabled)}}),
                           true);
        // The pane is told about the new state by hand. Calling by name through the meta-object
        // also reaches a slot that is not public, and because the pane lives in the same thread it
        // has finished when the call returns.
        QMetaObject::invokeMethod(pane.get(), "modulesStateWasChanged");
    }
    // Searches the whole child tree by object name and gives null when the name is absent. Callers
    // use the result without a check, so a renamed button in the form shows up as a crash here.
    QToolButton *button(const char *name) const { return pane->findChild<QToolButton *>(QLatin1String(name)); }
    // Joins each activity and its argument with one space. An activity with an empty argument
    // therefore keeps a trailing space, which is why expected lists contain texts such as
    // "CorrectionCancel ".
    QStringList activities() const
    {
        QStringList out;
        for (const FakeHost::Activity &a : host.activities)
            out << a.activity + QLatin1Char(' ') + a.argument;
        return out;
    }

    // The order of these members matters: they are destroyed from last to first, so the pane goes
    // before the module it came from, and the module before the host and engine it points to.
    PaneEngine engine;
    FakeHost host;
    CKeystoningCorrection module;
    std::unique_ptr<CKeystoningSettings> pane;
};

// Presses a swatch; the colour dialog that opens is answered with `answer`
// (an invalid colour cancels it). Returns whether the press was consumed.
bool pickWith(QWidget *swatch, const QColor &answer, Qt::MouseButton button = Qt::LeftButton)
{
    // Queued before the press is sent, because a modal dialog runs its own event loop inside
    // sendEvent and the code after it waits until the dialog closes. The timer fires in that inner
    // loop and answers the dialog.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (answer.isValid()) {
            // The colour must be current before accept(), since accepting the dialog takes the
            // current colour as the selected one.
            dialog->setCurrentColor(answer);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
    // Both parts are needed: sendEvent reports whether the event was handled, while the accepted
    // flag is cleared by a widget that leaves the press to its parent, as the plain QWidget
    // handler does.
    const bool accepted = QApplication::sendEvent(swatch, &press) && press.isAccepted();
    // If the press opened no dialog, the timer is still waiting. It runs here, finds no modal
    // colour dialog and returns, so it cannot answer a dialog opened by a later call.
    QCoreApplication::processEvents();
    return accepted;
}

// Reads the colour actually painted on the label instead of asking the pane. The pixmap must be at
// least 10 by 10 pixels for (9, 9) to exist. A label without a pixmap gives an invalid colour, so
// the comparison fails cleanly.
QColor swatchColour(const QWidget *root, const char *name)
{
    const QLabel *label = root->findChild<QLabel *>(QLatin1String(name));
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QColor() : QColor(pixmap.toImage().pixel(9, 9));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The exceptions are initTestCase,
// which runs once before the others, init, which runs before every test and every data row, and
// the slots ending in _data, which fill the rows for the test of the same name.
class KeystoningPanesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A QVariant can stream a custom type only after its stream operators are registered under
        // the type's name, so this has to come before any test saves or restores state.
        qRegisterMetaType<QVector<QPointF>>("ToolPoints");
        qRegisterMetaTypeStreamOperators<QVector<QPointF>>("ToolPoints");
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        // pickWith finds the dialog as a Qt widget and sets its colour directly, so the platform's
        // own picker must not take its place.
        CKeystoningToolPane::setColorDialogOptions(QColorDialog::DontUseNativeDialog);
    }
    void init()
    {
        // Line colours outlive a test because they are kept in the settings. Without this removal
        // the colours picked in lineColoursAreRemembered would still be there on the next run, and
        // its checks for the default "#0096ff" would fail.
        ORVANE_NAMESPACE::CSettings settings;
        settings.remove(QStringLiteral("OrvaneEdgePenColor"));
        settings.remove(QStringLiteral("KC_SETTINGS_KEY_VERTICAL_LINE_COLOR"));
    }

    // An empty undoText means that no undo step is expected, and an empty checkedAfter means that
    // no button may end up checked.
    void lineTools_data()
    {
        QTest::addColumn<QString>("checkedBefore");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("pictureLoaded");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<QString>("checkedAfter");
        QTest::newRow("8 points over vertical lines")
            << "verticalTool" << "pointTool" << true << QStringList{"SpecificCorrectionActivated 8PointsCorrection"}
            << "Activate 8 points correction" << "pointTool";
        QTest::newRow("vertical lines over the automatic tool")
            << "keystoningAutoTool" << "verticalTool" << true
            << QStringList{"SpecificCorrectionActivated VerticalCorrection"} << "Activate vertical correction"
            << "verticalTool";
        // Clicking the tool that is already on switches it off: the button starts checked, the
        // click unchecks it, and the host gets one cancel with an empty argument instead of an
        // activation.
        QTest::newRow("horizontal lines unchecked")
            << "horizontalTool" << "horizontalTool" << true << QStringList{"CorrectionCancel "}
            << "Apply horizontal correction" << "";
        // A click toggles a checkable button by itself, so ending with nothing checked means the
        // pane has put the button back. Neither an activity nor an undo step may result.
        QTest::newRow("rectangle without a picture")
            << "" << "rectTool" << false << QStringList{} << "" << "";
    }
    void lineTools()
    {
        QFETCH(QString, checkedBefore);
        QFETCH(QString, clicked);
        QFETCH(bool, pictureLoaded);
        QFETCH(QStringList, sent);
        QFETCH(QString, undoText);
        QFETCH(QString, checkedAfter);
        Fixture f;
        f.engine.loaded = pictureLoaded;
        if (!checkedBefore.isEmpty()) {
            QToolButton *before = f.button(qPrintable(checkedBefore));
            // Blocking the signals makes this a silent starting state; otherwise checking the
            // button could already send activities. The blocker ends with this block, so the click
            // below is delivered normally.
            const QSignalBlocker blocker(before);
            before->setChecked(true);
        }
        QSignalSpy undo(f.pane.get(), &CBaseCorrectionSettings::onCreateUndoCommand);
        f.button(qPrintable(clicked))->click();
        QCOMPARE(f.activities(), sent);
        // The count is compared first because a failed QCOMPARE leaves the test at once, which
        // keeps first() below from being called on an empty list.
        QCOMPARE(undo.count(), undoText.isEmpty() ? 0 : 1);
        if (!undoText.isEmpty())
            QCOMPARE(undo.first().first().toString(), undoText);
        // Goes through all five tools, so a second button left checked fails as well as a missing
        // one. An empty checkedAfter matches none of the names.
        for (const char *name : {"keystoningAutoTool", "verticalTool", "horizontalTool", "rectTool", "pointTool"})
            QCOMPARE(f.button(name)->isChecked(), checkedAfter == QLatin1String(name));
    }

    void automaticTool()
    {
        Fixture f;
        auto *combo = f.pane->findChild<CStyledComboBox *>(QStringLiteral("cbAutoCorrectMode"));
        QSignalSpy undo(f.pane.get(), &CBaseCorrectionSettings::onCreateUndoCommand);
        // Choosing a mode while the tool is off applies nothing but is a step.
        combo->setCurrentIndex(1);
        QCOMPARE(f.activities(), QStringList());
        // takeFirst removes the signal it reads, so each later takeFirst in this test gets the
        // step made by the action just before it.
        QCOMPARE(undo.takeFirst().first().toString(), QStringLiteral("Perspective auto mode changed to Verticals only"));
        {
            // The rectangle tool is put on silently, so that the later check can show the
            // automatic tool switching it off.
            const QSignalBlocker blocker(f.button("rectTool"));
            f.button("rectTool")->setChecked(true);
        }
        // Asked as shown on a quarter turn: the engine is asked for horizontals.
        f.engine.rotation = 1;
        f.button("keystoningAutoTool")->click();
        QCOMPARE(f.engine.askedKinds, QList<int>{2});
        // The quarter turn changes only the kind asked of the engine, here 2. The host is still
        // told AutoVerticalCorrection, the mode chosen in the combo box, followed by the apply
        // message with its empty argument.
        QCOMPARE(f.activities(), (QStringList{"SpecificCorrectionActivated AutoVerticalCorrection", "CorrectionApplyed "}));
        QCOMPARE(undo.takeFirst().first().toString(), QStringLiteral("Apply auto correction"));
        QVERIFY(!f.button("rectTool")->isChecked());
        QVERIFY(f.button("keystoningAutoTool")->isChecked());
        // The host keeps adding to its list, so it is emptied to leave only what switching off
        // sends.
        f.host.activities.clear();
        f.button("keystoningAutoTool")->click();
        QCOMPARE(f.activities(), (QStringList{"SpecificCorrectionActivated NoCorrection", "CorrectionApplyed "}));
        QCOMPARE(undo.takeFirst().first().toString(), QStringLiteral("Reset auto correction"));
    }

    void automaticModeForScriptsAndState()
    {
        Fixture f;
        auto *combo = f.pane->findChild<CStyledComboBox *>(QStringLiteral("cbAutoCorrectMode"));
        QCOMPARE(f.pane->getAutoModeAAT(), QStringLiteral("Full"));
        QSignalSpy undo(f.pane.get(), &CBaseCorrectionSettings::onCreateUndoCommand);
        // Neither an unknown name nor an empty one may move the selection from index 0 or leave an
        // undo step.
        for (const char *unknown : {"Diagonal", ""}) {
            f.pane->setAutoModeAAT(QLatin1String(unknown));
            QCOMPARE(combo->currentIndex(), 0);
        }
        QCOMPARE(undo.count(), 0);
        // A known name behaves like a choice by the user: "Horizontal" selects index 2, shown as
        // "Horizontals only", and makes one undo step.
        f.pane->setAutoModeAAT(QStringLiteral("Horizontal"));
        QCOMPARE(combo->currentText(), QStringLiteral("Horizontals only"));
        QCOMPARE(undo.count(), 1);

        // Own state: restored without an undo step; bytes without the key or
        // damaged bytes keep the selection.
        const QByteArray saved = f.pane->serializeOwnState();
        // Moves away from the saved index 2 so that the restore below has something to change.
        // This is a step of its own, hence the clear that follows.
        combo->setCurrentIndex(0);
        undo.clear();
        f.pane->deserializeOwnState(saved, false, QString());
        QCOMPARE(combo->currentIndex(), 2);
        f.pane->deserializeOwnState(stateBytes({{QStringLiteral("other"), 1}}), false, QString());
        QCOMPARE(combo->currentIndex(), 2);
        // Recording starts only now, after the two undamaged inputs, so the two expected messages
        // belong to the two damaged ones below.
        CRecordingLogger log;
        // Cutting three bytes makes the stream end inside its data. The second input is shorter
        // still: a streamed map starts with a four-byte count, and only two bytes are there.
        f.pane->deserializeOwnState(saved.left(saved.size() - 3), false, QString());
        f.pane->deserializeOwnState(QByteArray("\xff\xff", 2), false, QString());
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(log.count(QStringLiteral("Damaged keystoning pane state ignored")), 2);
        QCOMPARE(undo.count(), 0);

        // A module reset returns to the full mode quietly.
        f.module.resetModule(true);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(undo.count(), 0);
    }

    void buttonsFollowTheModule_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("verticalIcon");
        // The first two rows differ only in the current correction. With the horizon current, the
        // vertical tool is not checked but carries the active icon; with keystoning current, it is
        // checked and its icon is idle.
        QTest::newRow("vertical lines, horizon current")
            << 2 << true << "Horizon" << "" << "perspective_verticals_active.svg";
        QTest::newRow("vertical lines, keystoning current")
            << 2 << true << "Keystoning" << "verticalTool" << "perspective_verticals_idle.svg";
        // The automatic tool, unlike the line tools, stays checked while another correction is
        // current. The next row shows that switching the module off unchecks it.
        QTest::newRow("automatic, horizon current")
            << 7 << true << "Horizon" << "keystoningAutoTool" << "perspective_verticals_idle.svg";
        QTest::newRow("automatic, switched off") << 7 << false << "Keystoning" << "" << "perspective_verticals_idle.svg";
    }
    void buttonsFollowTheModule()
    {
        QFETCH(int, mode);
        QFETCH(bool, enabled);
        QFETCH(QString, current);
        QFETCH(QString, checked);
        QFETCH(QString, verticalIcon);
        Fixture f;
        // Has to be set before setModule, because that call makes the pane refresh its buttons and
        // the current correction decides the outcome.
        f.host.correction = current;
        f.setModule(mode, enabled);
        for (const char *name : {"keystoningAutoTool", "verticalTool", "horizontalTool", "rectTool", "pointTool"})
            QCOMPARE(f.button(name)->isChecked(), checked == QLatin1String(name));
        auto *vertical = f.pane->findChild<CHiDpiPaletteToolButton *>(QStringLiteral("verticalTool"));
        // Only the end of the path is compared, so the folder may change. The path is also the
        // failure message, which shows the icon that was found.
        QVERIFY2(vertical->normalIconFilePath().endsWith(verticalIcon), qPrintable(vertical->normalIconFilePath()));
        auto *horizontal = f.pane->findChild<CHiDpiPaletteToolButton *>(QStringLiteral("horizontalTool"));
        QVERIFY(horizontal->normalIconFilePath().endsWith(QLatin1String("perspective_horizontals_idle.svg")));
        // Bringing the buttons in line with the module must not count as clicking them: nothing
        // may go back to the host.
        QCOMPARE(f.activities(), QStringList());
    }

    // Swatches answer only a left press, which they consume; a cancelled
    // dialog changes nothing.
    void colourPickers()
    {
        FakeHost host;
        CKeystoningToolPane pane(nullptr, &host);
        // Both colours are set before the spies exist, so only picks made through the dialog are
        // counted.
        pane.setLineColor(QColor(10, 20, 30));
        pane.setHorizontalLineColor(QColor(40, 50, 60));
        QSignalSpy vertical(&pane, &CKeystoningToolPane::onColorChanged);
        QSignalSpy horizontal(&pane, &CKeystoningToolPane::horizontalColorChanged);
        auto swatch = [&pane](const char *name) { return pane.findChild<QLabel *>(QLatin1String(name)); };

        QVERIFY(!pickWith(swatch("verticalColorPicker"), QColor(Qt::red), Qt::RightButton));
        // This label belongs to the same pane but is no swatch, so its press stays unconsumed and
        // no dialog opens.
        QVERIFY(!pickWith(swatch("textLabel"), QColor(Qt::red)));
        // The invalid colour cancels the dialog. The press is still consumed, because the swatch
        // did react to it.
        QVERIFY(pickWith(swatch("verticalColorPicker"), QColor()));
        QCOMPARE(vertical.count() + horizontal.count(), 0);
        QCOMPARE(pane.lineColor(), QColor(10, 20, 30));

        QVERIFY(pickWith(swatch("verticalColorPicker"), QColor(200, 0, 0)));
        QCOMPARE(vertical.count(), 1);
        QCOMPARE(vertical.first().first().value<QColor>(), QColor(200, 0, 0));
        // Two swatches show the vertical colour, and one pick must repaint both, while the
        // horizontal swatch keeps its own colour.
        QCOMPARE(swatchColour(&pane, "colorPicker"), QColor(200, 0, 0));
        QCOMPARE(swatchColour(&pane, "verticalColorPicker"), QColor(200, 0, 0));
        QCOMPARE(swatchColour(&pane, "horizontalColorPicker"), QColor(40, 50, 60));

        QVERIFY(pickWith(swatch("horizontalColorPicker"), QColor(0, 0, 200)));
        QCOMPARE(horizontal.count(), 1);
        QCOMPARE(vertical.count(), 1);
        QCOMPARE(swatchColour(&pane, "horizontalColorPicker"), QColor(0, 0, 200));
        QCOMPARE(swatchColour(&pane, "colorPicker"), QColor(200, 0, 0));
    }

    // The two rows sit on either side of the limit: at 820 pixels the label is hidden, and one
    // pixel more shows it.
    void labelNeedsTheRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("820") << 820 << false;
        QTest::newRow("821") << 821 << true;
    }
    void labelNeedsTheRoom()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        FakeHost host;
        CKeystoningToolPane pane(nullptr, &host);
        pane.setToolPage(1);
        pane.resize(width, 50);
        pane.show();
        // isVisible is true only when the label and all its parents are shown, so the pane has to
        // be really on screen before the check.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(pane.findChild<QLabel *>(QStringLiteral("textLabel_2"))->isVisible(), shown);
    }

    void toolPaneData()
    {
        FakeHost host;
        CKeystoningToolPane pane(nullptr, &host);
        // Starts as true so that the false found afterwards must have been written by the pane. A
        // new pane also reports an empty icon and page 1.
        QMap<QString, QVariant> data{{QStringLiteral("PreviewButtonEnabled"), true}};
        pane.onSerializeToolPaneData(data);
        QCOMPARE(data.value(QStringLiteral("PreviewButtonEnabled")).toBool(), false);
        QVERIFY(data.value(QStringLiteral("correctionIcon")).value<QIcon>().isNull());
        QCOMPARE(data.value(QStringLiteral("toolStackWidget")).toInt(), 1);

        pane.onSetPreviewButtonEnabled(true);
        pane.setToolIcon(QIcon(QStringLiteral(":/icons/perspective/perspective_4points_idle.svg")));
        // The map holds only the page, so this also checks that missing keys leave the enabled
        // button and the icon set just above as they were.
        pane.onDeserializeToolPaneData({{QStringLiteral("toolStackWidget"), 0}});
        QCOMPARE(pane.toolPage(), 0);
        QVERIFY(pane.findChild<QPushButton *>(QStringLiteral("previewButton"))->isEnabled());
        QVERIFY(!pane.toolIcon().isNull());
        pane.onDeserializeToolPaneData({{QStringLiteral("toolStackWidget"), QStringLiteral("not a page")}});
        QCOMPARE(pane.toolPage(), 0);
    }

    // The colours live in the settings: a new module and its pane read them.
    void lineColoursAreRemembered()
    {
        {
            // The block destroys this module and its panes before the next one is built, so the
            // colours found there can only have come from the settings.
            Fixture f;
            f.setModule(4, true);
            QCOMPARE(f.module.verticalLinesColor(), QColor(QStringLiteral("#0096ff")));
            std::unique_ptr<QWidget> pane(f.module.createToolPane(nullptr));
            auto *tool = qobject_cast<CKeystoningToolPane *>(pane.get());
            QCOMPARE(tool->lineColor(), QColor(QStringLiteral("#0096ff")));
            QCOMPARE(tool->horizontalLineColor(), QColor(QStringLiteral("#eeeeee")));
            QCOMPARE(tool->toolPage(), 1);
            QVERIFY(pickWith(tool->findChild<QLabel *>(QStringLiteral("verticalColorPicker")), QColor(255, 0, 255)));
            QVERIFY(pickWith(tool->findChild<QLabel *>(QStringLiteral("horizontalColorPicker")), QColor(0, 255, 0)));
        }
        {
            Fixture f;
            f.setModule(4, true);
            std::unique_ptr<QWidget> pane(f.module.createToolPane(nullptr));
            auto *tool = qobject_cast<CKeystoningToolPane *>(pane.get());
            QCOMPARE(tool->lineColor(), QColor(255, 0, 255));
            QCOMPARE(tool->horizontalLineColor(), QColor(0, 255, 0));

            // With the rectangle tool the vertical colour is the common one.
            f.setModule(3, true);
            // In mode 3 the new colour goes to "OrvaneEdgePenColor" as "#010203". The vertical key
            // keeps "#ff00ff", the (255, 0, 255) picked earlier in mode 4, so the two modes do not
            // overwrite each other's colour.
            f.module.setVertical8ptLinesColor(QColor(1, 2, 3));
            QCOMPARE(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("KC_SETTINGS_KEY_VERTICAL_LINE_COLOR")).toString(),
                     QStringLiteral("#ff00ff"));
            QCOMPARE(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("OrvaneEdgePenColor")).toString(),
                     QStringLiteral("#010203"));
            QCOMPARE(f.module.verticalLinesColor(), QColor(1, 2, 3));
        }
        // A stored text that is no colour gives the default.
        ORVANE_NAMESPACE::CSettings().setValue(QStringLiteral("KC_SETTINGS_KEY_VERTICAL_LINE_COLOR"),
                                               QStringLiteral("not a colour"));
        // Built after the bad text is stored, so that this module meets it when it reads its
        // colours.
        Fixture f;
        f.setModule(4, true);
        QCOMPARE(f.module.verticalLinesColor(), QColor(QStringLiteral("#0096ff")));
    }

    // A language change keeps what the user chose.
    void languageChangeKeepsTheChoices()
    {
        Fixture f;
        auto *combo = f.pane->findChild<CStyledComboBox *>(QStringLiteral("cbAutoCorrectMode"));
        f.pane->setCurrentAutoMode(kCEHorizontal, false);
        QSignalSpy undo(f.pane.get(), &CBaseCorrectionSettings::onCreateUndoCommand);
        // No translator is installed: the event alone makes the panes set their texts again, and
        // sendEvent returns only when they have done so.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(f.pane.get(), &change);
        QCOMPARE(combo->currentIndex(), 2);
        // Filling the combo box again must replace its entries; adding to them would give six, and
        // losing the index would reset the choice.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(undo.count(), 0);
        // isHidden tells whether a label was hidden explicitly, so it works although this pane is
        // never shown; isVisible would be false for every label.
        for (CIntegerBubbleCESlider *slider : f.pane->findChildren<CIntegerBubbleCESlider *>())
            QVERIFY(!slider->label()->isHidden());

        FakeHost host;
        CKeystoningToolPane pane(nullptr, &host);
        pane.setToolPage(0);
        pane.setLineColor(QColor(1, 2, 3));
        pane.setHorizontalLineColor(QColor(4, 5, 6));
        QApplication::sendEvent(&pane, &change);
        QCOMPARE(pane.toolPage(), 0);
        QCOMPARE(swatchColour(&pane, "colorPicker"), QColor(1, 2, 3));
        QCOMPARE(swatchColour(&pane, "horizontalColorPicker"), QColor(4, 5, 6));
        // This is the wording without a catalogue. The English catalogue checked in the next test
        // has "Line color" with a small c.
        QCOMPARE(pane.findChild<QLabel *>(QStringLiteral("textLabel"))->text(), QStringLiteral("Line Color"));
    }

    // The program's English wording of both panes, as a language change sets it.
    void englishCatalogue()
    {
        Fixture f;
        FakeHost host;
        CKeystoningToolPane tool(nullptr, &host);
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/orvane_en.qm")));
        // Both panes already exist, so the English texts can reach them only through the language
        // change. Qt posts that event to the top-level widgets, which is why events are processed
        // before the texts are read.
        QCoreApplication::installTranslator(&english);
        QCoreApplication::processEvents();
        auto slider = [&f](const char *name) {
            return f.pane->findChild<CIntegerBubbleCESlider *>(QLatin1String(name))->label()->text();
        };
        // The texts are copied while English is on and compared after its removal, because a
        // failed QCOMPARE returns at once and would skip the two clean-up lines.
        const QStringList shown{f.pane->windowTitle(),
                                slider("sliderUpDown"),
                                slider("sliderLeftRight"),
                                slider("sliderHorizontalVerticalRatio"),
                                f.button("verticalTool")->toolTip(),
                                f.button("horizontalTool")->toolTip(),
                                f.button("rectTool")->toolTip(),
                                f.button("pointTool")->toolTip(),
                                tool.windowTitle(),
                                tool.findChild<QLabel *>(QStringLiteral("textLabel"))->text(),
                                tool.findChild<QLabel *>(QStringLiteral("colorPicker"))->toolTip()};
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::processEvents();
        // The spaces at the end of the three tool tips are part of the catalogue's texts and must
        // match exactly.
        QCOMPARE(shown, (QStringList{"Correction", "Up / Down", "Left / Right", "H / V Ratio",
                                     "Force Vertical Parallel ", "Force Horizontal Parallel ", "Rectangle ",
                                     "8 points", "Correction", "Line color", "Line color"}));
    }

    void screenshotOfTheSettingsPane()
    {
        Fixture f;
        QWidget column;
        column.setObjectName(QStringLiteral("settingsColumn"));
        column.resize(390, 330);
        // Ownership passes from the fixture to the column, since a widget is deleted by its
        // parent; keeping it in the unique_ptr too would delete it twice. The column is declared
        // after the fixture, so it takes the pane down while the module still exists. From here on
        // f.pane is null, and f.button must not be used.
        CKeystoningSettings *pane = f.pane.release();
        pane->setParent(&column);
        pane->move(10, 10);
        pane->resize(370, 300);
        QMetaObject::invokeMethod(pane, "onShowAdditionalOptions", Q_ARG(bool, true));
        pane->show();
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        auto *combo = pane->findChild<CStyledComboBox *>(QStringLiteral("cbAutoCorrectMode"));
        combo->showPopup();
        // Gives the popup time to open and paint itself before it is grabbed.
        QTest::qWait(300);
        QWidget *popup = combo->view()->window();
        QVERIFY(popup->isVisible());
        // The popup is a window of its own: paint both into one picture.
        QPixmap shot = column.grab();
        {
            QPainter painter(&shot);
            // Converts the popup's corner to screen coordinates and then to the column's. With the
            // popup at (120, 200) on screen and the column at (100, 100), it is drawn at (20,
            // 100); whatever lies outside the column is cut off.
            painter.drawPixmap(column.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        // The inner block above has already ended the painter, so the pixmap is complete and no
        // longer being painted on when it is saved.
        QVERIFY(shot.save(ViewTest::screenshotPath(QStringLiteral("keystoning-settings-pane.png"))));
        combo->hidePopup();
    }
};

LNVO3_VIEW_TEST_MAIN(KeystoningPanesTest)
#include "tst_keystoningPanes.moc"
