/*
 * Draws a thumbnail cell in layers and lends the view one reusable line edit for renaming. The
 * three rectangle helpers cut a cell into image, selection frame and name band, and painting,
 * editor placement and the view's hit test share them. A rename starts in createEditor(), which
 * fills the line edit and records the index. While that index is set, paint() leaves the name out
 * and setEditorData() keeps its hands off the text, until destroyEditor() clears it.
 */
#include "ThumbnailsDelegate.h"

#include "AbstractThumbnailsManager.h"
#include "FileDataModel.h"

#include <DrawingUtils.h>

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegExpValidator>

namespace {

const int kMaxNameLength = 200;

// No path separator, wildcard, quote, redirection or control character.
const QString &fileNamePattern()
{
    // The %1 is filled with kMaxNameLength by createEditor(), so the pattern and the line edit
    // share one length limit. The lower bound of zero lets the user empty the field while typing.
    static const QString pattern = QStringLiteral("^[^\\\\/:\\*\\?\"<>\\|\\a\\n\\r\\t\\v]{0,%1}$");
    return pattern;
}

} // namespace

ThumbnailsDelegate::ThumbnailsDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_borderPen(QColor(QStringLiteral("#3b3b3b")))
    , m_cellMargins(17, 17, 17, 0)
    , m_nameBandHeight(20)
    , m_cellInset(1)
    , m_hoverBrush(QColor(QStringLiteral("#333333")))
    , m_selectionBrush(QColor(QStringLiteral("#8cbcda")))
    , m_highlightedTextPen(QColor(QStringLiteral("#FFFFFF")))
    , m_textPen(QColor(QStringLiteral("#999999")))
    , m_cellSize(-1, -1)
    , m_brokenContentIcon(QStringLiteral("://icons/thumbnail/thumbnail_broken_content.svg"))
{
}

// Between renames the line edit has no parent that would delete it. If a parent has already done
// so, the QPointer is null and the delete does nothing.
ThumbnailsDelegate::~ThumbnailsDelegate()
{
    delete m_editor.data();
}

// QRect corners are inclusive: a 100 by 100 cell at the origin gives x from 4 to 96 and y from 79
// to 98.
QRect ThumbnailsDelegate::textRect(const QRect &cell) const
{
    return QRect(QPoint(cell.left() + m_cellInset + 3, cell.bottom() - m_nameBandHeight),
                 QPoint(cell.right() - 3, cell.bottom() - 1));
}

// The same 100 by 100 cell gives 21 to 79 both ways, a square of 59 pixels above the name band.
QRect ThumbnailsDelegate::imageRect(const QRect &cell) const
{
    return QRect(QPoint(cell.left() + m_cellInset + 3 + m_cellMargins.left(),
                        cell.top() + m_cellInset + 3 + m_cellMargins.top()),
                 QPoint(cell.right() - 3 - m_cellMargins.right(),
                        cell.bottom() - m_cellMargins.bottom() - m_nameBandHeight));
}

QRect ThumbnailsDelegate::selectionInnerRect(const QRect &cell) const
{
    return QRect(QPoint(cell.left() + m_cellInset + 3, cell.top() + m_cellInset + 3),
                 QPoint(cell.right() - 3, cell.bottom() - m_nameBandHeight));
}

void ThumbnailsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const QRect cell = option.rect;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = option.state.testFlag(QStyle::State_Selected);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(hovered ? m_hoverBrush : QBrush(Qt::NoBrush));
    painter->drawRect(cell);
    painter->restore();

    const QRect area = imageRect(cell);
    if (index.data(CFileDataModel::ThumbnailStateRole).toInt() == CAbstractThumbnailsManager::ThumbnailInvalidFormat) {
        paintIcon(painter, m_brokenContentIcon, area, Qt::KeepAspectRatio, QIcon::Normal,
                                    QIcon::Off);
    } else {
        const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pixmap.isNull()) {
            const QPainter::RenderHints hints = painter->renderHints();
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->setRenderHint(QPainter::Antialiasing, true);
            // The pixmap is scaled up or down to fit and then centred: 200 by 100 in a 59 by 59
            // area becomes 59 by 29.5, starting 14.75 below the top.
            QSizeF size = QSizeF(pixmap.size()).scaled(QSizeF(area.width(), area.height()), Qt::KeepAspectRatio);
            const QRectF target(area.left() + (area.width() - size.width()) * 0.5,
                                area.top() + (area.height() - size.height()) * 0.5, size.width(), size.height());
            painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
            painter->setRenderHint(QPainter::SmoothPixmapTransform, hints.testFlag(QPainter::SmoothPixmapTransform));
            painter->setRenderHint(QPainter::Antialiasing, hints.testFlag(QPainter::Antialiasing));
        }
    }

    if (selected) {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_selectionBrush);
        // A painter path fills by the odd-even rule, so the inner rectangle becomes a hole. The
        // thumbnail stays visible while the frame and the name band take the selection colour.
        QPainterPath ring;
        ring.addRect(QRectF(selectionInnerRect(cell)));
        ring.addRect(QRectF(cell));
        painter->drawPath(ring);
        painter->restore();
    }

    // The line edit lies over the name band of this cell, so no text is drawn beneath it.
    if (m_editedIndex == QPersistentModelIndex(index))
        return;
    const QRect band = textRect(cell);
    const QString label = index.data(CFileDataModel::FileTypeLabelRole).toString();
    const QString suffix = label.isEmpty() ? QString() : QStringLiteral(" - ") + label;
    const QFontMetrics &metrics = option.fontMetrics;
    // The type suffix has its width reserved first, so a long name is shortened and the suffix
    // stays whole.
    const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                            band.width() - metrics.horizontalAdvance(suffix));
    painter->save();
    painter->setPen(selected || hovered ? m_highlightedTextPen : m_textPen);
    painter->drawText(band, Qt::AlignCenter, name + suffix);
    painter->restore();
}

QSize ThumbnailsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The initial size of -1 by -1 is invalid, which leaves the choice to the base class until
    // setCellSize() is called.
    if (m_cellSize.isValid())
        return m_cellSize;
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget *ThumbnailsDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!m_editor) {
        m_editor = new QLineEdit;
        m_editor->setObjectName(QStringLiteral("ThumbnailsViewEditor"));
        m_editor->setMaxLength(kMaxNameLength);
        m_editor->setValidator(new QRegExpValidator(
            QRegExp(fileNamePattern().arg(kMaxNameLength), Qt::CaseSensitive, QRegExp::RegExp), parent));
        m_editor->setTextMargins(0, 2 * m_borderPen.width(), 0, 0);
        m_editor->setAlignment(Qt::AlignCenter);
        if (parent)
            m_editor->setFont(parent->font());
    }
    m_editor->setParent(parent);
    m_editor->setText(index.data(Qt::EditRole).toString());
    m_editor->setFocus(Qt::OtherFocusReason);
    // The view calls setEditorData() right after this method. With the index already recorded that
    // call returns at once, so the text set above is the one the user starts from.
    m_editedIndex = index;
    return m_editor;
}

void ThumbnailsDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor && editor == m_editor.data()) {
        // Detached rather than deleted: a parent destroyed between renames cannot take the line
        // edit with it, and the next createEditor() can use it again.
        m_editor->hide();
        m_editor->setParent(nullptr);
        // Another cell's index is left alone, since its editing state does not belong to this
        // call.
        if (m_editedIndex == QPersistentModelIndex(index))
            m_editedIndex = QPersistentModelIndex();
        return;
    }
    QAbstractItemDelegate::destroyEditor(editor, index);
}

void ThumbnailsDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The view refreshes an open editor on every change of its row (a thumbnail
    // arriving, too): once open, the text is the user's.
    if (editor && editor == m_editor.data() && m_editedIndex == QPersistentModelIndex(index))
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void ThumbnailsDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(textRect(option.rect));
}
