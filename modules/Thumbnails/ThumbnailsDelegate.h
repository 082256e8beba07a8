#pragma once

// Paints one cell of the thumbnails grid (hover background, thumbnail, the
// selection ring and the name band) and renames a file in place with one
// line edit that is kept for the life of the delegate. GUI thread only.

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtGui/QBrush>
#include <QtGui/QIcon>
#include <QtGui/QPen>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

class ThumbnailsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ThumbnailsDelegate(QObject *parent = nullptr);
    ~ThumbnailsDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    void setCellSize(const QSize &size) { m_cellSize = size; }
    QSize cellSize() const { return m_cellSize; }
    QLineEdit *editor() const { return m_editor; }

    QRect textRect(const QRect &cell) const;
    QRect imageRect(const QRect &cell) const;

private:
    QRect selectionInnerRect(const QRect &cell) const;

    QPen m_borderPen;
    QMargins m_cellMargins;
    int m_nameBandHeight;
    int m_cellInset;
    QBrush m_hoverBrush;
    QBrush m_selectionBrush;
    QPen m_highlightedTextPen;
    QPen m_textPen;
    QSize m_cellSize;
    QIcon m_brokenContentIcon;
    // Created on the first rename; without parent between renames.
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editedIndex;
};
