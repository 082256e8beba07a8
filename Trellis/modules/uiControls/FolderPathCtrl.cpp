/*
 * Turns a folder path into a shortened line of clickable segments, and a click back into a folder
 * URL. setPath cuts the path to fit, frames its separators with blanks, then splits the shown text
 * into segments with measured x ranges. paintEvent and mouseReleaseEvent look these up through
 * segmentAt, using the last mouse x kept in m_mouseX. Segments hold displayed text, so
 * activateFolder goes back to the uncut m_folderPath when a clicked one was shortened. A non-empty
 * m_folderPath implies at least one segment; showText empties both.
 */
#include "FolderPathCtrl.h"

#include "Log.h"
#include "MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {

const QChar kEllipsis(0x2026);
// Shortening keeps this much of the head or the tail.
constexpr int kMinimumPart = 50;
constexpr int kWarningHeight = 165;

} // namespace

struct CFolderPathCtrl::Private
{
    QString m_displayText;
    QString m_folderPath;
    QColor m_normalColor{QStringLiteral("#FFFFFF")};
    QColor m_hoverColor{QStringLiteral("#999999")};
    QColor m_pressedColor{QStringLiteral("#777777")};
    int m_mouseX = -1;
    QList<FolderPathSegment> m_segments;
};

CFolderPathCtrl::CFolderPathCtrl(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    setStyleSheet(QStringLiteral("font-family: \"RobotoRegular\";font-size: %1pt").arg(11));
    setAttribute(Qt::WA_MouseTracking);
    // The filter on the application object reports when the program goes inactive, which need not
    // send this widget a leave event.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CFolderPathCtrl::~CFolderPathCtrl() = default;

QString CFolderPathCtrl::separatorText()
{
    return QStringLiteral(" %1 ").arg(QDir::separator());
}

QString CFolderPathCtrl::displayText() const
{
    return d->m_displayText;
}

QString CFolderPathCtrl::folderPath() const
{
    return d->m_folderPath;
}

QList<CFolderPathCtrl::FolderPathSegment> CFolderPathCtrl::segments() const
{
    return d->m_segments;
}

void CFolderPathCtrl::setPath(const QString &givenPath, int maxWidth)
{
    if (givenPath.isEmpty())
        return;
    // The framing below replaces the first character, taken to be the root.
    const QString path = QDir::isRelativePath(givenPath) ? QFileInfo(givenPath).absoluteFilePath() : givenPath;
    // The font comes from the style sheet and is in place only after polishing; measuring earlier
    // could use another font's widths.
    ensurePolished();
    const QFontMetrics metrics(font());
    const QChar separator = QDir::separator();

    // Framing adds two blanks per separator after the shortening, so their width is set aside
    // first: /Users/me/Pictures has three separators and reserves six blanks.
    int available = maxWidth - metrics.horizontalAdvance(QString(2 * path.count(separator), QLatin1Char(' ')));
    available = qMax(available, kMinimumPart);

    QString head;
    QString tail;
    if (path == QStringLiteral("/")) {
        tail = path;
    } else {
        QString trimmed = QDir::toNativeSeparators(path);
        while (!trimmed.isEmpty() && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\'))))
            trimmed.chop(1);
        // For /Users/me/Pictures the head becomes /Users/me/ and the tail Pictures, so that the
        // shortening can favour the last folder name.
        const int last = trimmed.lastIndexOf(separator);
        if (trimmed.isEmpty()) {
        } else if (last < 0) {
            tail = trimmed + separator;
        } else {
            head = trimmed.left(last + 1);
            tail = trimmed.mid(last + 1);
        }
    }

    QString text = path;
    QString toolTip;
    if (!head.isEmpty() || !tail.isEmpty()) {
        const int wH = metrics.horizontalAdvance(head);
        const int wT = metrics.horizontalAdvance(tail);
        if (wH + wT <= available) {
            text = head + tail;
        } else {
            toolTip = head + tail;
            // The tail stays whole while more than 50 pixels remain for the head: with 200
            // available and a tail of 80, the head is cut to 120. Otherwise a head under 50 stays
            // whole and the tail shrinks; if both are long, the head gets 50 and the tail the
            // rest.
            if (wT < available - kMinimumPart)
                text = metrics.elidedText(head, Qt::ElideMiddle, available - wT) + tail;
            else if (wH <= kMinimumPart - 1)
                text = head + metrics.elidedText(tail, Qt::ElideMiddle, available - wH);
            else
                text = metrics.elidedText(head, Qt::ElideMiddle, kMinimumPart)
                    + metrics.elidedText(tail, Qt::ElideMiddle, available - kMinimumPart);
        }
    }
    // The leading separator stays unframed as part of the first segment: /Users/me becomes /Users
    // / me.
    text = separator + text.mid(1).replace(separator, separatorText());
    d->m_displayText = text;
    setToolTip(toolTip);
    d->m_folderPath = path;

    d->m_segments.clear();
    if (!d->m_displayText.isEmpty() && !d->m_folderPath.isEmpty()) {
        const QString &shown = d->m_displayText;
        const int n = shown.size();
        QString laidOut;
        int start = 0;
        // Each edge is the width of all text laid out so far, separators included, so segments lie
        // where the whole line would put them.
        auto addSegment = [&](const QString &segmentText) {
            if (!laidOut.isEmpty())
                laidOut += separatorText();
            FolderPathSegment segment;
            segment.text = segmentText;
            segment.left = metrics.horizontalAdvance(laidOut);
            laidOut += segmentText;
            segment.right = metrics.horizontalAdvance(laidOut);
            d->m_segments.append(segment);
        };
        // Here i is the last character before a framed separator, which spans three characters. In
        // /Users / me the separator sits at 7, so i is 5, the segment is the first six characters
        // and the next one starts at 9.
        for (int i = 0; i + 2 < n; ++i) {
            if (shown.at(i + 2) == separator) {
                addSegment(shown.mid(start, i - start + 1));
                start = i + 4;
            }
        }
        if (n - start > 0)
            addSegment(shown.mid(start));
        if (d->m_segments.size() <= 1) {
            d->m_segments.clear();
            FolderPathSegment whole;
            whole.text = shown;
            whole.right = metrics.horizontalAdvance(shown);
            d->m_segments.append(whole);
        }
    }
    setFixedSize(metrics.size(Qt::TextSingleLine, d->m_displayText));
    update();
}

void CFolderPathCtrl::showText(const QString &text)
{
    ensurePolished();
    d->m_displayText = text;
    d->m_folderPath.clear();
    d->m_segments.clear();
    setToolTip(QString());
    setFixedSize(QFontMetrics(font()).size(Qt::TextSingleLine, text));
    update();
}

// Both edges count as hits; the separators between segments, and any x beyond the text, give -1.
int CFolderPathCtrl::segmentAt(int x) const
{
    if (x < 0 || d->m_segments.isEmpty())
        return -1;
    for (int i = d->m_segments.size() - 1; i >= 0; --i) {
        if (d->m_segments.at(i).left <= x && x <= d->m_segments.at(i).right)
            return i;
    }
    return -1;
}

void CFolderPathCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    if (d->m_folderPath.isEmpty()) {
        if (!d->m_displayText.isEmpty()) {
            painter.setPen(d->m_normalColor);
            painter.drawText(rect(), flags, d->m_displayText);
        }
        return;
    }
    ASSERT(!d->m_displayText.isEmpty());
    ASSERT(!d->m_segments.isEmpty());
    const int hovered = segmentAt(d->m_mouseX);
    const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
    for (int j = 0; j < d->m_segments.size(); ++j) {
        const FolderPathSegment &segment = d->m_segments.at(j);
        if (j > 0) {
            const int previousRight = d->m_segments.at(j - 1).right;
            painter.setPen(d->m_normalColor);
            painter.drawText(QRect(previousRight, 0, segment.left - previousRight, height()), flags,
                             separatorText());
        }
        QColor colour = d->m_normalColor;
        if (j == hovered)
            colour = held ? d->m_pressedColor : d->m_hoverColor;
        painter.setPen(colour);
        painter.drawText(QRect(segment.left, 0, segment.right - segment.left, height()), flags, segment.text);
    }
}

void CFolderPathCtrl::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    d->m_mouseX = qRound(event->localPos().x());
    update();
}

