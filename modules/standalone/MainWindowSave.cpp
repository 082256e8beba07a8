// Saving and quitting in the main window: the save options, the background
// or in-process save, the hand-back to Photoshop, the quit check while files
// are still being written, and the reports of the background saver.
//
// A background save clears the modified mark when it is handed over; a
// failure reported for the opened file sets it again, so no edit is lost to
// a save that never reached the disk.
#include "MainWindow.h"

#include "Application.h"
#include "DictionaryHooks.h"
#include "FileSaveDialog.h"

#include <BackgroundSaver.h>
#include <CCorrectionModuleHost.h>
#include <ICorrectionModuleInterface.h>
#include <CEutilsValues.h>
#include <CESupportedFileFormat.h>
#include <CInternalSlider.h>
#include <ColorBubbleCESlider.h>
#include <DataExchangeClientSide.h>
#include <IProcessEngine.h>
#include <OrvaneImageWrapper.h>
#include <PhotoshopClientDataStructure.h>
#include <StyledComboBox.h>

#include <Log.h>
#include <MessageBox.h>
#include <OperationCompletionWaiter.h>
#include <Scripting.h>
#include <Settings.h>
#include <Singleton.h>

#include <OrvaneFramework/Image.h>

#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStackedWidget>

#include <functional>

using namespace ORVANE_NAMESPACE;

namespace {

// Host modes (see MainWindowImage.cpp for why these are plain numbers).
constexpr int kStandalone = 1;
constexpr int kPhotoshop = 2;

const QString kJpegQualityKey = QStringLiteral("appJPEGCompression");
const QString kTiffChoiceKey = QStringLiteral("appTIFFParams");
constexpr int kDefaultJpegQuality = 80;
// The quality of every save without the dialog.
constexpr int kFullJpegQuality = 100;
constexpr int kBoxHeight = 165;
// How long a quit waits for the save it started; the saver's end stops the
// wait sooner.
constexpr int kQuitSaveTimeoutMs = 120000;

struct SaveOptions
{
    int jpegQuality = kFullJpegQuality;
    bool tiffCompress = false;
    bool tiffConvert = false;
};

// The application's usage-statistics handler (one of its children, made
// before the window): the saver reports its abnormal ends to it by name.
QObject *abnormalTerminationReceiver(QObject *application)
{
    if (!application)
        return nullptr;
    for (QObject *child : application->children()) {
        if (child->metaObject()->indexOfMethod("sendAbnormalTerminationStatistics(QString,QString)") >= 0)
            return child;
    }
    return nullptr;
}

bool isEditableFormat(int format)
{
    return (format == Orvane::kFileFormatJPEG || format == Orvane::kFileFormatTIFF)
           && CESupportedFileFormat::isFormatSupported(format);
}

} // namespace

// Whether the opened image can carry 16 bits per channel: a raw file, or a
// TIFF whose EXIF says 16 bits per sample.
static bool openedImageHas16Bits(IProcessEngine *engine)
{
    const COrvaneImageWrapper *image = engine ? engine->image() : nullptr;
    if (!image)
        return false;
    const Orvane::FileFormat format = image->fileFormat();
    if (format == Orvane::kFileFormatTIFF) {
        const std::shared_ptr<Orvane::Exif> exif = image->exif();
        return CEutils::is16BitImage(exif.get());
    }
    return format != Orvane::kFileFormatJPEG && format != Orvane::kFileFormatNone;
}

bool CMainWindow::isPhotoshopHostAlive() const
{
    PhotoshopClientDataStructure *data = m_app ? m_app->photoshopData() : nullptr;
    return data && data->serverSideIsActive();
}

