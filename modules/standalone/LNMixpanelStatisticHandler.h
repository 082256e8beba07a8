#pragma once
// The main program's usage events: "Image saved", which describes the input
// image, the corrections applied and the output format of a saved image, and
// "Abnormal termination". The base handler sends the events every product
// shares. Nothing is sent or computed without the user's consent, and no
// event of the window waits for its reply, so a save or a quit is never held
// up; only the Photoshop hand-back's, after which the process ends, waits.
// GUI thread only.
#include <MixpanelStatisticHandler.h>

#include <OrvaneFramework/Value.h>

class CLNMixpanelStatisticHandler : public MixpanelStatisticHandler
{
    Q_OBJECT
public:
    explicit CLNMixpanelStatisticHandler(QObject *parent);
    ~CLNMixpanelStatisticHandler() override;

    // The "Image saved" properties for the open image and an output format,
    // in the order they are sent; empty without a process engine.
    StatisticProperties imageSavedProperties(const QString &outputFileFormat);

    // The correction states of a result dictionary and its cleaned form.
    // `exifSourcePath` is the file the open image's EXIF came from.
    static QString distortionState(const Orvane::Dictionary &result, const QString &exifSourcePath);
    static QString anamorphosisState(const Orvane::Dictionary &result);
    static QString perspectiveState(const Orvane::Dictionary &result, const Orvane::Dictionary &cleaned);
    static QString horizonState(const Orvane::Dictionary &result, const Orvane::Dictionary &cleaned);

public slots:
    void sendImageSavedStatistics(QString outputFileFormat) override;
    void sendAbnormalTerminationStatistics(QString instanceName, QString reason) override;
};
