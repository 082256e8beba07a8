// The correction panel frame with fake modules and the real pane base: its
// form, binding with stored and fresh settings, the states across a restart,
// the switch and reset activities with their undo steps, the bottom strip,
// resize reports and the form-state bytes.
#include "COutsidePanelWidget.h"
#include "CUndoController.h"
#include "PanelTestSupport.h"
#include "RecordingLogger.h"
#include "Settings.h"

#include <QtCore/QTranslator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using ORVANE_NAMESPACE::CSettings;

namespace {

// Both stream helpers pin the same QDataStream version, because the encoding of a QVariant depends
// on it. The bytes built here are handed to deserializeOwnState(), so the version has to agree
// with the one the frame reads.
QByteArray stateBytes(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// Inverse of stateBytes(). The stream status is not looked at: empty input simply gives an empty
// map, which then fails the comparison in the test.
QMap<QString, QVariant> stateMap(const QByteArray &bytes)
{
    QMap<QString, QVariant> map;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    return map;
}

// State the history records beside the edit: a row's reset changes it or not.
class EditState : public ISerializableInterface
{
public:
    // The number is the whole recorded state, so raising value from 0 to 1 turns the bytes "0"
    // into "1" and the history sees a difference that has nothing to do with the picture's edit.
    QByteArray serialize() override { return QByteArray::number(value); }
    void deserialize(const QByteArray &, bool, const QString &) override {}
    QString key() const override { return QStringLiteral("edit"); }

    int value = 0;
};

} // namespace

// Qt Test runs each private slot as a test, apart from init(), cleanup() and the slots ending in
// _data, which fill the table for the slot of the same name. The members are rebuilt around every
// test and every table row.
class TestPanelFrame : public QObject
{
    Q_OBJECT
private slots:
    // Settings outlive a frame, so the keys that the tests cause to be written are removed first,
    // both without a suffix and with "Crop". The engine is shared by all tests as well, which is
    // why its two picture flags are set back here.
    void init()
    {
        CSettings settings;
        for (const QString &suffix : {QString(), QStringLiteral("Crop")}) {
            settings.remove(QStringLiteral("app_correctionExpanded") + suffix);
            settings.remove(QStringLiteral("app_correctionAdditionalOptions") + suffix);
        }
        m_host = std::make_unique<TestHost>();
        m_host->engine = &PanelTest::engine();
        PanelTest::engine().pictureLoaded = true;
        PanelTest::engine().pictureChanged = false;
        m_module = std::make_unique<FakeModule>(QStringLiteral("Crop"), QStringLiteral("Crop"));
        m_optionSliders = 1;
        // The lambda runs when a frame asks for its pane, not here. It therefore reads
        // m_optionSliders and m_host at that moment, and a test may still change the slider count
        // after init() as long as it does so before binding.
        m_module->paneFactory = [this](QWidget *parent) {
            return new FakePane(m_host.get(), QStringLiteral("Crop"), parent, 3, m_optionSliders);
        };
    }
    // The frame was bound with plain pointers to the module and the host, so it goes first and the
    // host last.
    void cleanup()
    {
        m_frame.reset();
        m_module.reset();
        m_host.reset();
    }

    void freshFrame()
    {
        COutsidePanelWidget frame;
        QCOMPARE(frame.objectName(), QStringLiteral("baseUIPanelWidget"));
        QCOMPARE(frame.property("GUID").toString(), QStringLiteral("{CDE1FBB4-15D8-4F00-A3B7-B6C1F87602CE}"));
        QVERIFY(frame.isExpanded());
        QVERIFY(!child<QCheckBox>(&frame, "checkBoxEnabled")->isChecked());
        // The frame is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the control itself was hidden.
        QVERIFY(child<QPushButton>(&frame, "additionalHeaderControl")->isHidden());
        QCOMPARE(child<QToolButton>(&frame, "toolButtonAdditionalOptions")->toolTip(), QStringLiteral("Collapse"));
        QCOMPARE(child<QLabel>(&frame, "labelWidgetName")->text(), QStringLiteral("BaseUiWidgetName"));
        QCOMPARE(child<QPushButton>(&frame, "pushButtonReset")->toolTip(), QStringLiteral("Reset correction"));
        // The style sheets select these.
        QVERIFY(frame.findChild<QFrame *>(QStringLiteral("panelWidget")));
        QVERIFY(child<QCheckBox>(&frame, "checkBoxExpanded"));
        QCOMPARE(child<QWidget>(&frame, "header")->maximumHeight(), 30);
    }