void CFolderPathCtrl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    d->m_mouseX = -1;
    update();
}

// Sees the events of other objects in the application too but consumes none: the base call returns
// false, so they go on to their receivers. Going inactive clears the hover colour until the mouse
// moves again.
bool CFolderPathCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationStateChange
        && QGuiApplication::applicationState() == Qt::ApplicationInactive) {
        d->m_mouseX = -1;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void CFolderPathCtrl::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || d->m_folderPath.isEmpty())
        return;
    ASSERT(!d->m_displayText.isEmpty());
    ASSERT(!d->m_segments.isEmpty());
    update();
}

void CFolderPathCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || d->m_folderPath.isEmpty())
        return;
    ASSERT(!d->m_displayText.isEmpty());
    ASSERT(!d->m_segments.isEmpty());
    const int i = segmentAt(d->m_mouseX);
    if (i != -1) {
        // The last segment stands for the complete path, so its displayed text, perhaps shortened,
        // is not needed.
        if (i == d->m_segments.size() - 1) {
            activateFolder(d->m_folderPath);
        } else {
            // The segments up to the clicked one are joined with bare separators: /Users and me
            // give /Users/me. An ellipsis among them is carried along for activateFolder to
            // resolve.
            QStringList parts;
            for (int j = 0; j <= i; ++j)
                parts << d->m_segments.at(j).text;
            activateFolder(parts.join(QDir::separator()));
        }
    }
    update();
}

