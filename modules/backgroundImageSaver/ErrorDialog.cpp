/*
 * Builds and runs a frameless popup that lists failed saves under one heading per reason. The
 * constructor builds the widgets, fills the list from the collection, then listens to the
 * collection's changes and to the events of the whole application. A change empties and refills
 * the list and queues a new sizing, while showing the popup sizes it directly. Sizing grows the
 * window until the rows fit and places it so that the drawn pointer meets m_anchor, which
 * therefore has to be set before show(). The close button, a key press or the resize of another
 * window closes the popup, and closing also deletes it.
 */
#include "ErrorDialog.h"

#include "ErrorCollection.h"

#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace Cmd = ApplicationCommand;

namespace {

constexpr int kWidth = 330;
// Also the limit at which sizeAndPlace stops growing the window; a longer list scrolls.
constexpr int kMaxHeight = 585;

// One file name, shortened in the middle to the row's width.
class ElidedLabel : public QWidget
{
public:
    ElidedLabel(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        m_font.setFamily(QStringLiteral("RobotoLight"));
        m_font.setPixelSize(12);
    }

protected:
    // Shortens at paint time from the current width, so m_text stays whole and a resize needs no
    // extra step. The widget has no size hint of its own, so a long name cannot widen the row.
    void paintEvent(QPaintEvent *) override
    {
        if (m_text.isEmpty())
            return;
        QPainter painter(this);
        painter.setPen(m_color);
        painter.setFont(m_font);
        const QString shown = QFontMetrics(m_font).elidedText(m_text, Qt::ElideMiddle, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QFont m_font;
    QColor m_color = QColor(QStringLiteral("#999999"));
    QString m_text;
};

QVBoxLayout *vbox(QWidget *owner, const char *name, int left, int top, int right, int bottom)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

QWidget *child(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

CErrorDialog::CErrorDialog(ErrorCollection *errorCollection)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_errorCollection(errorCollection)
{
    buildForm();
    ASSERT(layout());
    m_pen = QPen(QColor(QStringLiteral("#3b3b3b")));
    // Replaces the bottom margin set in buildForm. paintEvent draws the pointer in this strip
    // below the body, so the strip has to be as high as m_arrowSize.
    if (layout())
        layout()->setContentsMargins(0, 0, 0, m_arrowSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Closing schedules the deletion through the event loop, so the object is still valid when
    // close() returns inside eventFilter.
    setAttribute(Qt::WA_DeleteOnClose);
    // Needs m_listLayout from buildForm, and comes before adjustSize because the rows decide the
    // height.
    fillList();
    adjustSize();
    connect(m_closeButton, &QToolButton::clicked, this, &CErrorDialog::closed);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);
    if (m_errorCollection)
        connect(m_errorCollection, &ErrorCollection::errorsChanged, this, &CErrorDialog::onErrorsChanged);
    // Installed on the application, the filter also sees events of other windows, which a filter
    // on this widget would miss.
    qApp->installEventFilter(this);
}

CErrorDialog::~CErrorDialog()
{
    qApp->removeEventFilter(this);
}

void CErrorDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ErrorDialog"));
    resize(kWidth, kMaxHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(kWidth, 0);
    setMaximumSize(kWidth, kMaxHeight);

    QVBoxLayout *outer = vbox(this, "verticalLayout_2", 0, 0, 0, 10);
    m_body = child(this, "errorWidgetInternal");
    outer->addWidget(m_body);
    QVBoxLayout *bodyLayout = vbox(m_body, "verticalLayout_3", 30, 9, 10, 30);

    QWidget *header = child(m_body, "headerWidget");
    bodyLayout->addWidget(header);
    QVBoxLayout *headerLayout = vbox(header, "verticalLayout", 0, 0, 0, 14);
    QWidget *closeWidget = child(header, "closeWidget");
    headerLayout->addWidget(closeWidget);
    auto *closeLayout = new QHBoxLayout(closeWidget);
    closeLayout->setObjectName(QStringLiteral("horizontalLayout"));
    closeLayout->setSpacing(0);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addItem(new QSpacerItem(463, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeButton = new QToolButton(closeWidget);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(16, 16);
    closeLayout->addWidget(m_closeButton);
    auto *headerLabel = new QLabel(QCoreApplication::translate("ErrorDialog", "What went wrong?"), header);
    headerLabel->setObjectName(QStringLiteral("headerLabel"));
    headerLayout->addWidget(headerLabel);

    QWidget *line = child(m_body, "lineWidget");
    line->setFixedSize(270, 2);
    bodyLayout->addWidget(line);

    m_scrollArea = new QScrollArea(m_body);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents follow the viewport's width, so headings wrap instead of running out of view;
    // the geometry set below is only a starting value.
    m_scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget passes its ownership to the scroll area.
    QWidget *contents = child(nullptr, "scrollAreaWidgetContents");
    contents->setGeometry(0, 0, 288, 477);
    auto *list = new QVBoxLayout(contents);
    list->setObjectName(QStringLiteral("verticalLayout_4"));
    list->setSpacing(10);
    list->setContentsMargins(0, 4, 15, 0);
    m_listLayout = list;
    m_scrollArea->setWidget(contents);
    bodyLayout->addWidget(m_scrollArea);
    QMetaObject::connectSlotsByName(this);
}

// Each text finishes the sentence that fillList begins, hence the lower case start and the full
// stop. A code without a case asserts and yields an empty string, so a new error code needs an
// entry here.
QString CErrorDialog::reasonText(int code)
{
    switch (code) {
    case Cmd::InputFileNotFound:
        return tr("the input image could not be found.");
    case Cmd::OutputFileExists:
        return tr("a file with the same name already exists in the destination folder.");
    case Cmd::NotEnoughSpace:
        return tr("there's no more space on the destination drive.");
    case Cmd::OutputFolderWriteProtected:
        return tr("the destination folder is write protected.");
    case Cmd::OutputFolderNotFound:
        return tr("the destination folder couldn't be found.");
    case Cmd::ProcessingError:
        return tr("a processing error occurred.");
    case Cmd::Canceled:
        return tr("the operation was canceled.");
    default:
        ASSERT(false);
        return QString();
    }
}

// Relies on the map's order: equal codes are neighbours, so a heading is due wherever the code
// differs from the row before. Two ProcessingError entries and one NotEnoughSpace entry give two
// headings, one counting 2 images above two rows and one counting 1 image above a single row. The
// method only appends, so the layout must be emptied before a refill.
void CErrorDialog::fillList()
{
    ASSERT_X_RETURN(m_listLayout, QStringLiteral("no list layout"));
    QWidget *contents = m_scrollArea->widget();
    const auto &errors = m_errorCollection ? m_errorCollection->errors()
                                           : QMultiMap<Cmd::SaveErrorCode, QFileInfo>();
    ASSERT(!errors.isEmpty());
    int previous = -1;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        if (int(it.key()) != previous) {
            previous = int(it.key());
            m_listLayout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
            const int n = errors.count(it.key());
            const QString lead = n == 1
                                     ? tr("1 image couldn't be saved as ")
                                     : tr("%1 images couldn't be saved as ").arg(n);
            auto *group = new QLabel(lead + reasonText(previous), contents);
            group->setStyleSheet(QStringLiteral("QLabel{font-family: \"RobotoLight\";font-size: 14px;color: #d9d9d9;}"));
            group->setWordWrap(true);
            m_listLayout->addWidget(group);
        }
        auto *row = new QWidget(contents);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        icon->setPixmap(QIcon(QStringLiteral(":/icons/image.svg")).pixmap(20, 20));
        rowLayout->addWidget(icon);
        auto *name = new ElidedLabel(it.value().fileName(), row);
        name->setToolTip(it.value().absoluteFilePath());
        rowLayout->addWidget(name);
        m_listLayout->addWidget(row);
    }
    // Takes up spare height, so a short list stays at the top.
    m_listLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void CErrorDialog::onErrorsChanged()
{
    // When the collection has been emptied the rows on show stay as they are, since fillList
    // asserts that there is something to list.
    if (!m_errorCollection || !m_errorCollection->isErrorExist())
        return;
    // takeAt only detaches an item, so the widget and the item are both deleted here, the widget
    // first because it is reached through the item. For spacers widget() is null and the first
    // delete does nothing.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fillList();
    // Lets the height shrink again; sizeAndPlace can only increase it.
    adjustSize();
    // Once the new rows are laid out. Not from a loop run here: this runs
    // inside the saver's report of the error.
    QMetaObject::invokeMethod(this, &CErrorDialog::sizeAndPlace, Qt::QueuedConnection);
}

void CErrorDialog::sizeAndPlace()
{
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    // The scroll bar has a range as long as rows are cut off, even while its policy hides it. The
    // height grows in steps of 5 and qMin lets it land exactly on the maximum, for example 583 to
    // 585, which the != test needs to end the loop.
    while (bar->maximum() != bar->minimum() && height() != maximumHeight())
        resize(width(), qMin(height() + 5, maximumHeight()));
    // Puts the pointer's tip at the anchor, half an arrow size above it. With a size of 330 by 400
    // and an anchor of (1000, 800) the window goes to (700, 395), and the tip lies 299 to the
    // right and 400 down, at (999, 795).
    move(m_anchor.x() - width() + 3 * m_arrowSize, m_anchor.y() - height() - m_arrowSize / 2);
}

// Draws the body's lower edge with a gap for the pointer. With r = 329 and s = 10 the edge is open
// from x = 289 to 309, and two slanted lines meet at x = 299, s below it. The 3 * s here must
// match the one in sizeAndPlace.
void CErrorDialog::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_pen);
    const QRect body = m_body->geometry();
    const int l = body.left();
    const int r = body.right();
    const int y0 = body.bottom() + 1;
    const int s = m_arrowSize;
    painter.drawLine(r, y0, r - 2 * s, y0);
    painter.drawLine(r - 3 * s, y0 + s, r - 2 * s, y0);
    painter.drawLine(r - 3 * s, y0 + s, r - 4 * s, y0);
    painter.drawLine(l, y0, r - 4 * s, y0);
}

void CErrorDialog::showEvent(QShowEvent *event)
{
    sizeAndPlace();
    QWidget::showEvent(event);
}

void CErrorDialog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Sent from here so that any way of hiding the popup is reported, not just the close button.
    emit closed();
}

void CErrorDialog::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CErrorDialog::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Watches without consuming: the event still reaches its receiver after the popup has closed.
bool CErrorDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Shortcut:
        close();
        break;
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (auto *window = qobject_cast<QWindow *>(watched)) {
            // The popup's own window is left out because sizeAndPlace resizes it, and tooltips
            // because the rows show their full paths in them.
            if (window != windowHandle() && window->type() != Qt::ToolTip)
                close();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
