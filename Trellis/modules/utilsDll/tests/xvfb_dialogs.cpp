// Message boxes and the about box on a real window system: layout, defaults,
// keys, scripted answers. With LNVO3_SCREENSHOT_DIR set, screenshots of a
// message box and of the about box are saved there.

#include "AboutDlg.h"
#include "AppStyleSheets.h"
#include "MessageBox.h"
#include "NativeDialogs.h"
#include "Scripting.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>

using namespace ORVANE_NAMESPACE;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// One value for each way of opening a box; NoByDefault is the yes/no question again with another
// default button. The numeric values show up in the row names of buttonsFitInEveryLanguage, where
// "de 6" is SaveDiscardCancel in German.
enum class Kind { Information, Warning, Critical, YesNo, NoByDefault, Rotate, SaveDiscardCancel, BackgroundProcessing };

// Runs one box; returns its answer as an int (bools as 0/1, notices as -1).
int runBox(Kind kind, const QString &text)
{
    // Each call blocks until its box is closed, so whenShown() has to be armed before. The button
    // codes and the bool become plain ints, which lets one test table hold the answers of all
    // kinds.
    switch (kind) {
    case Kind::Information: CMessageBox::information(nullptr, text, 165); return -1;
    case Kind::Warning: CMessageBox::warning(nullptr, text, 165); return -1;
    case Kind::Critical: CMessageBox::critical(nullptr, text, 165); return -1;
    case Kind::YesNo: return CMessageBox::yesNoMessage(nullptr, text, 165);
    case Kind::NoByDefault: return CMessageBox::yesNoMessage(nullptr, text, 165, QMessageBox::No);
    case Kind::Rotate: return CMessageBox::rotateQuestion(nullptr, text, 165) ? 1 : 0;
    case Kind::SaveDiscardCancel: return CMessageBox::saveDiscardCancelMessage(nullptr, text, 165);
    // The only call without a height; layoutAndKeys still expects the same 520 by 165 box from it.
    case Kind::BackgroundProcessing: return CMessageBox::backgroundProcessingCancelMessage(nullptr, text);
    }
    // Reached only with a value outside the enum; -2 differs from the -1 of the notices, so it
    // cannot pass for one.
    return -2;
}

// Runs `inspect` on the box once it is shown, from inside its event loop.
void whenShown(std::function<void(CMessageBox *)> inspect)
{
    // The timer lives on the heap because it must outlast this function: the caller goes on to
    // open a box that blocks, and the timer then fires inside that box's event loop. `inspect` has
    // to close the box, or the blocked call never returns. That also makes it sound for callers to
    // capture their locals by reference.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        auto *box = qobject_cast<CMessageBox *>(QApplication::activeModalWidget());
        // With no modal box yet, or one not visible yet, the timer simply tries again 20 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before `inspect` runs, because `inspect` may itself spin the event loop, as the
        // screenshots do with qWait(), and would then be started a second time on the same box.
        // Deletion is put off because the timer is still inside its own signal.
        timer->stop();
        timer->deleteLater();
        inspect(box);
    });
    timer->start();
}

// Types `name` over the file dialog's proposal, as a user would, and returns
// what the dialog proposed; null when it has no name field. (selectFile()
// leaves the field alone once it has the keyboard focus, which the window
// system gives it at its own time.)
QString typeFileName(QFileDialog *dialog, const QString &name)
{
    // This is the name Qt's own file dialog gives its name field, so the lookup depends on that
    // dialog being used and not the platform's.
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field)
        return QString();
    // An empty field may hand back a null string. It is turned into an empty one that is not null,
    // so that null keeps the single meaning of "no name field" for callers testing isNull().
    const QString proposed = field->text().isNull() ? QStringLiteral("") : field->text();
    field->setText(name);
    return proposed;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Replaces whatever the file held. The file is closed when `file` goes out of scope, so its
    // contents are there for the caller's next step.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList buttonNames(CMessageBox *box)
{
    // findChildren() follows the object tree, not the screen, so the buttons are sorted by their x
    // position. That is measured in the window, since positions relative to different parents
    // could not be compared. The entries read like "noButton=No", from left to right.
    QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x(); });
    QStringList names;
    for (QPushButton *button : buttons)
        names << button->objectName() + QLatin1Char('=') + button->text();
    return names;
}

