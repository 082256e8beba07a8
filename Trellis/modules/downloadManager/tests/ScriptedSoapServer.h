// A SOAP service on loopback for the online services' tests: it answers every
// request, on any path, with the script's arguments (or with a fault) and
// records what it was asked. It serves on the thread that created it.
#pragma once

#include <KDSoapServer/KDSoapServer.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

struct SoapRequestSeen
{
    QString path;
    QByteArray action;
    QString method;
    QString methodNamespace;
    QList<QPair<QString, QString>> arguments;
    // Whether any argument carried a namespace of its own.
    bool argumentsQualified = false;
};

struct SoapScript
{
    // Answers with the fault "Service down for upkeep" instead.
    bool fault = false;
    QList<QPair<QString, QString>> answer;
    QList<SoapRequestSeen> seen;
};

class ScriptedSoapServer : public KDSoapServer
{
    Q_OBJECT
public:
    // The script must outlive the server.
    explicit ScriptedSoapServer(SoapScript &script, QObject *parent = nullptr);

    QObject *createServerObject() override;

private:
    SoapScript &m_script;
};
