#pragma once

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace BackgroundProcessing {

// The saver's copy of the module list the main program opened. The engine
// takes the 35 mm focal length of a body whose files carry none from the
// loaded list (focal length times the body's crop factor), so without it the
// saver would render another field of view, and with it another geometry and
// size, than the window showed.
class CCalibrationListFile
{
public:
    explicit CCalibrationListFile(const QString &path);

    // Opens the file again when it changed since it was last read (the main
    // program replaces a downloaded list while it runs), or lets the list go
    // when the file is gone. Never while a rendering runs.
    void refresh();
    bool isLoaded() const { return m_list.IsLoaded(); }

private:
    QString m_path;
    Orvane::CAFList m_list;
    bool m_read = false;
    QDateTime m_modified;
    qint64 m_size = -1;
    quint64 m_inode = 0;
};

} // namespace BackgroundProcessing
