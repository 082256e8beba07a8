#include "CBaseCorrectionSettings.h"

#include <QtCore/QPointer>

struct CBaseCorrectionSettings::Private
{
    ICorrectionModuleHost *host = nullptr;
    QString correctionId;
    bool resetting = false;
    bool actualising = false;
    bool infoDismissed = false;
    QPointer<QWidget> infoWidget;
};

CBaseCorrectionSettings::CBaseCorrectionSettings(ICorrectionModuleHost *host, const QString &correctionId,
                                                 QWidget *parent)
    : QWidget(parent), d(new Private)
{
    d->host = host;
    d->correctionId = correctionId;
    setObjectName(correctionId + QStringLiteral("Settings"));
}

CBaseCorrectionSettings::~CBaseCorrectionSettings() = default;

ICorrectionModuleHost *CBaseCorrectionSettings::correctionModuleHost() const { return d->host; }
QString CBaseCorrectionSettings::correctionId() const { return d->correctionId; }
bool CBaseCorrectionSettings::isInfoWidgetWanted() const { return false; }
void CBaseCorrectionSettings::resetControls() { emit showBottomControls(); }
void CBaseCorrectionSettings::resetSliders() {}
QWidget *CBaseCorrectionSettings::infoWidget() const { return d->infoWidget.data(); }
void CBaseCorrectionSettings::createInfoWidget() {}
bool CBaseCorrectionSettings::isInfoWidgetIsVisible() const { return false; }
QString CBaseCorrectionSettings::infoWidgetMessage() const { return QString(); }
void CBaseCorrectionSettings::actualizeSlidersVAlue() {}
void CBaseCorrectionSettings::moduleReseted() {}
void CBaseCorrectionSettings::sliderValueChanged(CCEDualString parameter, int val) {}
void CBaseCorrectionSettings::sliderValueChanged(CCEDualString parameter, double val) {}
void CBaseCorrectionSettings::onSliderValueChangedManually(CCEDualString engineParameter) {}
void CBaseCorrectionSettings::onInfoLinkWasClicked() { d->infoDismissed = true; }
void CBaseCorrectionSettings::onToolWasActivated(bool act) {}
void CBaseCorrectionSettings::onAdditionalHeaderButtonClicked() {}
void CBaseCorrectionSettings::onResetForNewImage() { d->infoDismissed = false; }
void CBaseCorrectionSettings::setInfoWidget(CorrectionInfoWidget *widget) {}
bool CBaseCorrectionSettings::isResetting() const { return d->resetting; }
bool CBaseCorrectionSettings::isActualising() const { return d->actualising; }
void CBaseCorrectionSettings::notifyAdditionalControlTouched(const CCEDualString &parameter) {}
