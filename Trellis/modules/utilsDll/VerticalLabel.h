#pragma once

#include "utilsDll_global.h"

#include <QtWidgets/QLabel>

namespace ORVANE_NAMESPACE {

// A label whose plain text reads from bottom to top. The margins place the
// text: leftMargin above the bottom edge, topMargin from the left edge to
// the baseline's start; setting them neither repaints nor relayouts.
class UTILSDLL_EXPORT CVerticalLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CVerticalLabel(QWidget *parent = nullptr);
    explicit CVerticalLabel(const QString &text, QWidget *parent = nullptr);

    void setLeftMargin(int margin);
    void setTopMargin(int margin);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_leftMargin = 0;
    int m_topMargin = 0;
};

} // namespace ORVANE_NAMESPACE