    void binding_data()
    {
        // An invalid QVariant means that no key is stored. The stored flag says "hidden" while the
        // signal and the pane speak of "shown", so a stored true is expected to arrive as false.
        QTest::addColumn<QVariant>("storedHidden");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("stripHeight");
        QTest::addColumn<int>("topMargin");
        QTest::addColumn<QString>("toolTip");
        // With hidden options the strip grows from 11 to 22 and its top margin from 0 to 11, so
        // the room left for the button stays 11 in both rows.
        QTest::newRow("no stored settings") << QVariant() << true << "hide-options" << 11 << 0 << "Collapse";
        QTest::newRow("options hidden last run") << QVariant(true) << false << "show-options" << 22 << 11 << "Expand";
    }
    void binding()
    {
        QFETCH(QVariant, storedHidden);
        QFETCH(bool, shown);
        QFETCH(QString, image);
        QFETCH(int, stripHeight);
        QFETCH(int, topMargin);
        QFETCH(QString, toolTip);
        if (storedHidden.isValid())
            CSettings().setValue(QStringLiteral("app_correctionAdditionalOptionsCrop"), storedHidden);

        m_frame = std::make_unique<COutsidePanelWidget>();
        // The spy has to exist before binding, because the signal is emitted from inside
        // setCorrectionModule(). Attached later, it would miss the one emission that is counted
        // below.
        QSignalSpy options(m_frame.get(), &COutsidePanelWidget::showAdditionalOptions);
        m_frame->setCorrectionModule(m_module.get(), m_host.get());

        QCOMPARE(m_frame->objectName(), QStringLiteral("CropPane"));
        QCOMPARE(child<QLabel>(m_frame.get(), "labelWidgetName")->text(), QStringLiteral("Crop"));
        auto *pane = m_frame->findChild<FakePane *>();
        QVERIFY(pane);
        QCOMPARE(pane->parentWidget(), child<QWidget>(m_frame.get(), "central"));
        QVERIFY(m_frame->isExpanded());
        QCOMPARE(options.count(), 1);
        QCOMPARE(options.at(0).at(0).toBool(), shown);
        QCOMPARE(pane->optionsShown, QList<bool>{shown});
        auto *button = child<QToolButton>(m_frame.get(), "toolButtonAdditionalOptions");
        QVERIFY(button->styleSheet().contains(QStringLiteral("additionalOptions/%1.svg").arg(image)));
        QCOMPARE(button->toolTip(), toolTip);
        auto *strip = child<QWidget>(m_frame.get(), "expandingWidget");
        QCOMPARE(strip->minimumHeight(), stripHeight);
        QCOMPARE(strip->maximumHeight(), stripHeight);
        QCOMPARE(strip->layout()->contentsMargins().top(), topMargin);

        // The options button toggles them back.
        button->click();
        // The list keeps the whole sequence: {true, false} when the options started out shown and
        // {false, true} when they started out hidden. A repeated or missing notification would
        // change its length.
        QCOMPARE(pane->optionsShown, (QList<bool>{shown, !shown}));
    }

    // A restart is the frame destroyed and rebuilt: the block and the
    // options come back as the user left them.
    void statesSurviveRestart()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        m_frame->onSetExpanded(false);
        // This call toggles. The options start out shown because init() removed the stored key, so
        // one call hides them and the stored "hidden" flag becomes true.
        m_frame->onHideShowAdditionalOptions();
        m_frame.reset();
        CSettings settings;
        QCOMPARE(settings.value(QStringLiteral("app_correctionExpandedCrop")), QVariant(false));
        QCOMPARE(settings.value(QStringLiteral("app_correctionAdditionalOptionsCrop")), QVariant(true));

        // The same module is bound again and its factory makes a second pane. Only the settings
        // carry the earlier choices over, and the restored options reach the listener as a single
        // signal with false.
        m_frame = std::make_unique<COutsidePanelWidget>();
        QSignalSpy options(m_frame.get(), &COutsidePanelWidget::showAdditionalOptions);
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        QVERIFY(!m_frame->isExpanded());
        QVERIFY(child<QWidget>(m_frame.get(), "central")->isHidden());
        QCOMPARE(options.count(), 1);
        QCOMPARE(options.at(0).at(0).toBool(), false);
    }

