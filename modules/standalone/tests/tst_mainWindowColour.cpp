// Colours of the real application and window on the Xvfb display, with and
// without a colour profile on the X server's root window: a picture tagged
// with an Adobe RGB (1998) profile shows the same colour in the editor, the
// before view, the loupe and the browser's thumbnail; a profile change while
// the program runs reaches the thumbnails already shown and the open picture.
#include "Application.h"
#include "DictionaryHooks.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <CBaseGraphicsScene.h>
#include <CEutils.h>
#include <CGraphicsPixmapItem.h>
#include <DisplayProfile.h>
#include <FileDataModel.h>
#include <IProcessEngine.h>
#include <MainWindowUiLocker.h>
#include <RecordingLogger.h>
#include <Settings.h>
#include <ThumbnailsManager.h>
#include <ThumbnailsView.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QStackedWidget>

#include <functional>

using namespace ORVANE_NAMESPACE;
using WindowTestSupport::app;
using WindowTestSupport::engine;
using WindowTestSupport::window;

namespace {

constexpr int kWaitMs = WindowTestSupport::kLoadedMachineTimeoutMs;
// Quantisation of an 8-bit trip through two profiles, and the thumbnail's JPEG.
constexpr int kTolerance = 4;

Ui_MainWindow &ui()
{
    return window()->form();
}

int rows()
{
    QAbstractItemModel *model = ui().imageBrowserView->model();
    return model ? model->rowCount() : 0;
}

QModelIndex rowIndex(int row)
{
    return ui().imageBrowserView->model()->index(row, 0);
}

bool hiResThumbnailsShown()
{
    for (int row = 0; row < rows(); ++row) {
        if (rowIndex(row).data(CFileDataModel::ThumbnailStateRole).toInt()
            != CAbstractThumbnailsManager::ThumbnailHiResLoaded)
            return false;
    }
    return rows() > 0;
}

// The row's thumbnail as the browser's delegate gets it.
QImage thumbnail(int row)
{
    return rowIndex(row).data(Qt::DecorationRole).value<QPixmap>().toImage();
}

// What the browser's viewport shows at the centre of the row's cell.
QColor paintedCentre(int row)
{
    CThumbnailsView *view = ui().imageBrowserView;
    const QImage shot = view->viewport()->grab().toImage();
    return shot.pixelColor(view->visualRect(rowIndex(row)).center());
}

int difference(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QString text(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QColor centre(const QImage &image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
}

void showFolder(const QString &folder)
{
    if (!engine()->openedImagePath().isEmpty())
        QVERIFY(window()->closeOpenedFile());
    QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);
    QVERIFY(QMetaObject::invokeMethod(window(), "setImageBrowserLocalDir", Qt::DirectConnection,
                                      Q_ARG(QString, folder), Q_ARG(bool, true), Q_ARG(bool, true)));
}

// The display's colours of a picture stored with `embedded` (sRGB when empty)
// on a display with the profile `display`; a display without a usable
// profile counts as sRGB.
QImage onDisplay(const QImage &stored, const QByteArray &display, const QByteArray &embedded, bool usable)
{
    const bool sRgb = !usable || display.isEmpty();
    if (sRgb && embedded.isEmpty())
        return stored;
    return DisplayProfile::throughProfile(stored, sRgb ? DisplayProfile::sRgbProfile() : display, embedded);
}

// Without a display profile, after `profile` is set on the X server, and
// after it is removed again, `shownAs` (display profile, usable, what it saw)
// holds within the wait.
void followsAProfileChange(const std::function<bool(const QByteArray &, bool, QString *)> &shownAs,
                           const QByteArray &profile)
{
    QString seen;
    QVERIFY2(QTest::qWaitFor([&] { return shownAs(QByteArray(), false, &seen); }, kWaitMs), qPrintable(seen));
    QVERIFY(DisplayProfile::setDisplayProfile(profile));
    QVERIFY2(QTest::qWaitFor([&] { return shownAs(profile, true, &seen); }, kWaitMs),
             qPrintable(QStringLiteral("after the profile was set: ") + seen));
    QVERIFY(DisplayProfile::setDisplayProfile(QByteArray()));
    QVERIFY2(QTest::qWaitFor([&] { return shownAs(QByteArray(), false, &seen); }, kWaitMs),
             qPrintable(QStringLiteral("after the profile was removed: ") + seen));
}

} // namespace

class TestMainWindowColour : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(DisplayProfile::setDisplayProfile(QByteArray()));
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        QTRY_VERIFY_WITH_TIMEOUT(!CDelayedCall::isActive(window(), "loadThumbnailsSize"), kWaitMs);
    }

    void cleanup() { DisplayProfile::setDisplayProfile(QByteArray()); }

    // The picture holds (200, 100, 50) in Adobe RGB: on a display without a
    // profile it shows its sRGB colour everywhere, on an Adobe RGB display
    // its own values, on a display whose profile is unreadable sRGB again.
    void taggedPictureAgreesInTheEditorAndTheBrowser_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no display profile") << QByteArray() << false;
        QTest::newRow("Adobe RGB display") << DisplayProfile::wideGamutProfile() << true;
        QTest::newRow("unreadable display profile") << QByteArray("no ICC profile at all") << false;
    }
    void taggedPictureAgreesInTheEditorAndTheBrowser()
    {
        QFETCH(QByteArray, display);
        QFETCH(bool, usable);
        const QByteArray adobe = DisplayProfile::wideGamutProfile();
        QVERIFY(!adobe.isEmpty());
        QVERIFY(DisplayProfile::setDisplayProfile(display));
        // A folder and a file of each row's own: nothing cached from another row.
        const QString folder = m_root.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/adobe.jpg");
        const QImage stored = DisplayProfile::writeFlatJpeg(path, qRgb(200, 100, 50), adobe);
        QVERIFY(!stored.isNull());
        const QColor expected = centre(onDisplay(stored, display, adobe, usable));
        QVERIFY(expected.isValid());

        showFolder(folder);
        QVERIFY2(QTest::qWaitFor([] { return rows() == 1 && hiResThumbnailsShown(); }, kWaitMs),
                 qPrintable(QStringLiteral("%1 rows").arg(rows())));
        const QColor inBrowser = centre(thumbnail(0));

        QVERIFY(window()->openFile(path, true, QString()));
        QVERIFY(QTest::qWaitFor(
            [] { return !engine()->isProcessingActive() && !window()->uiLocker()->isApplied(); }, kWaitMs));
        const QColor after = centre(window()->afterScene()->loResItem()->pixmap().toImage());
        const QColor before = centre(window()->beforeScene()->loResItem()->pixmap().toImage());
        QSignalSpy loupe(engine()->asQObject(), SIGNAL(loupeResultImageProcessed(QPixmap, QRectF)));
        QSignalSpy rendered(engine()->asQObject(), SIGNAL(loResResultImageProcessed(CProcessedImagePixmap)));
        const QRectF lens(16, 12, 32, 24);
        engine()->processLoupeRect(lens, true);
        // A new rendering drops a loupe request still queued: the view's loupe
        // asks again after each one, and so does this.
        int renderings = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (rendered.count() > renderings) {
                             renderings = rendered.count();
                             engine()->processLoupeRect(lens, true);
                         }
                         return !loupe.isEmpty();
                     },
                     kWaitMs),
                 qPrintable(QStringLiteral("no loupe; %1 renderings meanwhile").arg(rendered.count())));
        const QColor inLoupe = centre(loupe.last().at(0).value<QPixmap>().toImage());

        QStringList faults;
        const QList<QPair<const char *, QColor>> shown{
            {"thumbnail", inBrowser}, {"editor", after}, {"before view", before}, {"loupe", inLoupe}};
        for (const auto &place : shown) {
            if (!place.second.isValid() || difference(place.second, expected) > kTolerance)
                faults << QStringLiteral("%1 %2").arg(QLatin1String(place.first), text(place.second));
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(faults.join(QStringLiteral(", ")) + QStringLiteral("; expected ") + text(expected)));
        QVERIFY(window()->closeOpenedFile());
    }

    // Thumbnails shown under one display profile follow a change of it while
    // the program runs, in the model and on the screen: a picture tagged with
    // its own profile and one without.
    void profileChangeReachesTheShownThumbnails()
    {
        const QByteArray adobe = DisplayProfile::wideGamutProfile();
        QVERIFY(!adobe.isEmpty());
        const QString folder = m_root.filePath(QStringLiteral("change"));
        QVERIFY(QDir().mkpath(folder));
        // Sorted by name: the tagged picture first.
        const QImage tagged = DisplayProfile::writeFlatJpeg(folder + QStringLiteral("/a-adobe.jpg"), qRgb(200, 100, 50), adobe);
        const QImage plain = DisplayProfile::writeFlatJpeg(folder + QStringLiteral("/b-plain.jpg"), qRgb(150, 90, 60), QByteArray());
        QVERIFY(!tagged.isNull() && !plain.isNull());
        const QByteArray embedded[2] = {adobe, QByteArray()};
        const QImage stored[2] = {tagged, plain};

        showFolder(folder);
        QVERIFY2(QTest::qWaitFor([] { return rows() == 2 && hiResThumbnailsShown(); }, kWaitMs),
                 qPrintable(QStringLiteral("%1 rows").arg(rows())));
        QVERIFY(QTest::qWaitForWindowExposed(ui().imageBrowserView->window()));

        // What the browser shows of both rows, from the model and on the screen.
        const auto shownAs = [&](const QByteArray &display, bool usable, QString *seen) {
            QStringList faults;
            for (int row = 0; row < 2; ++row) {
                const QColor expected = centre(onDisplay(stored[row], display, embedded[row], usable));
                const QColor model = centre(thumbnail(row));
                const QColor painted = paintedCentre(row);
                if (difference(model, expected) > kTolerance || difference(painted, expected) > kTolerance)
                    faults << QStringLiteral("row %1: model %2, painted %3, expected %4")
                                  .arg(row)
                                  .arg(text(model), text(painted), text(expected));
            }
            *seen = faults.join(QStringLiteral("; "));
            return faults.isEmpty();
        };
        followsAProfileChange(shownAs, adobe);
    }

    // The open picture follows a change of the display profile too, in the
    // editor and the before view, without the user touching anything.
    void profileChangeReachesTheOpenPicture()
    {
        const QByteArray adobe = DisplayProfile::wideGamutProfile();
        QVERIFY(!adobe.isEmpty());
        const QString path = m_root.filePath(QStringLiteral("open-adobe.jpg"));
        const QImage stored = DisplayProfile::writeFlatJpeg(path, qRgb(200, 100, 50), adobe);
        QVERIFY(!stored.isNull());
        QVERIFY(window()->openFile(path, true, QString()));
        const auto closeIt = qScopeGuard([] { window()->closeOpenedFile(); });
        const auto shownAs = [&](const QByteArray &display, bool usable, QString *seen) {
            const QColor expected = centre(onDisplay(stored, display, adobe, usable));
            const QColor after = centre(window()->afterScene()->loResItem()->pixmap().toImage());
            const QColor before = centre(window()->beforeScene()->loResItem()->pixmap().toImage());
            *seen = QStringLiteral("editor %1, before view %2, expected %3").arg(text(after), text(before), text(expected));
            return after.isValid() && before.isValid() && difference(after, expected) <= kTolerance
                   && difference(before, expected) <= kTolerance;
        };
        followsAProfileChange(shownAs, adobe);
    }
};

int main(int argc, char *argv[])
{
    CRecordingLogger logger;
    // The application gets no picture: it starts on the browser page.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CApplication application(appArgc, appArgv);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    QTemporaryDir cacheFolder;
    CSettings().setValue(QStringLiteral("diskCacheLocation"), cacheFolder.path());
    TestMainWindowColour test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowColour.moc"
