/*
 * Lets tests of the image views run without a renderer, real modules or a main window. A test
 * stores a FakeEngine in TestApplication::engine, builds scenes and views on it, and then plays
 * the renderer by calling deliverPreview or emitting the result signals itself. Requests travel
 * the other way and are only appended to public lists, which the test reads and clears. The engine
 * keeps no delivered preview, so a scene has to exist before deliverPreview is called or the
 * signal passes it by. The helpers at the end send input events synchronously and read back
 * painted pixels.
 */
#pragma once
// Test doubles of the image view's neighbours: an application that hands out
// a process engine, an engine double that records requests and emits results
// on demand, a window that lists its views, a correction host and a
// draggable node the loupe can follow.
#include "DrawnPhoto.h"
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CBeforeAfterView.h"
#include "IApplicationInterface.h"
#include "ICorrectionModuleHost.h"
#include "IImageViewWindow.h"
#include "ILoupeNode.h"
#include "IProcessEngine.h"
#include "ProcessEngineTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsObject>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtGui/QMouseEvent>

// Lets the pointer travel inside a QVariant, which is how QSignalSpy stores the arguments of a
// signal. Tests that spy on mouse signals also register the type at run time.
Q_DECLARE_METATYPE(QMouseEvent *)

class TestApplication : public QApplication, public IApplicationInterface
{
    Q_OBJECT
    Q_INTERFACES(IApplicationInterface)
public:
    // QApplication keeps the reference to argc, so the variable passed here has to live as long as
    // the application. In the test main it is the parameter of main itself.
    TestApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    // Not owned. A test sets it before it creates scenes, and points it at the new engine whenever
    // it replaces the old one.
    IProcessEngine *engine = nullptr;

    int applicationMode() const override { return 1; }
    IProcessEngine *processEngine() override { return engine; }
    QMainWindow *mainWindow() const override { return nullptr; }
    bool isMainWindowActive() const override { return true; }
    QByteArray saveApplicationState() override { return QByteArray(); }
    void restoreApplicationState(const QByteArray &) override {}
    QString hostDisplayName() const override { return QString(); }
    ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() override { return nullptr; }
    QDateTime startTime() const override { return QDateTime(); }
    bool startedWithFiles() const override { return false; }
    QString previousRunState() const override { return QString(); }

    // The cast is unchecked, so it is valid only in a program whose application object is a
    // TestApplication, as LNVO3_VIEW_TEST_MAIN creates it.
    static TestApplication *instance() { return static_cast<TestApplication *>(QCoreApplication::instance()); }
};

// Runs a test object inside a TestApplication.
#define LNVO3_VIEW_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char **argv)                                                                        \
    {                                                                                                      \
        TestApplication app(argc, argv);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                           \
        TestObject tc;                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }

// An engine that renders nothing by itself: tests emit its results.
class FakeEngine : public QObject, public IProcessEngine
{
    Q_OBJECT
public:
    QString openedImagePath() const override { return QString(); }
    bool hasOpenedImage() const override { return true; }
    bool isInInitialState() const override { return true; }
    bool hasUnsavedCorrections() const override { return false; }
    QObject *asQObject() override { return this; }
    // Fractions of the uncropped result. The default is an empty rectangle, which means that
    // cropping is off.
    QRectF getEffectiveCropRect() const override { return crop; }

    // Models the geometry between the two images as a plain shift. With shift (100, 50) the result
    // point (1000, 250) becomes the initial point (1100, 300), and the opposite direction takes it
    // back exactly.
    QPointF convertPoint(const QPointF &point, int type) override
    {
        if (type == AfterToBefore)
            return point + shift;
        if (type == BeforeToAfter)
            return point - shift;
        // Other conversion types leave the point as it is.
        return point;
    }
    // Records the request and reports it as started, but no render follows. The loupe therefore
    // stays in its waiting state until the test emits loupeResultImageProcessed.
    void processLoupeRect(const QRectF &rect, bool bForce, bool *bStarted) override
    {
        loupeRequests.append(rect);
        // Holds the flag of the latest request only, unlike the list of rectangles.
        forcedInBackground = bForce;
        // The out parameter is optional, so callers may pass null.
        if (bStarted)
            *bStarted = true;
    }
    // Only records the request. A sharp image arrives when a test emits one of the hiRes signals.
    void processHiResImage(bool isInitial, const QString &viewID, const QRect &rect) override
    {
        hiResRequests.append({isInitial, viewID, rect});
    }

