#pragma once
// A painted link: an optional icon (idle, hover, pressed) and an underlined
// text; a press and release inside it emits linkActivated(). Transparent, so
// it takes the panel's background. The owner sets its size.
// GUI thread only.
#include <QtWidgets/QWidget>

#include <memory>

class LinkPainter : public QWidget
{
    Q_OBJECT
public:
    explicit LinkPainter(QWidget *parent = nullptr);
    ~LinkPainter() override;

    // Icons by resource path; empty names give a text-only link.
    void setIconsAndText(const QString &idleIcon, const QString &hoverIcon, const QString &pressedIcon,
                         const QString &text);

    QString text() const;
    bool isHovered() const;
    bool isPressed() const;
    // Width of the clickable area from x = 0.
    int hotWidth() const;

signals:
    void linkActivated();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
