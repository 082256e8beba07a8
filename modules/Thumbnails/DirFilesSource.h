#pragma once

#include "IFilesSource.h"

#include <QtCore/QString>

#include <memory>

class QDirIterator;

// The regular, visible files of one folder: no sub-folders, no symbolic
// links, no hidden files. Every start() begins again from the first entry.
class CDirFilesSource : public IFilesSource
{
public:
    explicit CDirFilesSource(const QString &folder);
    ~CDirFilesSource() override;

    void start() override;
    bool next(QFileInfo &file) override;

private:
    QString m_folder;
    std::unique_ptr<QDirIterator> m_iterator;
};
