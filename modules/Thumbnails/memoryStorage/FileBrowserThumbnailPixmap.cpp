/*
 * Keeps the thumbnail pixmap's virtual destructor out of line, defaulted.
 */
#include "FileBrowserThumbnailPixmap.h"

CFileBrowserThumbnailPixmap::~CFileBrowserThumbnailPixmap() = default;
