// A real photograph in the real process engine, shown the way the main
// window wires its views: fit shows the whole image, a zoom of 75 % or more
// brings a full-resolution tile over the preview, the loupe shows
// full-resolution pixels, and screenshots of the single and the double view
// are saved for a person to look at.
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CGraphicsPixmapItem.h"
#include "AppStyleSheets.h"
#include "CLoupeGraphicsItem.h"
#include "CProgressLabel.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "ViewTestSupport.h"

#include <DisplayProfile.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QHBoxLayout>

namespace {
// Renders run on the pool's worker; a loaded machine may take long.
constexpr int kRenderTimeoutMs = 60000;

using DisplayProfile::largestDifference;
using DisplayProfile::setDisplayProfile;
using DisplayProfile::throughProfile;
using DisplayProfile::wideGamutProfile;
} // namespace

// The tests share one engine, two scenes and one open photograph, and Qt Test runs them in the
// order declared. The last one hides the single view that the others use, so tests that need it
// shown belong before it.
class TestRealPhoto : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The engine library comes up before anything that uses it. If a check in this function
        // fails, Qt Test runs none of the tests.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        // The program's own looks, so the screenshots show what a user sees.
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        m_path = ViewTest::wallpaperPhoto();
        // Without a wallpaper to use, a drawn picture is saved as a JPEG. The temporary directory
        // lives as long as the test object, so the file can be opened again later.
        if (m_path.isEmpty()) {
            QVERIFY(m_dir.isValid());
            m_path = m_dir.filePath(QStringLiteral("photo.jpg"));
            QVERIFY(ViewTest::drawnPhoto(1920, 1080).save(m_path, "JPEG", 92));
        }
        qInfo() << "photograph:" << m_path;
        // The reference is read back from the file, so it carries the same JPEG losses as the
        // picture the engine opens.
        m_original = QImage(m_path).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!m_original.isNull());

        m_engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = m_engine.get();
        m_result = std::make_unique<CBaseGraphicsScene>(false);
        m_initial = std::make_unique<CBaseGraphicsScene>(true);

        m_single = std::make_unique<CBeforeAfterView>();
        m_pair = std::make_unique<QWidget>();
        // The layout hands both views to the pair widget, which deletes them. The two raw pointers
        // are valid only until the pair goes.
        auto *layout = new QHBoxLayout(m_pair.get());
        m_before = new CBaseGraphicsView;
        m_after = new CBeforeAfterView;
        layout->addWidget(m_before);
        layout->addWidget(m_after);
        m_window.views = {m_single.get(), m_after, m_before};
        // Both of these views show the result and hold the initial scene as the other one, to
        // which the middle button switches.
        for (CBeforeAfterView *v : {m_single.get(), m_after}) {
            v->attachScene(m_result.get());
            v->setOtherScene(m_initial.get());
            v->setCorrectionModuleHost(&m_host);
        }
        m_before->attachScene(m_initial.get());
        m_before->setShowCaption(true);
        m_after->setShowCaption(true);
        const QList<CBaseGraphicsView *> views{m_single.get(), m_before, m_after};
        for (CBaseGraphicsView *v : views) {
            v->setProcessEngine(m_engine.get());
            v->setOwningWindow(&m_window);
            // Each view reports its visible part and its zoom to the one engine, and the engine's
            // start and finish go back to all three views, shown or not.
            connect(v, &CBaseGraphicsView::visibleRectChanged, m_engine.get(), &CProcessEngine::processHiResImage);
            connect(m_engine.get(), &CProcessEngine::processingStarted, v, &CBaseGraphicsView::onProcessingStarted);
            connect(m_engine.get(), &CProcessEngine::processingFinished, v, &CBaseGraphicsView::onProcessingFinished);
            connect(v, &CBaseGraphicsView::zoomFactorChanged, m_engine.get(), &CProcessEngine::setZoomFactor);
        }

        m_single->resize(900, 600);
        m_single->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_single.get()));

        // The picture is opened last, when the scenes and connections that receive its previews
        // are in place.
        QVERIFY(openInEngine(m_path));
    }

    void cleanupTestCase()
    {
        // The order matters: the views go before the scenes they show, the scenes before the
        // engine, and the engine library is shut down after everything that uses it.
        m_pair.reset();
        m_single.reset();
        m_result.reset();
        m_initial.reset();
        m_engine.reset();
        // The application holds a plain pointer to the engine just destroyed, so it must be
        // cleared.
        TestApplication::instance()->engine = nullptr;
        m_image.reset();
        Orvane::Engine::Finalize();
    }

    // The previews are shown in the display's colour profile when the X
    // server has one, in sRGB as rendered when it has none or an unreadable one.
    void previewsFollowTheDisplayProfile_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("converted");
        QTest::newRow("wide gamut") << wideGamutProfile() << true;
        QTest::newRow("not a profile") << QByteArray("no ICC profile at all") << false;
    }
    void previewsFollowTheDisplayProfile()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, converted);
        QVERIFY(!wideGamutProfile().isEmpty());
        // Sets the display profile, renders again and returns the new preview. A null image stands
        // for a profile that could not be set or a render that did not arrive in time, so callers
        // check for it.
        const auto preview = [this](const QByteArray &bytes) {
            if (!setDisplayProfile(bytes))
                return QImage();
            // A spy records only what is sent after it is made, so it has to exist before the
            // render is requested.
            QSignalSpy shown(m_result.get(), &CBaseGraphicsScene::loResUpdated);
            m_engine->forceProcessImage();
            if (!shown.wait(kRenderTimeoutMs))
                return QImage();
            return m_result->loResItem()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The guard also runs when a failed check returns early; otherwise the profile would stay
        // set for the following tests.
        const auto removeProfile = qScopeGuard([] { setDisplayProfile(QByteArray()); });
        const QImage plain = preview(QByteArray());
        QVERIFY(!plain.isNull());
        const QImage shown = preview(profile);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), plain.size());
        if (converted) {
            // The first bound proves that a conversion took place, the second that it was the
            // right one, with a little room for rounding.
            QVERIFY2(largestDifference(shown, plain) > 20, "the preview is not in the display's profile");
            QVERIFY(largestDifference(shown, throughProfile(plain, profile)) <= 3);
        } else {
            QVERIFY(largestDifference(shown, plain) <= 1);
        }
        // Without a profile again, the preview is sRGB as rendered.
        QVERIFY(largestDifference(preview(QByteArray()), plain) <= 1);
    }

    // A picture with a profile of its own is shown converted from that
    // profile into the display's; one whose embedded profile is broken is
    // taken as sRGB.
    void taggedPictureOnAProfiledDisplay_data()
    {
        QTest::addColumn<QByteArray>("embedded");
        QTest::addColumn<bool>("asSRgb");
        QTest::newRow("Adobe RGB picture") << wideGamutProfile() << false;
        // The length field is right, so the file's reader keeps it; the rest is no profile.
        QByteArray broken(400, 'x');
        // The four bytes read 0x190, which is 400, the size of the array. The explicit count is
        // needed because the literal starts with a zero byte, where a plain string would end.
        broken.replace(0, 4, QByteArray("\0\0\x01\x90", 4));
        QTest::newRow("broken profile") << broken << true;
    }
    void taggedPictureOnAProfiledDisplay()
    {
        QFETCH(QByteArray, embedded);
        QFETCH(bool, asSRgb);
        const QByteArray display = wideGamutProfile();
        QVERIFY(!display.isEmpty());
        const QString path = m_dir.filePath(QStringLiteral("tagged.jpg"));
        const QImage stored = DisplayProfile::writeFlatJpeg(path, qRgb(0, 255, 1), embedded);
        QVERIFY(!stored.isNull());

        // Made before the profile is set, so a failure in any step below still removes the profile
        // and brings the photograph back for the tests that follow. A failed reopening is only a
        // warning here, because a check inside the lambda could not end the test.
        const auto restore = qScopeGuard([this] {
            setDisplayProfile(QByteArray());
            if (!openInEngine(m_path))
                qWarning("the photograph did not open again");
        });
        QVERIFY(setDisplayProfile(display));
        QVERIFY(openInEngine(path));
        const QImage shown = m_result->loResItem()->pixmap().toImage();
        QVERIFY(!shown.isNull());
        // In the display's own profile a picture in that profile keeps its values.
        const QImage expected = asSRgb ? throughProfile(stored, display) : stored;
        QVERIFY(!expected.isNull());
        // The picture has a single flat colour, so its centre can speak for the whole of it.
        QVERIFY2(DisplayProfile::centreDifference(shown, expected) <= 2,
                 qPrintable(DisplayProfile::centreColour(shown) + QStringLiteral(" shown, expected ")
                            + DisplayProfile::centreColour(expected)));
    }

    void fitShowsTheWholeImage()
    {
        // The scene is measured in pixels of the full image, not of the smaller preview shown in
        // it.
        QCOMPARE(m_result->sceneRect(), QRectF(QPointF(0, 0), QSizeF(m_original.size())));
        m_single->setZoom(m_single->fitToViewZoom());
        // A drawn picture 1920 wide in a view 900 wide fits at 47 % at most, since 900 / 1920 is
        // about 0.47.
        QVERIFY(m_single->zoom() < 100);
        const QRect shown = m_single->mapFromScene(m_result->sceneRect()).boundingRect();
        // One pixel of slack on each side allows for rounding when scene coordinates are mapped to
        // the view.
        QVERIFY2(m_single->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // One side fills the view (within the 12-pixel margin).
        QVERIFY(shown.width() >= m_single->width() - 14 || shown.height() >= m_single->height() - 14);
        const QImage shot = ViewTest::grabWidget(m_single.get());
        const QString path = ViewTest::screenshotPath(QStringLiteral("single-view-fit.png"));
        QVERIFY(shot.save(path));
        qInfo() << "screenshot:" << path;
    }

    void zoomOf75BringsAFullResolutionTile()
    {
        // Made before the zoom changes, because the zoom itself may already request a tile.
        QSignalSpy tiles(m_engine.get(), &CProcessEngine::hiResResultImageProcessed);
        m_single->setZoom(75);
        m_single->setScrollRatios(0.5, 0.5);
        // Read after zooming and scrolling, so it is the region the last request stands for.
        const QRect asked = m_single->visibleImageRect();
        // Level 0: one pixmap pixel per image pixel, for the region asked.
        QTRY_VERIFY_WITH_TIMEOUT(!tiles.isEmpty() && !qvariant_cast<CProcessedImagePixmap>(tiles.last().at(0)).isNull(),
                                 kRenderTimeoutMs);
        // The signal carries the pixmap first and its rectangle in the image second. Both are read
        // from the last delivery, the one the wait has just found not to be null.
        const auto tile = qvariant_cast<CProcessedImagePixmap>(tiles.last().at(0));
        const QRect rect = tiles.last().at(1).toRect();
        QCOMPARE(tile.size(), rect.size());
        QVERIFY(asked.intersects(rect));
        QVERIFY(!m_result->hiResItem()->pixmap().isNull());
        // Scene and image coordinates are the same, so the tile lies at the corner of its
        // rectangle, and its logical size equals its pixel size.
        QCOMPARE(m_result->hiResItem()->pos(), QPointF(rect.topLeft()));
        QCOMPARE(m_result->hiResItem()->logicalSize(), rect.size());
        const QImage shot = ViewTest::grabWidget(m_single.get());
        QVERIFY(shot.save(ViewTest::screenshotPath(QStringLiteral("single-view-75.png"))));
    }

    void loupeShowsFullResolutionPixels()
    {
        // At 25 % the view itself shows a reduced image, so full-resolution pixels in the loupe
        // cannot simply be taken from what is on screen.
        m_single->setZoom(25);
        StandInNode node;
        // A scene owns the items added to it and deletes those it still holds. This one lives on
        // the stack, so it is taken out again at the end.
        m_result->addItem(&node);
        node.setPos(m_original.width() / 3, m_original.height() / 2);
        QSignalSpy renders(m_engine.get(), &CProcessEngine::loupeResultImageProcessed);
        m_result->attachLoupe(&node, true);
        CLoupeGraphicsItem *loupe = m_result->loupe();
        QVERIFY(loupe);
        node.setPos(node.pos() + QPointF(37, 21)); // a dragged step
        // The loupe has to follow within the call itself, as no event loop runs between the move
        // and this check.
        QCOMPARE(loupe->scenePos(), node.scenePos());
        QTRY_VERIFY_WITH_TIMEOUT(!loupe->loupePixmap().isNull(), kRenderTimeoutMs);
        const QImage pixels = loupe->loupePixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF square = loupe->requestRect();
        // The requested square is in image pixels, so equal sizes mean one loupe pixel for each
        // image pixel.
        QCOMPARE(pixels.size(), square.size().toSize());
        // With no correction the result is the photograph itself, pixel for pixel.
        int worst = 0;
        for (const QPoint d : {QPoint(0, 0), QPoint(-20, 10), QPoint(25, -15)}) {
            // The same offset from the centre is used on both sides. In the image, the corner of
            // the square is added: with a square of 200 at (500, 300), the offset (25, -15) reads
            // loupe pixel (125, 85) and image pixel (625, 385).
            const QPoint inImage = (square.topLeft()).toPoint() + QPoint(pixels.width() / 2, pixels.height() / 2) + d;
            const QColor a = pixels.pixelColor(pixels.width() / 2 + d.x(), pixels.height() / 2 + d.y());
            const QColor b = m_original.pixelColor(inImage);
            // Keeps the largest difference of a single colour channel over the three points.
            worst = qMax(worst, qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue()))));
        }
        QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
        const QImage shot = ViewTest::grabWidget(m_single.get());
        QVERIFY(shot.save(ViewTest::screenshotPath(QStringLiteral("single-view-loupe.png"))));
        // The loupe lets go of the node before the node leaves the scene.
        m_result->detachLoupe(&node);
        m_result->removeItem(&node);
    }

    void middleButtonShowsBeforeAndReleaseRestores()
    {
        m_single->setZoom(75);
        m_single->setScrollRatios(0.3, 0.6);
        double h = 0;
        double v = 0;
        // The ratios are read back instead of taken as 0.3 and 0.6, because scroll bars move in
        // whole steps and may settle slightly beside them.
        m_single->scrollRatios(&h, &v);
        // The unprocessed picture has a tile signal of its own, so a tile of the result cannot
        // satisfy the wait below.
        QSignalSpy initialTiles(m_engine.get(), &CProcessEngine::hiResInitialImageProcessed);
        const QPoint at(m_single->width() / 2, m_single->height() / 2);
        ViewTest::sendMouse(m_single->viewport(), QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
        QCOMPARE(m_single->scene(), m_initial.get());
        QVERIFY(m_single->isBeforeView());
        QTRY_VERIFY_WITH_TIMEOUT(!initialTiles.isEmpty(), kRenderTimeoutMs);
        QVERIFY(ViewTest::grabWidget(m_single.get()).save(ViewTest::screenshotPath(QStringLiteral("single-view-before.png"))));
        // The last argument is the set of buttons still held after the event, which is none on
        // release.
        ViewTest::sendMouse(m_single->viewport(), QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
        QCOMPARE(m_single->scene(), m_result.get());
        QVERIFY(!m_single->isBeforeView());
        QCOMPARE(m_single->zoom(), 75.0);
        double h2 = 0;
        double v2 = 0;
        m_single->scrollRatios(&h2, &v2);
        // Compared with what the view reported before the press: the round trip through the other
        // scene must not shift the picture.
        QCOMPARE(h2, h);
        QCOMPARE(v2, v);
    }

    void doubleViewScreenshot()
    {
        // With the single view hidden, the other visible view of the left one can only be the
        // right one.
        m_single->hide();
        m_pair->resize(1200, 500);
        m_pair->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pair.get()));
        for (CBaseGraphicsView *v : QList<CBaseGraphicsView *>{m_before, m_after})
            v->setZoom(v->fitToViewZoom());
        QVERIFY(m_before->otherVisibleView() == m_after);
        QVERIFY(!m_initial->isEmpty());
        // The end of processing comes first and the label hides after a delay of its own. Both are
        // awaited, so that no progress label covers the screenshot.
        QTRY_VERIFY_WITH_TIMEOUT(!m_before->isProcessing() && !m_after->isProcessing(), kRenderTimeoutMs);
        QTRY_VERIFY(!m_before->progressLabel()->isVisible() && !m_after->progressLabel()->isVisible());
        QCOMPARE(m_result->sceneRect(), m_initial->sceneRect());
        // Both views have the same image size and equal shares of the window, so each finds the
        // same fitting zoom on its own.
        QCOMPARE(m_after->zoom(), m_before->zoom());
        const QImage shot = ViewTest::grabWidget(m_pair.get());
        const QString path = ViewTest::screenshotPath(QStringLiteral("double-view-fit.png"));
        QVERIFY(shot.save(path));
        qInfo() << "screenshot:" << path;
        // The caption boxes are drawn over both views.
        const QPoint box = m_before->viewport()->mapTo(m_pair.get(), QPoint(m_before->viewport()->width() / 2 - 58, 28));
        QCOMPARE(shot.pixelColor(box), QColor(30, 30, 30));
    }

