/*
 * Shows the state of a background saving batch as a strip: a status text, a progress bar, the
 * remaining time and a link to the failed files. File counts arrive first and add up to the total;
 * progress reports then drive the bar and the time estimate, and a report with a total of 0 ends
 * the batch. The first report of a batch slides the strip open, and its end shows the result and
 * may start a delayed slide shut. Errors gather in a collection that outlives the batch and is
 * emptied when the strip hides, so each path that opens the strip first drops a pending hide.
 */
#include "BackgroundSaverProgressWidget.h"

#include "AnimatedProgressBar.h"
#include "ErrorCollection.h"
#include "ErrorDialog.h"
#include "RemainingTimer.h"
#include "WidgetAnimation.h"

#include <DelayedCall.h>
#include <LanguageManager.h>
#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace Cmd = ApplicationCommand;

namespace {

const QString kLinkName = QStringLiteral("showErrorslink");
// The hover effect swaps these two colours by plain text search in the label's HTML, so they must
// differ from each other and occur nowhere else in the link text.
const QString kLinkColour = QStringLiteral("#ffffff");
const QString kLinkHoverColour = QStringLiteral("#bbbbbb");
constexpr int kStripHeight = 81;
constexpr int kRefreshMs = 100;
constexpr int kHideDelayMs = 5000;
// Both delayed calls name their method by string, so the compiler does not notice when a method is
// renamed and its string is not.
const char kHideSlot[] = "runHideAnimation";
const char kRefreshSlot[] = "updateErrorLabel";

QHBoxLayout *hbox(QWidget *owner, const char *name)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(QStringLiteral("TextLabel"), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

CBackgroundSaverProgressWidget::CBackgroundSaverProgressWidget(QWidget *parent)
    : QWidget(parent)
    , m_errors(new ErrorCollection(this))
{
    Singleton<CDelayedCall>::instance();
    // The %1 takes the translated link text, which carries a %1 of its own for the error count;
    // updateLabels fills the two in turn.
    m_linkTemplate = QStringLiteral("<a href=\"") + kLinkName
                     + QStringLiteral("\"><span style=\"text-decoration:underline;color:") + kLinkColour
                     + QStringLiteral(";font-size:12px;font-family:RobotoLight;\">%1</a>");
    buildForm();
    // The label exists only after buildForm, so the filter and the connections have to follow it.
    m_errorLabel->installEventFilter(this);
    connect(m_errorLabel, &QLabel::linkActivated, this, &CBackgroundSaverProgressWidget::onLinkActivated);
    connect(m_cancelButton, &QToolButton::clicked, this, &CBackgroundSaverProgressWidget::cancelRequest);
    setVisible(m_isProcessing);
}

CBackgroundSaverProgressWidget::~CBackgroundSaverProgressWidget()
{
    // Drops the delayed calls still aimed at this strip, so that none runs on a destroyed object.
    CDelayedCall::discard(this);
}

void CBackgroundSaverProgressWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BackgroundProgressWidget"));
    resize(967, kStripHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumHeight(kStripHeight);
    setMaximumHeight(kStripHeight);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *internal = new QWidget(this);
    internal->setObjectName(QStringLiteral("backgroundProgressWidgetInternal"));
    outer->addWidget(internal);
    auto *inner = new QVBoxLayout(internal);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setSpacing(0);
    const bool japanese = ORVANE_NAMESPACE::CLanguageManager::instance()->currentLanguageAbbrv()
                          == QLatin1String("ja");
    // Japanese text gets more room within the fixed 81 px: margins of 18 leave 45 px for both
    // rows, margins of 24 leave 33. The bar row takes 16 of these, so the texts have 29 or 17 px.
    inner->setContentsMargins(44, japanese ? 18 : 24, 44, japanese ? 18 : 24);

    auto *texts = new QHBoxLayout();
    texts->setObjectName(QStringLiteral("horizontalLayout_2"));
    texts->setSpacing(0);
    m_statusLabel = label(internal, "statusLabel");
    texts->addWidget(m_statusLabel);
    texts->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_timeLabel = label(internal, "timeLabel");
    texts->addWidget(m_timeLabel);
    m_errorLabel = label(internal, "errorLabel");
    // The link has no real target: a click must arrive as linkActivated instead of opening a
    // browser.
    m_errorLabel->setOpenExternalLinks(false);
    texts->addWidget(m_errorLabel);
    texts->addItem(new QSpacerItem(29, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    inner->addLayout(texts);

    auto *barRow = new QWidget(internal);
    barRow->setObjectName(QStringLiteral("widget"));
    barRow->setFixedHeight(16);
    QHBoxLayout *barLayout = hbox(barRow, "horizontalLayout_3");
    m_progressBar = new AnimatedProgressBar(barRow);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setFixedHeight(9);
    m_progressBar->setMaximum(0);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    barLayout->addWidget(m_progressBar);
    barLayout->addItem(new QSpacerItem(13, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *buttons = new QWidget(barRow);
    buttons->setObjectName(QStringLiteral("widget_2"));
    buttons->setFixedSize(16, 16);
    QHBoxLayout *buttonLayout = hbox(buttons, "horizontalLayout");
    m_doneButton = new QToolButton(buttons);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setFixedSize(16, 16);
    buttonLayout->addWidget(m_doneButton);
    m_cancelButton = new QToolButton(buttons);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedSize(16, 16);
    buttonLayout->addWidget(m_cancelButton);
    barLayout->addWidget(buttons);
    inner->addWidget(barRow);
    retranslate();
}

void CBackgroundSaverProgressWidget::retranslate()
{
    m_doneButton->setText(QString());
    m_cancelButton->setText(QString());
    m_cancelButton->setToolTip(QCoreApplication::translate("BackgroundProgressWidget", "Cancel"));
}

void CBackgroundSaverProgressWidget::syncStatusIcon()
{
    // The result icon and the cancel button share one place, so exactly one is shown. isHidden()
    // reads the button's own flag; isVisible() would also be false while the whole strip is
    // hidden. Call this after each show or hide of the cancel button.
    m_doneButton->setVisible(m_cancelButton->isHidden());
}

// A total other than 0 is progress within a batch; a total of 0 ends it. With 2 files done, the
// third at 50 and 4 in all, the bar stands at 250 of 400 and the overall percentage is 62.5. The
// bar's range comes from the strip's own count of added files, the percentage from the total
// passed in.
void CBackgroundSaverProgressWidget::onProgressChanged(int processedCount, int totalCount, double currentProgress)
{
    if (totalCount != 0) {
        m_processedCount = processedCount;
        m_progressBar->setMaximum(m_totalCount * 100);
        m_progressBar->setValue(m_processedCount * 100 + int(currentProgress));
        const double overall = (processedCount * 100.0 + currentProgress) / totalCount;
        if (m_remainingTimer) {
            m_remainingTimer->setPercent(overall);
        } else {
            // A missing timer marks the first report of a batch: the estimate starts here along
            // with the label refresh, and showBatchEnd ends both.
            CDelayedCall::invoke(kRefreshMs, this, kRefreshSlot, false);
            m_remainingTimer = std::make_unique<CRemainingTimer>();
            m_remainingTimer->start(overall);
        }
        updateStatusLabel(2);
        showProgress();
        syncStatusIcon();
        // Set after showProgress, which reads the old value to tell whether a new batch has to
        // open the strip.
        m_isProcessing = true;
        return;
    }
    if (m_isProcessing) {
        showBatchEnd();
        // With errors the user has not looked at, the strip stays open; onLinkActivated then
        // schedules the hide once the error window has closed.
        if ((!m_errors->isErrorExist() && !m_isErrorDialogShown) || m_isErrorListSeen)
            CDelayedCall::invoke(kHideDelayMs, this, kHideSlot, true);
    }
    syncStatusIcon();
    m_isProcessing = false;
    // Cleared only now, because the final status text still needs the count. The next batch adds
    // up from 0.
    m_totalCount = 0;
}

// Puts the strip into its end state but leaves the hide to the caller. The timer is dropped so
// that the next batch starts an estimate of its own. Callers follow up with syncStatusIcon, since
// the cancel button goes away here.
void CBackgroundSaverProgressWidget::showBatchEnd()
{
    m_cancelButton->hide();
    m_progressBar->setValue(m_progressBar->maximum());
    m_progressBar->stopAnimation();
    updateStatusLabel(3);
    updateErrorLabel(true);
    m_remainingTimer.reset();
    CDelayedCall::discard(this, kRefreshSlot);
}

void CBackgroundSaverProgressWidget::showStartingProgress()
{
    // No file has reported progress yet, so the bar gets a range of 0 to 1 and stands empty.
    m_progressBar->setMaximum(1);
    m_progressBar->setValue(0);
    updateStatusLabel(1);
    showProgress();
    syncStatusIcon();
    // From here on a report with a total of 0 closes the batch properly, even if no progress came
    // in between.
    m_isProcessing = true;
}

void CBackgroundSaverProgressWidget::markCanceled()
{
    m_isCanceled = true;
    // Files added after the cancel are counted from 0 again.
    m_totalCount = 0;
}

void CBackgroundSaverProgressWidget::settleCanceled(bool anyNotWritten)
{
    // Can only take the mark back, when every cancelled file was written after all. It has to come
    // before the batch end, where updateErrorLabel reads the mark.
    m_isCanceled = m_isCanceled && anyNotWritten;
}

void CBackgroundSaverProgressWidget::showProgress()
{
    // A hide left over from the previous batch would collapse the strip and clear the counts and
    // errors of the new one.
    CDelayedCall::discard(this, kHideSlot);
    // A strip still sliding shut opens again too: else it would end hidden over the new batch.
    if (m_isHiding || (!m_isProcessing && !isVisible()))
        // The form's height: after a slide shut the strip's own height is 0
        // and its size hint is not the 81 px of the form.
        CAnimationManager::instance().animate(this, CAnimationManager::ExpandHeight, kStripHeight);
    m_isHiding = false;
    m_cancelButton->show();
    updateErrorLabel(false);
    m_progressBar->startAnimation();
}

// State 1 is a batch starting, 2 a file in progress, 3 the end; 0 repeats the last state, for a
// change of language.
void CBackgroundSaverProgressWidget::updateStatusLabel(int state)
{
    if (state == 0)
        state = m_statusState;
    else
        m_statusState = state;
    switch (state) {
    case 1:
        m_statusLabel->setText(QCoreApplication::translate("CBackgroundSaverProgressWidget", "Saving %1 of %2").arg(1).arg(1));
        m_statusLabel->show();
        break;
    case 2:
        // The file being saved is the one after those done: with 2 of 5 done the text reads
        // "Saving 3 of 5".
        m_statusLabel->setText(QCoreApplication::translate("CBackgroundSaverProgressWidget", "Saving %1 of %2").arg(m_processedCount + 1).arg(m_totalCount));
        m_statusLabel->show();
        break;
    case 3:
        m_statusLabel->setText(QCoreApplication::translate("CBackgroundSaverProgressWidget", "Saved %1 of %2").arg(m_processedCount).arg(m_totalCount));
        m_statusLabel->hide();
        break;
    default:
        break;
    }
}

// insideHide selects the end texts instead of the remaining time.
void CBackgroundSaverProgressWidget::updateErrorLabel(bool insideHide)
{
    uint flags = LabelRemainingTime;
    if (insideHide) {
        flags = m_isCanceled ? LabelCanceled : LabelDone;
        // The mark is used up by the end it belongs to, so the next batch does not end as
        // cancelled.
        m_isCanceled = false;
    }
    const bool errors = m_errors->isErrorExist();
    m_doneButton->setStyleSheet(errors ? QStringLiteral("image: url(:/icons/alert.svg);")
                                       : QStringLiteral("image: url(:/icons/checkmark.svg);"));
    updateLabels(flags | (errors ? uint(LabelErrors) : 0u));
}

// Builds both texts from the flags and keeps the flags, so that LabelReuse can rebuild them in
// another language. The error link is set last and so replaces "Done" or "Canceled".
void CBackgroundSaverProgressWidget::updateLabels(uint flags)
{
    if (flags & LabelReuse)
        flags = m_labelFlags;
    else
        m_labelFlags = flags;
    QString timeText;
    QString errorText;
    if (flags & LabelCanceled)
        errorText = QCoreApplication::translate("CBackgroundSaverProgressWidget", "Canceled");
    if (flags & LabelDone)
        errorText = QCoreApplication::translate("CBackgroundSaverProgressWidget", "Done");
    // At 0 percent there is nothing to estimate from, so the time stays empty. The separator is
    // added only when the error link follows.
    if ((flags & LabelRemainingTime) && m_remainingTimer && m_remainingTimer->lastPercent() != 0.0) {
        timeText = m_remainingTimer->remainingTimeText();
        if (m_errors->isErrorExist())
            timeText += QStringLiteral(" | ");
    }
    if (flags & LabelErrors) {
        const int n = m_errors->count();
        const QString link = n == 1 ? QCoreApplication::translate("CBackgroundSaverProgressWidget", "Show %1 error")
                                    : QCoreApplication::translate("CBackgroundSaverProgressWidget", "Show %1 errors");
        // arg() puts the link text in place of the template's %1, and the %1 inside that text is
        // then replaced by the count: 3 errors give "Show 3 errors".
        errorText = m_linkTemplate.arg(link).replace(QStringLiteral("%1"), QString::number(n));
        // The text is rebuilt in the normal colour at each refresh, so the hover colour has to be
        // put back while the mouse is over the link.
        if (m_isLinkHovered)
            errorText.replace(kLinkColour, kLinkHoverColour);
    }
    m_timeLabel->setText(timeText);
    m_errorLabel->setText(errorText);
    update();
}

void CBackgroundSaverProgressWidget::onImageSaveError(const QFileInfo &file, Cmd::SaveErrorCode error,
                                                      const QFileInfo &outputFile, quint64 id)
{
    ASSERT(error != Cmd::NoError);
    const int before = m_errors->count();
    m_errors->addError(file, error, outputFile, id);
    // An error that did not lengthen the list changes nothing on the strip.
    if (m_errors->count() == before)
        return;
    // Not seen yet, unless the error window shows it now.
    m_isErrorListSeen = m_isErrorListSeen && m_isErrorDialogShown;
    if (m_isProcessing) {
        updateErrorLabel(false);
        return;
    }
    // No batch on screen (its saver died before it reported anything, or a failure came after
    // the batch's end): the strip opens, or stays, at the end with the error link.
    CDelayedCall::discard(this, kHideSlot);
    if (m_isHiding || !isVisible())
        CAnimationManager::instance().animate(this, CAnimationManager::ExpandHeight, kStripHeight);
    m_isHiding = false;
    if (m_progressBar->maximum() <= 0)
        m_progressBar->setMaximum(1);
    // No hide is scheduled on this path: the strip stays until the user has opened and closed the
    // error list or a new batch takes over.
    showBatchEnd();
    syncStatusIcon();
}

void CBackgroundSaverProgressWidget::onImageSaveComplete(const QFileInfo &inputFile, const QFileInfo &outputFile,
                                                         quint64 id)
{
    const int before = m_errors->count();
    // A file that failed earlier and is now saved loses its error; the label is redrawn only when
    // the list became shorter.
    m_errors->removeSavedFile(inputFile, outputFile, id);
    if (m_errors->count() != before)
        updateErrorLabel(!m_isProcessing);
}

void CBackgroundSaverProgressWidget::onFilesAddedForProcessing(int count)
{
    // Files added during a batch raise its total. The count must arrive before the progress
    // reports, which take the bar's range from it.
    m_totalCount += count;
}

void CBackgroundSaverProgressWidget::onLinkActivated(const QString &link)
{
    if (CAnimationManager::instance().isAnimationRunning(this))
        return;
    ASSERT(link == kLinkName);
    if (m_isErrorDialogShown)
        return;
    m_isErrorDialogShown = true;
    // The hide clears the error collection, which the window is about to show.
    CDelayedCall::discard(this, kHideSlot);
    const QPoint anchor = m_errorLabel->mapToGlobal(QPoint(m_errorLabel->width() / 2, 0));
    auto *dialog = new CErrorDialog(m_errors);
    dialog->m_anchor = anchor;
    QEventLoop loop;
    connect(dialog, &CErrorDialog::closed, &loop, &QEventLoop::quit);
    dialog->show();
    // The nested loop keeps this method waiting while events go on, so a batch may start or end
    // meanwhile. That is why m_isProcessing is read only after it; a batch still running schedules
    // the hide at its own end, as the list then counts as seen.
    loop.exec();
    if (!m_isProcessing)
        CDelayedCall::invoke(kHideDelayMs, this, kHideSlot, true);
    m_isErrorDialogShown = false;
    m_isErrorListSeen = true;
}

void CBackgroundSaverProgressWidget::runHideAnimation()
{
    CAnimationManager::instance().animate(this, CAnimationManager::CollapseHeight);
    // Stays set until the strip is opened again, so that a batch starting during the slide
    // reverses it.
    m_isHiding = true;
    m_totalCount = 0;
    m_processedCount = 0;
    m_errors->clear();
    m_isErrorListSeen = false;
}

// Handles the label's language change, hover and clicks. Except for the context menu it returns
// false, so the label still gets each event and can activate its link.
bool CBackgroundSaverProgressWidget::eventFilter(QObject *watched, QEvent *event)
{
    ASSERT_X_RETURN_VALUE(event, QStringLiteral("no event"), false);
    if (watched == m_errorLabel && event->type() == QEvent::LanguageChange) {
        updateStatusLabel(0);
        updateLabels(LabelReuse);
        retranslate();
    }
    if (watched != m_errorLabel || m_errorLabel->text().isEmpty())
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_errorLabel->setText(m_errorLabel->text().replace(kLinkColour, kLinkHoverColour));
        m_isLinkHovered = true;
        break;
    case QEvent::Leave:
        m_errorLabel->setText(m_errorLabel->text().replace(kLinkHoverColour, kLinkColour));
        m_isLinkHovered = false;
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = dynamic_cast<QMouseEvent *>(event);
        ASSERT(mouse);
        if (mouse && mouse->button() == Qt::LeftButton) {
            // The click may open the error window over the strip, so the hover state is dropped
            // here without waiting for a Leave event.
            m_errorLabel->setText(m_errorLabel->text().replace(kLinkHoverColour, kLinkColour));
            m_isLinkHovered = false;
        }
        break;
    }
    case QEvent::ContextMenu:
        // Returning true keeps the label's own link menu from opening; since the event is left
        // ignored, Qt offers it to the parent widget.
        event->ignore();
        return true;
    default:
        break;
    }
    return false;
}
