#pragma once
// Helpers of the controls' tests: the program's looks, screenshots of
// translucent popups (saved at ViewTest::screenshotPath), and a closer for
// modal message boxes.
#include "AppStyleSheets.h"
#include "ViewTestSupport.h" // screenshotPath

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace ControlsTest {

inline void loadLooks()
{
    ORVANE_NAMESPACE::loadFonts();
    ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
}

// Xvfb has no compositor, so a translucent popup shows black on screen:
// its own grab keeps the alpha and is laid over a grab of the window beneath.
inline QImage popupOverWindow(QWidget *window, QWidget *popup)
{
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    const QRect all = windowRect.united(popupRect);
    QImage shot(all.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(QStringLiteral("#202020")));
    QPainter painter(&shot);
    painter.drawPixmap(windowRect.topLeft() - all.topLeft(), window->grab());
    painter.drawPixmap(popupRect.topLeft() - all.topLeft(), popup->grab());
    return shot;
}

// Clicks "mbSipleButton" of the next modal box and hands back its text.
class MessageBoxCloser : public QObject
{
public:
    MessageBoxCloser()
    {
        auto *timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("textLabel")))
                text = label->text();
            if (auto *button = modal->findChild<QPushButton *>(QStringLiteral("mbSipleButton"))) {
                ++closed;
                button->click();
            }
        });
        timer->start();
    }

    QString text;
    int closed = 0;
};

} // namespace ControlsTest
