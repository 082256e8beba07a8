#pragma once
// The contract between a correction module and the correction-module host.
// Modules derive from CBaseCorrectionModule, which gives the defaults noted
// below; the others every module implements.
#include "ISerializableInterface.h"

#include <QtCore/QStringList>

class COutsidePanelWidget;
class ICorrectionModuleHost;
class QObject;
class QWidget;

// The user activities the host dispatches (exact names, letter case counts).
// The correction identifiers are the g_...Id texts of ApplicationTypes.h.
namespace UserActivity {
inline QString moduleActivate() { return QStringLiteral("ModuleActivate"); }
inline QString moduleDeactivate() { return QStringLiteral("ModuleDeactivate"); }
inline QString moduleReset() { return QStringLiteral("ModuleReset"); }
inline QString specificCorrectionActivated() { return QStringLiteral("SpecificCorrectionActivated"); }
inline QString correctionApplyed() { return QStringLiteral("CorrectionApplyed"); }
inline QString correctionReset() { return QStringLiteral("CorrectionReset"); }
inline QString correctionCancel() { return QStringLiteral("CorrectionCancel"); }
inline QString additionalControlTouched() { return QStringLiteral("AdditionalControlTouched"); }
inline QString resetAndCloseAllTools() { return QStringLiteral("resetAndCloseAllTools"); }
inline QString resetAll() { return QStringLiteral("resetAll"); }
} // namespace UserActivity

// The Qt property through which the keystoning and horizon modules tell the
// host their tool mode (an int), so that isToolInUse() can tell an open line
// tool from an automatic mode without depending on those modules.
inline const char *correctionModePropertyName() { return "correctionMode"; }

// Called on the GUI thread only. The host owns a registered module and deletes
// it through the virtual destructor after everything that points at it (the
// main window, its frames and panes) is gone.
class ICorrectionModuleInterface : public ISerializableInterface
{
public:
    // serialize() and key() as in ISerializableInterface; the key is the
    // correction identifier, unique among modules.
    // With `deferred` the module may keep the bytes and apply them later; the
    // text is the undo step's text, empty when the host restores.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override = 0;

    ~ICorrectionModuleInterface() override = default;

    // Once, by registerModule. Default: keeps the host, runs attachToHost and
    // forwards the host's correctionOrModuleStateIsChanged().
    virtual void setCorrectionModuleHost(ICorrectionModuleHost *host) = 0;
    // Default: the module itself.
    virtual ISerializableInterface *serializableInterface() = 0;
    virtual const ISerializableInterface *serializableInterface() const = 0;
    // Default: the module object, for connecting its signals.
    virtual QObject *qobject() = 0;
    // The tool pane, owned by `parent`; null when the module has none.
    virtual QWidget *createToolPane(QWidget *parent) = 0;
    // Default: a plain panel frame under `parent`.
    virtual COutsidePanelWidget *createOutsidePanelWidget(QWidget *parent) = 0;
    // Refreshes the tool pane's icon from the current tool (may do nothing).
    virtual void updateToolPaneIcon() = 0;
    // Position in the settings column.
    virtual int order() const = 0;
    // `reason`: module identifier, user activity and argument of the dispatch
    // that switches the module; empty from resetForNewImage.
    virtual void setEnabled(bool enabled, const QStringList &reason) = 0;
    virtual void activateSpecificCorrection(const QString &argument) = 0;
    // `argument`: the engine parameter key of the control (may do nothing).
    virtual void additionalControlTouched(const QString &argument) = 0;
    // Default: emits resetForNewImageSignal().
    virtual void resetForNewImage() = 0;
    // false for "ModuleReset", true for "resetAll" and "resetAndCloseAllTools".
    virtual void resetModule(bool resetAll) = 0;
    virtual void resetCorrection() = 0;
    // Commits the pending tool correction; sets *applied when given.
    virtual void applyCorrection(bool *applied = nullptr) = 0;
    // Back to the state saved when the module became current. Default:
    // deserialize(savedState, false).
    virtual void restoreState(const QByteArray &savedState) = 0;
    // The settings pane, owned by `parent`.
    virtual QWidget *createSettingsWidget(QWidget *parent) = 0;
    // Translated display title.
    virtual QString title() const = 0;
    virtual bool isEnabled() const = 0;
    // Whether the host keeps a copy of the state for cancel when the module
    // becomes current. Default: true.
    virtual bool isCancelable() const = 0;
};

#define ICorrectionModuleInterface_iid "00a6f36b-b40c-4b81-8115-09f427c21beb"
Q_DECLARE_INTERFACE(ICorrectionModuleInterface, ICorrectionModuleInterface_iid)
