#pragma once
// The download bar of a module row: a grey rounded track and a fill of
// one-pixel diagonal stripes that stand still as the fill grows.

#include <QtGui/QBrush>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class ProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWidget(QWidget *parent = nullptr);

    // The filled fraction, 1 = full.
    void setValue(double fraction);
    double value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double m_value = 0;
    double m_radius = 3;
    QPixmap m_stripes;
    QBrush m_backgroundBrush;
    QBrush m_trackBrush;
};
