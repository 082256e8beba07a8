#pragma once
// Guards a module file while the selection dialog replaces it: the file is
// copied to "<file>backUp" at once, and unless restore is switched off the
// copy is put back over the file when the guard is destroyed. The copy is
// removed in every case. GUI thread only.

#include <QtCore/QObject>
#include <QtCore/QString>

class CCafBackuper : public QObject
{
public:
    CCafBackuper(const QString &cafFile, QObject *parent = nullptr);
    ~CCafBackuper() override;

    // False when a file to guard existed but its copy could not be made.
    bool isValid() const { return m_valid; }
    void setRestore(bool restore) { m_restore = restore; }
    bool restore() const { return m_restore; }
    QString cafFile() const { return m_cafFile; }
    QString backupFile() const { return m_backupFile; }

private:
    bool m_restore = true;
    QString m_cafFile;
    QString m_backupFile;
    bool m_valid = true;
    bool m_hadFile = false;
};
