#pragma once

// A thumbnail pixmap with the thumbnail state of its file.

#include <QtGui/QPixmap>

class CFileBrowserThumbnailPixmap : public QPixmap
{
public:
    CFileBrowserThumbnailPixmap() = default;
    explicit CFileBrowserThumbnailPixmap(const QPixmap &pixmap, int state = 1) : QPixmap(pixmap), state(state) {}
    ~CFileBrowserThumbnailPixmap() override;

    int state = 1; // ThumbnailNone
};
