// The settings and tool pane bases with real bubble sliders, a recording
// engine and host: what a slider move reports and sets, the quiet reset and
// actualising paths, slider undo steps, Apply and Reset, and the info widget.
#include "CBaseCorrectionToolPane.h"
#include "PanelTestSupport.h"
#include "RecordingLogger.h"

#include <QtWidgets/QTextEdit>

class TestPaneBase : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The host is made first because the pane receives a raw pointer to it.
        m_host = std::make_unique<TestHost>();
        m_host->engine = &PanelTest::engine();
        RecordingEngine &engine = PanelTest::engine();
        // The engine is shared by the tests, so its recorded changes and its field of view flag
        // are put back here; the info widget test leaves that flag false.
        engine.changes.clear();
        engine.fieldOfViewWellEstimated = true;
        m_pane = std::make_unique<FakePane>(m_host.get(), QStringLiteral("Crop"), nullptr, 2);
    }
    void cleanup()
    {
        // The pane goes before the host it points to.
        m_pane.reset();
        m_host.reset();
    }

    void paneBasics()
    {
        // The object name is the module key with "Settings" appended.
        QCOMPARE(m_pane->objectName(), QStringLiteral("CropSettings"));
        QCOMPARE(m_pane->infoWidgetMessage(), QString());
        QVERIFY(!m_pane->isInfoWidgetIsVisible());
        QVERIFY(!m_pane->infoWidget());
        emit m_host->hostSignals.correctionOrModuleStateIsChanged();
        QCOMPARE(m_pane->stateChanges, 1);
    }

    void sliderMove_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("activities");
        QTest::addColumn<QStringList>("engineValues");
        // The engine value is the visual value less 100: 150 gives 50 here, and 60 gives -40 in
        // the last row.
        QTest::newRow("user move") << "user" << QStringList{"Crop AdditionalControlTouched CropParam0"}
                                   << QStringList{"CropParam0=50"};
        // A reset sends the engine a zero for both sliders but reports no activity, since no user
        // touched a control.
        QTest::newRow("during moduleReseted") << "reset" << QStringList()
                                              << QStringList{"CropParam0=0", "CropParam1=0"};
        // Actualising sends both current values again, equally without an activity.
        QTest::newRow("during actualizeSlidersVAlue") << "actualize" << QStringList()
                                                      << QStringList{"CropParam0=50", "CropParam1=-40"};
    }
    void sliderMove()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, activities);
        QFETCH(QStringList, engineValues);
        if (path == QLatin1String("user")) {
            m_pane->sliders[0]->setVisualValue(150, true);
        } else {
            // With false as second argument the sliders move without telling the engine; otherwise
            // the two quiet rows would list two more engine values.
            m_pane->sliders[0]->setVisualValue(150, false);
            m_pane->sliders[1]->setVisualValue(60, false);
            if (path == QLatin1String("reset"))
                m_pane->moduleReseted();
            else
                m_pane->actualizeSlidersVAlue();
        }
        QCOMPARE(m_host->activityLines(), activities);
        QCOMPARE(engineLines(), engineValues);
        // The flags end with their slot: the next user move reports again.
        m_host->activities.clear();
        // This move is compared by activity alone, because the engine's list still holds the
        // values from the first part.
        m_pane->sliders[1]->setVisualValue(10, true);
        QCOMPARE(m_host->activityLines(), QStringList{"Crop AdditionalControlTouched CropParam1"});
    }

    // An empty key and a host without engine both still report the touched
    // control; neither reaches an engine, and nothing crashes.
    void sliderWithoutKeyOrEngine_data()
    {
        QTest::addColumn<bool>("emptyKey");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("assertions");
        // The last column counts assertions per call. Two calls follow, so this row expects two
        // log lines and the next one none.
        QTest::newRow("empty key") << true << "" << 1;
        QTest::newRow("host without engine") << false << "CropParam0" << 0;
    }
    void sliderWithoutKeyOrEngine()
    {
        QFETCH(bool, emptyKey);
        QFETCH(QString, argument);
        QFETCH(int, assertions);
        CRecordingLogger logger;
        if (!emptyKey)
            m_host->engine = nullptr;
        // The empty key row keeps its engine, so a missing change there is due to the key and not
        // to a missing engine.
        const CCEDualString key = emptyKey ? CCEDualString(QString()) : CCEDualString(QStringLiteral("CropParam0"));
        m_pane->sliderValueChanged(key, 7);
        m_pane->sliderValueChanged(key, 7.5);
        QCOMPARE(m_host->activities.size(), 2);
        QCOMPARE(m_host->activities[0].activity, QStringLiteral("AdditionalControlTouched"));
        QCOMPARE(m_host->activities[0].argument, argument);
        // The shared engine is asked directly, as the host's own pointer may be null by now.
        QCOMPARE(PanelTest::engine().changes.size(), 0);
        QCOMPARE(logger.count(QStringLiteral("ASSERT in")), 2 * assertions);
    }

    // A drag gives one "Slider value changed" step, and the engine sees each
    // step of it; a code-driven move records nothing.
    void sliderUndoSteps()
    {
        // The history is opened before the drag, so that the drag's step has somewhere to go.
        PanelTest::openUndoHistory();
        PanelTest::dragSlider(m_pane->sliders[0], 40);
        QCOMPARE(PanelTest::undoTexts(), QStringList{"Slider value changed"});
        // How many moves a drag makes is left open; two are enough to show that the engine is
        // updated on the way and not just at the end.
        QVERIFY(PanelTest::engine().changes.size() >= 2);
        // This is the same call that counts as a user move in sliderMove, yet it adds no undo
        // step: that takes a drag. The reset adds none either.
        m_pane->sliders[1]->setVisualValue(20, true);
        m_pane->moduleReseted();
        QCOMPARE(PanelTest::undoTexts(), QStringList{"Slider value changed"});
    }

    void toolPaneApplyAndReset_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("activity");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("apply") << "apply" << "CorrectionApplyed" << "Apply and close tool";
        QTest::newRow("reset") << "reset" << "CorrectionReset" << "Reset tool";
    }
    void toolPaneApplyAndReset()
    {
        QFETCH(QString, slot);
        QFETCH(QString, activity);
        QFETCH(QString, undoText);
        PanelTest::openUndoHistory();
        CBaseCorrectionToolPane pane(nullptr, m_host.get(), QStringLiteral("Keystoning"));
        // Starting at -1 keeps a signal that never came apart from one that came before the
        // activity, which would store 0.
        int activitiesWhenRecorded = -1;
        connect(&pane, &CBaseCorrectionToolPane::onCreateUndoCommand, this,
                [&] { activitiesWhenRecorded = m_host->activities.size(); });
        // The slot is called by the name in the row. invokeMethod returns false for an unknown
        // name, so a renamed slot fails here.
        QVERIFY(QMetaObject::invokeMethod(&pane, slot.toLatin1().constData()));
        QCOMPARE(m_host->activityLines(), QStringList{"Keystoning " + activity});
        // The step is asked for after the host processed the activity.
        QCOMPARE(activitiesWhenRecorded, 1);
        QCOMPARE(PanelTest::undoTexts(), QStringList{undoText});
    }

    void infoWidgetStaysDismissedUntilNewImage()
    {
        m_pane->infoMessage = QStringLiteral("The field of view could not be estimated from EXIF data.");
        QSignalSpy bottom(m_pane.get(), &CBaseCorrectionSettings::showBottomControls);

        // Well estimated: nothing to say.
        m_pane->onToolWasActivated(true);
        QVERIFY(!m_pane->infoWidget());

        // The message alone does not bring up the widget; the engine must also report a poor
        // estimate when the tool is activated.
        PanelTest::engine().fieldOfViewWellEstimated = false;
        m_pane->onToolWasActivated(true);
        QVERIFY(m_pane->isInfoWidgetIsVisible());
        QCOMPARE(m_pane->infoWidgetMessage(), m_pane->infoMessage);
        // Leaving the tool hides the widget but is no dismissal, so the next activation may show
        // it again.
        m_pane->onToolWasActivated(false);
        QVERIFY(!m_pane->isInfoWidgetIsVisible());

        m_pane->onToolWasActivated(true);
        // Following the link dismisses the message. The next activation keeps it hidden although
        // the estimate is still poor.
        QVERIFY(QMetaObject::invokeMethod(m_pane->infoWidget(), "linkActivated"));
        QVERIFY(!m_pane->isInfoWidgetIsVisible());
        QCOMPARE(bottom.count(), 1);
        m_pane->onToolWasActivated(true);
        QVERIFY(!m_pane->isInfoWidgetIsVisible());

        // A new image forgets the dismissal, and the widget returns with the activation that
        // follows.
        m_pane->onResetForNewImage();
        m_pane->onToolWasActivated(true);
        QVERIFY(m_pane->isInfoWidgetIsVisible());

        // Resetting the pane's controls hides it too.
        m_pane->resetControls();
        QVERIFY(!m_pane->isInfoWidgetIsVisible());
        // The second signal comes from resetControls, so hiding by reset also asks for the bottom
        // controls.
        QCOMPARE(bottom.count(), 2);
    }

private:
    // Turns the recorded changes into "key=value" lines in the order they arrived, so a comparison
    // checks order and number as well as values.
    static QStringList engineLines()
    {
        QStringList lines;
        for (const auto &change : PanelTest::engine().changes)
            lines.append(change.first + QLatin1Char('=') + change.second.toString());
        return lines;
    }

    // Members are destroyed in reverse order, so the pane still goes before the host if cleanup
    // did not run.
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<FakePane> m_pane;
};

LNVO3_VIEW_TEST_MAIN(TestPaneBase)
#include "tst_paneBase.moc"
