// Tab and Backtab through a focus group of widgets and scene objects.
#include "FocusController.h"

#include <IApplicationInterface.h>

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsObject>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

// The application as the controller asks it whether the main window is active.
class CTestApplication : public QApplication, public IApplicationInterface
{
    Q_OBJECT
    Q_INTERFACES(IApplicationInterface)
public:
    using QApplication::QApplication;
    // The controller asks only isMainWindowActive(); the other overrides return fixed values so
    // that the class can be instantiated.
    int applicationMode() const override { return 1; }
    IProcessEngine *processEngine() override { return nullptr; }
    QMainWindow *mainWindow() const override { return nullptr; }
    bool isMainWindowActive() const override { return m_mainWindowActive; }
    QByteArray saveApplicationState() override { return {}; }
    void restoreApplicationState(const QByteArray &) override {}
    QString hostDisplayName() const override { return {}; }
    ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() override { return nullptr; }
    QDateTime startTime() const override { return {}; }
    bool startedWithFiles() const override { return false; }
    QString previousRunState() const override { return {}; }
    bool m_mainWindowActive = true;
};

// A scene node: focusable, with the invokable setFocus the controller calls.
class CNode : public QGraphicsObject
{
    Q_OBJECT
public:
    // Without this flag the item would refuse focus, and the controller would not treat a press on
    // it as leaving the group.
    CNode() { setFlag(ItemIsFocusable); }
    QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    // QGraphicsItem::setFocus() is not known to the meta-object system, so invokeMethod() needs
    // this version without arguments. The counter shows whether the controller really made the
    // call.
    Q_INVOKABLE void setFocus()
    {
        ++m_focusCalls;
        QGraphicsItem::setFocus(Qt::TabFocusReason);
    }
    int m_focusCalls = 0;
};

