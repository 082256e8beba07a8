/*
 * Stacks a read-only text area over a link and fits the area's height to its wrapped text. The
 * constructor builds both and hides the widget; from then on a resize and a change of the
 * document's size both end in resizeEvent(), which works the height out afresh. The link's
 * activation is passed on as the widget's own signal.
 */
#include "CorrectionInfoWidget.h"

#include "LinkPainter.h"

#include <QtCore/QPointer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QResizeEvent>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

struct CorrectionInfoWidget::Private
{
    // The container owns both widgets; these pointers turn null by themselves once a widget is
    // deleted.
    QPointer<LinkPainter> link;
    QPointer<QTextEdit> message;
    // The area's own minimum, before the fixed heights the resizes set.
    int messageMinimumHeight = 0;
};

CorrectionInfoWidget::CorrectionInfoWidget(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("correctionInfoContainer"));
    outer->addWidget(container);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(15, 10, 0, 15);
    layout->setSpacing(4);

    d->message = new QTextEdit(container);
    d->message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    d->message->setContentsMargins(0, 0, 0, 0);
    d->message->viewport()->setCursor(Qt::ArrowCursor);
    d->message->setFrameShape(QFrame::NoFrame);
    d->message->setReadOnly(true);
    d->message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->message->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(d->message);
    // Read before the first setFixedHeight(), which overwrites minimumHeight(). Read later, it
    // would give the last fitted height, and the block could not shrink for a shorter text.
    d->messageMinimumHeight = d->message->minimumHeight();

    d->link = new LinkPainter(container);
    d->link->setFixedHeight(21);
    layout->addWidget(d->link);
    connect(d->link.data(), &LinkPainter::linkActivated, this, &CorrectionInfoWidget::linkActivated);
    // The laid-out text changes height after a new text or a new width, which
    // the resize below may not have seen yet.
    connect(d->message->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                // Old and new size are equal: nothing is resized here, the direct call only reruns
                // the height fit.
                QResizeEvent event(size(), size());
                resizeEvent(&event);
            });

    hide();
}

CorrectionInfoWidget::~CorrectionInfoWidget() = default;

QTextEdit *CorrectionInfoWidget::message() const
{
    return d->message;
}

LinkPainter *CorrectionInfoWidget::link() const
{
    return d->link;
}

void CorrectionInfoWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!d->message)
        return;
    // The block grows with the wrapped text instead of scrolling it.
    const QMargins margins = d->message->contentsMargins();
    // The layout's height is fractional: 33.6 becomes 34, and with zero margins the area is fixed
    // at 34 unless its own minimum is larger.
    const int textHeight = static_cast<int>(std::lround(d->message->document()->size().height()));
    d->message->setFixedHeight(std::max(margins.top() + margins.bottom() + textHeight, d->messageMinimumHeight));
}
