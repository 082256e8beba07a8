/*
 * Plays the connector for the tests: it leaves a record and a picture file for the program's
 * reader and collects log lines in memory. The picture bytes are written exactly as given, apart
 * from the sizes in the record, so a test can hand over a picture that does not fit them. The
 * logger double holds the global logger pointer from its construction to its destruction, so it
 * must exist before the call whose lines are checked.
 */
#pragma once

// Helpers of the Photoshop exchange tests: the connector's side of a run and
// a logger double.

#include "PhotoshopDataStructure.h"

#include <Log.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <string>

class CExchangeTestLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CExchangeTestLogger() { ORVANE_NAMESPACE::g_logger = this; }
    ~CExchangeTestLogger() override { ORVANE_NAMESPACE::g_logger = nullptr; }
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override { m_lines.append(QString(QLatin1Char(level)) + ' ' + QString::fromUtf8(text)); }
    QSharedPointer<ORVANE_NAMESPACE::ILoggerTrace> trace(const char *, const char *, int) override { return {}; }
    QStringList m_lines;
};

// Since 13 is odd, 256 bytes in a row all differ (5, 18, 31, ...), so a shifted or swapped byte
// shows in a comparison.
inline QByteArray picturePattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0xff);
    return bytes;
}

// Writes the record and the picture file the way the connector does, into
// `settingsPath` and `settingsPath` + "-image".
inline bool writeConnectorExchange(const std::string &settingsPath, int width, int height, int depth,
                                   const QByteArray &picture, const ORVANE_NAMESPACE::DataVariant &showUI)
{
    using namespace ORVANE_NAMESPACE;
    PhotoshopDataStructure connector;
    connector.setSettingsFileName(settingsPath);
    connector.setValue<std::string>(g_PS_KEY_HOST_APP_NAME, "Adobe Photoshop");
    connector.setValue<std::int32_t>(g_PS_KEY_EXITCODE, 3);
    connector.setValue<std::string>(g_PS_KEY_EXIF, "<x:xmpmeta><tiff:Make>Canon</tiff:Make></x:xmpmeta>");
    // Index 0 is a default-constructed DataVariant: the key is then left out of the record.
    if (showUI.index() != 0)
        std::visit([&](const auto &v) { connector.setValue(g_PS_KEY_SHOWUI, v); }, showUI);
    if (!connector.serialize(nullptr, width, height, depth))
        return false;
    QFile file(QString::fromStdString(settingsPath + "-image"));
    return file.open(QIODevice::WriteOnly) && file.write(picture) == picture.size();
}

inline QByteArray readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
