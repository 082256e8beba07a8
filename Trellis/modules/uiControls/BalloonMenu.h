#pragma once

// A pop-up menu drawn as a dark rounded balloon whose triangular arrow points
// at the control that opened it, and the aligner that places it beside an
// anchor rectangle (global coordinates) so that it stays on the screens.
// The application style sheet styles the items by the class name
// "CBalloonMenu"; this class draws everything around them. GUI thread only.

#include <QtCore/QMargins>
#include <QtWidgets/QMenu>

#include <memory>

class CBalloonMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(QSize arrowSize READ arrowSize WRITE setArrowSize)
    Q_PROPERTY(QMargins paddings READ paddings WRITE setPaddings)
    Q_PROPERTY(bool hideMenuIfActionTriggered READ hideMenuIfActionTriggered WRITE setHideMenuIfActionTriggered)
    Q_PROPERTY(Qt::ArrowType arrowType READ arrowType WRITE setArrowType)
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
public:
    explicit CBalloonMenu(QWidget *parent = nullptr);
    ~CBalloonMenu() override;

    QSize arrowSize() const;
    // Centre of the arrow along its edge in menu pixels; -1 is the edge's centre.
    int arrowPos() const;
    bool hideMenuIfActionTriggered() const;
    QMargins paddings() const;
    Qt::ArrowType arrowType() const;
    int borderRadius() const;

    // On show, the first checked action becomes the default action.
    bool selectCheckedOnShow() const;
    void setSelectCheckedOnShow(bool on);
    // Checked actions are framed like the default and the active one.
    bool frameCheckedActions() const;
    void setFrameCheckedActions(bool on);

    // Aligns the menu to `cornerRect` (global) with `alignment`
    // (CBalloonMenuAligner::Alignment) at its next show; dropped at the next hide.
    void attachAlignFilter(const QRect &cornerRect, int alignment);

    // The arrow's rectangle for the current size, in menu coordinates.
    QRectF arrowRect() const;

    QSize sizeHint() const override;
    virtual bool isActionFramed(QAction *action) const;

signals:
    void menuWasShow();
    void menuWasHide();

public slots:
    void setArrowSize(QSize s);
    void setArrowPos(int nPos = -1);
    void setHideMenuIfActionTriggered(bool bSet);
    void setArrowType(Qt::ArrowType at);
    void setPaddings(QMargins m_);
    void setBorderRadius(int nRadius = 0);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updatePaddingStyleSheet();
    QPainterPath balloonShape() const;

    struct Private;
    std::unique_ptr<Private> d;
};

// Places a balloon menu next to an anchor: picks the side, the alignment along
// it and the arrow position. Made for one alignment and discarded after it.
class CBalloonMenuAligner
{
public:
    enum Alignment { Start = 0, Center = 1, End = 2 };

    // Takes the union of the available geometries of all screens.
    CBalloonMenuAligner();

    void align(const QRect &cornerRect, int alignment, CBalloonMenu *menu);
    QRect screensRect() const { return m_screens; }

private:
    bool tryAlign(const QRect &corner, Qt::ArrowType &type, int &alignment, const CBalloonMenu *menu,
                  QRect &geometry) const;
    bool fits(Qt::ArrowType type, const QRect &corner, int alignment, const CBalloonMenu *menu,
              QRect &geometry) const;
    // True on a collision of the arrow with the rounded corners.
    bool placeArrow(const QRect &anchor, int alignment, CBalloonMenu *menu) const;

    QRect m_screens;
};
