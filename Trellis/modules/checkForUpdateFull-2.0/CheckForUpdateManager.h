#pragma once
// Asks the maker's update service whether a newer version exists: at most once
// a day on its own, and whenever the user asks. A newer version is shown in
// the update dialog, whose "Update" opens the download page in the browser;
// a check the user started also reports "no update" and errors.
// GUI thread only.

#include "SoapTransport.h"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

struct SCheckForUpdateData
{
    bool withNotes = false;
    QString releaseNotes;
    QString newVersion;
    QString downloadURL;
    QString errorString;
    QString resultCode;

    bool updateAvailable() const { return !newVersion.isEmpty() && !downloadURL.isEmpty(); }
};
Q_DECLARE_METATYPE(SCheckForUpdateData)

// Keys of the settings store (group, then its keys) and of the preferences file.
extern const QString g_checkForUpdateGroup;
extern const QString g_isAutoCheckKey;
extern const QString g_lastCheckDateKey;
extern const QString g_checkForUpdateHostKey;
extern const QString g_checkForUpdateUseHttpsKey;
extern const QString g_checkForUpdateDebugResponseKey;
extern const QString g_checkForUpdateIgnoreSslKey;

class CCheckForUpdateManager : public QObject
{
    Q_OBJECT
public:
    explicit CCheckForUpdateManager(QWidget *parentWidget);
    ~CCheckForUpdateManager() override;

    // The built-in service host and the namespace the service expects.
    static QString defaultServiceHost();
    static QString serviceNamespace();

signals:
    void checkForUpdateStopAnimation();
    void checkForUpdateRequestCompleted(SCheckForUpdateData data);

public slots:
    void onCheckForUpdate();
    void onForceCheckForUpdate();
    void setAutoCheck(bool bAutoCheck);
    void onCancelCheckForUpdate();

private slots:
    void responseSuccess();
    void onCheckForUpdateRequestCompleted(SCheckForUpdateData data);

private:
    void checkForUpdate(bool force);
    // What the user is told of a request whose transfer failed.
    // A TLS handshake failure is a certificate problem only when the
    // certificate was refused.
    static QString transportFailureText(int networkError, bool certificateRejected);

    CSoapTransport m_soapTransport;
    bool m_showResult = false;
    QWidget *m_parentWidget = nullptr;
    bool m_debugServerResponse = false;
    bool m_ignoreSslErrors = false;
};
