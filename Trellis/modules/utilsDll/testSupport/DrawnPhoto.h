#pragma once

// A photograph-like test picture: a gradient from dark blue to yellow with a
// white frame, so that tests can tell where its parts went.

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

inline QImage drawnPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(width / 8, height / 8, width * 3 / 4, height * 3 / 4);
    painter.end();
    return image;
}
