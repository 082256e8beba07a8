#pragma once

// Helpers of the settings tests: where the per-user store lies, and raw
// reads and writes that bypass QSettings, so a test sees what is on disk.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include "Settings.h"
#include "TemporarySettings.h"

#include <memory>

inline QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
}

inline void clearStore()
{
    QSettings store(storePath(), QSettings::NativeFormat);
    store.clear();
    store.sync();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An overlay seeded from `folder` (which may hold the default file); it is
// set on construction and dropped on destruction.
struct ScopedOverlay
{
    explicit ScopedOverlay(const QString &folder)
        : overlay(std::make_unique<ORVANE_NAMESPACE::CTemporarySettings>(QFile::encodeName(folder + "/OrvaneLineavo3").constData()))
    {
        ORVANE_NAMESPACE::CSettings::setTemporarySettings(overlay.get());
    }
    ~ScopedOverlay() { ORVANE_NAMESPACE::CSettings::setTemporarySettings(); }
    std::unique_ptr<ORVANE_NAMESPACE::CTemporarySettings> overlay;
};