private:
    // Opens the picture at `path` in the engine and waits for both previews.
    bool openInEngine(const QString &path)
    {
        QString error;
        const COrvaneImageWrapperPtr image(
            COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
        // A failed opening returns before the engine is touched, so the previous picture stays
        // open.
        if (!image) {
            qWarning("%s did not open: %s", qPrintable(path), qPrintable(error));
            return false;
        }
        // It delivers what the previous picture still had coming (a display
        // profile change renders it again): only what comes after counts.
        m_engine->resetBeforeOpen();
        QSignalSpy result(m_result.get(), &CBaseGraphicsScene::loResUpdated);
        QSignalSpy initial(m_initial.get(), &CBaseGraphicsScene::loResUpdated);
        if (!m_engine->openImage(image, 1))
            return false;
        // The member is replaced only once the engine has accepted the new picture.
        m_image = image;
        // A preview may arrive during openImage or while the other one is awaited.
        // QSignalSpy::wait only sees signals still to come, so the count is checked first;
        // otherwise a preview already delivered would be waited for until the timeout.
        return (result.count() > 0 || result.wait(kRenderTimeoutMs))
            && (initial.count() > 0 || initial.wait(kRenderTimeoutMs));
    }

    QTemporaryDir m_dir;
    QString m_path;
    QImage m_original;
    COrvaneImageWrapperPtr m_image;
    // Members are destroyed in reverse order, so the views declared below go before the scenes and
    // the scenes before the engine, as in cleanupTestCase.
    std::unique_ptr<CProcessEngine> m_engine;
    std::unique_ptr<CBaseGraphicsScene> m_result;
    std::unique_ptr<CBaseGraphicsScene> m_initial;
    std::unique_ptr<CBeforeAfterView> m_single;
    std::unique_ptr<QWidget> m_pair;
    // Owned by the pair widget; never delete these two here.
    CBaseGraphicsView *m_before = nullptr;
    CBeforeAfterView *m_after = nullptr;
    FakeWindow m_window;
    FakeHost m_host;
};

LNVO3_VIEW_TEST_MAIN(TestRealPhoto)
#include "tst_realPhoto.moc"
