/*
 * Lays out two labels above a bar and a cancel button, and turns byte counts into what they show.
 * The owner passes each new pair of counts to setProgress, which refreshes the bar and both labels
 * together; the counts themselves are not stored. A click on the button just leaves as the
 * cancelDownload signal, so stopping the download and hiding this widget are up to the receiver.
 */
#include "CafDownloadProgressWidget.h"

#include "FileUtils.h"
#include "ProgressWidget.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <cmath>

namespace {

constexpr int kBarWidth = 249;
constexpr int kBarMinimumWidth = 60;

} // namespace

CCafDownloadProgressWidget::CCafDownloadProgressWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("cafDownloadProgressWidget"));
    resize(400, 59);
    m_ui->gridLayout = new QGridLayout(this);
    m_ui->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_ui->gridLayout->setHorizontalSpacing(7);
    m_ui->gridLayout->setVerticalSpacing(3);
    m_ui->gridLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacers in rows 0 and 3 share the spare height, which keeps the labels and the
    // bar together in the vertical middle.
    m_ui->gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0, 1, 3);

    m_ui->lbDownloadedSize = new QLabel(this);
    m_ui->lbDownloadedSize->setObjectName(QStringLiteral("lbDownloadedSize"));
    m_ui->lbDownloadedSize->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ui->gridLayout->addWidget(m_ui->lbDownloadedSize, 1, 0, 1, 1);
    m_ui->lbDownloadedPart = new QLabel(this);
    m_ui->lbDownloadedPart->setObjectName(QStringLiteral("lbDownloadedPart"));
    m_ui->lbDownloadedPart->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ui->lbDownloadedPart->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui->gridLayout->addWidget(m_ui->lbDownloadedPart, 1, 1, 1, 1);

    m_ui->progressWidget = new ProgressWidget(this);
    m_ui->progressWidget->setObjectName(QStringLiteral("progressWidget"));
    // Full length when the row has room; shorter rather than pushing the
    // cancel button out of a narrow row.
    m_ui->progressWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ui->progressWidget->setMinimumSize(kBarMinimumWidth, 0);
    // 16777215 is Qt's value for no maximum: the Fixed policy takes the height from the bar's
    // sizeHint, while the width may range from 60 to 249.
    m_ui->progressWidget->setMaximumSize(kBarWidth, 16777215);
    m_ui->gridLayout->addWidget(m_ui->progressWidget, 2, 0, 1, 2);

    m_ui->cancelDownloadButton = new QPushButton(this);
    m_ui->cancelDownloadButton->setObjectName(QStringLiteral("cancelDownloadButton"));
    m_ui->cancelDownloadButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ui->cancelDownloadButton->setFixedSize(16, 16);
    m_ui->cancelDownloadButton->setFocusPolicy(Qt::NoFocus);
    m_ui->cancelDownloadButton->setFlat(true);
    m_ui->gridLayout->addWidget(m_ui->cancelDownloadButton, 2, 2, 1, 1);
    m_ui->gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 3);

    connect(m_ui->cancelDownloadButton, &QPushButton::clicked, this, &CCafDownloadProgressWidget::cancelDownload);
}

CCafDownloadProgressWidget::~CCafDownloadProgressWidget()
{
    // Frees the struct of pointers alone; the layout and the widgets are children of this widget,
    // and Qt deletes them with it.
    delete m_ui;
}

void CCafDownloadProgressWidget::setProgress(qint64 downloaded, qint64 total)
{
    // A total of zero or less counts as unknown and gives an empty bar instead of a division by
    // zero.
    const double fraction = total > 0 ? double(downloaded) / double(total) : 0.0;
    m_ui->progressWidget->setValue(fraction);
    // Until the size is known (the server has not answered yet, or sends no
    // length) there is no "0B of 0B" and no percentage.
    if (total > 0) {
        // Rounded to the nearest whole: 1 of 3 bytes reads 33%, 2 of 3 reads 67%.
        m_ui->lbDownloadedPart->setText(QString::number(std::lround(fraction * 100)) + QLatin1Char('%'));
        m_ui->lbDownloadedSize->setText(tr("%1 of %2").arg(ORVANE_NAMESPACE::fileSizeToString(downloaded),
                                                            ORVANE_NAMESPACE::fileSizeToString(total)));
    } else {
        m_ui->lbDownloadedPart->clear();
        // Without a total the received size still shows that data arrives; before the first byte
        // the label stays empty.
        m_ui->lbDownloadedSize->setText(downloaded > 0 ? ORVANE_NAMESPACE::fileSizeToString(downloaded) : QString());
    }
}
