#pragma once

// The flat vertical scroll bar of the thumbnail grid: a dark track and a
// rounded handle that lightens while the cursor is over it or it is dragged.

#include <QtGui/QBrush>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionSlider>

class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit CustomScrollBar(QWidget *parent = nullptr);
    ~CustomScrollBar() override;

    bool isHandleHovered() const { return m_hovered; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void updateHoverState();

private:
    QRect handleRect();

    bool m_hovered = false;
    QStyleOptionSlider m_option;
    QBrush m_trackBrush;
    QBrush m_handleBrush;
    QBrush m_hoverHandleBrush;
    // Left unpainted at the right edge by the track, and taken off the handle.
    int m_trackMargin = 1;
};
