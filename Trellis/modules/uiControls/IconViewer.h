#pragma once

#include "utilsDll_global.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace ORVANE_NAMESPACE {

// Shows one picture (a pixmap or an icon) fitted into the contents rectangle
// with an aspect-ratio mode and an alignment, with an optional caption over
// it, greyed out while disabled. With showShadow on, a soft shadow is drawn
// on the parent under the picture. GUI thread only.
class UTILSDLL_EXPORT CIconViewer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool expandContent READ contentIsExpanded WRITE setExpandContent)
    Q_PROPERTY(bool showShadow READ showShadow WRITE setShowShadow)
    Q_PROPERTY(Qt::AspectRatioMode aspectRatio READ aspectRatio WRITE setAspectRatio)
    Q_PROPERTY(QSize mandatoryImageSize READ mandatoryImageSize WRITE setMandatoryImageSize)
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit CIconViewer(QWidget *parent = nullptr);
    ~CIconViewer() override;

    void setAlign(Qt::Alignment align);

    bool showShadow() const;
    Qt::AspectRatioMode aspectRatio() const;
    QString text() const;
    bool contentIsExpanded() const;
    QSize mandatoryImageSize() const;
    QIcon icon() const;
    QPixmap pixmap() const;
    bool isEmpty() const;
    // The picture's own size (or (-1, -1) when empty).
    QSize contentSize() const;
    // Where the picture is drawn, in the viewer's coordinates.
    QRect outputRect() const;
    // The area the picture is fitted into: the contents rectangle.
    virtual QRect viewportRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void clear();
    void setShowShadow(bool show);
    void setAspectRatio(Qt::AspectRatioMode mode);
    void setIcon(const QIcon &icon);
    void setIcon(const QString &fileName);
    void setPixmap(const QPixmap &pixmap);
    void setPixmap(const QString &fileName);
    void setMandatoryImageSize(const QSize &size = QSize());
    void setText(const QString &text = QString());
    void setExpandContent(bool expand);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class pimpl;
    pimpl *d;   // owned
};

} // namespace ORVANE_NAMESPACE