    // Announces a size and delivers a preview of that size drawn from `image`.
    void deliverPreview(bool initial, const QImage &image, const QSize &fullSize)
    {
        // The size goes out before the pixmap, so a directly connected receiver already knows the
        // full size when the preview arrives. The image may be much smaller than fullSize: 300 x
        // 200 pixels can stand for a 3000 x 2000 image.
        if (initial) {
            emit initialImageSizeChanged(fullSize);
            emit loResInitialImageProcessed(CProcessedImagePixmap(QPixmap::fromImage(image), fullSize));
        } else {
            emit resultImageSizeChanged(fullSize);
            emit loResResultImageProcessed(CProcessedImagePixmap(QPixmap::fromImage(image), fullSize));
        }
    }

    struct HiResRequest
    {
        bool isInitial;
        QString viewId;
        QRect rect;
    };
    // Grows until a test clears it. Tests usually clear it after the set-up, so that the count
    // covers just the step under test.
    QList<QRectF> loupeRequests;
    bool forcedInBackground = false;
    QList<HiResRequest> hiResRequests;
    QRectF crop;
    QPointF shift; // before = after + shift

signals:
    void initialImageSizeChanged(QSize size);
    void resultImageSizeChanged(QSize size);
    void loResInitialImageProcessed(CProcessedImagePixmap image);
    void loResResultImageProcessed(CProcessedImagePixmap image);
    void hiResInitialImageProcessed(CProcessedImagePixmap image, QRect rect, bool bHiResOfWholeArea);
    void hiResResultImageProcessed(CProcessedImagePixmap image, QRect rect, bool bHiResOfWholeArea);
    // Emitted by tests directly, which works because Qt signals are public. The rectangle tells
    // the loupe which request the render answers.
    void loupeResultImageProcessed(QPixmap px, QRectF rect);
    void processingStarted();
    void processingFinished();
};

// Answers the view's question about its neighbours from a plain list, so a test chooses between a
// single view and views side by side by what it puts in there.
class FakeWindow : public IImageViewWindow
{
public:
    void enableClosing(bool enable) override { closingEnabled = enable; }
    QList<IViewInterface *> imageViews() const override { return views; }

    bool closingEnabled = true;
    // Not owned. A view added here has to stay alive for as long as the list is consulted.
    QList<IViewInterface *> views;
};

// A host without modules: answers a settable current correction and engine,
// and records the user activities it is sent.
class FakeHost : public ICorrectionModuleHost
{
public:
    struct Activity
    {
        QString moduleId;
        QString activity;
        QString argument;
        // Tells the two entry points apart: true for processUserActionAndNotify, false for
        // processUserAction.
        bool notified;
    };

    QGraphicsItemGroup *itemGroupFor(const QString &) override { return nullptr; }
    void addItemToScene(QGraphicsItem *) override {}
    void hideAllModuleItems() override {}
    QObject *qobject() override { return &notifier; }
    IProcessEngine *processEngine() override { return engine; }
    void resetForNewImage() override {}
    bool cancelCurrentCorrection() override { return false; }
    ICorrectionModuleInterface *moduleById(const QString &) const override { return nullptr; }
    ICorrectionModuleInterface *currentModule() const override { return nullptr; }
    bool isModuleEnabled(const QString &) const override { return false; }
    QString currentCorrectionId() const override { return correction; }
    // Derived from the current correction, so the two answers cannot disagree. Setting correction
    // to "Keystoning" is enough to make a tool count as in use.
    bool isToolInUse() const override { return correction != emptyCorrectionId(); }
    bool isAnyModuleEnabled() const override { return false; }
    void processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                    const QString &argument = QString()) override
    {
        activities.append({moduleId, activity, argument, true});
    }
    void processUserAction(const QString &moduleId, const QString &activity,
                           const QString &argument = QString()) override
    {
        activities.append({moduleId, activity, argument, false});
    }

    // Starts as the empty id, so no tool is in use until a test sets another one.
    QString correction = emptyCorrectionId();
    // Separate from TestApplication::engine and null until a test sets it. PairFixture gives its
    // engine to the view and leaves this one alone.
    IProcessEngine *engine = nullptr;
    QList<Activity> activities;
    // Stands for the host object that signals are connected to.
    QObject notifier;
};

