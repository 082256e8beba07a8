#pragma once
// Small boxes floating over the image that tell the user what is happening
// without taking input. A label keeps itself centred over its watched widget
// (its parent when the watched widget is gone). The application style sheet
// gives them their look ("CPopupLabel", "popupTextLabel", "AnimatedLabel").
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

class CPopupLabel : public QWidget
{
    Q_OBJECT
public:
    CPopupLabel(QWidget *watched, QWidget *parent);

    virtual void updatePosition();
    virtual void updateSize();

    QLabel *textLabel() const { return m_textLabel; }

protected:
    // The watched widget while it exists, else the parent.
    QWidget *targetWidget() const;
    // The target's top-left corner in the parent's coordinates.
    QPoint targetOrigin() const;

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QPointer<QWidget> m_watched;
    QLabel *m_textLabel = nullptr;
};