bool CMainWindow::askSaveOptions(int format, int *jpegQuality, bool *tiffCompress, bool *tiffConvert)
{
    CFileSaveDialog dialog(this);
    CSettings settings(nullptr, false);
    if (format == Orvane::kFileFormatJPEG) {
        dialog.saveDlgStackedWidget()->setCurrentIndex(CFileSaveDialog::JpegPage);
        CIntegerBubbleCESlider *slider = dialog.jpegSlider();
        SliderSetup<int> setup;
        setup.positionFrom = 0;
        setup.positionTo = 100;
        setup.defaultPosition = kDefaultJpegQuality;
        setup.singleStep = 1;
        setup.valueFrom = 0;
        setup.valueTo = 100;
        slider->sliderData()->setSliderData(setup);
        auto *inner = qobject_cast<CInternalSlider *>(slider->innerSlider());
        if (inner)
            inner->setBubbleHost(&dialog);
        if (settings.contains(kJpegQualityKey)) {
            bool ok = false;
            const int stored = settings.value(kJpegQualityKey).toInt(&ok);
            if (ok)
                slider->setOrvaneIntegerValue(qBound(0, stored, 100), false);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *jpegQuality = slider->innerSlider()->value();
        *tiffCompress = false;
        *tiffConvert = false;
        settings.setValue(kJpegQualityKey, *jpegQuality);
        return true;
    }
    if (format == Orvane::kFileFormatTIFF) {
        dialog.saveDlgStackedWidget()->setCurrentIndex(CFileSaveDialog::TiffPage);
        CStyledComboBox *choices = dialog.tiffComboBox();
        if (settings.contains(kTiffChoiceKey)) {
            bool ok = false;
            const int stored = settings.value(kTiffChoiceKey).toInt(&ok);
            if (ok && stored >= 0 && stored < choices->count())
                choices->setCurrentIndex(stored);
        }
        if (!openedImageHas16Bits(engine()))
            choices->removeItem(CFileSaveDialog::Tiff16Bits);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const int choice = choices->currentIndex();
        *jpegQuality = kFullJpegQuality;
        *tiffCompress = CFileSaveDialog::tiffCompressFor(choice);
        *tiffConvert = CFileSaveDialog::tiffConvertFor(choice);
        settings.setValue(kTiffChoiceKey, choice);
        return true;
    }
    return false;
}

bool CMainWindow::saveOpenedFileTo(const QString &path)
{
    if (path.isEmpty())
        return false;
    IProcessEngine *processEngine = engine();
    if (!processEngine)
        return false;
    const Orvane::FileFormat format = Orvane::GetFileFormatFromPath(path.toUtf8().constData());
    // The user's word on the file there is the one given when asked (Save As asks about a file
    // it finds; Save names the opened file): one that appears later, even while the options
    // are asked, is not replaced.
    const bool mayReplaceOutput = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    const int mode = m_app->applicationMode();
    const bool withDialog = mode == kStandalone || (mode == kPhotoshop && !isPhotoshopHostAlive());
    SaveOptions options;
    if (withDialog && !askSaveOptions(format, &options.jpegQuality, &options.tiffCompress, &options.tiffConvert))
        return false;

    // The saver reads the original's private copy; the engine renders here,
    // without waiting, the picture of a file that is gone or was changed since
    // it was opened.
    const bool background = mode == kStandalone && !Singleton<CScripting>::instance().isScriptingMode();
    if (background) {
        setImageModified(false);
        m_handingOverSave = true;
        m_handOverFailed = false;
        const quint64 saveId = processEngine->saveOpenedFile(path, options.jpegQuality, options.tiffCompress,
                                                             options.tiffConvert, format, &CBackgroundSaver::instance(),
                                                             mayReplaceOutput);
        m_handingOverSave = false;
        // A save the saver refused at once is a failed save, not a handed-over one.
        if (m_handOverFailed || saveId == 0) {
            setImageModified(processEngine->isPictureChanged());
            return false;
        }
        if (m_wayOutUnderway)
            ++m_savesConfirmedOnWayOut;
        return true;
    }
    // The save's wait runs timers and signals: a quit request meanwhile waits
    // for it (isQuitEnabled) and comes again from its own timer.
    m_savingHere = true;
    const bool saved = processEngine->saveOpenedFileSync(path, options.jpegQuality, options.tiffCompress,
                                                         options.tiffConvert, format, mayReplaceOutput);
    m_savingHere = false;
    if (!saved) {
        // The user set this save's options: its failure is told, as a background save's is.
        if (withDialog)
            CMessageBox::warning(this, tr("Your image could not be saved."), kBoxHeight);
        return false;
    }
    reportImageSaved(path);
    return true;
}

void CMainWindow::reportImageSaved(const QString &filePath)
{
    const QList<Orvane::FileFormat> formats =
        CESupportedFileFormat::formatForSuffix(QFileInfo(filePath).suffix(), true);
    const int format = !formats.isEmpty() && isEditableFormat(formats.first()) ? formats.first() : -1;
    emit updateImageSavedStatistics(fileFormatName(format));
}

bool CMainWindow::returnResultToPhotoshop()
{
    if (isPhotoshopHostAlive())
        return returnPixelsToPhotoshop();
    offerSaveWithoutHost();
    return false;
}

bool CMainWindow::returnPixelsToPhotoshop()
{
    IProcessEngine *processEngine = engine();
    if (!processEngine) {
        ASSERT_X(false, QStringLiteral("No process engine to return the image from"));
        return false;
    }
    const QSharedPointer<Orvane::PixelData> pixels = processEngine->processOpenedImageForPS();
    if (!pixels) {
        logError(QStringLiteral("The corrected image for Photoshop could not be rendered"));
        return false;
    }
    m_app->setPhotoshopResult(pixels);
    processEngine->setCurrentDictionaryAsSaveDictionary();
    return true;
}

CMainWindow::SaveWithoutHost CMainWindow::offerSaveWithoutHost()
{
    // The exchange files are of no use without the host; the image can still go to a file.
    if (PhotoshopClientDataStructure *data = m_app ? m_app->photoshopData() : nullptr)
        data->removeFiles();
    const QMessageBox::StandardButton answer = CMessageBox::yesNoMessage(
        this, tr("Photoshop has been crashed. Would you like to save image to the file?"), kBoxHeight);
    if (answer != QMessageBox::Yes)
        return SaveWithoutHost::Declined;
    return saveOpenedFileAs(QString()) ? SaveWithoutHost::Saved : SaveWithoutHost::NotSaved;
}

int CMainWindow::returnResultOnQuit()
{
    if (isPhotoshopHostAlive())
        return CBaseMainWindow::returnResultOnQuit();
    // Nothing goes back to the host, whatever the answer: a declined or
    // finished save quits, a cancelled one keeps the window.
    setResultAccepted(false);
    return offerSaveWithoutHost() == SaveWithoutHost::NotSaved ? QMessageBox::Cancel : QMessageBox::Save;
}

CBaseMainWindow::HandBack CMainWindow::handBackOnSave()
{
    if (isPhotoshopHostAlive())
        return returnPixelsToPhotoshop() ? HandBack::Returned : HandBack::Kept;
    // The Save command closes the window once the picture is in a file; a
    // declined or cancelled save leaves it, with the work, to the user.
    setResultAccepted(false);
    return offerSaveWithoutHost() == SaveWithoutHost::Saved ? HandBack::SavedToFile : HandBack::Kept;
}

bool CMainWindow::isToolOpen() const
{
    return m_app && currentCorrectionKey() != emptyCorrectionId();
}

bool CMainWindow::closeOpenTool()
{
    if (!isToolOpen())
        return true;
    const QString key = currentCorrectionKey();
    logLine('D', QStringLiteral("Way out: %1 closes as its Return would").arg(key));
    host()->processUserActionAndNotify(key, UserActivity::correctionApplyed());
    recordUndoStep(QStringLiteral("Apply and close tool"));
    // The engine refuses some edits only when it renders them: asked now, a
    // refusal shows its message once and takes the step back out, as the
    // rendering's own report would, and the tool stays.
    IProcessEngine *processEngine = engine();
    const int refusal = processEngine ? processEngine->resultRenderingError() : 0;
    if (refusal == 0)
        return true;
    logLine('D', QStringLiteral("Way out ends: the tool's apply was refused (%1)").arg(refusal));
    onImageProcessingError(refusal);
    return false;
}

bool CMainWindow::hasSavesUnderWay() const
{
    // A batch can report its queue empty while a later save is on its way to the saver.
    const CBackgroundSaver &saver = CBackgroundSaver::instance();
    const IProcessEngine *processEngine = m_app ? m_app->processEngine() : nullptr;
    return saver.isProcessing() || !saver.pendingSaveIds().isEmpty()
           || (processEngine && processEngine->hasSaveInThisProcess());
}

void CMainWindow::lookAtSavesUnderWay()
{
    // After the other receivers of the report that may have been the last.
    QTimer::singleShot(0, this, [this] {
        if (!hasSavesUnderWay())
            emit savesUnderWayEnded();
    });
}

void CMainWindow::onLocalSaveEnded(quint64, bool saved, const QString &output)
{
    lookAtSavesUnderWay();
    if (isQuitWaiting()) {
        m_quitWaitFailed = m_quitWaitFailed || !saved;
        QTimer::singleShot(0, this, &CMainWindow::onQuitWaitOver);
    }
    if (saved) {
        reportImageSaved(output);
        return;
    }
    // No strip shows a save made here: its failure gets a box of its own,
    // once the report's other receivers are done (a wait's own box names it).
    logLine('D', QStringLiteral("The save to %1 made here failed").arg(output));
    if (!isQuitWaiting() && !m_leaveWaiting)
        QTimer::singleShot(0, this, [this] { CMessageBox::warning(this, tr("Your image could not be saved."), kBoxHeight); });
}

int CMainWindow::askAboutSavesUnderWay()
{
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    const QString text = (saver.pendingFileCount() < 2 ? tr("Your image is not saved yet.")
                                                        : tr("Some of your images are not saved yet."))
                         + QStringLiteral("\n") + tr("Do you want to quit anyway?");
    return CMessageBox::backgroundProcessingCancelMessage(this, text, this, SIGNAL(savesUnderWayEnded()));
}

int CMainWindow::canQuit()
{
    if (!isStandalone())
        return CBaseMainWindow::canQuit();

    CBackgroundSaver &saver = CBackgroundSaver::instance();
    dropLeaveWait();
    m_wayOutUnderway = true;
    // A Save As the quit's own key opened is a save confirmed for the quit.
    m_savesConfirmedOnWayOut = m_saveAsConfirmedForInput ? 1 : 0;
    const auto wayOutDone = qScopeGuard([this]() { m_wayOutUnderway = false; });
    if (!prepareToLeave())
        return QMessageBox::Cancel;

    // Saves asked for before this quit: a save just confirmed for it means
    // the user wants them written, and the quit waits for them all.
    if (m_savesConfirmedOnWayOut == 0 && hasSavesUnderWay()) {
        const int answer = askAboutSavesUnderWay();
        if (answer == QMessageBox::Cancel)
            return QMessageBox::Cancel;
        if (answer == QMessageBox::Discard) {
            // The user gave these files up: their failures do not mark the picture again.
            m_discardingPendingSaves = true;
            saver.cancelPendingTasks();
            m_discardingPendingSaves = false;
            // That answer was the quit: the picture they held is not asked about again.
            setResultAccepted(false);
            return QMessageBox::Discard;
        }
        // They ended while the question was open: what is left is the edit's question.
    }

    const int answer = askAboutWorkToLose();
    if (answer == QMessageBox::Cancel || !hasSavesUnderWay())
        return answer;
    waitForSavesBeforeQuit();
    return answer;
}

void CMainWindow::waitForSavesBeforeQuit()
{
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    const IProcessEngine *processEngine = engine();
    logLine('D', QStringLiteral("Quit waits for the saves under way: %1 file(s) in the saver%2")
                     .arg(saver.pendingFileCount())
                     .arg(processEngine && processEngine->hasSaveInThisProcess() ? QStringLiteral(", and here")
                                                                                  : QString()));
    m_quitWaitFailed = false;
    startSavesWait();
    startQuitWait();
}

void CMainWindow::startSavesWait()
{
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    m_quitWaitSaverEnded = false;
    if (!m_quitWaitTimer) {
        m_quitWaitTimer = new QTimer(this);
        m_quitWaitTimer->setSingleShot(true);
        connect(m_quitWaitTimer, &QTimer::timeout, this, &CMainWindow::onQuitWaitOver);
        connect(m_quitWaitTimer, &QTimer::timeout, this, &CMainWindow::onLeaveWaitOver);
        // After the other receivers of each save's last report.
        const auto lookAgain = [this]() {
            if (isQuitWaiting())
                QTimer::singleShot(0, this, &CMainWindow::onQuitWaitOver);
            lookAtLeaveWait();
        };
        connect(&saver, &CBackgroundSaver::backgroundProcessingFinished, this, lookAgain);
        connect(&saver, &CBackgroundSaver::saveEnded, this, lookAgain);
        connect(&saver, &CBackgroundSaver::imageSaveError, this,
                [this](const QFileInfo &, ApplicationCommand::SaveErrorCode error) {
                    if (isQuitWaiting() && error != ApplicationCommand::Canceled)
                        m_quitWaitFailed = true;
                });
        if (saver.client()) {
            // The saver stays for the next file: its end names the cause of a failure.
            connect(saver.client(), &Orvane_IPC_Protocol::CDataExchangeClientSide::daemonClosed, this, [this]() {
                if (isQuitWaiting() || m_leaveWaiting)
                    m_quitWaitSaverEnded = true;
            });
        }
    }
    m_quitWaitTimer->start(kQuitSaveTimeoutMs);
    // No input reaches the window while it waits; the event loop runs on.
    setEnabled(false);
    showSavesWait(true);
}

void CMainWindow::endSavesWait()
{
    setEnabled(true);
    showSavesWait(false);
}

void CMainWindow::showSavesWait(bool shown)
{
    if (!shown) {
        if (m_savesWaitLabel)
            m_savesWaitLabel->hide();
        return;
    }
    if (!m_savesWaitLabel) {
        m_savesWaitLabel = new QLabel(ui.centralWidget);
        m_savesWaitLabel->setObjectName(QStringLiteral("savesWaitLabel"));
        m_savesWaitLabel->setAlignment(Qt::AlignCenter);
        m_savesWaitLabel->setContentsMargins(0, 6, 0, 6);
        // Read while the window is disabled: its text keeps the enabled colour.
        QPalette palette = m_savesWaitLabel->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
        m_savesWaitLabel->setPalette(palette);
        const int strip = ui.verticalLayout_2->indexOf(ui.wBackgroundProgressWidget);
        ui.verticalLayout_2->insertWidget(strip < 0 ? ui.verticalLayout_2->count() : strip, m_savesWaitLabel);
    }
    m_savesWaitLabel->setText(tr("Waiting for your image to be saved…"));
    m_savesWaitLabel->show();
}

bool CMainWindow::waitForPictureSaves(const WayOut &again)
{
    IProcessEngine *processEngine = engine();
    if (!isStandalone() || !processEngine || !processEngine->hasSaveInFlight())
        return false;
    // A later request while it waits is the one carried on; the pictures
    // handed over with the one it replaces are not opened.
    if (m_leaveWaiting) {
        logLine('D', QStringLiteral("The way out that waits goes on with a later request"));
        m_leaveNotOpened += m_leaveHandOver;
    }
    m_leaveAgain = again;
    m_leaveHandOver = handedOverFiles();
    if (m_leaveWaiting)
        return true;
    logLine('D', QStringLiteral("Leaving the picture waits for its saves under way"));
    m_leaveWaiting = true;
    m_leaveFailedBefore = processEngine->failedSaveCount();
    startSavesWait();
    return true;
}

void CMainWindow::lookAtLeaveWait()
{
    if (m_leaveWaiting)
        QTimer::singleShot(0, this, &CMainWindow::onLeaveWaitOver);
}

void CMainWindow::onLeaveWaitOver()
{
    if (!m_leaveWaiting)
        return;
    IProcessEngine *processEngine = engine();
    const bool timedOut = !m_quitWaitTimer->isActive();
    if (!timedOut && processEngine && processEngine->hasSaveInFlight())
        return;
    m_quitWaitTimer->stop();
    m_leaveWaiting = false;
    const WayOut again = std::move(m_leaveAgain);
    m_leaveAgain = nullptr;
    QStringList notOpened = std::move(m_leaveNotOpened);
    m_leaveNotOpened.clear();
    const QStringList handedOver = std::move(m_leaveHandOver);
    m_leaveHandOver.clear();
    endSavesWait();
    const bool failed = timedOut || !processEngine || processEngine->failedSaveCount() > m_leaveFailedBefore;
    if (!failed) {
        logLine('D', QStringLiteral("The picture's saves are written: the way out goes on"));
        if (again) {
            m_leaveGoingOn = true;
            const auto goneOn = qScopeGuard([this] { m_leaveGoingOn = false; });
            again();
        }
        if (!notOpened.isEmpty())
            CMessageBox::warning(this, notOpenedText(notOpened), kBoxHeight);
        return;
    }
    // The picture stays, and what the failed save held is work to lose again.
    isWorkToLose();
    notOpened += handedOver;
    const QString reason = timedOut                 ? tr("Saving your image is taking too long.")
                           : m_quitWaitSaverEnded ? tr("The image saver stopped before your image was saved.")
                                                  : tr("Your image could not be saved.");
    logError(QStringLiteral("Leaving the picture refused: a save it waited for did not succeed (%1)")
                 .arg(timedOut ? QStringLiteral("timed out") : QStringLiteral("failed")));
    QString text = reason + QStringLiteral("\n") + tr("The picture stays open so that no work is lost.");
    if (!notOpened.isEmpty()) {
        logError(QStringLiteral("Handed over and not opened: ") + notOpened.join(QStringLiteral(", ")));
        text += QStringLiteral("\n") + notOpenedText(notOpened);
    }
    CMessageBox::warning(this, text, kBoxHeight);
}

QString CMainWindow::notOpenedText(const QStringList &files)
{
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    return tr("Not opened: %1").arg(names.join(QStringLiteral(", ")));
}

void CMainWindow::dropLeaveWait()
{
    if (!m_leaveWaiting)
        return;
    logLine('D', QStringLiteral("A quit takes over from the way out that waited for the picture's saves"));
    m_leaveWaiting = false;
    m_leaveAgain = nullptr;
    // The pictures handed over meanwhile wait for the quit's outcome, as any
    // that come during it do: they open if the window stays.
    const QStringList handedOver = m_leaveNotOpened + m_leaveHandOver;
    m_leaveHandOver.clear();
    m_leaveNotOpened.clear();
    for (const QString &file : handedOver)
        m_app->onSingleApplicationMessageReceived(QString(), QStringList{file});
    if (m_quitWaitTimer)
        m_quitWaitTimer->stop();
    endSavesWait();
}

void CMainWindow::onQuitWaitOver()
{
    if (!isQuitWaiting() || m_quitWaitEnding)
        return;
    const bool timedOut = !m_quitWaitTimer->isActive();
    if (!timedOut && hasSavesUnderWay())
        return;
    m_quitWaitTimer->stop();
    endSavesWait();
    const bool saved = !timedOut && !m_quitWaitFailed;
    if (!saved) {
        // The work stays: the window remains open and the edit counts as
        // unsaved. The quit is under way until the user has read why.
        m_quitWaitEnding = true;
        isWorkToLose();
        QString reason;
        if (timedOut)
            reason = tr("Saving your image is taking too long.");
        else if (m_quitWaitSaverEnded)
            reason = tr("The image saver stopped before your image was saved.");
        else
            reason = tr("Your image could not be saved.");
        logError(QStringLiteral("Quit refused: a save it waited for did not succeed (%1)")
                     .arg(timedOut ? QStringLiteral("timed out") : QStringLiteral("failed")));
        CMessageBox::warning(this,
                             reason + QStringLiteral("\n") + tr("The window stays open so that no work is lost."),
                             kBoxHeight);
        m_quitWaitEnding = false;
    }
    endQuitWait(saved);
}

bool CMainWindow::isQuitEnabled() const
{
    return ui.action_Exit->isEnabled() && !m_savingHere;
}

bool CMainWindow::hasWorkToLose() const
{
    return isToolOpen() || CBaseMainWindow::hasWorkToLose()
           || (isStandalone() && hasSavesUnderWay());
}

void CMainWindow::setupBackgroundSaving()
{
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    saver.setupProgressWidget(ui.wBackgroundProgressWidget);
    if (QObject *statistics = abnormalTerminationReceiver(m_app))
        saver.setStatisticHandler(statistics);
    connect(&saver, &CBackgroundSaver::imageSaveComplete, this, &CMainWindow::onImageSaveComplete);
    connect(&saver, &CBackgroundSaver::imageSaveError, this, &CMainWindow::onImageSaveError);
    // A cancelled save no longer holds its edit: the mark shows it at once.
    connect(&saver, &CBackgroundSaver::cancelRequested, this, &CMainWindow::onEngineParametersChanged);
    connect(&saver, &CBackgroundSaver::backgroundProcessingFinished, this, &CMainWindow::lookAtSavesUnderWay);
    connect(&saver, &CBackgroundSaver::saveEnded, this, &CMainWindow::lookAtSavesUnderWay);
}

void CMainWindow::onImageSaveComplete(QFileInfo inputFile, QFileInfo outputFile)
{
    logLine('D', QStringLiteral("BackgroundSaver imageSaveComplete: %1 %2")
                     .arg(inputFile.absoluteFilePath(), outputFile.absoluteFilePath()));
    // Counted only now that the file is on disk, and never waited for.
    reportImageSaved(outputFile.filePath());
}

void CMainWindow::onImageSaveError(QFileInfo file, ApplicationCommand::SaveErrorCode error)
{
    logLine('D', QStringLiteral("BackgroundSaver imageSaveError: %1 %2").arg(file.absoluteFilePath()).arg(int(error)));
    if (m_discardingPendingSaves)
        return;
    // Reported while the save is being handed over: the saver refused it.
    if (m_handingOverSave)
        m_handOverFailed = true;
}

void CMainWindow::onMakeImageSaverCrash()
{
    CBackgroundSaver::instance().crashDaemon();
}

#include "MainWindowSave.moc"