    // The key is kept at binding: the host may delete its modules first.
    void destroyedAfterItsModule()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        m_frame->onSetExpanded(false);
        // This reverses the order used in cleanup(). A frame that asked the module for its id
        // while being destroyed would reach into a deleted object here.
        m_module.reset();
        m_frame.reset();
        QCOMPARE(CSettings().value(QStringLiteral("app_correctionExpandedCrop")), QVariant(false));
    }

    void unboundFrameWritesKeysWithoutSuffix()
    {
        {
            // The inner scope ends the frame's life before the settings are read, so values
            // written as late as its destructor are included.
            COutsidePanelWidget frame;
            frame.onSetExpanded(false);
        }
        CSettings settings;
        QCOMPARE(settings.value(QStringLiteral("app_correctionExpanded")), QVariant(false));
        // The options were not touched, so the flag keeps its initial value: false, meaning not
        // hidden.
        QCOMPARE(settings.value(QStringLiteral("app_correctionAdditionalOptions")), QVariant(false));
    }

    void bindingWithoutModuleOrHost()
    {
        // The logger comes before the frames so that it catches their assertions. The counts below
        // are running totals: 1 after binding a null module, 3 after the three slots have been
        // called, 5 once the frame without a host has added two more.
        CRecordingLogger logger;
        COutsidePanelWidget frame;
        frame.setCorrectionModule(nullptr, m_host.get());
        QCOMPARE(logger.count(QStringLiteral("ASSERT in")), 1);
        QVERIFY(!frame.findChild<FakePane *>());
        frame.onModuleEnabled(true);
        frame.onCorrectionOrModuleStateChanged();
        frame.onReset();
        QCOMPARE(logger.count(QStringLiteral("ASSERT in")), 3);
        QVERIFY(m_host->activities.isEmpty());

        COutsidePanelWidget noHost;
        noHost.setCorrectionModule(m_module.get(), nullptr);
        noHost.onModuleEnabled(true);
        QCOMPARE(logger.count(QStringLiteral("ASSERT in")), 5);
    }

    void bottomStrip()
    {
        // This must precede setCorrectionModule(), since the pane is created during binding and
        // takes the slider count in its constructor.
        m_optionSliders = 0; // the pane says "ShowHideController" false
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        m_frame->resize(300, 200);
        // isVisible() is true only if all parents are visible too, so the checks below need a
        // frame that is really on screen.
        m_frame->show();
        auto *button = child<QToolButton>(m_frame.get(), "toolButtonAdditionalOptions");
        auto *strip = child<QWidget>(m_frame.get(), "expandingWidget");
        auto *central = child<QWidget>(m_frame.get(), "central");
        QVERIFY(!button->isVisible());
        // A pane without option sliders loses only the button. The strip itself stays.
        QVERIFY(strip->isVisible());

        m_frame->onSetExpanded(false);
        QVERIFY(!central->isVisible());
        QVERIFY(!strip->isVisible());
        QVERIFY(!child<QCheckBox>(m_frame.get(), "checkBoxExpanded")->isChecked());
        // Collapsing hides the strip together with the central part, yet an explicit request
        // brings the strip back while the block is still collapsed.
        m_frame->showBottomControls();
        QVERIFY(strip->isVisible());

        m_frame->onSetExpanded(true);
        m_frame->setBottomControlsVisible(false, false);
        QVERIFY(!strip->isVisible());
        m_frame->setBottomControlsVisible(true, false);
        QVERIFY(strip->isVisible());
        // The button was hidden at binding because the pane has no option sliders. Asking for the
        // bottom controls shows it all the same, so the explicit call outranks the pane's initial
        // answer.
        QVERIFY(button->isVisible());
        // The pane drives the strip through its own signal.
        auto *pane = m_frame->findChild<FakePane *>();
        emit pane->setBottomControlsVisible(false, false);
        QVERIFY(!strip->isVisible());
    }

    void headerControl()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        auto *pane = m_frame->findChild<FakePane *>();
        // The signal is emitted on the pane, so this also covers the connection made during
        // binding. Disabling takes the control out of sight as well, as the two checks show.
        emit pane->enableAdditionalHeaderControl(false);
        QVERIFY(!m_frame->isAdditionalHeaderControlEnabled());
        QVERIFY(!m_frame->isAdditionalHeaderControlVisible());
        // The control is enabled again before it is clicked, so the single signal counted below
        // belongs to an enabled control.
        m_frame->onEnableAdditionalHeaderControl(true);
        QSignalSpy clicked(m_frame.get(), &COutsidePanelWidget::additionalHeaderButtonClicked);
        m_frame->clickAdditionalHeaderControl();
        QCOMPARE(clicked.count(), 1);
    }

    // Only a click runs the switch; the picture decides whether the pane hears of it.
    void moduleSwitch_data()
    {
        // The activity and the undo step are expected in all four rows. Only paneTold varies, and
        // it is true just where engineState is 2.
        QTest::addColumn<bool>("enable");
        QTest::addColumn<int>("engineState"); // 0 none, 1 no picture, 2 picture loaded
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<bool>("paneTold");
        QTest::newRow("enable on a picture") << true << 2 << "ModuleActivate" << "Module enabled" << true;
        QTest::newRow("disable on a picture") << false << 2 << "ModuleDeactivate" << "Module disabled" << true;
        QTest::newRow("enable without picture") << true << 1 << "ModuleActivate" << "Module enabled" << false;
        QTest::newRow("host without engine") << true << 0 << "ModuleActivate" << "Module enabled" << false;
    }
    void moduleSwitch()
    {
        QFETCH(bool, enable);
        QFETCH(int, engineState);
        QFETCH(QString, activity);
        QFETCH(QString, undoText);
        QFETCH(bool, paneTold);
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        auto *box = child<QCheckBox>(m_frame.get(), "checkBoxEnabled");
        // The box is put in the opposite state so that the click lands on the wanted one: for
        // enable = true it is unchecked here and the click checks it.
        box->setChecked(!enable);
        // Programmatic checking is not a user action.
        QVERIFY(m_host->activities.isEmpty());

        // The engine is swapped after binding, so the frame has to ask the host for it at the
        // moment of the click. An engine pointer kept from binding would fail the row without an
        // engine.
        m_host->engine = engineState == 0 ? nullptr : &PanelTest::engine();
        PanelTest::engine().pictureLoaded = engineState == 2;
        QSignalSpy undo(m_frame.get(), &COutsidePanelWidget::onCreateUndoCommand);
        QSignalSpy activated(m_frame.get(), &COutsidePanelWidget::toolWasActivated);
        box->click();
        QCOMPARE(m_host->activityLines(), QStringList{"Crop " + activity});
        QCOMPARE(undo.count(), 1);
        QCOMPARE(undo.at(0).at(0).toString(), undoText);
        QCOMPARE(activated.count(), paneTold ? 1 : 0);
        if (paneTold)
            QCOMPARE(activated.at(0).at(0).toBool(), enable);
    }

    // A step whenever the reset changes the edit, whatever the picture's
    // saved state says, or when this correction's tool is open; what else the
    // history records (the modules' bookkeeping) makes none.
    void reset_data()
    {
        // The expected step equals "resetChanges or current is Crop" in every row. The bookkeeping
        // and pictureChanged columns are there to show that neither of them alters the result.
        QTest::addColumn<bool>("resetChanges");
        QTest::addColumn<bool>("bookkeeping");
        QTest::addColumn<bool>("pictureChanged");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("closesTool");
        QTest::addColumn<bool>("step");
        QTest::newRow("unchanged, other current") << false << false << false << "Keystoning" << false << false;
        QTest::newRow("unchanged, none current") << false << false << false << "Empty_Correction_ID" << false << false;
        QTest::newRow("unchanged, this current") << false << false << false << "Crop" << false << true;
        QTest::newRow("unchanged, this current, closed by the reset")
            << false << false << false << "Crop" << true << true;
        QTest::newRow("changed, other current") << true << false << true << "Keystoning" << false << true;
        // Right after a save the picture is as saved; the reset still changes it.
        QTest::newRow("changed, as saved, none current")
            << true << false << false << "Empty_Correction_ID" << false << true;
        QTest::newRow("unchanged, not as saved, none current")
            << false << false << true << "Empty_Correction_ID" << false << false;
        QTest::newRow("bookkeeping only, none current")
            << false << true << false << "Empty_Correction_ID" << false << false;
        QTest::newRow("bookkeeping only, not as saved, other current")
            << false << true << true << "Keystoning" << false << false;
    }
    void reset()
    {
        QFETCH(bool, resetChanges);
        QFETCH(bool, bookkeeping);
        QFETCH(bool, pictureChanged);
        QFETCH(QString, current);
        QFETCH(bool, closesTool);
        QFETCH(bool, step);
        // The undo controller is a single instance and is given the address of this object, so the
        // object is static and registered once for all rows. Its value may carry over from row to
        // row, because what matters is a change during one reset.
        static EditState state;
        if (!CUndoController::instance().isRegistered(&state))
            CUndoController::instance().registerObject(&state);
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        RecordingEngine &engine = PanelTest::engine();
        engine.pictureChanged = pictureChanged;
        // The edit starts with one entry. Rows with resetChanges remove it during the activity, so
        // the edit before and after the reset differs; in the other rows it stays equal.
        engine.result = Orvane::Dictionary{{"KeystoningUpDown", Orvane::Value(12)}};
        m_host->correction = current;
        // The hook stands in for what a real reset does to the edit, the history and the open
        // tool. It captures locals by reference, which is why it is cleared again before the test
        // ends.
        m_host->afterActivity = [&] {
            if (resetChanges)
                engine.result.RemoveValueForKey("KeystoningUpDown");
            if (bookkeeping)
                ++state.value;
            // By the time the activity is over the host no longer names "Crop", yet a step is
            // still expected. The frame therefore has to take the current correction before it
            // starts the reset.
            if (closesTool)
                m_host->correction = QStringLiteral("Empty_Correction_ID");
        };
        QSignalSpy undo(m_frame.get(), &COutsidePanelWidget::onCreateUndoCommand);
        auto *button = child<QPushButton>(m_frame.get(), "pushButtonReset");
        // The reset runs on press, not on release.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(m_host->activityLines(), QStringList{"Crop ModuleReset"});
        QTest::mouseRelease(button, Qt::LeftButton);
        m_host->afterActivity = nullptr;
        // init() does not touch the result of the shared engine, so it is emptied here for the
        // tests that follow.
        engine.result = Orvane::Dictionary();
        // Counted again after the release: press and release together make one reset, not two.
        QCOMPARE(m_host->activities.size(), 1);
        QCOMPARE(undo.count(), step ? 1 : 0);
        if (step)
            QCOMPARE(undo.at(0).at(0).toString(), QStringLiteral("Reset module"));
    }

    void followsTheHost()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        QSignalSpy activated(m_frame.get(), &COutsidePanelWidget::toolWasActivated);
        // The host's set and the module's own flag are separate here. The check box follows the
        // host, while isModuleEnabled() answers from the module, so the two disagree until
        // setEnabled() is called.
        m_host->enabledModules.insert(QStringLiteral("Crop"));
        m_frame->onCorrectionOrModuleStateChanged();
        QVERIFY(child<QCheckBox>(m_frame.get(), "checkBoxEnabled")->isChecked());
        QVERIFY(m_host->activities.isEmpty());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toBool(), true);
        QVERIFY(!m_frame->isModuleEnabled()); // the module itself is still off
        m_module->setEnabled(true, {});
        QVERIFY(m_frame->isModuleEnabled());
    }

    // The program's English wording, and a language switch re-reads the title.
    void englishCatalogue()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        auto *title = child<QLabel>(m_frame.get(), "labelWidgetName");
        // The title is emptied first, because "Crop" reads the same before and after the switch.
        // Only a title that was written again can pass the comparison.
        title->setText(QString());
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/orvane_en.qm")));
        QCoreApplication::installTranslator(&english);
        // The language change reaches the widgets as posted events, so the event loop has to run
        // before the title is read.
        QCoreApplication::processEvents();
        QCOMPARE(title->text(), QStringLiteral("Crop"));
        QSignalSpy undo(m_frame.get(), &COutsidePanelWidget::onCreateUndoCommand);
        auto *box = child<QCheckBox>(m_frame.get(), "checkBoxEnabled");
        // The box starts out checked so that the click switches the module off. The expected text
        // "Module is disabled" differs from the "Module disabled" of moduleSwitch(), which proves
        // that the catalogue was used.
        box->setChecked(true);
        box->click();
        // The translator is gone before the undo text is compared. The spy still holds the wording
        // produced at the click, so the text was translated then and not when it is read.
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::processEvents();
        QCOMPARE(undo.count(), 1);
        QCOMPARE(undo.at(0).at(0).toString(), QStringLiteral("Module is disabled"));
    }

    void resizeReportsWidthChanges()
    {
        COutsidePanelWidget frame;
        frame.resize(300, 100);
        frame.show();
        // Waiting here lets the first show and resize events pass before the spy starts counting.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSignalSpy changed(&frame, &COutsidePanelWidget::heightIsChanged);
        // Despite the signal's name, a change of height alone, from 100 to 160, must not emit it.
        // The change of width from 300 to 320 at the same height does, once.
        frame.resize(300, 160);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
        frame.resize(320, 160);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void stateBytesRoundTrip()
    {
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        // A QMap is written in key order, so equal maps give equal bytes. That is what allows the
        // comparison of raw bytes after the round trip below.
        const QByteArray bytes = m_frame->serializeOwnState();
        const QMap<QString, QVariant> expected{{"ui.checkBoxEnabled", false},
                                               {"m_isAdditionalOptionsHiden", false},
                                               {"m_isAdditionalOptionsButtonHiden", false},
                                               {"m_isAdditionalOptionsButtonWidgetHiden", false},
                                               {"m_isAdditionalHeaderControlEnabled", true}};
        QCOMPARE(stateMap(bytes), expected);

        QSignalSpy options(m_frame.get(), &COutsidePanelWidget::showAdditionalOptions);
        QSignalSpy activated(m_frame.get(), &COutsidePanelWidget::toolWasActivated);
        // Restoring announces both states even though nothing differs from the current form. The
        // options signal carries the opposite of the stored flag: hidden = false is sent as shown
        // = true.
        m_frame->deserializeOwnState(bytes, false, QString());
        QCOMPARE(m_frame->serializeOwnState(), bytes);
        QCOMPARE(options.count(), 1);
        QCOMPARE(options.at(0).at(0).toBool(), true);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toBool(), false);

        // A stored state that turns the switch on and hides the options.
        QMap<QString, QVariant> other = expected;
        other["ui.checkBoxEnabled"] = true;
        other["m_isAdditionalOptionsHiden"] = true;
        m_frame->deserializeOwnState(stateBytes(other), false, QString());
        QCOMPARE(stateMap(m_frame->serializeOwnState()), other);
        // Restoring a state turned the switch on without running an activity. Otherwise stepping
        // through the history would itself edit the picture.
        QVERIFY(m_host->activities.isEmpty());
    }

    // Damaged bytes log one assertion per missing entry and keep what is missing.
    void damagedStateBytes_data()
    {
        // The form state has five entries. The partial map lacks only the header control entry,
        // which makes one assertion; the empty and the unreadable bytes yield no entry at all,
        // which makes five.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("assertions");
        QMap<QString, QVariant> partial{{"ui.checkBoxEnabled", true},
                                        {"m_isAdditionalOptionsHiden", false},
                                        {"m_isAdditionalOptionsButtonHiden", false},
                                        {"m_isAdditionalOptionsButtonWidgetHiden", false}};
        QTest::newRow("one entry missing") << stateBytes(partial) << 1;
        QTest::newRow("empty") << QByteArray() << 5;
        QTest::newRow("garbage") << QByteArray("\xff\xff\xff\x7f garbage", 12) << 5;
    }
    void damagedStateBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, assertions);
        m_frame = std::make_unique<COutsidePanelWidget>();
        m_frame->setCorrectionModule(m_module.get(), m_host.get());
        // A bound frame starts with this flag true, as stateBytesRoundTrip() shows. Setting it to
        // false makes a kept value distinguishable from one that fell back to its initial state.
        m_frame->onEnableAdditionalHeaderControl(false);
        // Created after binding, so that only the assertions of the restore are counted.
        CRecordingLogger logger;
        m_frame->deserializeOwnState(bytes, false, QString());
        QCOMPARE(logger.count(QStringLiteral("ASSERT_X in")), assertions);
        QVERIFY(!m_frame->isAdditionalHeaderControlEnabled());
    }

private:
    // Searches the whole tree below the frame by object name and type. A miss returns null, and
    // the warning names the widget that was looked for.
    template <typename T>
    static T *child(QWidget *frame, const char *name)
    {
        T *found = frame->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }

    // Members are destroyed in reverse order of declaration, so even without cleanup() the frame
    // would go before the module and the module before the host.
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<COutsidePanelWidget> m_frame;
    // Handed to each new pane by the factory set in init(). Zero makes a pane that asks for no
    // options button.
    int m_optionSliders = 1;
};

LNVO3_VIEW_TEST_MAIN(TestPanelFrame)
#include "tst_panelFrame.moc"
