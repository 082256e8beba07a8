#pragma once
// One crash report of the image saver: the installation's description
// "report.xml", a copy of the logs and the text form of the saved crash
// reports, zipped into the crash folder and uploaded by its creator through
// this report's SOAP transport. The reply is handled here; the report then
// deletes itself, and its destruction deletes the crash folder's archives.
// GUI thread only.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class CBaseCrashParser;
class CSoapTransport;

namespace ORVANE_NAMESPACE {

class CZipCrashReport : public QObject
{
    Q_OBJECT
public:
    CZipCrashReport(const QString &product, CBaseCrashParser *crashParser, const QString &email,
                    const QString &comments, QObject *parent = nullptr);
    ~CZipCrashReport() override;

    // Writes report.xml, gathers the logs and the crash reports and zips them.
    void prepareReport();
    QString zipFilePath() const;
    CSoapTransport &transport();

signals:
    void resultOfSend(bool sendResult);

private slots:
    void httpResponce();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ORVANE_NAMESPACE
