#pragma once

#include "IFilesSource.h"

#include <QtCore/QList>

// An explicit list of files, enumerated once in its order.
class CFilesListSource : public IFilesSource
{
public:
    explicit CFilesListSource(const QList<QFileInfo> &files);

    void start() override;
    bool next(QFileInfo &file) override;

private:
    QList<QFileInfo> m_files;
    QList<QFileInfo>::const_iterator m_current;
};
