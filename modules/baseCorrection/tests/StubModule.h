#pragma once
// The contract operations a test module has no use for, answered plainly,
// over a module base (CBaseCorrectionModule or one derived from it). The test
// module adds its key, its state and attachToHost.
#include "CBaseCorrectionModule.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

template <class ModuleBase>
class StubModule : public ModuleBase
{
public:
    using ModuleBase::ModuleBase;

    QWidget *createToolPane(QWidget *) override { return nullptr; }
    void updateToolPaneIcon() override {}
    void setEnabled(bool enabled, const QStringList &) override { this->m_isEnabled = enabled; }
    void activateSpecificCorrection(const QString &) override {}
    void additionalControlTouched(const QString &) override {}
    void resetModule(bool) override {}
    void resetCorrection() override {}
    void applyCorrection(bool *applied = nullptr) override
    {
        if (applied)
            *applied = true;
    }
    QWidget *createSettingsWidget(QWidget *parent) override { return new QWidget(parent); }
    QString title() const override { return this->key(); }
};

// A correction with a key and an order and nothing to keep: a neighbour the
// host needs present.
class KeyOnlyModule : public StubModule<CBaseCorrectionModule>
{
public:
    KeyOnlyModule(const QString &key, int order) : StubModule(order), m_key(key) {}
    QByteArray serialize() override { return QByteArray(); }
    void deserialize(const QByteArray &, bool, const QString & = QString()) override {}
    QString key() const override { return m_key; }
    void attachToHost(ICorrectionModuleHost *) override {}

private:
    QString m_key;
};
