#include "COutsidePanelWidget.h"

struct COutsidePanelWidget::Private
{
    ICorrectionModuleInterface *module = nullptr;
    ICorrectionModuleHost *host = nullptr;
};

COutsidePanelWidget::COutsidePanelWidget(QWidget *parent) : QWidget(parent), d(new Private) {}
COutsidePanelWidget::~COutsidePanelWidget() = default;
void COutsidePanelWidget::setCorrectionModule(ICorrectionModuleInterface *module, ICorrectionModuleHost *host)
{
    d->module = module;
    d->host = host;
}
ICorrectionModuleInterface *COutsidePanelWidget::correctionModule() const { return d->module; }
QByteArray COutsidePanelWidget::serializeOwnState() { return QByteArray(); }
void COutsidePanelWidget::deserializeOwnState(const QByteArray &, bool, const QString &) {}
bool COutsidePanelWidget::isAdditionalOptionsButtonForcedHidden() const { return false; }
bool COutsidePanelWidget::eventFilter(QObject *watched, QEvent *event) { return QWidget::eventFilter(watched, event); }
void COutsidePanelWidget::onCorrectionOrModuleStateChanged() {}
void COutsidePanelWidget::setBottomControlsVisible(bool, bool) {}
void COutsidePanelWidget::showBottomControls() {}
void COutsidePanelWidget::onEnableAdditionalHeaderControl(bool) {}
void COutsidePanelWidget::onSetExpanded(bool) {}
bool COutsidePanelWidget::isExpanded() { return true; }
void COutsidePanelWidget::onReset() {}
void COutsidePanelWidget::onHideShowAdditionalOptions() {}
void COutsidePanelWidget::onModuleEnabled(bool) {}
bool COutsidePanelWidget::isModuleEnabled() { return false; }
bool COutsidePanelWidget::isAdditionalHeaderControlEnabled() { return true; }
bool COutsidePanelWidget::isAdditionalHeaderControlVisible() { return false; }
void COutsidePanelWidget::clickAdditionalHeaderControl() {}
void COutsidePanelWidget::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }
void COutsidePanelWidget::changeEvent(QEvent *event) { QWidget::changeEvent(event); }
void COutsidePanelWidget::saveExpandedState() {}
void COutsidePanelWidget::applyOptionsLook() {}
