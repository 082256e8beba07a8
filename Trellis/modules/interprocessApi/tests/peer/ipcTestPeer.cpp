// Plays the image saver in the link tests: endpoint "ImageSaverDaemon",
// started by the test as a real second process. It sends every message it
// receives back, unchanged, to the endpoint that sent it, and quits when its
// link is lost, as the saver does. It prints "listening <port>" once its
// server runs.

#include "TcpSocketFactory.h"
#include "TransportGate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    IPC::CTcpSocketFactory factory(QStringLiteral("ImageSaverDaemon"));
    QString error;
    if (!factory.startServer(&error)) {
        QTextStream(stderr) << "cannot listen: " << error << '\n';
        return 2;
    }
    IPC::CTransportGate gate(&factory, nullptr);
    QObject::connect(&gate, &IPC::CTransportGate::incomingDataReceived, &gate,
                     [&gate](const QString &senderId, const QByteArray &data) { gate.sendData(senderId, data, false); });
    QObject::connect(&factory, &IPC::CTransportFactory::fatalError, &app, [] { QCoreApplication::exit(3); });
    QTextStream(stdout) << "listening " << factory.serverPort() << Qt::endl;
    return app.exec();
}
