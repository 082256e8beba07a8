#pragma once

// A flat, checkable tool-bar button that carries actions and, while checked,
// shows them in a balloon menu pointing at it; closing the menu unchecks the
// button. The owner adds the actions and makes the button checkable.
// GUI thread only.

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtWidgets/QAbstractButton>

class CBalloonMenu;
class QMenu;
class QStyleOptionButton;

class CBalloonMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CBalloonMenuButton(QWidget *parent = nullptr, const QString &text = QString());
    ~CBalloonMenuButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The open menu, or the one pending deletion; null when none.
    CBalloonMenu *menu() const;

signals:
    // A new menu is filled and about to be placed and shown; receivers may
    // change its actions and name, or destroy it to prevent the pop-up.
    void menuWasCreated(QMenu *p);
    void menuAboutToShow();
    void menuAboutToHide();
    void menuHovered(QAction *a);
    void menuTriggered(QAction *a);

public slots:
    void markChecked();
    void markUnchecked();

private slots:
    void togglePopupMenu(bool bDisableWindowUpdates = true);
    void adjustMenuGeometry(QPoint ptOldPos, QPoint ptNewPos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initStyleOption(QStyleOptionButton *option, bool withIcon) const;
    bool isPressedUnderMouse() const;
    QSize textSize() const;
    QRect globalRect() const;

    bool m_hovered = false;
    int m_spacing = 12;
    int m_marginLeft = 16;
    int m_marginTop = 0;
    int m_marginRight = 16;
    int m_marginBottom = 0;
    QPointer<CBalloonMenu> m_menu;
};

// Which of eight icon files serves a mode and state, falling back to a
// neighbour when that file is empty; empty when normal-off is empty.
QString iconFileForState(QIcon::Mode mode, QIcon::State state, const QString &normalOff, const QString &activeOff,
                         const QString &disabledOff, const QString &selectedOff, const QString &normalOn,
                         const QString &activeOn, const QString &disabledOn, const QString &selectedOn);