// The buttons drawn in the primary look: mostly blue (the sheet's #688fa7 and
// its hover and pressed shades), where the others are grey.
QStringList primaryButtons(CMessageBox *box)
{
    QStringList names;
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        const QImage shot = button->grab().toImage();
        int blue = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Adds 1 for a pixel whose blue exceeds its red by more than 40. #688fa7 has red
                // 104 and blue 167, a difference of 63, and counts; a grey has equal channels and
                // does not.
                blue += c.blue() > c.red() + 40;
            }
        }
        // Strictly more than half of the pixels must be blue: of a 100 by 30 button's 3000, at
        // least 1501. The caption and the border may therefore have other colours without changing
        // the result.
        if (blue * 2 > shot.width() * shot.height())
            names << button->objectName();
    }
    return names;
}

} // namespace

// Needed for Kind to be a test data column. The macro specializes a Qt template and so has to
// stand outside the unnamed namespace, after the enum and before its first use as a column.
Q_DECLARE_METATYPE(Kind)

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    // Fonts and sheet come first because the tests below compare button widths, box sizes and the
    // primary colour, all of which depend on them.
    void initTestCase()
    {
        loadFonts();
        setPredefinedAppStyleSheet(QString(), qApp);
    }

    // Qt Test fills this table first and then runs layoutAndKeys() once for each row. The column
    // names and types must match the QFETCH lines there. Buttons are listed from left to right, as
    // buttonNames() returns them.
    void layoutAndKeys_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<int>("onReturn");
        QTest::addColumn<int>("onEscape");

        // The object name is compared letter by letter, so this spelling has to stay the same as
        // the one the box uses.
        const QStringList ok{"mbSipleButton=OK"};
        const QStringList close{"mbSipleButton=Close"};
        // A notice has no answer: runBox() gives -1 for both keys, so what these rows show about
        // the keys is that either one closes the box.
        QTest::newRow("information") << Kind::Information << ok << "mbSipleButton" << -1 << -1;
        QTest::newRow("warning") << Kind::Warning << close << "mbSipleButton" << -1 << -1;
        QTest::newRow("critical") << Kind::Critical << close << "mbSipleButton" << -1 << -1;
        QTest::newRow("yes/no") << Kind::YesNo << QStringList{"noButton=No", "yesButton=Yes"} << "yesButton"
                                << int(QMessageBox::Yes) << int(QMessageBox::No);
        // The replace question keeps the file on Return.
        QTest::newRow("yes/no, No by default") << Kind::NoByDefault << QStringList{"noButton=No", "yesButton=Yes"}
                                               << "noButton" << int(QMessageBox::No) << int(QMessageBox::No);
        // The rotate question answers with a bool, hence 1 for Return and 0 for Escape instead of
        // button codes.
        QTest::newRow("rotate") << Kind::Rotate << QStringList{"cancelButton=Cancel", "rotateButton=Rotate"}
                                << "rotateButton" << 1 << 0;
        QTest::newRow("save/discard/cancel")
            << Kind::SaveDiscardCancel
            << QStringList{"discardButton=Don't save", "cancelButton=Cancel", "saveButton=Save"} << "saveButton"
            << int(QMessageBox::Save) << int(QMessageBox::Cancel);
        // Return must not throw away the images still being saved.
        QTest::newRow("quit while saving")
            << Kind::BackgroundProcessing
            << QStringList{"quitWithoutSavingButton=Quit without saving", "dontQuitButton=Don't quit"}
            << "dontQuitButton" << int(QMessageBox::Cancel) << int(QMessageBox::Cancel);
    }

    // The default button is also the one drawn as primary.
    void layoutAndKeys()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(int, onReturn);
        QFETCH(int, onEscape);

        // The key closes the box, so each key gets a fresh one and the whole layout is checked
        // twice. The variables are declared inside the loop so that the second round cannot pass
        // on what the first one saw.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QStringList seenButtons;
            QString seenDefault;
            QStringList seenPrimary;
            QSize seenSize;
            bool plainText = false;
            // Everything is recorded before the key is sent, since the box is closing after that.
            // The lambda only records: a failing QCOMPARE returns from the function it stands in,
            // which here would leave the lambda with the box still open.
            whenShown([&, key](CMessageBox *box) {
                seenButtons = buttonNames(box);
                seenPrimary = primaryButtons(box);
                seenSize = box->size();
                for (QPushButton *button : box->findChildren<QPushButton *>()) {
                    if (button->isDefault())
                        seenDefault = button->objectName();
                }
                // Stays false if there is no such label, so a missing label fails the test as
                // well. Plain text matters for file names, whose characters must not be read as
                // markup.
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("textLabel")))
                    plainText = label->textFormat() == Qt::PlainText && label->wordWrap();
                // Keys go to whatever has the focus, as a user's would.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
                QTest::keyClick(target, key);
            });
            // The <b> tags give the text something that a rich text label would swallow.
            const int answer = runBox(kind, QStringLiteral("Save <b>IMG_0001.JPG</b> before closing?"));
            // seenSize starts out invalid, so this also fails if the box was never inspected.
            QCOMPARE(seenSize, QSize(520, 165));
            QCOMPARE(seenButtons, buttons);
            QCOMPARE(seenDefault, defaultButton);
            // The list must hold exactly one name: a second button in the primary look fails just
            // like a wrong one.
            QCOMPARE(seenPrimary, QStringList{defaultButton});
            QVERIFY(plainText);
            QCOMPARE(answer, key == Qt::Key_Return ? onReturn : onEscape);
        }
    }

    // Every kind draws its icon in the column left of the text.
    void everyBoxDrawsItsIcon_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("information") << Kind::Information;
        QTest::newRow("warning") << Kind::Warning;
        QTest::newRow("yes/no") << Kind::YesNo;
        QTest::newRow("rotate") << Kind::Rotate;
        QTest::newRow("save/discard/cancel") << Kind::SaveDiscardCancel;
        QTest::newRow("quit while saving") << Kind::BackgroundProcessing;
    }
    void everyBoxDrawsItsIcon()
    {
        QFETCH(Kind, kind);
        QRect iconArea;
        int drawnPixels = 0;
        whenShown([&](CMessageBox *box) {
            auto *icon = box->findChild<QWidget *>(QStringLiteral("iconWidget"));
            auto *text = box->findChild<QLabel *>(QStringLiteral("textLabel"));
            // If either widget is missing, iconArea stays empty and the check after the box
            // reports it. The Escape below is sent in both cases, so the box closes anyway.
            if (icon && text) {
                const QImage shot = box->grab().toImage();
                iconArea = QRect(icon->mapTo(box, QPoint()), icon->size());
                // The icons are dark on the box's white: count what stands
                // out from the column's background left of the text.
                const QColor background = shot.pixelColor(iconArea.topLeft());
                // The count stops where the text begins, so dark letters are not taken for parts
                // of the icon if the icon's widget reaches under the label.
                const int textLeft = text->mapTo(box, QPoint()).x();
                for (int y = iconArea.top(); y <= iconArea.bottom(); ++y) {
                    for (int x = iconArea.left(); x <= iconArea.right() && x < textLeft; ++x) {
                        const QColor c = shot.pixelColor(x, y);
                        // Lightness runs from 0 to 255. Against a white background (255) a pixel
                        // counts from 174 downwards, as 255 - 174 = 81 is more than 80; pale
                        // smoothing at the edges is left out.
                        drawnPixels += qAbs(c.lightness() - background.lightness()) > 80;
                    }
                }
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        runBox(kind, QStringLiteral("Do you want to save the changes made to IMG_0001.JPG before closing?"));
        QVERIFY(!iconArea.isEmpty());
        // The bound of 50 asks for a visible drawing, not for a certain one. On failure the
        // message gives the count and the searched area, which tells a missing icon from a
        // misplaced widget.
        QVERIFY2(drawnPixels > 50, qPrintable(QStringLiteral("%1 icon pixels in %2,%3 %4x%5")
                                                  .arg(drawnPixels)
                                                  .arg(iconArea.x())
                                                  .arg(iconArea.y())
                                                  .arg(iconArea.width())
                                                  .arg(iconArea.height())));
    }

    // The labels of the longest languages fit their buttons: none is cut off.
    void buttonsFitInEveryLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Kind>("kind");
        // Four languages times five kinds make 20 rows, named by code and enum value: "de 3" is
        // the German yes/no question.
        for (const char *code : {"de", "en", "fr", "ja"}) {
            for (Kind kind : {Kind::YesNo, Kind::Rotate, Kind::SaveDiscardCancel, Kind::BackgroundProcessing,
                              Kind::Warning}) {
                QTest::addRow("%s %d", code, int(kind)) << QString::fromLatin1(code) << kind;
            }
        }
    }
    void buttonsFitInEveryLanguage()
    {
        QFETCH(QString, code);
        QFETCH(Kind, kind);
        QTranslator catalogue;
        // A catalogue that cannot be loaded ends the row here; otherwise the box would come up
        // untranslated and the widths would prove nothing about the language.
        QVERIFY(catalogue.load(QStringLiteral(":/translations/orvane_%1.qm").arg(code)));
        // Installed before the box is made, so that its button texts are looked up in this
        // catalogue.
        QCoreApplication::installTranslator(&catalogue);
        QStringList cut;
        QSize seenSize;
        whenShown([&](CMessageBox *box) {
            seenSize = box->size();
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                // The size hint is the width the button wants for its text and the style's
                // padding; less than that would cut the label. All such buttons are collected with
                // both widths, so one run names each of them, for example "Text 90 < 104".
                if (button->width() < button->sizeHint().width())
                    cut << QStringLiteral("%1 %2 < %3").arg(button->text()).arg(button->width()).arg(button->sizeHint().width());
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        runBox(kind, QStringLiteral("The picture has been modified. Do you want to save your changes?"));
        QCoreApplication::removeTranslator(&catalogue);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // Longer labels must not make the box grow: it keeps the size it has in layoutAndKeys.
        QCOMPARE(seenSize, QSize(520, 165));
    }

    // Covers the answers that neither Return nor Escape gives, along with two that Escape does
    // give, here reached by the mouse.
    void clickingTheOtherButtons_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << Kind::YesNo << "noButton" << int(QMessageBox::No);
        QTest::newRow("don't save") << Kind::SaveDiscardCancel << "discardButton" << int(QMessageBox::Discard);
        QTest::newRow("cancel") << Kind::SaveDiscardCancel << "cancelButton" << int(QMessageBox::Cancel);
        QTest::newRow("quit without saving")
            << Kind::BackgroundProcessing << "quitWithoutSavingButton" << int(QMessageBox::Discard);
    }

    void clickingTheOtherButtons()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, button);
        QFETCH(int, answer);
        // The click is what lets runBox() return, so the name in a row has to belong to a button
        // of that row's kind.
        whenShown([button](CMessageBox *box) {
            if (auto *b = box->findChild<QPushButton *>(button))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        QCOMPARE(runBox(kind, QStringLiteral("text")), answer);
    }

    // Saving over an existing file asks first, and names a read-only one; "No"
    // shows the file dialog again.
    void replacingAFileAsksAndNamesReadOnly_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("question");
        QTest::newRow("read-only") << true << QStringLiteral("“old.jpg” is read-only. Do you want to replace it?");
        QTest::newRow("writable") << false << QStringLiteral("“old.jpg” already exists. Do you want to replace it?");
    }
    void replacingAFileAsksAndNamesReadOnly()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, question);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.jpg"));
        QVERIFY(writeFile(path, "old"));
        // Leaves the owner and the group with read access only, which is what the first row's
        // question has to notice.
        if (readOnly)
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Both calls work on the path alone, before any dialog is open. The question names the
        // file without its folder, and a path where no file exists gives an empty question,
        // meaning that there is nothing to ask.
        QCOMPARE(CNativeDialogs::replaceQuestion(path), question);
        QCOMPARE(CNativeDialogs::replaceQuestion(dir.filePath(QStringLiteral("new.jpg"))), QString());

        // Dialog accepted, question answered No, dialog again, accepted, Yes.
        QStringList seen;
        // Unlike whenShown(), this timer keeps running: getSaveFileName() blocks through two
        // dialogs and two questions, and each tick handles whichever of them is modal at that
        // moment.
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                seen << QStringLiteral("dialog");
                if (typeFileName(dialog, QFileInfo(path).fileName()).isNull())
                    seen << QStringLiteral("no name field");
                // Queued so that the dialog closes from the event loop after this handler has
                // returned, not from inside it.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<CMessageBox *>(modal)) {
                const QList<QLabel *> labels = box->findChildren<QLabel *>();
                QString text;
                // Keeps the last label that has a text; labels without one, such as those that
                // only hold a picture, are passed over.
                for (QLabel *label : labels)
                    if (!label->text().isEmpty())
                        text = label->text();
                seen << text;
                // The text has just been added to `seen`, so a count of 1 means the question is up
                // for the first time and gets No. The second time the count is 2 and Yes ends the
                // exchange.
                const bool first = seen.count(text) == 1;
                if (QPushButton *b = box->findChild<QPushButton *>(first ? QStringLiteral("noButton")
                                                                        : QStringLiteral("yesButton")))
                    b->click();
            }
        });
        driver.start();
        const QString answer = Singleton<CNativeDialogs>::instance().getSaveFileName(nullptr, QStringLiteral("Save"), path,
                                                                          QStringLiteral("JPEG (*.jpg)"));
        driver.stop();
        QCOMPARE(answer, path);
        // Checks the order as well as the wording: the question must follow each accepted dialog,
        // and No must lead back to the dialog instead of ending the call.
        QCOMPARE(seen, (QStringList{QStringLiteral("dialog"), question, QStringLiteral("dialog"), question}));
    }

    // Return at the replace question keeps the file: "No" is its default,
    // and the file dialog comes back with the name as it was, although the
    // chosen filter's first extension is another.
    void replaceQuestionDefaultsToNo()
    {
        QString shownAgain;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.jpg"));
        QVERIFY(writeFile(path, "old"));
        QStringList seen;
        QString defaultButton;
        QStringList primary;
        QString proposed;
        // Works like the driver in the test above, but presses Return at the question and gives up
        // at the second file dialog.
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // The timer can fire again before a handled window has gone, so each window is marked
            // and answered once. The dialog that comes back gets its turn because it is a new
            // object without the mark.
            if (!modal || !modal->isVisible() || modal->property("answered").toBool())
                return;
            modal->setProperty("answered", true);
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                seen << QStringLiteral("dialog");
                // The entry for this dialog is already in the list: the size is 1 at the first
                // dialog and 3 at the second, after "dialog" and "question". The second one is
                // only read and then cancelled, which ends getSaveFileName().
                if (seen.size() > 1) {
                    shownAgain = dialog->selectedFiles().value(0);
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                    return;
                }
                // The dialog proposes "old.jpeg", the chosen filter's first
                // extension: "old.jpg" is typed over it.
                proposed = typeFileName(dialog, QFileInfo(path).fileName());
                // Without a name field the test cannot go on, so the dialog is cancelled to let
                // the blocked call return. The extra entry in `seen` then makes the comparison
                // below fail with a readable reason.
                if (proposed.isNull()) {
                    seen << QStringLiteral("no name field");
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                    return;
                }
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<CMessageBox *>(modal)) {
                seen << QStringLiteral("question");
                for (QPushButton *button : box->findChildren<QPushButton *>()) {
                    if (button->isDefault())
                        defaultButton = button->objectName();
                }
                primary = primaryButtons(box);
                // To the box's own focus, even while the window system still
                // gives the keyboard to the file dialog that just closed.
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            }
        });
        driver.start();
        // This filter is the second in the list and is also passed in as the chosen one. That is
        // why the proposal ends in .jpeg and not in .tiff, the first extension of the first
        // filter.
        QString filter = QStringLiteral("JPEG (*.jpeg *.jpg)");
        const QString answer = Singleton<CNativeDialogs>::instance().getSaveFileName(
            nullptr, QStringLiteral("Save"), path, QStringLiteral("TIFF (*.tiff *.tif);;") + filter, &filter);
        driver.stop();
        // Comes first and prints all that was seen, since the later comparisons mean little if the
        // windows came in another order.
        QVERIFY2(seen == (QStringList{QStringLiteral("dialog"), QStringLiteral("question"), QStringLiteral("dialog")}),
                 qPrintable(QStringLiteral("seen: %1; proposed \"%2\"; answer \"%3\"")
                                .arg(seen.join(QStringLiteral(", ")), proposed, answer)));
        QCOMPARE(proposed, QStringLiteral("old.jpeg"));
        QCOMPARE(defaultButton, QStringLiteral("noButton"));
        QCOMPARE(primary, QStringList{defaultButton});
        // The returning dialog must hold the typed old.jpg, not old.jpeg made anew from the
        // filter.
        QCOMPARE(shownAgain, path);
        // Cancelling the second dialog gives an empty name, so the caller has nothing to save to.
        QCOMPARE(answer, QString());
    }

    void screenshot()
    {
        const QByteArray folder = qgetenv("LNVO3_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("LNVO3_SCREENSHOT_DIR not set");
        // Only arms the helper, so it has to be called before the box that it is to photograph.
        // Folder and name are captured by value because the lambda runs after `shoot` has
        // returned.
        auto shoot = [folder](const QString &name) {
            whenShown([folder, name](CMessageBox *box) {
                // Gives the window system time to draw the box and its frame, as the picture is
                // taken from the screen and not rendered from the widget.
                QTest::qWait(300);
                // Takes in 30 pixels around the frame on each side, so a frame of 520 by 165 gives
                // a picture of 580 by 225.
                const QRect area = box->frameGeometry().adjusted(-30, -30, 30, 30);
                QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                            area.height());
                shot.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
                QTest::keyClick(box, Qt::Key_Escape);
            });
        };
        shoot(QStringLiteral("messagebox.png"));
        CMessageBox::saveDiscardCancelMessage(
            nullptr, QStringLiteral("Do you want to save the changes made to IMG_0001.JPG before closing?"), 165);
        shoot(QStringLiteral("messagebox_notice.png"));
        // The name in angle brackets would vanish if the text were read as markup, so the picture
        // shows at a glance that it is not.
        CMessageBox::warning(nullptr, QStringLiteral("The file <IMG_0002.CR2> could not be opened."), 165);
    }

    void aboutBoxScreenshot()
    {
        const QByteArray folder = qgetenv("LNVO3_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("LNVO3_SCREENSHOT_DIR not set");
        // The guarded pointer turns null when the dialog is destroyed. The dialog is opened with
        // show(), which does not block, so no timer is needed to reach it.
        QPointer<CAboutDlg> box(new CAboutDlg);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::qWait(500);
        const QRect area = box->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QString::fromLocal8Bit(folder) + QStringLiteral("/aboutbox.png"));
        box->close();
        // Nothing here deletes the dialog: it has to delete itself on closing. That happens later
        // from the event loop, hence the repeated check.
        QTRY_VERIFY(box.isNull());
    }

    // Scripted runs show nothing: notices are recorded, questions take queued
    // answers, and a missing answer fails the run with the harmless answer.
    void scriptedAnswers()
    {
        // This has to stay the last test. It puts the shared CScripting object into scripting mode
        // and does not take it back, and Qt Test runs the slots in the order of their declaration,
        // so a test after it would wait for a box that never appears.
        QTemporaryDir folder;
        const QString scriptPath = folder.filePath(QStringLiteral("boxes.js"));
        QVERIFY(writeFile(scriptPath, "var a;"));
        CScripting &runner = Singleton<CScripting>::instance();
        runner.setPathToScript(scriptPath);
        QVERIFY(runner.isScriptingMode());

        CMessageBox::initializeScripting();
        // The never-shown box that holds the queues, as scripts reach it.
        CMessageBox *queues = nullptr;
        // The box has to exist before this search, which is why initializeScripting() comes first.
        // topLevelWidgets() lists hidden windows too, so it is found without being shown.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<CMessageBox *>(widget))
                queues = box;
        }
        QVERIFY(queues);
        // Answers are used up in the order they were queued: Q1 below gets true as Yes, Q2 gets
        // false as No. Each kind of question has its own queue, so the other two answers do not
        // get in between.
        queues->setYesNoMessage(true);
        queues->setYesNoMessage(false);
        queues->setSaveDiscardCancelMessage(QMessageBox::Discard);
        queues->setRotateQuestion(true);
        QCOMPARE(CMessageBox::yesNoMessage(nullptr, QStringLiteral("Q1"), 165), QMessageBox::Yes);
        QCOMPARE(CMessageBox::yesNoMessage(nullptr, QStringLiteral("Q2"), 165), QMessageBox::No);
        QCOMPARE(CMessageBox::saveDiscardCancelMessage(nullptr, QStringLiteral("Save?"), 165), QMessageBox::Discard);
        QCOMPARE(CMessageBox::rotateQuestion(nullptr, QStringLiteral("Rotate?"), 165), true);
        // So far each question had an answer waiting, so the run must not be marked as failed.
        // This has to be checked before the next step, which fails it on purpose.
        QVERIFY(!runner.hasFailed());
        QVERIFY(runner.isMessageBoxShown(QStringLiteral("Save?"), 0));
        QVERIFY(!runner.isMessageBoxShown(QStringLiteral("Q1")));

        // Setting this value marks the run as failed. It is not handed out later either: the next
        // save question gets Cancel, as from an empty queue.
        queues->setSaveDiscardCancelMessage(65536);
        QVERIFY(runner.hasFailed());
        // Empty queues give the harmless answers.
        QCOMPARE(CMessageBox::yesNoMessage(nullptr, QStringLiteral("Q3"), 165), QMessageBox::No);
        QCOMPARE(CMessageBox::saveDiscardCancelMessage(nullptr, QStringLiteral("Save again?"), 165),
                 QMessageBox::Cancel);

        CMessageBox::information(nullptr, QStringLiteral("Saved IMG_1.JPG"), 165);
        // The second argument has to fit as well as the text: the same notice is found with 2 and
        // not with 5.
        QVERIFY(runner.isMessageBoxShown(QStringLiteral("Saved IMG_1.JPG"), 2));
        QVERIFY(!runner.isMessageBoxShown(QStringLiteral("Saved IMG_1.JPG"), 5));
        // No answer was queued for this question, so it falls back to Cancel, which keeps the
        // program open while images are being saved.
        QCOMPARE(CMessageBox::backgroundProcessingCancelMessage(nullptr, QStringLiteral("Quit?")),
                 QMessageBox::Cancel);
        // The one queued rotate answer was used up above, so this second question gets false and
        // nothing is rotated.
        QCOMPARE(CMessageBox::rotateQuestion(nullptr, QStringLiteral("Rotate again?"), 165), false);
        QVERIFY(!runner.isMessageBoxShown(QStringLiteral("Rotate again?")));
    }
};

// The application object must exist before the tests create widgets and must outlive them. The
// exit code comes from qExec() and is zero only if no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "xvfb_dialogs.moc"
