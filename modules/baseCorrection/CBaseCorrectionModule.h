#pragma once
// The common base of the correction modules: its place in the settings column,
// the host it is registered with and its on/off flag, with the contract
// operations that behave the same for most modules.
#include "ICorrectionModuleInterface.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>

class COutsidePanelWidget;
class ICorrectionModuleHost;
class QGraphicsItemGroup;
class QWidget;

class CBaseCorrectionModule : public QObject, public ICorrectionModuleInterface
{
    Q_OBJECT
    Q_INTERFACES(ICorrectionModuleInterface ISerializableInterface)
public:
    // order: the module's place among the modules (ascending). No QObject
    // parent: the host owns registered modules.
    explicit CBaseCorrectionModule(int order);
    ~CBaseCorrectionModule() override;

    ISerializableInterface *serializableInterface() override;
    const ISerializableInterface *serializableInterface() const override;
    QObject *qobject() override;
    // Stores the host, lets the module attach its scene items, then re-emits
    // every host-wide state change as this module's own.
    void setCorrectionModuleHost(ICorrectionModuleHost *host) override;
    // A new plain frame under parent; the parent owns it.
    COutsidePanelWidget *createOutsidePanelWidget(QWidget *parent) override;
    int order() const override;
    bool isEnabled() const override;
    void resetForNewImage() override;
    // deserialize(savedState, false) with an empty text.
    void restoreState(const QByteArray &savedState) override;
    bool isCancelable() const override;

    // Called once the host is stored, for the module to create and attach its
    // scene items; empty for modules without any.
    virtual void attachToHost(ICorrectionModuleHost *host) = 0;

    // The part of the module's state the base owns (the enabled flag). Modules
    // keep it under "baseCorrection" in the map they stream.
    QByteArray serializeBaseState() const;
    // Empty or short bytes read as disabled.
    void deserializeBaseState(const QByteArray &state);

    // This module's item group on the After scene; null without a host.
    QGraphicsItemGroup *sceneItemGroup() const;

signals:
    void correctionOrModuleStateIsChanged();
    void resetForNewImageSignal();

protected:
    int m_order;
    ICorrectionModuleHost *m_host = nullptr;
    bool m_isEnabled = false;
};
