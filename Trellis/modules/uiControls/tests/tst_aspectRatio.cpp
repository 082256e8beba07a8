// The aspect-ratio chooser: parsing typed ratios, adding and matching them,
// the five newest kept in the settings store, a hand-edited store read with
// only its valid entries, the placeholder field and a popup screenshot.
#include "AREdit.h"
#include "ARModel.h"
#include "ARWidget.h"
#include "ControlsTestSupport.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "StyledComboBox.h"

#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <limits>

using ORVANE_NAMESPACE::CSettings;

namespace {

// Has to equal the array name ARModel loads from; otherwise clearing the store and the hand-edited
// entries would not reach the model.
const char kArray[] = "CustomAspectRatioComboboxValues";

// The order matters: tests address rows by number, such as 0 for Unconstrained, 2 for 16/9 and 3
// for 5/4. The values -1 and 0 are markers, not ratios.
QList<QPair<QString, double>> cropList()
{
    return {{QStringLiteral("Unconstrained"), -1.0}, {QStringLiteral("Preserve"), 0.0},
            {QStringLiteral("16/9"), 16.0 / 9}, {QStringLiteral("5/4"), 5.0 / 4},
            {QStringLiteral("5/2"), 5.0 / 2}, {QStringLiteral("2/1"), 2.0},
            {QStringLiteral("3/2"), 3.0 / 2}, {QStringLiteral("4/3"), 4.0 / 3},
            {QStringLiteral("1/1"), 1.0}};
}

void clearStore()
{
    CSettings settings;
    settings.remove(QString::fromLatin1(kArray));
}

// Reads the array through its own settings object, so tests compare what was persisted and not
// what a model holds in memory.
QList<QPair<QString, double>> storedRatios()
{
    CSettings settings;
    QList<QPair<QString, double>> stored;
    const int size = settings.beginReadArray(QString::fromLatin1(kArray));
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        stored.append({settings.value(QStringLiteral("Name")).toString(),
                       settings.value(QStringLiteral("Value")).toDouble()});
    }
    settings.endArray();
    return stored;
}

// A chooser in a window, as the crop pane shows it.
struct Chooser
{
    // Builds the chooser with the fixed list and waits until the window is exposed. Ratios left in
    // the store by an earlier chooser appear as custom rows.
    Chooser()
    {
        auto *layout = new QVBoxLayout(&window);
        chooser = new ARWidget(&window);
        chooser->setFixedWidth(187);
        layout->addWidget(chooser);
        chooser->setAspectRatioList(cropList());
        window.resize(240, 80);
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }

    CStyledComboBox *box() const { return chooser->comboBox(); }

    // What a click on a row of the open list does.
    void choose(int row)
    {
        // Setting the index does not emit activated, so it is emitted by hand. The index comes
        // first, so that a handler asking for the current row finds the new one.
        box()->setCurrentIndex(row);
        emit box()->activated(row);
    }

    // Choosing the add-entry row makes the box editable, with the placeholder in its field.
    void startTyping() { choose(chooser->model()->addEntryRow()); }

    // Enters a whole ratio as a user would: opens the field, types and confirms with Return.
    // Accepted text leaves the box non-editable again.
    void type(const QString &text)
    {
        startTyping();
        // The keys go to the box, which passes them on to its line edit while it is editable.
        QTest::keyClicks(box(), text);
        QTest::keyClick(box(), Qt::Key_Return);
        // Lets work queued by Return run before the caller checks the result.
        QCoreApplication::processEvents();
    }

    // Custom rows run from firstCustomRow to the end of the model, newest first, so the returned
    // order is also the order of age.
    QStringList customNames() const
    {
        QStringList names;
        for (int row = chooser->model()->firstCustomRow(); row < chooser->model()->rowCount(); ++row)
            names << chooser->model()->entry(row).first;
        return names;
    }

    QWidget window;
    // Owned by the window as its child.
    ARWidget *chooser = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Tests share nothing but the settings store.
class TestAspectRatio : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so a ratio stored by one row cannot show up as a
    // custom entry in the next.
    void init() { clearStore(); }

