#include "CSettingsWidget.h"

struct CSettingsWidget::Private
{
};

CSettingsWidget::CSettingsWidget(QWidget *parent) : QWidget(parent), d(new Private) {}
CSettingsWidget::~CSettingsWidget() = default;
void CSettingsWidget::setCorrectionModules(const QList<ICorrectionModuleInterface *> &, ICorrectionModuleHost *) {}
QWidget *CSettingsWidget::contentWidget() const { return nullptr; }
void CSettingsWidget::onChildWidgetHeightIsChanged() {}
void CSettingsWidget::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }
void CSettingsWidget::showEvent(QShowEvent *event) { QWidget::showEvent(event); }
void CSettingsWidget::changeEvent(QEvent *event) { QWidget::changeEvent(event); }
