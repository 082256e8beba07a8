// The optical-module selection dialog with a module server on loopback, its
// rows and progress bar, and the original-image EXIF dialog, under Xvfb.
#include "CafTestSupport.h"

#include "AppStyleSheets.h"
#include "CafBackuper.h"
#include "CafDownloadProgressWidget.h"
#include "CafItem.h"
#include "FileSelectionForExifDialog.h"
#include "FileUtils.h"
#include "HttpResponder.h"
#include "LanguageManager.h"
#include "MessageBox.h"
#include "ProgressWidget.h"
#include "Settings.h"
#include "storageLocation.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <functional>

using namespace CafTest;

namespace {

// Builds on the folder in LNVO3_BUILD_DIR; with the variable unset the path starts at the root,
// "/tests/screenshots". mkpath() also succeeds when the folder is already there.
QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    QDir().mkpath(folder);
    return folder;
}

void screenshot(QWidget *widget, const QString &name)
{
    widget->grab().save(screenshotFolder() + QStringLiteral("/caf_") + name + QStringLiteral(".png"));
}

// Runs `step` on each modal window that comes up while `run` runs, until it
// answers true; message boxes are closed and their texts kept.
struct ModalDriver
{
    // Answers true when its work is done; false asks for another call at the next tick.
    std::function<bool(QWidget *)> step;
    QStringList messages;
    QTimer timer;

    explicit ModalDriver(std::function<bool(QWidget *)> s) : step(std::move(s))
    {
        timer.setInterval(20);
        // A modal call blocks the test function in an event loop of its own, so the test has to
        // act from this timer, which keeps firing there every 20 ms. Message boxes are dealt with
        // first and never reach the step.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *box = qobject_cast<CMessageBox *>(modal)) {
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("textLabel")))
                    messages << label->text();
                box->reject();
                return;
            }
            // Dropping the step after its first true keeps it from acting on a later window, while
            // the timer goes on closing message boxes.
            if (step && step(modal))
                step = nullptr;
        });
        timer.start();
    }
};

// The camera "Model 7" has two modules, which gives the tests a choice between rows; "Model 9" has
// one, which serves the download and update tests.
CafWriter::List dialogList()
{
    CafWriter::List list;
    list.version = "1.0.9.0";
    list.modules = {module("C100a_000", "TestCam", "Model 7", "Model 7 standard lens"),
                    module("C200b_001", "TestCam", "Model 7", "Model 7 wide converter"),
                    module("C400a_000", "OtherCam", "Model 9", "Model 9 zoom")};
    // This entry carries a 1 where the id C400a_000 ends in 000. The tests that install C400a_000
    // rely on it to be offered an update.
    list.newest = {{400, "a", 1}};
    return list;
}

// The bytes the module server sends for a module. downloadOutcomes() compares them with the stored
// file, so a download must reach the disk unchanged.
QByteArray moduleBytes(const CafWriter::Module &m)
{
    return QByteArray::fromStdString(CafWriter::moduleJson(m));
}

// A file that cannot be opened reads as empty, so contents before and after compare equal for a
// file that was missing both times. Tests that care about the difference also check
// QFile::exists().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// CCafBackuper appends "backUp" straight to the file name, so the end of the name is what gives a
// copy away. The whole folder is searched, so a copy of any module counts.
bool hasBackup()
{
    for (const QString &name : QDir(CAFModulesManager::modulesFolder()).entryList(QDir::Files))
        if (name.endsWith(QLatin1String("backUp")))
            return true;
    return false;
}

} // namespace

// Drives the real dialogs through their blocking calls. A ModalDriver lambda notes what it sees in
// local variables, and the checks follow once the call has returned: QVERIFY and QCOMPARE expand
// to a plain return, which a lambda answering bool cannot contain. The responder, the engine and
// the photo folder are shared by all tests, so a test that needs the manager in a known state
// starts with prepare().
class TestCafDialogs : public QObject
{
    Q_OBJECT

    HttpResponder m_modules;
    // prepare() writes "<model>.jpg" here and overwrites the one of an earlier test; other
    // photographs use names of their own. The folder goes with the test object.
    QTemporaryDir m_photos;
    RecordingProcessEngine m_engine;
    COrvaneImageWrapperPtr m_image;

