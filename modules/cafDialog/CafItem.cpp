/*
 * Shows one selectable row and reports the user's choice and cancel clicks to its owner through
 * signals. The constructor settles the state once and builds the children; after that the row
 * changes through its check mark, the download progress and its width. Every change of what takes
 * up room goes through fitName, which gives the name label the width that is left. A click on the
 * button or the name ends in onButtonToggled, while setChecked changes the mark silently.
 */
#include "CafItem.h"

#include "CAFModulesManager.h"
#include "CafDownloadProgressWidget.h"
#include "Log.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

namespace {

// The name's width when the row has room; it gives way down to the minimum.
constexpr int kNameWidth = 245;
constexpr int kNameMinimumWidth = 80;
constexpr int kNameSpacing = 18;
constexpr int kRightMargin = 8;

} // namespace

CCafItem::CCafItem(const QString &cafId, const QString &name, bool fixedChoice, int state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_cafId(cafId)
    , m_name(name)
{
    setObjectName(QStringLiteral("cafItem"));
    m_radioButton = new QRadioButton(this);
    m_radioButton->setFocusPolicy(Qt::NoFocus);
    m_nameLabel = new QLabel(name, this);
    m_nameLabel->setObjectName(QStringLiteral("cafNameLabel"));
    m_nameLabel->setFocusPolicy(Qt::NoFocus);
    m_nameLabel->setFixedWidth(kNameWidth);
    m_nameLabel->setWordWrap(true);
    m_nameLabel->setToolTip(name);
    m_nameLabel->installEventFilter(this);
    connect(m_radioButton, &QRadioButton::toggled, this, &CCafItem::onButtonToggled);

    m_downloadProgress = new CCafDownloadProgressWidget(this);
    m_downloadProgress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_downloadProgress, &CCafDownloadProgressWidget::cancelDownload, this, &CCafItem::onCancelDownloadClicked);

    // The module folder and the profile check override the state passed in: out of date gives
    // CafToBeUpdated with or without the file, a current file gives CafInstalled. With neither,
    // the passed state stays. A fixed choice keeps its state and gets no state label, so
    // m_stateLabel has to be tested for null.
    if (!fixedChoice) {
        const CAFModulesManager &manager = CAFModulesManager::instance();
        if (CAFModulesManager::installedModuleFiles().contains(cafId + QStringLiteral(".caf")))
            m_state = manager.isProfileOutOfDate(cafId) ? CafToBeUpdated : CafInstalled;
        else if (manager.isProfileOutOfDate(cafId))
            m_state = CafToBeUpdated;
        m_stateLabel = new QLabel(stateText(), this);
        m_stateLabel->setObjectName(QStringLiteral("cafStateLabel"));
        m_stateLabel->setContentsMargins(0, 0, 0, 0);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, kRightMargin, 0);
    layout->setSpacing(0);
    layout->addWidget(m_radioButton);
    layout->addSpacing(kNameSpacing);
    layout->addWidget(m_nameLabel);
    layout->addStretch();
    if (m_stateLabel)
        layout->addWidget(m_stateLabel);
    layout->addWidget(m_downloadProgress);
    m_downloadProgress->hide();
    setFixedHeight(99);
}

QString CCafItem::stateText() const
{
    switch (m_state) {
    case CafInstalled:
        return tr("Installed");
    case CafToBeInstalled:
        return tr("To be installed");
    case CafToBeUpdated:
        return tr("To be updated");
    case CafFixedChoice:
        return QString();
    default:
        ASSERT(false);
        return tr("To be installed");
    }
}

QString CCafItem::name() const
{
    return m_name;
}

void CCafItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitName();
}

void CCafItem::fitName()
{
    // With a 20 pixel radio button and a 90 pixel state label, a 300 pixel row leaves 300 - 8 - 20
    // - 18 - 90 = 164 for the name.
    int room = width() - kRightMargin - m_radioButton->sizeHint().width() - kNameSpacing;
    // Asks isHidden, not isVisible: before the dialog is on screen no child is visible, yet this
    // one will need its width.
    if (m_stateLabel && !m_stateLabel->isHidden())
        room -= m_stateLabel->sizeHint().width();
    if (!m_downloadProgress->isHidden())
        room -= m_downloadProgress->minimumSizeHint().width();
    const int nameWidth = qBound(kNameMinimumWidth, room, kNameWidth);
    m_nameLabel->setFixedWidth(nameWidth);
    const QFontMetrics metrics(m_nameLabel->font());
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, nameWidth, height()), Qt::TextWordWrap, m_name);
    // Too wide means a single word longer than the label, too high means too many wrapped lines.
    // The text is worked out from m_name each time, so a row that widens gets its full name back.
    const bool fits = wrapped.width() <= nameWidth && wrapped.height() <= height();
    m_nameLabel->setText(fits ? m_name : metrics.elidedText(m_name, Qt::ElideRight, nameWidth));
}

bool CCafItem::isChecked() const
{
    return m_radioButton->isChecked();
}

void CCafItem::click()
{
    m_radioButton->click();
}

void CCafItem::setChecked(bool checked)
{
    // With signals on, unchecking would reach onButtonToggled, which would check the row again.
    // The earlier blocking state is put back, not simply cleared.
    const bool blocked = m_radioButton->blockSignals(true);
    // Radio buttons of one parent exclude each other; the dialog decides here.
    m_radioButton->setAutoExclusive(false);
    m_radioButton->setChecked(checked);
    m_radioButton->setAutoExclusive(true);
    m_radioButton->blockSignals(blocked);
}

bool CCafItem::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the name acts as a click on the button; the event then goes on to the label as
    // usual.
    if (watched == m_nameLabel && event->type() == QEvent::MouseButtonPress)
        m_radioButton->click();
    return QWidget::eventFilter(watched, event);
}

void CCafItem::onButtonToggled(bool checked)
{
    // A click on a row that is already checked arrives here as an uncheck; the mark is put back
    // and itemSelected is not emitted a second time.
    if (checked) {
        emit itemSelected(this);
        return;
    }
    // Only the dialog unchecks a row.
    setChecked(true);
}

void CCafItem::onProgressChanged(const QString &, qint64 downloaded, qint64 total)
{
    // The download id is ignored: the checked row is the one that shows the progress.
    if (!isChecked())
        return;
    // The name needs fitting again just when the progress appears, not at each report.
    if (m_downloadProgress->isHidden()) {
        m_downloadProgress->show();
        fitName();
    }
    m_downloadProgress->setProgress(downloaded, total);
}

void CCafItem::hideProgress()
{
    // Hide before fitName, which reads the hidden flags to work out the room.
    m_downloadProgress->hide();
    if (m_stateLabel)
        m_stateLabel->show();
    fitName();
}

void CCafItem::onCancelDownloadClicked()
{
    hideProgress();
    emit cancelDownload(*this);
}
