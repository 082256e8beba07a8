#pragma once
// The small dark triangle at the right edge of the left tool bar that marks
// which image-browser page is shown. It points left, its tip at the middle
// of the left edge; only the two slanted sides are outlined.
#include <QtGui/QBrush>
#include <QtGui/QPen>
#include <QtWidgets/QWidget>

class CTriangleSignWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int g_width = 10;
    static constexpr int g_height = 18;

    explicit CTriangleSignWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBrush m_brush;
    QPen m_pen;
};
