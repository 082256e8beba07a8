#include "AboutDlg.h"

#include "LicensesDownloadThread.h"
#include "RedirectionLinks.h"
#include "SharedConstants.h"
#include "ui_AboutDlg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QScrollBar>

using namespace ORVANE_NAMESPACE;

namespace {

const QString kProductNameWithoutVersion = QStringLiteral("Orvane Lineavo");
const int kVersionMajor = 3;
const int kVersionMinor = 1;
const int kVersionPatch = 4;
const int kBuildNumber = 251;

// The first acknowledgement files are read before the box opens, the rest on
// the reader thread.
const int kInlineLicenseFiles = 2;

// Laying out a word-wrapped rich-text label takes time in proportion to its
// text, and the GUI thread does it whole: a long licence (Qt's is 130 KB)
// comes as several labels of about this many characters, cut at line breaks,
// one per turn of the event loop.
const int kLabelPieceChars = 4096;

// `text` as lines joined by "<br>", in pieces of whole lines; the "<br>" at
// each cut goes, as the next label starts on a line of its own anyway.
QStringList labelPieces(const QString &text)
{
    if (text.size() <= kLabelPieceChars)
        return {text};
    const QString lineBreak = QStringLiteral("<br>");
    QStringList lines = text.split(lineBreak);
    // A text that ends with a line break keeps it on its last piece.
    const bool trailingBreak = lines.size() > 1 && lines.last().isEmpty();
    if (trailingBreak)
        lines.removeLast();
    QStringList pieces;
    QStringList piece;
    int pieceChars = 0;
    for (const QString &line : qAsConst(lines)) {
        piece.append(line);
        pieceChars += line.size() + lineBreak.size();
        if (pieceChars >= kLabelPieceChars) {
            pieces.append(piece.join(lineBreak));
            piece.clear();
            pieceChars = 0;
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece.join(lineBreak));
    if (trailingBreak)
        pieces.last() += lineBreak;
    return pieces;
}

} // namespace

class CAboutDlg::Private
{
public:
    Ui_aboutDlg ui;
    bool firstShow = true;
    bool painted = false;
    LicensesDownloadThread *reader = nullptr; // child of the box
    // Texts whose labels are still to be built, and whether the next one is scheduled.
    QStringList pendingTexts;
    bool labelScheduled = false;
};

CAboutDlg::CAboutDlg(QWidget *parent)
    : CBaseDialog(parent)
    , d(new Private)
{
    setAttribute(Qt::WA_DeleteOnClose);
    d->ui.setupUi(this);
    d->ui.scrollArea->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    QString inlineTexts;
    const QDir folder(licensesDirName());
    if (folder.exists()) {
        QStringList paths;
        const QStringList names = folder.entryList({QStringLiteral("*.txt")});
        for (const QString &name : names)
            paths.append(folder.absolutePath() + QDir::separator() + name);

        QStringList kept;
        for (int i = 0; i < qMin(kInlineLicenseFiles, paths.size()); ++i) {
            QFile file(paths.at(i));
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString text = readLicenseFile(&file);
            if (!text.isEmpty())
                kept.append(text);
        }
        paths = paths.mid(kInlineLicenseFiles);
        inlineTexts = kept.join(licensesSeparator + QStringLiteral("<br>"));
        if (!paths.isEmpty()) {
            d->reader = new LicensesDownloadThread(paths, this);
            connect(d->reader, &LicensesDownloadThread::fileRead, this, &CAboutDlg::addFileContents);
            d->reader->start(QThread::InheritPriority);
            inlineTexts += licensesSeparator;
        }
    }

    const QString version = QStringLiteral("%1 %2.%3.%4 / %5 %6 / %7")
                                .arg(tr("Version"))
                                .arg(kVersionMajor)
                                .arg(kVersionMinor)
                                .arg(kVersionPatch)
                                .arg(tr("Build"))
                                .arg(kBuildNumber)
                                .arg(tr("64 bit"));
    d->ui.label_1->setText(g_appTitle);
    d->ui.aboutLabel->setText(version);
    d->ui.lbVisitOrvaneHomePage->setText(d->ui.lbVisitOrvaneHomePage->text().arg(
        CRedirectionLinks::get(CRedirectionLinks::linkHome, true)));
    d->ui.lbVisitOrvanePatentsPage->setText(d->ui.lbVisitOrvanePatentsPage->text().arg(kProductNameWithoutVersion)
                                            + inlineTexts);
    setWindowTitle(windowTitle().arg(g_appTitle));
    d->ui.label_3->setStyleSheet(d->ui.label_3->styleSheet() + QStringLiteral("font-family: \"MavenProLight300\";"));
    d->ui.verticalLabel->setLeftMargin(12);
    d->ui.verticalLabel->setTopMargin(2);
}

CAboutDlg::~CAboutDlg()
{
    // A running QThread must not be destroyed with the box.
    if (d->reader) {
        d->reader->requestInterruption();
        d->reader->wait();
    }
}

void CAboutDlg::updateProductName(const QString &suffix)
{
    if (suffix.isEmpty() || !d->ui.label_1)
        return;
    d->ui.label_1->setText(d->ui.label_1->text() + QLatin1Char(' ') + suffix);
}

// A word-wrapped rich-text label of a long licence takes a while to lay out:
// the box paints first, and the labels follow one per turn of the event loop.
void CAboutDlg::addFileContents(const QString &contents)
{
    d->pendingTexts.append(labelPieces(contents));
    scheduleNextLabel();
}

void CAboutDlg::scheduleNextLabel()
{
    if (d->labelScheduled || d->pendingTexts.isEmpty() || (isVisible() && !d->painted))
        return;
    d->labelScheduled = true;
    QTimer::singleShot(0, this, [this]() {
        d->labelScheduled = false;
        if (d->pendingTexts.isEmpty())
            return;
        addLabel(d->pendingTexts.takeFirst());
        scheduleNextLabel();
    });
}

void CAboutDlg::addLabel(const QString &contents)
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("lbVisitOrvanePatentsPage"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setMinimumSize(0, 0);
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // A piece may hold no tag at all; its text is escaped all the same.
    label->setTextFormat(Qt::RichText);
    label->setText(contents);
    d->ui.verticalLayout_21->addWidget(label);
}

bool CAboutDlg::event(QEvent *event)
{
    if (!d->firstShow && event->type() == QEvent::WindowDeactivate) {
        close();
        return true;
    }
    const bool handled = CBaseDialog::event(event);
    if (event->type() == QEvent::Paint && !d->painted) {
        d->painted = true;
        scheduleNextLabel();
    }
    return handled;
}

void CAboutDlg::showEvent(QShowEvent *event)
{
    if (d->firstShow) {
        // A deactivation still queued from before the box appeared must not close it.
        QCoreApplication::processEvents();
        d->firstShow = false;
    }
    CBaseDialog::showEvent(event);
}