// A draggable point that asks the scene's loupe while it is pressed, as the
// keystoning nodes do.
class StandInNode : public QGraphicsObject, public ILoupeNode
{
    Q_OBJECT
public:
    StandInNode()
    {
        setFlag(QGraphicsItem::ItemIsMovable, true);
        // Without this flag setFocus() has no effect, and a test could not make the node the
        // focused item.
        setFlag(QGraphicsItem::ItemIsFocusable, true);
        // Qt sends position changes to itemChange only with this flag. Without it positionChanged
        // would never be emitted during a drag.
        setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
        // Keeps the node 12 pixels wide on screen at any zoom, while its position still scales
        // with the scene.
        setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        setZValue(10);
    }
    // Centred on the item's origin, so pos() is the middle of the drawn circle and the point a
    // loupe has to be centred on.
    QRectF boundingRect() const override { return QRectF(-6, -6, 12, 12); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setPen(Qt::red);
        painter->drawEllipse(boundingRect());
    }
    // The interface asks for a mutable object from a const method, hence the cast.
    QGraphicsObject *nodeObject() const override { return const_cast<StandInNode *>(this); }
    bool isBeingMoved() const override { return moving; }
    const ILoupeEdge *firstEdge() const override { return edge1; }
    const ILoupeEdge *secondEdge() const override { return edge2; }

    // Set by press and cleared by release. Tests also set it by hand to imitate a drag without
    // sending events.
    bool moving = false;
    // Not owned, and null when no line ends here. Reset it before the edge it points to is
    // destroyed.
    const ILoupeEdge *edge1 = nullptr;
    const ILoupeEdge *edge2 = nullptr;

signals:
    void positionChanged(QPointF pos);
    void acquireLoupe(const StandInNode *pThis, bool needShowToolTip);
    void releaseLoupe(const StandInNode *pThis);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // This change is reported after the move, so a slot that reads scenePos() already gets the
        // new position.
        if (change == ItemPositionHasChanged)
            emit positionChanged(value.toPointF());
        return QGraphicsObject::itemChange(change, value);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Set before acquireLoupe goes out, so a slot that attaches the loupe already finds
        // isBeingMoved() true.
        moving = true;
        QGraphicsObject::mousePressEvent(event);
        emit acquireLoupe(this, true);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsObject::mouseReleaseEvent(event);
        // Cleared before releaseLoupe is emitted, so its receivers see a node at rest.
        moving = false;
        emit releaseLoupe(this);
    }
};

// A tool line between two nodes, drawn with a plain line pixmap.
class StandInEdge : public ILoupeEdge
{
public:
    // Keeps the pointers without owning the nodes. Both have to outlive the edge, because its end
    // points are read from them on demand.
    StandInEdge(const StandInNode *a, const StandInNode *b) : m_a(a), m_b(b) {}
    // The item is a member of this edge, while a scene takes ownership of what is added to it.
    // Take the item out with removeItem before the scene could delete it.
    QGraphicsItem *edgeItem() const override { return &m_item; }
    bool isEdgeVisible() const override { return visible; }
    int drawingState() const override { return state; }
    // Read from the node at each call, so the line follows a dragged node without any update.
    QPointF firstPoint() const override { return m_a->scenePos(); }
    QPointF secondPoint() const override { return m_b->scenePos(); }
    const ILoupeNode *firstNode() const override { return m_a; }
    const ILoupeNode *secondNode() const override { return m_b; }
    QPixmap linePixmap() const override { return pixmap; }

    bool visible = true;
    // Starts in the state for which the loupe draws its guide stubs. Tests set another value to
    // check that the stubs are left out.
    int state = kToolLineState;
    QPixmap pixmap;

private:
    // An item at the scene origin: edge coordinates are scene coordinates.
    mutable QGraphicsRectItem m_item;
    const StandInNode *m_a;
    const StandInNode *m_b;
};

