#pragma once

// A thumbnail pixmap with the thumbnail state of its file and the display
// profile its colours were brought into.

#include <QtCore/QByteArray>
#include <QtGui/QPixmap>

class CFileBrowserThumbnailPixmap : public QPixmap
{
public:
    CFileBrowserThumbnailPixmap() = default;
    explicit CFileBrowserThumbnailPixmap(const QPixmap &pixmap, int state = 1) : QPixmap(pixmap), state(state) {}
    ~CFileBrowserThumbnailPixmap() override;

    int state = 1; // ThumbnailNone
    QByteArray profile; // the colour profile of its pixels; empty: sRGB
};
