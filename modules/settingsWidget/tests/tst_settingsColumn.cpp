// The settings column over fake modules with real panes and sliders: frames
// in the host's order with their names and form-state keys, the reported
// height, the frames' width, bubble hosts, the keyboard focus order, wheel
// scrolling, a module without frame, modules deleted before the column, and
// a screenshot of a full column in the program's looks.
#include "AppStyleSheets.h"
#include "ARWidget.h"
#include "CInternalSlider.h"
#include "COutsidePanelWidget.h"
#include "CSettingsWidget.h"
#include "PanelTestSupport.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "StyledComboBox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using ORVANE_NAMESPACE::CSettings;

namespace {

const QString kFrameGuid = QStringLiteral("{CDE1FBB4-15D8-4F00-A3B7-B6C1F87602CE}");

} // namespace

class TestSettingsColumn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_host.engine = &PanelTest::engine();
    }
    void init()
    {
        // Every test starts from a first run.
        CSettings settings;
        for (const char *id : {"Distortion", "Anamorphosis", "Keystoning", "Horizon", "Crop", "Tiltshift"}) {
            settings.remove(QStringLiteral("app_correctionExpanded") + QLatin1String(id));
            settings.remove(QStringLiteral("app_correctionAdditionalOptions") + QLatin1String(id));
        }
        m_host.enabledModules.clear();
    }
    void cleanup()
    {
        m_column.reset();
        qDeleteAll(m_modules);
        m_modules.clear();
    }

    void emptyModuleList()
    {
        m_column = std::make_unique<CSettingsWidget>();
        QSignalSpy height(m_column.get(), &CSettingsWidget::heightIsChanged);
        m_column->setCorrectionModules({}, &m_host);
        QCOMPARE(m_column->contentWidget()->layout()->count(), 1);
        QVERIFY(m_column->contentWidget()->layout()->itemAt(0)->spacerItem());
        QVERIFY(QMetaObject::invokeMethod(m_column.get(), "onChildWidgetHeightIsChanged"));
        QCOMPARE(height.count(), 1);
        QCOMPARE(height.at(0).at(0).toInt(), 2);
    }

    void framesInOrderWithKeysAndBubbleHosts()
    {
        addModule("Crop", 2);
        addModule("Keystoning", 3);
        addModule("Horizon", 1);
        buildColumn();
        QLayout *layout = m_column->contentWidget()->layout();
        QCOMPARE(layout->count(), 4);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            auto *frame = qobject_cast<COutsidePanelWidget *>(layout->itemAt(i)->widget());
            QVERIFY(frame);
            QCOMPARE(frame->parentWidget(), m_column->contentWidget());
            names.append(frame->objectName());
            QCOMPARE(frame->property("GUID").toString(), kFrameGuid + m_modules[i]->key());
        }
        QCOMPARE(names, (QStringList{"CropPane", "KeystoningPane", "HorizonPane"}));
        QVERIFY(layout->itemAt(3)->spacerItem());
        const QList<ColorBubbleCESlider *> sliders = m_column->findChildren<ColorBubbleCESlider *>();
        QCOMPARE(sliders.size(), 6);
        for (ColorBubbleCESlider *slider : sliders) {
            auto *inner = qobject_cast<CInternalSlider *>(slider->innerSlider());
            QVERIFY(inner);
            QCOMPARE(inner->bubbleHost(), m_column->contentWidget());
        }
        // A module's state change reaches its frame's switch.
        m_host.enabledModules.insert(QStringLiteral("Keystoning"));
        emit m_modules[1]->correctionOrModuleStateIsChanged();
        QVERIFY(m_column->findChild<COutsidePanelWidget *>(QStringLiteral("KeystoningPane"))
                    ->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabled"))
                    ->isChecked());
    }

    void heightAndWidthFollowTheFrames()
    {
        addModule("Crop", 1);
        addModule("Keystoning", 1);
        buildColumn();
        const QList<COutsidePanelWidget *> frames = m_column->findChildren<COutsidePanelWidget *>();
        frames[0]->setFixedHeight(100);
        frames[1]->setFixedHeight(150);
        m_column->resize(260, 400);
        m_column->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_column.get()));
        QSignalSpy height(m_column.get(), &CSettingsWidget::heightIsChanged);
        m_column->resize(300, 400);
        QCoreApplication::processEvents();
        QVERIFY(height.count() >= 1);
        QCOMPARE(height.last().at(0).toInt(), 252);
        for (COutsidePanelWidget *frame : frames)
            QCOMPARE(frame->minimumWidth(), 300);

        // A collapsed frame counts at its collapsed height.
        frames[1]->setMinimumHeight(0);
        frames[1]->setMaximumHeight(QWIDGETSIZE_MAX);
        frames[1]->onSetExpanded(false);
        QCoreApplication::processEvents();
        QVERIFY(QMetaObject::invokeMethod(m_column.get(), "onChildWidgetHeightIsChanged"));
        QCOMPARE(height.last().at(0).toInt(), 102 + frames[1]->height());
        QVERIFY(frames[1]->height() < 150);
    }

    // The loop logs and goes on with the next module instead of using the
    // missing frame.
    void moduleWithoutFrameIsSkipped()
    {
        CRecordingLogger logger;
        addModule("Crop", 1);
        addModule("Keystoning", 1)->givesFrame = false;
        addModule("Horizon", 1);
        buildColumn();
        QCOMPARE(logger.count(QStringLiteral("ASSERT in")), 1);
        QStringList names;
        for (COutsidePanelWidget *frame : m_column->findChildren<COutsidePanelWidget *>())
            names.append(frame->objectName());
        QCOMPARE(names, (QStringList{"CropPane", "HorizonPane"}));
    }

    // Tab walks the focus numbers in ascending order, the chooser's number
    // forwarded to its combo box included; of two equal numbers the later
    // widget takes part.
    void focusOrder()
    {
        FakeModule *crop = addModule("Crop", 2, 3);
        crop->paneFactory = [this](QWidget *parent) {
            auto *pane = new FakePane(&m_host, QStringLiteral("Crop"), parent, 2, 0, 3);
            auto *chooser = new ARWidget(pane);
            chooser->setProperty("FocusOrder", QStringLiteral("2"));
            chooser->forwardFocusOrder();
            pane->layout()->addWidget(chooser);
            return pane;
        };
        addModule("Keystoning", 1, 1);
        addModule("Horizon", 1, 4); // 4 again: Crop's second slider drops out
        buildColumn();
        m_column->resize(300, 600);
        m_column->show();
        m_column->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_column.get()));

        auto inner = [this](const char *name) {
            return m_column->findChild<CESlider *>(QLatin1String(name))->innerSlider();
        };
        QWidget *combo = m_column->findChild<ARWidget *>()->comboBox();
        const QList<QWidget *> expected{inner("KeystoningSlider0"), combo, inner("CropSlider0"), inner("HorizonSlider0"),
                                        inner("KeystoningSlider0")};
        QCOMPARE(QApplication::focusWidget(), expected[0]);
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }

        // Shown again while a numbered widget has focus: focus stays.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), combo);
        // (as when the dock's window comes back from being minimised)
        QShowEvent show;
        QCoreApplication::sendEvent(m_column.get(), &show);
        QCOMPARE(QApplication::focusWidget(), combo);
    }

    // In the dock's scroll area a notch over a slider that was not clicked
    // scrolls the column by 15 pixels and leaves the slider.
    void wheelScrollsTheColumn()
    {
        for (const char *id : {"Crop", "Keystoning", "Horizon", "Tiltshift"})
            addModule(id, 3);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(300, 200);
        m_column = std::make_unique<CSettingsWidget>();
        m_column->setCorrectionModules(interfaces(), &m_host);
        area.setWidget(m_column.get());
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QVERIFY(area.verticalScrollBar()->maximum() > 30);
        CESlider *slider = m_column->findChild<CESlider *>(QStringLiteral("CropSlider0"));
        QWidget *inner = slider->innerSlider();
        const int before = qobject_cast<QSlider *>(inner)->value();
        ViewTest::sendWheel(inner, inner->rect().center(), QPoint(0, -120));
        QCOMPARE(area.verticalScrollBar()->value(), 15);
        QCOMPARE(qobject_cast<QSlider *>(inner)->value(), before);
        (void)area.takeWidget();
    }

    // As the host does at exit when the main window is gone late: the frames
    // still write their states under the right keys.
    void modulesDeletedBeforeTheColumn()
    {
        addModule("Crop", 2);
        addModule("Keystoning", 2);
        buildColumn();
        m_column->findChild<COutsidePanelWidget *>(QStringLiteral("CropPane"))->onSetExpanded(false);
        qDeleteAll(m_modules);
        m_modules.clear();
        m_column.reset();
        CSettings settings;
        QCOMPARE(settings.value(QStringLiteral("app_correctionExpandedCrop")), QVariant(false));
        QCOMPARE(settings.value(QStringLiteral("app_correctionExpandedKeystoning")), QVariant(true));
    }

    // Six frames in the program's looks: one collapsed, one with its
    // additional options shown, one with a value bubble open.
    void screenshotOfAFullColumn()
    {
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        const QList<QPair<QString, int>> setup{{"Distortion", 3}, {"Anamorphosis", 2}, {"Keystoning", 3},
                                               {"Horizon", 1},    {"Crop", 2},         {"Tiltshift", 4}};
        CSettings settings;
        for (const auto &entry : setup) {
            FakeModule *module = addModule(entry.first.toLatin1().constData(), entry.second);
            const QString id = entry.first;
            const int count = entry.second;
            const int options = id == QLatin1String("Keystoning") || id == QLatin1String("Tiltshift") ? 1 : 0;
            module->paneFactory = [this, id, count, options](QWidget *parent) {
                return new FakePane(&m_host, id, parent, count, options);
            };
            // Options hidden everywhere but in the keystoning frame.
            settings.setValue(QStringLiteral("app_correctionAdditionalOptions") + id, id != QLatin1String("Keystoning"));
        }
        settings.setValue(QStringLiteral("app_correctionExpandedHorizon"), false);
        m_host.enabledModules = {QStringLiteral("Keystoning"), QStringLiteral("Crop")};

        // Sized as the dock sizes it: the frames at their natural heights.
        m_column = std::make_unique<CSettingsWidget>();
        m_column->setCorrectionModules(interfaces(), &m_host);
        emit m_host.hostSignals.correctionOrModuleStateIsChanged();
        for (FakeModule *module : m_modules)
            emit module->correctionOrModuleStateIsChanged();
        m_column->resize(320, m_column->minimumSizeHint().height());
        m_column->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_column.get()));

        auto *bubbleSlider = m_column->findChild<ColorBubbleCESlider *>(QStringLiteral("CropSlider1"));
        bubbleSlider->setVisualValue(140, false);
        bubbleSlider->setBubbleEnabled(true);
        QTest::qWait(250); // the bubble's debounced repaint
        auto *inner = qobject_cast<CInternalSlider *>(bubbleSlider->innerSlider());
        QVERIFY(inner->bubble() && inner->bubble()->isVisible());
        QVERIFY(!m_column->findChild<COutsidePanelWidget *>(QStringLiteral("HorizonPane"))->isExpanded());

        const QString path = ViewTest::screenshotPath(QStringLiteral("settingsColumn.png"));
        QVERIFY(m_column->grab().save(path));
        qInfo() << "screenshot:" << path;
        qApp->setStyleSheet(QString());
    }

private:
    FakeModule *addModule(const char *id, int sliders, int firstFocusNumber = -1)
    {
        const QString key = QLatin1String(id);
        auto *module = new FakeModule(key, key, m_modules.size());
        module->paneFactory = [this, key, sliders, firstFocusNumber](QWidget *parent) {
            return new FakePane(&m_host, key, parent, sliders, 0, firstFocusNumber);
        };
        m_modules.append(module);
        return module;
    }
    QList<ICorrectionModuleInterface *> interfaces() const
    {
        QList<ICorrectionModuleInterface *> list;
        for (FakeModule *module : m_modules)
            list.append(module);
        return list;
    }
    void buildColumn()
    {
        m_column = std::make_unique<CSettingsWidget>();
        m_column->setCorrectionModules(interfaces(), &m_host);
    }

    TestHost m_host;
    QList<FakeModule *> m_modules;
    std::unique_ptr<CSettingsWidget> m_column;
};

LNVO3_VIEW_TEST_MAIN(TestSettingsColumn)
#include "tst_settingsColumn.moc"