namespace ViewTest {

using ::drawnPhoto;

// A real photograph from the desktop wallpapers, or empty when none is installed.
inline QString wallpaperPhoto()
{
    for (const char *path : {"/usr/share/wallpapers/FallenLeaf/contents/images/1920x1080.jpg",
                             "/usr/share/wallpapers/Flow/contents/images/1920x1080.jpg"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return QString();
}

// Where screenshots for people go: under the build tree, kept after the run.
inline QString screenshotPath(const QString &name)
{
    // The current directory is used only when the variable is not set.
    const QString build = qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath());
    QDir dir(build + QStringLiteral("/tests/screenshots"));
    // QDir creates nothing by itself. This makes the directory together with its missing parents,
    // so a file can be saved at the returned path.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// The position is in the target's own coordinates, so pass the viewport when a view should scroll
// or zoom. The angle is in eighths of a degree, as Qt defines it: one notch of a common wheel is
// 120.
inline void sendWheel(QWidget *target, const QPoint &pos, const QPoint &angle, const QPoint &pixel = QPoint(),
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
{
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), pixel, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false, source);
    QCoreApplication::sendEvent(target, &event);
}

// The caller keeps the two button arguments consistent: button is the one that caused the event,
// buttons are those held after it. A middle press is Middle and Middle, its release Middle and
// NoButton, and a drag step NoButton with the held button.
inline void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    // Delivered before the call returns, so a test can check the effect on the next line and the
    // event may live on the stack.
    QCoreApplication::sendEvent(target, &event);
}

// What a person sees of a widget, OpenGL viewports included.
QImage grabWidget(QWidget *widget);

// Delivers a plain red 300 x 200 result, shows `view` at 400 x 300 on `scene`
// and waits until what the view shows is red at its centre.
inline bool showsRedResult(FakeEngine *engine, CBaseGraphicsView *view, CBaseGraphicsScene *scene)
{
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    engine->deliverPreview(false, red, QSize(300, 200));
    view->attachScene(scene);
    view->resize(400, 300);
    view->show();
    // Painting happens later in the event loop, so the pixel is polled until it turns red or the
    // wait times out. The window has to be exposed first, because grabbing an OpenGL view reads
    // the screen. Pixel (200, 150) is the middle of the 400 x 300 view.
    return QTest::qWaitForWindowExposed(view)
        && QTest::qWaitFor([view] { return grabWidget(view).pixelColor(200, 150) == QColor(Qt::red); });
}

} // namespace ViewTest

// A result view with the initial scene as its other scene, shown at 800 x 600.
struct PairFixture
{
    // The scenes are members and exist before this body runs, so they can receive the previews
    // delivered here. The two images differ in size by default, which makes a mix-up of the scenes
    // visible in sizes and positions.
    explicit PairFixture(FakeEngine *engine, const QSize &result = QSize(3000, 2000),
                         const QSize &initial = QSize(2400, 2000))
    {
        // The preview has a tenth of the announced size: 300 x 200 pixels for the default 3000 x
        // 2000 result.
        engine->deliverPreview(false, ViewTest::drawnPhoto(result.width() / 10, result.height() / 10), result);
        QImage before(initial / 10, QImage::Format_RGB32);
        before.fill(Qt::darkGreen);
        engine->deliverPreview(true, before, initial);
        view.attachScene(&resultScene);
        view.setOtherScene(&initialScene);
        view.setCorrectionModuleHost(&host);
        view.setProcessEngine(engine);
        view.setOwningWindow(&window);
        // The view is alone in its window here. A test that wants a neighbour appends a second
        // view to the list.
        window.views = {&view};
        view.resize(800, 600);
        view.show();
    }
    CBaseGraphicsScene resultScene{false};
    CBaseGraphicsScene initialScene{true};
    FakeHost host;
    FakeWindow window;
    // Declared last and so destroyed first, while the scenes, the host and the window it points to
    // still exist.
    CBeforeAfterView view;
};
