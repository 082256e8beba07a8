#pragma once
// Test doubles of the correction panes' neighbours: an engine that records
// parameter changes, a host whose state signal can be emitted, a settings
// pane built on the real pane base with real bubble sliders, a module that
// implements the module contract directly, and an undo history that accepts
// steps so that tests can read what was recorded.
#include "CBaseCorrectionSettings.h"
#include "ColorBubbleCESlider.h"
#include "ICorrectionModuleInterface.h"
#include "ViewTestSupport.h"

#include <QtCore/QSet>

#include <functional>

class COutsidePanelWidget;
class QUndoStack;

// Records every engine parameter set; the picture answers are settable.
class RecordingEngine : public FakeEngine
{
    Q_OBJECT
public:
    bool changeCEPropertyInt(const CCEDualString &key, int val) override
    {
        changes.append({key.toQString(), QVariant(val)});
        return true;
    }
    bool changeCEPropertyFloat(const CCEDualString &key, double val) override
    {
        changes.append({key.toQString(), QVariant(val)});
        return true;
    }
    bool isPictureLoaded() const override { return pictureLoaded; }
    bool isPictureChanged() const override { return pictureChanged; }
    Orvane::Dictionary resultDictionary() const override { return result; }
    bool isSameEdit(const Orvane::Dictionary &edit) const override { return edit == result; }
    bool isFieldOfViewWellEstimated() const override { return fieldOfViewWellEstimated; }

    QList<QPair<QString, QVariant>> changes;
    // The edit; a dictionary is the same edit when it is equal.
    Orvane::Dictionary result;
    bool pictureLoaded = true;
    bool pictureChanged = false;
    bool fieldOfViewWellEstimated = true;
};

class HostSignals : public QObject
{
    Q_OBJECT
signals:
    void correctionOrModuleStateIsChanged();
};

// A host whose module states and state signal the test sets.
class TestHost : public FakeHost
{
public:
    QObject *qobject() override { return &hostSignals; }
    bool isModuleEnabled(const QString &id) const override { return enabledModules.contains(id); }
    // "module activity argument" of every activity, in order.
    QStringList activityLines() const;

    void processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                    const QString &argument = QString()) override
    {
        FakeHost::processUserActionAndNotify(moduleId, activity, argument);
        if (afterActivity)
            afterActivity();
    }

    QSet<QString> enabledModules;
    HostSignals hostSignals;
    // Run after each notifying activity: what the activity does to the edit.
    std::function<void()> afterActivity;
};

// A settings pane with `sliderCount` integer bubble sliders bound to the
// keys <id>Param0, <id>Param1, ... (positions 0..200, default 100), of which
// the last `optionSliders` sit in the additional-options area.
class FakePane : public CBaseCorrectionSettings
{
    Q_OBJECT
public:
    FakePane(ICorrectionModuleHost *host, const QString &id, QWidget *parent, int sliderCount = 2,
             int optionSliders = 0, int firstFocusNumber = -1);

    using CBaseCorrectionSettings::actualizeSlidersVAlue;
    using CBaseCorrectionSettings::moduleReseted;
    using CBaseCorrectionSettings::onInfoLinkWasClicked;
    using CBaseCorrectionSettings::sliderValueChanged;

    QList<CIntegerBubbleCESlider *> sliders;
    QWidget *optionsArea = nullptr;
    int stateChanges = 0;
    QList<bool> optionsShown;
    // The message of the info widget this pane builds when asked.
    QString infoMessage;

protected slots:
    void modulesStateWasChanged() override { ++stateChanges; }
    void onShowAdditionalOptions(bool show) override;

protected:
    void createInfoWidget() override;
};

// The module contract implemented directly, with a settings pane of choice.
class FakeModule : public QObject, public ICorrectionModuleInterface
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ICorrectionModuleInterface)
public:
    FakeModule(const QString &id, const QString &title, int order = 0) : m_id(id), m_title(title), m_order(order) {}

    QByteArray serialize() override { return QByteArray(); }
    void deserialize(const QByteArray &, bool, const QString & = QString()) override {}
    QString key() const override { return m_id; }
    void setCorrectionModuleHost(ICorrectionModuleHost *) override {}
    ISerializableInterface *serializableInterface() override { return this; }
    const ISerializableInterface *serializableInterface() const override { return this; }
    QObject *qobject() override { return this; }
    QWidget *createToolPane(QWidget *) override { return nullptr; }
    COutsidePanelWidget *createOutsidePanelWidget(QWidget *parent) override;
    void updateToolPaneIcon() override {}
    int order() const override { return m_order; }
    void setEnabled(bool enabled, const QStringList &) override { m_enabled = enabled; }
    void activateSpecificCorrection(const QString &) override {}
    void additionalControlTouched(const QString &) override {}
    void resetForNewImage() override { emit resetForNewImageSignal(); }
    void resetModule(bool) override {}
    void resetCorrection() override {}
    void applyCorrection(bool *applied = nullptr) override
    {
        if (applied)
            *applied = true;
    }
    void restoreState(const QByteArray &) override {}
    QWidget *createSettingsWidget(QWidget *parent) override { return paneFactory ? paneFactory(parent) : nullptr; }
    QString title() const override { return m_title; }
    bool isEnabled() const override { return m_enabled; }
    bool isCancelable() const override { return true; }

    std::function<QWidget *(QWidget *)> paneFactory;
    bool givesFrame = true;

signals:
    void correctionOrModuleStateIsChanged();
    void resetForNewImageSignal();

private:
    QString m_id;
    QString m_title;
    int m_order;
    bool m_enabled = false;
};

namespace PanelTest {

// One engine for the whole test program: the undo controller keeps the first
// engine it is given. Set as the test application's engine.
RecordingEngine &engine();

// Opens the undo history (baseline taken) so that steps are recorded; the
// recorded state changes with every step, so none merges away.
void openUndoHistory();
// The texts of the recorded steps, oldest first.
QStringList undoTexts();

// Sends a press, moves and a release to the inner slider, from its centre to
// `dx` pixels right of it.
void dragSlider(CESlider *slider, int dx);

} // namespace PanelTest
