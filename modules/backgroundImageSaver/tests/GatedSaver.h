#pragma once
// The saver beside this test program held at its start: a script that becomes
// the real lnvo3_saver only once the test opens its gate, so that the commands
// sent meanwhile all wait in the link client and reach the saver together.
// The script ends when this process has gone. On destruction the gate opens
// and the saver beside the program is the real one again.

#include "DataExchangeClientSide.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

class CGatedSaver
{
public:
    CGatedSaver() { m_placed = m_dir.isValid() && place(); }
    ~CGatedSaver()
    {
        open();
        const QString program = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
        QFile::remove(program);
        QFile::link(QStringLiteral(LNVO3_SAVER), program);
    }
    // The script stands beside the program.
    bool isPlaced() const { return m_placed; }
    bool open() { return QFile(m_gate).open(QIODevice::WriteOnly); }

private:
    bool place()
    {
        const QString program = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
        QFile::remove(program);
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(m_gate)
                     + "' ]; do kill -0 $PPID 2>/dev/null || exit 1; sleep 0.02; done\nexec '"
                     + QFile::encodeName(QStringLiteral(LNVO3_SAVER)) + "' \"$@\"\n");
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    const QString m_gate = m_dir.filePath(QStringLiteral("saver-may-start"));
    bool m_placed = false;
};