    // The fixture list, the given installed modules, and an open image of that camera.
    void prepare(const QStringList &installed, const QString &make, const QString &model)
    {
        // The order matters: the old list is unloaded and the folder emptied before the fixture
        // list is written, and init() follows once that list is on disk. The image comes last, so
        // the module folder is already complete when the manager is given it.
        CAFModulesManager &m = manager();
        m.applyPendingCafListReplacement();
        m.unloadCafList();
        clearModulesFolder();
        QVERIFY(writeList(dialogList()));
        m.init();
        for (const QString &cid : installed)
            QVERIFY(writeModule(module(cid.toStdString(), make.toStdString(), model.toStdString())));
        // The file is named after the model, for example "Model 9.jpg";
        // exifDialogTakesACameraFile() picks it up again by that name.
        m_image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("%1.jpg").arg(model)), make, model));
        QVERIFY(m_image);
        m.setCurrentImage(true, m_image);
    }

private slots:
    void initTestCase()
    {
        // Both settings are stored before manager() is first used in this program, so the manager
        // finds them from the start. The time is written as ISO text.
        ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(CAFModulesManager::kLastCheckKey),
                                               QDateTime::currentDateTime().toString(Qt::ISODate));
        QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
        // Sends the module downloads to the loopback responder instead of a real host. sync()
        // writes the file at once rather than at some later pass of the event loop.
        preferences.setValue(QLatin1String(CAFModulesManager::kDownloadHostKey), m_modules.hostSetting());
        preferences.sync();
        manager().setProcessEngine(&m_engine);
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    // ---- rows and bar ----

    void progressTexts_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("size");
        // The share is rounded, not cut off: 1 of 3 is 33.3 and gives 33%, while 2 of 3 is 66.7
        // and gives 67%.
        QTest::newRow("1 of 3") << qint64(1) << qint64(3) << "33%" << "1B of 3B";
        QTest::newRow("2 of 3") << qint64(2) << qint64(3) << "67%" << "2B of 3B";
        QTest::newRow("half") << qint64(512) << qint64(1024) << "50%" << "512B of 1024B";
        // The size not known yet: no "0B of 0B", no percentage.
        QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "" << "";
        // With a total of zero or less the received bytes still show, alone and without a
        // percentage.
        QTest::newRow("no total") << qint64(5) << qint64(0) << "" << "5B";
        QTest::newRow("unknown total") << qint64(5) << qint64(-1) << "" << "5B";
    }
    void progressTexts()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, part);
        QFETCH(QString, size);
        CCafDownloadProgressWidget widget;
        widget.setProgress(received, total);
        QCOMPARE(widget.form().lbDownloadedPart->text(), part);
        QCOMPARE(widget.form().lbDownloadedSize->text(), size);
    }

    void stripedBar()
    {
        ProgressWidget bar;
        bar.resize(249, 9);
        bar.setValue(1);
        const QImage full = bar.grab().toImage();
        // One period of the diagonal stripes. The colour depends on (x + y) % 6, so each row
        // repeats the one above shifted left by one pixel; the first pixel checked, x 4 and y 1,
        // takes entry 5.
        const QRgb colours[6] = {qRgb(0xa5, 0xc1, 0xd3), qRgb(0xa5, 0xc1, 0xd3), qRgb(0x8c, 0xab, 0xbf),
                                 qRgb(0x68, 0x8f, 0xa7), qRgb(0x68, 0x8f, 0xa7), qRgb(0x8c, 0xab, 0xbf)};
        // The outermost pixels are left out: rows 1 to 7 of 9 and columns 4 to 244 of 249 are
        // compared.
        for (int y = 1; y < 8; ++y) {
            for (int x = 4; x < 245; ++x)
                QCOMPARE(QColor(full.pixel(x, y)).name(), QColor(colours[(x + y) % 6]).name());
        }
        // 0.003 of 249 pixels is about 0.75, less than one pixel, so the middle row must show only
        // the empty track.
        bar.setValue(0.003);
        const QImage empty = bar.grab().toImage();
        for (int x = 4; x < 245; ++x)
            QCOMPARE(QColor(empty.pixel(x, 4)).name(), QStringLiteral("#cecece"));
    }

    void rowSelection()
    {
        QWidget parent;
        CCafItem row(QStringLiteral("C999a_000"), QStringLiteral("A module"), false, CCafItem::CafToBeInstalled, &parent);
        QSignalSpy selected(&row, &CCafItem::itemSelected);
        QSignalSpy cancelled(&row, SIGNAL(cancelDownload(CCafItem)));
        QCOMPARE(row.stateText(), QStringLiteral("To be installed"));
        // Progress reported to a row that is not chosen must not bring up its bar; the same call
        // further down, on a checked row, must.
        row.onProgressChanged(QStringLiteral("1"), 1, 2);
        QVERIFY(row.downloadProgress()->isHidden());
        row.click();
        QCOMPARE(selected.count(), 1);
        // A second click neither unchecks the row nor announces it again: rows behave like radio
        // buttons.
        row.click();
        QVERIFY(row.isChecked());
        QCOMPARE(selected.count(), 1);
        // Unchecking from code works where a click does not, and it stays silent: the count is
        // still the one from the first click.
        row.setChecked(false);
        QVERIFY(!row.isChecked());
        QCOMPARE(selected.count(), 1);
        row.setChecked(true);
        row.onProgressChanged(QStringLiteral("1"), 1, 2);
        QVERIFY(!row.downloadProgress()->isHidden());
        // The stop button hides the progress by itself and passes the wish on through one signal;
        // the row does not wait for an answer.
        row.downloadProgress()->form().cancelDownloadButton->click();
        QVERIFY(row.downloadProgress()->isHidden());
        QCOMPARE(cancelled.count(), 1);
    }

    // A row's state says what is to come, not that it is under way, in each
    // interface language.
    void rowStatesInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("toBeInstalled");
        QTest::addColumn<QString>("toBeUpdated");
        // English has a catalogue too, and it changes the text: without a translator the same
        // state reads "To be installed", as rowSelection() checks. This row would fail if the
        // catalogue were not in use.
        QTest::newRow("en") << "en" << "Installed" << "To be downloaded" << "To be updated";
        QTest::newRow("de") << "de" << "Installiert" << "Download ausstehend" << "Aktualisierung ausstehend";
        QTest::newRow("fr") << "fr" << QString::fromUtf8("Installé") << QString::fromUtf8("À télécharger")
                            << QString::fromUtf8("À mettre à jour");
        QTest::newRow("ja") << "ja" << QString::fromUtf8("インストール済み") << QString::fromUtf8("ダウンロード予定")
                            << QString::fromUtf8("アップデート予定");
    }
    void rowStatesInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, installed);
        QFETCH(QString, toBeInstalled);
        QFETCH(QString, toBeUpdated);
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/translations/orvane_%1.qm").arg(language)));
        // A translator takes itself out of the application when it is destroyed, so the language
        // ends with this function, even when a comparison below returns early.
        QCoreApplication::installTranslator(&catalogue);
        QWidget parent;
        // Builds a fresh row for each state, after the translator is installed, so that the text
        // is looked up in the new language. The temporary row leaves its parent when the
        // expression ends.
        const auto stateText = [&parent](int state) {
            return CCafItem(QStringLiteral("C999a_000"), QStringLiteral("A module"), false, state, &parent).stateText();
        };
        QCOMPARE(stateText(CCafItem::CafInstalled), installed);
        QCOMPARE(stateText(CCafItem::CafToBeInstalled), toBeInstalled);
        QCOMPARE(stateText(CCafItem::CafToBeUpdated), toBeUpdated);
    }

    // A name longer than a downloading row leaves it gives way: elided, whole
    // in the tooltip, and the state, the size and the stop button stay inside.
    void longNameGivesWay()
    {
        // One word too long to wrap.
        const QString name = QStringLiteral("TestCam_Model_7_Professional_Edition_with_the_70-200mm_telephoto_zoom");
        QWidget parent;
        CCafItem row(QStringLiteral("C999a_000"), name, false, CCafItem::CafToBeInstalled, &parent);
        parent.resize(560, 99);
        row.resize(560, 99);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The row must be checked first, since progress on an unchecked row is ignored. The bar
        // that comes up then takes width away from the name.
        row.setChecked(true);
        row.onProgressChanged(QStringLiteral("1"), 512, 1024);
        // Lets the pending layout run; the geometry read below would otherwise be the one from
        // before the progress appeared.
        QCoreApplication::processEvents();
        auto *label = row.findChild<QLabel *>(QStringLiteral("cafNameLabel"));
        QCOMPARE(row.name(), name);
        QCOMPARE(label->toolTip(), name);
        // U+2026 is the ellipsis character. It shows that the label was shortened, while name()
        // and the tooltip keep the whole text.
        QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        const auto &form = row.downloadProgress()->form();
        for (QWidget *control : std::initializer_list<QWidget *>{label, row.findChild<QLabel *>(QStringLiteral("cafStateLabel")),
                                                                 form.lbDownloadedSize, form.lbDownloadedPart,
                                                                 form.cancelDownloadButton}) {
            // Controls sit in nested widgets, so their corners are mapped into the row's
            // coordinates before the comparison.
            const QRect area(control->mapTo(&row, QPoint(0, 0)), control->size());
            QVERIFY2(row.rect().contains(area), qPrintable(control->objectName()));
        }
        // Back to the row without the download: the whole name again where it fits.
        row.resize(700, 99);
        row.hideProgress();
        QCoreApplication::processEvents();
        QCOMPARE(label->width(), 245);
    }

    // ---- the selection dialog ----

    void twoInstalledModulesAreChosenFrom()
    {
        // Both modules fit the camera of the open image, so the dialog lists the two and one more
        // row for using none.
        prepare({QStringLiteral("C100a_000"), QStringLiteral("C200b_001")}, QStringLiteral("TestCam"), QStringLiteral("Model 7"));
        QSignalSpy loaded(&manager(), &CAFModulesManager::arbitraryAvailableCalibrationModuleLoaded);
        QStringList states;
        QString button;
        bool firstChecked = false;
        QList<int> outOfRange;
        QSize size;
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CCafDialog *>(modal);
            if (!dialog)
                return false;
            for (int i = 0; i < dialog->cafCount(); ++i)
                states << dialog->cafName(i) + QLatin1Char('|') + QString::number(dialog->cafState(i));
            button = dialog->buttonText();
            firstChecked = dialog->isChecked(0);
            // Probes the edges of the index range: state is -1 on both sides, an id past the end
            // is empty, and isChecked(-1) is false. The last valid row has an empty id as well,
            // since it stands for no module.
            outOfRange << dialog->cafState(-1) << dialog->cafState(dialog->cafCount())
                       << dialog->cafID(dialog->cafCount()).size() << dialog->cafID(dialog->cafCount() - 1).size()
                       << int(dialog->isChecked(-1));
            size = dialog->size();
            screenshot(dialog, QStringLiteral("choiceOfTwo"));
            // Row 0 starts out checked, so choosing row 1 shows that the click decides and not the
            // preselection. Row 1 is the wide converter, C200b_001.
            dialog->clickCaf(1);
            dialog->clickOK();
            return true;
        });
        // Blocks until the driver has confirmed the dialog; 1 stands for a confirmed choice, and a
        // cancelled or failed download gives 0.
        QCOMPARE(manager().showCalibrationModulesDialog(), 1);
        // The number after the bar is the row's state: 0 for the two installed modules, 3 for the
        // row that chooses none.
        QCOMPARE(states, (QStringList{"Model 7 standard lens|0", "Model 7 wide converter|0",
                                      "None of the above (correction won't be applied)|3"}));
        QCOMPARE(button, QStringLiteral("Select"));
        QVERIFY(firstChecked);
        QCOMPARE(outOfRange, (QList<int>{-1, -1, 0, 0, 0}));
        QCOMPARE(size, QSize(648, 425));
        QCOMPARE(manager().currentLoadedCId(), QStringLiteral("C200b_001"));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(driver.messages.isEmpty());
    }

    void anUpdateCanBeDeclined()
    {
        prepare({QStringLiteral("C400a_000")}, QStringLiteral("OtherCam"), QStringLiteral("Model 9"));
        QString question;
        QStringList buttons;
        QString lastRow;
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CCafDialog *>(modal);
            if (!dialog)
                return false;
            question = dialog->form().label->text();
            buttons << dialog->buttonText();
            screenshot(dialog, QStringLiteral("update"));
            // Row 0 offers the update and row 1 keeps the installed file. The button text is taken
            // before and after the click, because it follows the chosen row: "Update", then "OK".
            lastRow = dialog->cafName(1);
            dialog->clickCaf(1);
            buttons << dialog->buttonText();
            dialog->clickOK();
            return true;
        });
        // Declining still counts as a confirmed choice and so gives 1, and the installed module is
        // the one loaded.
        QCOMPARE(manager().showCalibrationModulesDialog(), 1);
        QCOMPARE(question, QStringLiteral("An updated version of the following Orvane Optical Module is available."));
        QCOMPARE(buttons, (QStringList{"Update", "OK"}));
        QCOMPARE(lastRow, QStringLiteral("Use current version"));
        QCOMPARE(manager().currentLoadedCId(), QStringLiteral("C400a_000"));
    }

    void aSlowDownloadShowsItsProgressAndCanBeCancelled_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("mainButton");
        QTest::addColumn<QString>("busyButton");
        // In every interface language, whose texts have other widths.
        QTest::addColumn<int>("language");
        // The languages must be loaded before the model can tell how many there are.
        ORVANE_NAMESPACE::CLanguageManager *languages = ORVANE_NAMESPACE::CLanguageManager::instance();
        languages->loadLanguages();
        // At least one language is tried, so the test still has its two rows when the model is
        // empty. With three languages there are six.
        const int count = qMax(1, languages->model()->rowCount());
        for (int language = 0; language < count; ++language) {
            const QByteArray suffix = ", language " + QByteArray::number(language);
            QTest::newRow("download" + suffix) << false << "Download" << "Downloading..." << language;
            QTest::newRow("update" + suffix) << true << "Update" << "Updating..." << language;
        }
    }
    void aSlowDownloadShowsItsProgressAndCanBeCancelled()
    {
        QFETCH(bool, update);
        QFETCH(QString, mainButton);
        QFETCH(QString, busyButton);
        QFETCH(int, language);
        ORVANE_NAMESPACE::CLanguageManager *languages = ORVANE_NAMESPACE::CLanguageManager::instance();
        const int originalLanguage = languages->currentLanguageIndex();
        if (languages->model()->rowCount() > language)
            languages->changeLanguage(language);
        // Runs on every way out, including a failed comparison, so that later tests get the former
        // language back.
        const auto restoreLanguage = qScopeGuard([&]() { languages->changeLanguage(originalLanguage); });
        // The data rows hold the source texts, which serve as lookup keys. They are translated
        // only now, after the language change, to match what the dialog shows.
        mainButton = QCoreApplication::translate("CCafDialog", mainButton.toUtf8().constData());
        busyButton = QCoreApplication::translate("CCafDialog", busyButton.toUtf8().constData());
        const QString halfSize = QCoreApplication::translate("CCafDownloadProgressWidget", "%1 of %2")
                                     .arg(ORVANE_NAMESPACE::fileSizeToString(512), ORVANE_NAMESPACE::fileSizeToString(1024));
        const QString path = CAFModulesManager::moduleFilePath(QStringLiteral("C400a_000"));
        prepare(update ? QStringList{"C400a_000"} : QStringList{}, QStringLiteral("OtherCam"), QStringLiteral("Model 9"));
        // Empty for a download, the installed file's bytes for an update; the end of the test
        // compares against it in both cases.
        const QByteArray before = readAll(path);
        HttpResponder::Answer answer;
        // Of the 1024 bytes only 512 go out and the rest is held back, so the dialog stands still
        // at exactly 50%. The delay of 150 ms spans several driver ticks, so the dialog is also
        // seen before a byte has come.
        answer.body = QByteArray(1024, ' ');
        answer.sendFirst = 512;
        answer.firstBytesDelayMs = 150;
        m_modules.setAnswer("/Modules/C400a_000.caf", answer);
        QString size;
        QString part;
        QString button;
        QString busy;
        // These two start with the values the checks below reject, so a step that never reaches
        // the download cannot pass by accident.
        bool busyAction = false;
        bool otherRowEnabled = true;
        QStringList clipped;
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CCafDialog *>(modal);
            if (!dialog)
                return false;
            // An empty button text marks the first tick. It notes the text, starts the download
            // and answers false, so that the following ticks can watch it run.
            if (button.isEmpty()) {
                button = dialog->buttonText();
                dialog->clickOK();
                return false;
            }
            CCafItem *row = dialog->item(0);
            const auto &form = row->downloadProgress()->form();
            // Ticks before the first half has arrived find the bar hidden or another size, and
            // wait for the next one.
            if (row->downloadProgress()->isHidden() || form.lbDownloadedSize->text() != halfSize)
                return false;
            size = form.lbDownloadedSize->text();
            part = form.lbDownloadedPart->text();
            busy = dialog->buttonText();
            busyAction = dialog->form().downloadButton->property("action").toBool();
            otherRowEnabled = dialog->item(1)->isEnabled();
            // The picture's name carries only the language, so the update run would overwrite the
            // one from the download run.
            if (!update)
                screenshot(dialog, QStringLiteral("downloading_%1").arg(language));
            // Every control of the row lies inside the list's visible part,
            // and the stop button takes a click where the user sees it.
            QWidget *viewport = dialog->findChild<QScrollArea *>(QStringLiteral("scrollArea"))->viewport();
            for (QWidget *control : std::initializer_list<QWidget *>{
                     form.cancelDownloadButton, form.lbDownloadedPart, form.lbDownloadedSize, form.progressWidget,
                     row->findChild<QLabel *>(QStringLiteral("cafStateLabel")),
                     row->findChild<QLabel *>(QStringLiteral("cafNameLabel"))}) {
                // Measured against the viewport and not the row: a row wider than the scroll area
                // would hold its controls and still hide some from the user.
                const QRect area(control->mapTo(viewport, QPoint(0, 0)), control->size());
                if (!viewport->rect().contains(area))
                    clipped << control->objectName();
            }
            // What the window would hand a click at the button's centre to.
            const QPoint centre = form.cancelDownloadButton->mapTo(dialog, form.cancelDownloadButton->rect().center());
            if (dialog->childAt(centre) != form.cancelDownloadButton)
                clipped << QStringLiteral("stop button covered");
            // Sends a real press and release to the button. The step is done after that, so the
            // dialog has to close on its own once the download is cancelled.
            QTest::mouseClick(form.cancelDownloadButton, Qt::LeftButton);
            return true;
        });
        QCOMPARE(manager().showCalibrationModulesDialog(), 0);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String(", "))));
        QCOMPARE(button, mainButton);
        QCOMPARE(size, halfSize);
        QCOMPARE(part, QStringLiteral("50%"));
        QCOMPARE(busy, busyButton);
        QVERIFY(busyAction);
        QVERIFY(!otherRowEnabled);
        QVERIFY(driver.messages.isEmpty());
        // A cancelled download leaves no file behind, and a cancelled update leaves the old one
        // with its old bytes.
        QCOMPARE(QFile::exists(path), update);
        QCOMPARE(readAll(path), before);
        QVERIFY(!hasBackup());
        m_modules.releaseHeld(true);
    }

    // Downloads and updates that fail keep the previous file and leave no backup.
    void downloadOutcomes_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("validModule");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("messages");
        // result is what showCalibrationModulesDialog() returns, and messages is how many message
        // boxes come up. Each of the three answers is tried with and without an installed file.
        QTest::newRow("download") << false << 200 << true << 1 << 0;
        QTest::newRow("download, server error") << false << 500 << true << 0 << 1;
        // The server answers 200 here, but the body is no module. It must end just like a server
        // error: result 0, one message, previous file kept.
        QTest::newRow("download, refused module") << false << 200 << false << 0 << 1;
        QTest::newRow("update") << true << 200 << true << 1 << 0;
        QTest::newRow("update, server error") << true << 500 << true << 0 << 1;
        QTest::newRow("update, refused module") << true << 200 << false << 0 << 1;
    }
    void downloadOutcomes()
    {
        QFETCH(bool, update);
        QFETCH(int, status);
        QFETCH(bool, validModule);
        QFETCH(int, result);
        QFETCH(int, messages);
        const QString cid = QStringLiteral("C400a_000");
        const QString path = CAFModulesManager::moduleFilePath(cid);
        prepare(update ? QStringList{cid} : QStringList{}, QStringLiteral("OtherCam"), QStringLiteral("Model 9"));
        const QByteArray before = readAll(path);
        // The description "served" differs from the "Fixture module" that prepare() installs, so
        // the bytes tell the new file from the old one.
        CafWriter::Module served = module("C400a_000", "OtherCam", "Model 9", "served");
        HttpResponder::Answer answer;
        answer.status = status;
        answer.body = validModule ? moduleBytes(served) : QByteArray("{\"not\": \"a module\"}");
        m_modules.setAnswer("/Modules/C400a_000.caf", answer);
        // One click on the main button is all the step does. The message box of a failed download
        // is closed by the driver itself, after which the dialog must end without further help.
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CCafDialog *>(modal);
            if (!dialog)
                return false;
            dialog->clickOK();
            return true;
        });
        QCOMPARE(manager().showCalibrationModulesDialog(), result);
        QCOMPARE(driver.messages.size(), messages);
        // The refused module brings the same text as the server error, so one comparison serves
        // all failing rows.
        if (messages)
            QCOMPARE(driver.messages.first(),
                     QStringLiteral("The download failed because of a network connection issue. Please try again."));
        QVERIFY(!hasBackup());
        if (result == 1) {
            // The stored file must equal the served bytes exactly, and the new module must also be
            // the one loaded.
            QCOMPARE(readAll(path), moduleBytes(served));
            QCOMPARE(manager().currentLoadedCId(), cid);
        } else {
            // After a failure the file exists only if it was installed before, so the update flag
            // is the expected answer.
            QCOMPARE(QFile::exists(path), update);
            QCOMPARE(readAll(path), before);
        }
    }

    void backupGuard()
    {
        const QString path = CAFModulesManager::moduleFilePath(QStringLiteral("C123a_000"));
        QVERIFY(writeModule(module("C123a_000", "G", "1")));
        const QByteArray original = readAll(path);
        // A backup left by an earlier run does not stop a new one.
        QFile stale(path + QStringLiteral("backUp"));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("stale") == 5);
        stale.close();
        {
            // Restore is on by default, so leaving the block puts the original back. The guard is
            // declared before the file: locals are destroyed in reverse order, so "half written"
            // is flushed and closed before the guard renames the copy over it.
            CCafBackuper guard(path);
            QVERIFY(guard.isValid());
            QCOMPARE(readAll(guard.backupFile()), original);
            QFile changed(path);
            QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
            changed.write("half written");
        }
        QCOMPARE(readAll(path), original);
        QVERIFY(!hasBackup());
    }

    // ---- the EXIF dialog ----

    void exifDialogForm()
    {
        // The form is shown without an image, since only its layout is examined here.
        CFileSelectionForExifDialog dialog(nullptr, COrvaneImageWrapperPtr());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Collapsed, the dialog is 180 high; the explanation adds 135 and makes it 315. Ticking
        // the box a second time must give exactly 180 again.
        QCOMPARE(dialog.size(), QSize(530, 180));
        QVERIFY(!dialog.isExplanatoryTextVisible());
        screenshot(&dialog, QStringLiteral("exifDialog"));
        dialog.clickOnShowExplanatoryCheckBox();
        QCOMPARE(dialog.height(), 315);
        QVERIFY(dialog.isExplanatoryTextVisible());
        screenshot(&dialog, QStringLiteral("exifDialogExplained"));
        dialog.clickOnShowExplanatoryCheckBox();
        QCOMPARE(dialog.height(), 180);
    }

    void exifDialogKeepsAskingUntilCancel()
    {
        prepare({}, QStringLiteral("OtherCam"), QStringLiteral("Model 9"));
        // An image without camera data: its own copy without EXIF.
        const QString own = m_photos.filePath(QStringLiteral("lost-exif.jpg"));
        QVERIFY(drawnPhoto(200, 150).save(own, "JPEG"));
        const COrvaneImageWrapperPtr image = openImage(own);
        manager().setCurrentImage(true, image);
        // Its camera data is complete, but dialogList() has no module for this make, so choosing
        // it does not settle the request.
        const QString unknown = cameraPhoto(m_photos.filePath(QStringLiteral("unknown.jpg")), QStringLiteral("Nobody"),
                                            QStringLiteral("Nothing 1"));
        // Counts the ticks that meet the EXIF dialog. The first tries both files and the second
        // cancels, so a final 2 shows that the dialog was there again after the unknown camera.
        int passes = 0;
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CFileSelectionForExifDialog *>(modal);
            if (!dialog)
                return false;
            ++passes;
            if (passes == 1) {
                // The image's own file: the dialog stays.
                dialog->openFile(own);
                if (!dialog->isDialogVisible() || dialog->isFileLoadedSuccessfully())
                    return true;
                dialog->openFile(unknown);
                return false;
            }
            dialog->clickOnCancel();
            return true;
        });
        QVERIFY(!manager().requestOriginalImageExif());
        QCOMPARE(passes, 2);
        // Two files were tried, yet only one message came up.
        QCOMPARE(driver.messages, QStringList{"File does not contain any valid EXIF data"});
        // A request that ends with Cancel leaves the image's path as it was; a successful one
        // changes it, as exifDialogTakesACameraFile() shows.
        QCOMPARE(image->filePath(), own);
    }

    void exifDialogRefusesTheImagesOwnFile()
    {
        const QString own = m_photos.filePath(QStringLiteral("own-file.jpg"));
        QVERIFY(drawnPhoto(200, 150).save(own, "JPEG"));
        const COrvaneImageWrapperPtr image = openImage(own);
        CFileSelectionForExifDialog dialog(nullptr, image);
        bool stayed = false;
        QString filter;
        // The steps run over several ticks: the EXIF dialog gets its open button clicked, the file
        // dialog is given the image's own file, the driver closes the message box, and the EXIF
        // dialog is met again and cancelled.
        ModalDriver driver([&](QWidget *modal) {
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                filter = files->nameFilters().join(QLatin1Char(';'));
                files->selectFile(own);
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
                return false;
            }
            if (modal != &dialog)
                return false;
            // A recorded message means that the file has been refused. Only then is it worth
            // asking whether the dialog is still visible.
            if (!driver.messages.isEmpty()) {
                stayed = dialog.isDialogVisible();
                dialog.clickOnCancel();
                return true;
            }
            // The timer may find this dialog again before the file dialog is up; the property
            // makes sure that the button is clicked only once.
            if (!dialog.property("opened").toBool()) {
                dialog.setProperty("opened", true);
                // Queued: the file dialog's own loop must not run inside this timer's slot.
                QMetaObject::invokeMethod(dialog.findChild<QPushButton *>(QStringLiteral("openPushButton")), "click",
                                          Qt::QueuedConnection);
            }
            return false;
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(driver.messages, QStringList{"File does not contain any valid EXIF data"});
        QVERIFY(stayed);
        QVERIFY(!dialog.isFileLoadedSuccessfully());
        QVERIFY2(filter.startsWith(QLatin1String("Image files (*.jpeg *.jpe *.jpg *.tiff *.tif *.dng *.cr2 ")),
                 qPrintable(filter));
        // The folder is remembered even though the file chosen from it was refused.
        QCOMPARE(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("defaultOpenedDirForExifOriginalFile")).toString(),
                 QFileInfo(own).absolutePath());
    }

    void exifDialogTakesACameraFile()
    {
        prepare({}, QStringLiteral("OtherCam"), QStringLiteral("Model 9"));
        const QString own = m_photos.filePath(QStringLiteral("lost-exif-2.jpg"));
        QVERIFY(drawnPhoto(200, 150).save(own, "JPEG"));
        const COrvaneImageWrapperPtr image = openImage(own);
        manager().setCurrentImage(true, image);
        // prepare() wrote this file: it is the photograph of OtherCam "Model 9", whose module is
        // in the fixture list.
        const QString camera = m_photos.filePath(QStringLiteral("Model 9.jpg"));
        ModalDriver driver([&](QWidget *modal) {
            auto *dialog = qobject_cast<CFileSelectionForExifDialog *>(modal);
            if (!dialog)
                return false;
            dialog->openFile(camera);
            return true;
        });
        QVERIFY(manager().requestOriginalImageExif());
        // After success the image goes by the path of the camera file instead of its own, and its
        // camera data leads to a module.
        QCOMPARE(image->filePath(), camera);
        QVERIFY(manager().moduleFound());
        QVERIFY(driver.messages.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included here, after the class.
LNVO3_CAF_TEST_MAIN(TestCafDialogs)
#include "tst_cafDialogs.moc"