class TestFocusController : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    // Owned by m_window, so the pointers hold only as long as that window; each test calls
    // makeWindow() before using them.
    QList<QLineEdit *> m_edits;

    // The cast holds because main() creates the application as a CTestApplication.
    CTestApplication *app() { return static_cast<CTestApplication *>(qApp); }

    // A window with `count` line edits; Qt's own order is theirs.
    void makeWindow(int count)
    {
        delete m_window;
        m_window = new QWidget;
        auto *layout = new QHBoxLayout(m_window);
        m_edits.clear();
        for (int i = 0; i < count; ++i) {
            m_edits.append(new QLineEdit(m_window));
            layout->addWidget(m_edits.last());
        }
        m_window->show();
        // Line edits gain keyboard focus only in an active window, so the tests cannot start
        // before activation has happened.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void press(Qt::Key key)
    {
        // Looked up for each key, since the previous one may have moved the focus. With no focus
        // widget the window receives the key, and the application-wide filter sees it just the
        // same.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
        QTest::keyClick(target, key);
    }

private slots:
    // Qt Test runs this after each test function and each data row, so a cleared
    // m_mainWindowActive cannot leak into the next one. The controllers are locals of the tests
    // and are gone by then.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        app()->m_mainWindowActive = true;
    }

    void cycles_data()
    {
        QTest::addColumn<QString>("states"); // per entry: v shown, h hidden, d disabled, x deleted
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QList<int>>("visits");
        // From 0 the first step meets hidden 1 and the second gives 2; the next Tab wraps to 0,
        // and the third repeats the first.
        QTest::newRow("tab skips hidden") << "vhv" << 0 << true << QList<int>{2, 0, 2};
        QTest::newRow("backtab skips disabled") << "vdv" << 0 << false << QList<int>{2, 0, 2};
        QTest::newRow("tab wraps at the end") << "vvv" << 1 << true << QList<int>{2, 0, 1};
        QTest::newRow("backtab wraps at the start") << "vvv" << 1 << false << QList<int>{0, 2, 1};
        QTest::newRow("deleted entries are skipped") << "vxvx" << 2 << true << QList<int>{0, 2, 0};
        // From 1 going back, 0 is deleted, -1 wraps to 3, also deleted, and -2 wraps to 2.
        QTest::newRow("backtab over deleted") << "xvvx" << 1 << false << QList<int>{2, 1, 2};
        // Entries 2 and 0 are passed over and the last step returns to 1, so the index stays and
        // the key is still consumed.
        QTest::newRow("only the current one") << "hvd" << 1 << true << QList<int>{1, 1};
    }
    void cycles()
    {
        QFETCH(QString, states);
        QFETCH(int, start);
        QFETCH(bool, forward);
        QFETCH(QList<int>, visits);
        makeWindow(states.size());
        QList<QObject *> entries;
        // The group's order is the reverse of Qt's, so Qt's chain cannot pass.
        for (int i = 0; i < states.size(); ++i)
            entries.append(m_edits.at(states.size() - 1 - i));
        FocusController controller(nullptr, entries);
        // Turns a group index into its edit: with three states, entry 0 is edit 2.
        auto entry = [&](int i) { return m_edits.at(states.size() - 1 - i); };
        for (int i = 0; i < states.size(); ++i) {
            if (states.at(i) == 'h')
                entry(i)->hide();
            else if (states.at(i) == 'd')
                entry(i)->setEnabled(false);
        }
        // No key or click has reached the controller yet, so its index can only come from a
        // FocusIn event.
        entry(start)->setFocus();
        QTRY_COMPARE(controller.currentIndex(), start);
        // Deleted after the controller has taken its entries, so its guarded pointers go null
        // while the list keeps its length. m_edits still holds the old addresses, so a row's start
        // and visits must not name an x entry.
        for (int i = states.size() - 1; i >= 0; --i) {
            if (states.at(i) == 'x')
                delete entry(i);
        }
        for (int expected : visits) {
            press(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QCOMPARE(controller.currentIndex(), expected);
            // The index alone would not prove that the focus moved, so the widget Qt reports is
            // compared too.
            QCOMPARE(QApplication::focusWidget(), entry(expected));
        }
    }

    void nothingFocusableHandsTabToQt()
    {
        makeWindow(3);
        FocusController controller(nullptr, {m_edits.at(0), m_edits.at(1)});
        QTest::mouseClick(m_edits.at(0), Qt::LeftButton);
        QTRY_COMPARE(controller.currentIndex(), 0);
        // Hidden first, so that Qt cannot pass the focus to this edit when the other one is
        // disabled. The third edit is not an entry, so its FocusIn leaves the index at 0 until
        // Tab.
        m_edits.at(1)->hide();
        m_edits.at(0)->setEnabled(false); // Qt moves the focus on, to the third edit
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Called directly to read the return value: false leaves the key to Qt.
        QVERIFY(!controller.eventFilter(m_edits.at(2), &tab));
        QCOMPARE(controller.currentIndex(), -1);
    }

    void inactiveMainWindowPassesKeysOn()
    {
        makeWindow(2);
        // In reversed order edit 0 is entry 1. With an active main window Tab would move the index
        // to 0, so an unchanged 1 shows that the key was ignored.
        FocusController controller(nullptr, {m_edits.at(1), m_edits.at(0)});
        QTest::mouseClick(m_edits.at(0), Qt::LeftButton);
        QTRY_COMPARE(controller.currentIndex(), 1);
        app()->m_mainWindowActive = false;
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QVERIFY(!controller.eventFilter(m_edits.at(0), &event));
            QCOMPARE(controller.currentIndex(), 1);
        }
    }

    void clicksOutsideTheGroup()
    {
        makeWindow(2);
        auto *label = new QLabel("label", m_window);
        m_window->layout()->addWidget(label);
        label->show();
        FocusController controller(nullptr, {m_edits.at(0)});
        QTest::mouseClick(m_edits.at(0), Qt::LeftButton);
        QCOMPARE(controller.currentIndex(), 0);
        QTest::mouseClick(label, Qt::LeftButton); // no focus policy: the group keeps it
        QCOMPARE(controller.currentIndex(), 0);
        // This edit is outside the group but accepts focus, so the press clears the index.
        QTest::mouseClick(m_edits.at(1), Qt::LeftButton);
        QCOMPARE(controller.currentIndex(), -1);
        // Switched off, it no longer follows.
        controller.deactivate();
        QTest::mouseClick(m_edits.at(0), Qt::LeftButton);
        QCOMPARE(controller.currentIndex(), -1);
    }

    void widgetsAndSceneNodesMix()
    {
        makeWindow(1);
        QGraphicsScene scene;
        auto *view = new QGraphicsView(&scene, m_window);
        m_window->layout()->addWidget(view);
        view->show();
        auto *node = new CNode;
        // The scene takes ownership of the nodes. The controller is declared later and so is
        // destroyed before them.
        scene.addItem(node);
        auto *hidden = new CNode;
        hidden->setVisible(false);
        scene.addItem(hidden);
        FocusController controller(nullptr, {m_edits.at(0), hidden, node});

        // Same number as g_nodePressedEventType; CNode does not send it itself, so the test does.
        // It sets the index to 2 without calling setFocus().
        QEvent pressed(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(node, &pressed);
        QCOMPARE(controller.currentIndex(), 2);
        // From 2 the next index is (2 + 1) % 3 = 0, the line edit, so focus crosses from the scene
        // to a widget.
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(controller.currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), m_edits.at(0));
        // Index 1 is the hidden node, so the step goes on to 2. This is the single setFocus() call
        // counted below.
        press(Qt::Key_Tab);
        QCOMPARE(controller.currentIndex(), 2);
        QCOMPARE(node->m_focusCalls, 1);
        QCOMPARE(hidden->m_focusCalls, 0);
    }
};

int main(int argc, char *argv[])
{
    // The application must exist before any widget, and must be this class for app() to work.
    CTestApplication app(argc, argv);
    TestFocusController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_focusController.moc"