void CFolderPathCtrl::activateFolder(const QString &folder)
{
    // The URL goes to the system's open service: only an existing folder may
    // leave, never a file that a partial match happened to reach.
    auto isFolder = [](const QString &path) { return QFileInfo(path).isDir(); };
    auto warnMissing = [this]() {
        CMessageBox::warning(parentWidget(),
                             QCoreApplication::translate("CFolderPathCtrl",
                                                         "The selected folder could not be found. Please check that "
                                                         "the folder was not moved and that the disk is connected."),
                             kWarningHeight);
    };
    // Tried first as it stands, which also covers a folder whose real name contains the ellipsis
    // character.
    if (isFolder(folder)) {
        emit linkActivated(QUrl::fromLocalFile(folder));
        return;
    }
    const int e = folder.indexOf(kEllipsis);
    if (e < 0) {
        warnMissing();
        return;
    }
    // Text before the ellipsis equals the start of the full path, so the index is valid there too,
    // and the search starts one further on because at least one character was left out. For
    // /Users/me/Hol…tos in /Users/me/Holiday Photos/Rome, k is 14, tos is found at 21 and the
    // first 24 characters give /Users/me/Holiday Photos.
    const int k = e + 1;
    const QString after = folder.mid(k);
    QString found;
    // An ellipsis at the very end leaves nothing to search for; the folder then runs up to the
    // next separator of the full path.
    if (after.isEmpty()) {
        const int j = d->m_folderPath.indexOf(QDir::separator(), k);
        if (j < 0)
            return;
        found = d->m_folderPath.left(j);
    } else {
        const int at = d->m_folderPath.indexOf(after, k, Qt::CaseSensitive);
        ASSERT_X_RETURN(at >= 0, QStringLiteral("no folder for %1 in %2").arg(folder, d->m_folderPath));
        found = d->m_folderPath.left(at + after.size());
    }
    if (!isFolder(found)) {
        ASSERT_X(false, QStringLiteral("folder %1 of %2 does not exist").arg(found, d->m_folderPath));
        warnMissing();
        return;
    }
    emit linkActivated(QUrl::fromLocalFile(found));
}
