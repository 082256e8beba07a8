#pragma once

// The tool button of the correction palettes: paints a normal and a checked
// icon from their (vector) sources at paint time into a fixed rectangle, and
// draws its text-with-icon layouts itself in fixed text colours for the
// normal, hovered and pressed looks. GUI thread only.

#include <QtCore/QMargins>
#include <QtWidgets/QToolButton>

#include <memory>

class CHiDpiPaletteToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString normalIconFilePath READ normalIconFilePath DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit CHiDpiPaletteToolButton(QWidget *parent = nullptr);
    ~CHiDpiPaletteToolButton() override;

    // An empty path keeps that icon; the size is always taken.
    void setNormalIconFilePath(const QString &normalPath, const QString &checkedPath, const QSize &iconSize);
    QString normalIconFilePath() const;

    // Text pens: neither pressed nor hovered, hovered, pressed.
    void setTextColors(const QColor &normal, const QColor &hover, const QColor &pressed);
    QColor normalTextColor() const;
    QColor hoverTextColor() const;
    QColor pressedTextColor() const;

    // Room around icon and text in the text-under-icon layout.
    void setPadding(int left, int top, int right, int bottom);
    QMargins padding() const;

    // Painter opacity of the icons the button draws itself.
    void setIconOpacity(qreal opacity);
    qreal iconOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize textSize() const;
    QRect textRect() const;

    struct Private;
    std::unique_ptr<Private> d;
};