    // Accepted text is reduced and turned to landscape: 1920/1080 divides by 120 to 16/9, and 9/16
    // is swapped to the same. Anything above 10 becomes 10/1. Refused text gives an empty name and
    // 0.
    void parseRatio_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::newRow("reduced") << "1920/1080" << "16/9" << 16.0 / 9;
        QTest::newRow("portrait turned") << "9/16" << "16/9" << 16.0 / 9;
        QTest::newRow("seven thirds") << "7/3" << "7/3" << 7.0 / 3;
        QTest::newRow("three sevenths") << "3/7" << "7/3" << 7.0 / 3;
        QTest::newRow("clamped to 10") << "30/1" << "10/1" << 10.0;
        QTest::newRow("exactly 10") << "10/1" << "10/1" << 10.0;
        QTest::newRow("square") << "5/5" << "1/1" << 1.0;
        // Seven digits are still read and then clamped to 10; with eight the text is refused
        // instead of clamped.
        QTest::newRow("seven digits") << "9999999/1" << "10/1" << 10.0;
        QTest::newRow("eight digits") << "12345678/1" << "" << 0.0;
        QTest::newRow("zero width") << "0/5" << "" << 0.0;
        QTest::newRow("leading zero") << "05/4" << "" << 0.0;
        QTest::newRow("no slash") << "169" << "" << 0.0;
        QTest::newRow("letters") << "a/b" << "" << 0.0;
        QTest::newRow("decimal") << "1.5/1" << "" << 0.0;
        QTest::newRow("empty") << "" << "" << 0.0;
    }
    void parseRatio()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(double, value);
        const ARModel::Entry entry = ARModel::parseRatio(text);
        QCOMPARE(entry.first, name);
        // QCOMPARE compares doubles with a relative tolerance, so the quotients need not agree to
        // the last bit.
        QCOMPARE(entry.second, value);
    }

    // Each row types one or more ratios into the same chooser, then gives the selected text, the
    // last emitted value and the custom entries expected at the end.
    void typedRatioSelectsOrAdds_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("emitted");
        QTest::addColumn<QStringList>("custom");
        // Reduces to 16/9, which is in the fixed list, so that row is selected and no custom entry
        // appears.
        QTest::newRow("equal to a fixed entry") << QStringList{"1920/1080"} << "16/9" << 16.0 / 9 << QStringList{};
        QTest::newRow("new ratio") << QStringList{"7/3"} << "7/3" << 7.0 / 3 << QStringList{"7/3"};
        // 3/7 turns into 7/3 and finds the entry made just before, so the custom list keeps one
        // entry while the signal is emitted a second time.
        QTest::newRow("turned ratio matches") << QStringList{"7/3", "3/7"} << "7/3" << 7.0 / 3
                                              << QStringList{"7/3"};
        QTest::newRow("clamped") << QStringList{"30/1"} << "10/1" << 10.0 << QStringList{"10/1"};
        QTest::newRow("newest first") << QStringList{"7/3", "11/5"} << "11/5" << 11.0 / 5
                                      << QStringList{"11/5", "7/3"};
    }
    void typedRatioSelectsOrAdds()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, current);
        QFETCH(double, emitted);
        QFETCH(QStringList, custom);
        Chooser c;
        QSignalSpy chosen(c.chooser, &ARWidget::aspectRatioChanged);
        QSignalSpy automatic(c.chooser, &ARWidget::autoAspectRatioChanged);
        for (const QString &text : typed)
            c.type(text);
        // One signal per typed ratio, whether it was added or matched. Typing counts as the user's
        // choice, so the automatic signal stays silent.
        QCOMPARE(chosen.count(), typed.size());
        QCOMPARE(chosen.last().at(0).toDouble(), emitted);
        QCOMPARE(automatic.count(), 0);
        QCOMPARE(c.box()->currentText(), current);
        QVERIFY(!c.box()->isEditable());
        QCOMPARE(c.customNames(), custom);
        QCOMPARE(c.chooser->currentAspectRatio(), emitted);
    }

    // Types six new ratios. Five are kept, so 7/3, the first one typed, drops out of both the rows
    // and the store.
    void sixthRatioEvictsOldest()
    {
        Chooser c;
        const QStringList typed{"7/3", "11/5", "13/4", "17/6", "19/7", "23/8"};
        for (const QString &text : typed)
            c.type(text);
        const QStringList newest{"23/8", "19/7", "17/6", "13/4", "11/5"};
        QCOMPARE(c.customNames(), newest);
        const QList<QPair<QString, double>> stored = storedRatios();
        QCOMPARE(stored.size(), 5);
        // The store keeps the same newest-first order as the rows, and each value has to agree
        // with its name when that is parsed again.
        for (int i = 0; i < newest.size(); ++i) {
            QCOMPARE(stored.at(i).first, newest.at(i));
            QCOMPARE(stored.at(i).second, ARModel::parseRatio(newest.at(i)).second);
        }
        // A new chooser reads them back.
        Chooser again;
        QCOMPARE(again.customNames(), newest);
    }

    // Writes thirteen entries past the chooser and checks which of them the model takes. Six are
    // invalid: a name that is no ratio, the values 0, -1, -2 and NaN, and a value that is not a
    // number. The first five valid ones fill the list, so 19/7 and 23/8 are left out.
    void handEditedStoreKeepsValidEntries()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QList<QPair<QString, QVariant>> written{
            {"7/3", 7.0 / 3},       {"abc", 1.0},       {"5/4", 0.0},     {"2/1", -1.0},  {"3/1", -2.0},
            {"4/1", nan},           {"9/16", 16.0 / 9}, {"11/5", 11.0 / 5}, {"6/5", "six"}, {"13/4", 13.0 / 4},
            {"17/6", 17.0 / 6},     {"19/7", 19.0 / 7}, {"23/8", 23.0 / 8}};
        {
            // The inner scope ends the writer before the model opens the store.
            CSettings settings;
            settings.beginWriteArray(QString::fromLatin1(kArray));
            for (int i = 0; i < written.size(); ++i) {
                settings.setArrayIndex(i);
                settings.setValue(QStringLiteral("Name"), written.at(i).first);
                settings.setValue(QStringLiteral("Value"), written.at(i).second);
            }
            settings.endArray();
        }
        // Created before the model, because the messages to be counted are logged while the model
        // loads.
        CRecordingLogger log;
        ARModel model(cropList());
        QStringList names;
        for (int row = model.firstCustomRow(); row < model.rowCount(); ++row) {
            names << model.entry(row).first;
            // A custom ratio below 1 could be confused with the markers -1 and 0, which are looked
            // up by value just like ratios.
            QVERIFY(model.ratioAt(row) >= 1.0);
        }
        // The portrait name is shown as the chooser writes it.
        QCOMPARE(names, (QStringList{"7/3", "16/9", "11/5", "13/4", "17/6"}));
        // One message for each of the six invalid entries; the bound leaves room for further ones.
        QVERIFY(log.count(QStringLiteral("is ignored")) >= 6);
        // The markers keep their meaning: -1 and 0 still find the fixed entries.
        QCOMPARE(model.findRatioIndex(-1.0), 0);
        QCOMPARE(model.findRatioIndex(0.0), 1);
    }

    // 1.7778 differs from 16/9 by about 0.00002 and still has to find that row. 1.9 has no row,
    // and Preserve is shown.
    void setCurrentAspectRatio_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("current");
        QTest::newRow("four decimals") << 1.7778 << "16/9";
        QTest::newRow("keep the image's ratio") << 0.0 << "Preserve";
        QTest::newRow("no constraint") << -1.0 << "Unconstrained";
        QTest::newRow("no such row") << 1.9 << "Preserve";
    }
    void setCurrentAspectRatio()
    {
        QFETCH(double, value);
        QFETCH(QString, current);
        Chooser c;
        QCOMPARE(c.box()->currentText(), QStringLiteral("Preserve"));
        QSignalSpy chosen(c.chooser, &ARWidget::aspectRatioChanged);
        QSignalSpy automatic(c.chooser, &ARWidget::autoAspectRatioChanged);
        // The plain setter moves the selection silently: neither signal may be emitted.
        c.chooser->setCurrentAspectRatio(value);
        QCOMPARE(c.box()->currentText(), current);
        QCOMPARE(chosen.count() + automatic.count(), 0);
        c.chooser->setCurrentAspectRatioAndEmitSignal(value);
        QCOMPARE(chosen.count(), 1);
        // The signal carries the ratio of the selected row and not the argument: passing 1.7778
        // emits 16/9.
        QCOMPARE(chosen.at(0).at(0).toDouble(), c.chooser->currentAspectRatio());
    }

    // The second argument of selectAspectRatioIndex picks the signal: false emits
    // autoAspectRatioChanged, true emits aspectRatioChanged.
    void ownerSelectionEmitsAutomatic()
    {
        Chooser c;
        QSignalSpy chosen(c.chooser, &ARWidget::aspectRatioChanged);
        QSignalSpy automatic(c.chooser, &ARWidget::autoAspectRatioChanged);
        c.chooser->selectAspectRatioIndex(3, false);
        QCOMPARE(automatic.count(), 1);
        QCOMPARE(automatic.at(0).at(0).toDouble(), 5.0 / 4);
        // Row 99 does not exist, so the selection falls back to row 0, whose value is -1.
        c.chooser->selectAspectRatioIndex(99, true);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDouble(), -1.0);
    }

    // While the field is open there is no finished ratio, so the chooser keeps reporting the row
    // selected before, here row 2 with 16/9.
    void currentRatioWhileTypingIsThePreviousOne()
    {
        Chooser c;
        c.choose(2);
        c.startTyping();
        QVERIFY(c.box()->isEditable());
        QVERIFY(qobject_cast<AREdit *>(c.box()->lineEdit()));
        QCOMPARE(c.chooser->currentAspectRatio(), 16.0 / 9);
    }

    // Tells which first key replaces the placeholder. No ratio can begin with 0, a slash or a
    // letter, so these leave the field as it was. The digit 1 becomes the text, and an arrow key
    // clears the field without adding anything.
    void placeholderFirstKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("starts");
        QTest::newRow("zero") << int(Qt::Key_0) << "0" << false;
        QTest::newRow("slash") << int(Qt::Key_Slash) << "/" << false;
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << false;
        QTest::newRow("one") << int(Qt::Key_1) << "1" << true;
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << true;
    }
    void placeholderFirstKey()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, starts);
        Chooser c;
        c.startTyping();
        auto *edit = qobject_cast<AREdit *>(c.box()->lineEdit());
        QVERIFY(edit);
        const QString placeholder = edit->text();
        QVERIFY(edit->font().italic());
        // Built by hand and sent straight to the field, so that each row controls both the key
        // code and the text it carries.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit, &press);
        QCOMPARE(edit->isTypingStarted(), starts);
        // Italics mark the placeholder, so the font has to change together with the typing state.
        QCOMPARE(edit->font().italic(), !starts);
        QCOMPARE(edit->text(), starts ? text : placeholder);
    }

    // Removing the last typed character returns the field to its first state: placeholder text,
    // italics and typing not started.
    void erasingBringsPlaceholderBack()
    {
        Chooser c;
        c.startTyping();
        auto *edit = qobject_cast<AREdit *>(c.box()->lineEdit());
        QVERIFY(edit);
        const QString placeholder = edit->text();
        QTest::keyClicks(c.box(), QStringLiteral("12"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QTest::keyClick(c.box(), Qt::Key_Backspace);
        QTest::keyClick(c.box(), Qt::Key_Backspace);
        QCOMPARE(edit->text(), placeholder);
        QVERIFY(edit->font().italic());
        QVERIFY(!edit->isTypingStarted());
    }

    void clickElsewhereEndsTyping()
    {
        Chooser c;
        auto *other = new QLineEdit(&c.window);
        c.window.layout()->addWidget(other);
        c.window.activateWindow();
        // Without an active window the click below would not move keyboard focus, and the field
        // would not notice that it lost it.
        QVERIFY(QTest::qWaitForWindowActive(&c.window));
        QSignalSpy chosen(c.chooser, &ARWidget::aspectRatioChanged);
        c.startTyping();
        QTest::keyClicks(c.box(), QStringLiteral("7/"));
        QVERIFY(c.box()->isEditable());
        // Moves the focus to the other field, which drops the unfinished 7/ and returns to the
        // earlier selection, with no signal and no new entry.
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!c.box()->isEditable());
        QCOMPARE(c.box()->currentText(), QStringLiteral("Preserve"));
        QCOMPARE(chosen.count(), 0);
        QVERIFY(c.customNames().isEmpty());
    }

    // Return on 12/ has no height to parse, so the model, the signal and the store all stay
    // untouched.
    void incompleteRatioInsertsNothing()
    {
        Chooser c;
        const int rows = c.chooser->model()->rowCount();
        QSignalSpy chosen(c.chooser, &ARWidget::aspectRatioChanged);
        c.type(QStringLiteral("12/"));
        QCOMPARE(c.chooser->model()->rowCount(), rows);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(storedRatios().isEmpty());
    }

    // The separator has no item flags, so it can be neither selected nor enabled, and the box's
    // delegate draws it 1 pixel high. The row for adding an entry comes directly after it.
    void separatorRow()
    {
        Chooser c;
        ARModel *model = c.chooser->model();
        const QModelIndex separator = model->index(model->separatorRow());
        QCOMPARE(model->flags(separator), Qt::NoItemFlags);
        QCOMPARE(model->data(separator).toString(), QStringLiteral("--separator--"));
        const QStyleOptionViewItem option;
        QCOMPARE(c.box()->itemDelegate()->sizeHint(option, separator).height(), 1);
        QCOMPARE(model->data(model->index(0), Qt::SizeHintRole).toSize(), QSize(100, 24));
        QCOMPARE(model->data(model->index(0), ARModel::AddEntryRowRole).toInt(), model->separatorRow() + 1);
    }

    // The box gets no focus number until the chooser itself has a FocusOrder property; its text 26
    // then arrives as 26.
    void forwardFocusOrder()
    {
        Chooser c;
        c.chooser->forwardFocusOrder();
        QVERIFY(!c.box()->property("settingsFocusNumber").isValid());
        c.chooser->setProperty("FocusOrder", QStringLiteral("26"));
        c.chooser->forwardFocusOrder();
        QCOMPARE(c.box()->property("settingsFocusNumber"), QVariant(26));
    }

    void popupScreenshot()
    {
        ControlsTest::loadLooks();
        {
            // This chooser exists to put two ratios into the store. The one below reads them as it
            // is built, so its popup shows custom rows.
            Chooser first;
            first.type(QStringLiteral("7/3"));
            first.type(QStringLiteral("11/5"));
        }
        Chooser c;
        c.window.setStyleSheet(QStringLiteral("QWidget { background: #2b2b2b; }"));
        // Keeps the chooser at the top of the taller window, leaving room below for the open list.
        c.window.layout()->setAlignment(c.chooser, Qt::AlignTop);
        c.window.resize(260, 420);
        QCOMPARE(c.customNames(), (QStringList{"11/5", "7/3"}));
        c.box()->showPopup();
        QWidget *popup = c.box()->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // Being visible does not mean being painted yet, so the popup gets a moment before it is
        // grabbed.
        QTest::qWait(100);
        const QImage shot = ControlsTest::popupOverWindow(&c.window, popup);
        QVERIFY(shot.save(ViewTest::screenshotPath(QStringLiteral("aspect-ratio-popup.png"))));
        c.box()->hidePopup();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Fixes the logical resolution, so fonts given in points have the same pixel size whatever the
    // display reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAspectRatio tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_aspectRatio.moc"
