#pragma once
// The saving status strip: "Saving image 3 of 7" with a striped progress
// bar, the remaining time and a Cancel button while a batch runs; "Done!",
// "Canceled!" or a "Show 2 errors" link at its end. Driven by the
// background saver; slides open and shut. GUI thread only.

#include <ApplicationCommand.h>

#include <QtCore/QFileInfo>
#include <QtWidgets/QWidget>

#include <memory>

class AnimatedProgressBar;
class CRemainingTimer;
class ErrorCollection;
class QLabel;
class QToolButton;

class CBackgroundSaverProgressWidget : public QWidget
{
    Q_OBJECT
public:
    enum LabelFlag : uint {
        LabelReuse = 1,
        LabelCanceled = 2,
        LabelDone = 4,
        LabelErrors = 8,
        LabelRemainingTime = 16
    };

    explicit CBackgroundSaverProgressWidget(QWidget *parent = nullptr);
    ~CBackgroundSaverProgressWidget() override;

    // One progress report of the saver; a total of 0 ends the batch.
    void onProgressChanged(int processedCount, int totalCount, double currentProgress);
    // How long the start display stands before the saver is started.
    static constexpr int kStartDisplayMs = 600;

    // Shows the strip before the saver starts; returns at once.
    void showStartingProgress();
    // The user cancelled: the end label says so and the total is 0 at once.
    void markCanceled();
    // Before the batch ends: "Canceled" stays only when a cancelled file was not written.
    void settleCanceled(bool anyNotWritten);

    ErrorCollection *errors() const { return m_errors; }
    bool isProcessing() const { return m_isProcessing; }
    int totalCount() const { return m_totalCount; }

signals:
    void cancelRequest();

public slots:
    // id: the save's (see ErrorCollection). A failure that comes while no batch is shown opens the
    // strip at its end, with the error link.
    void onImageSaveError(const QFileInfo &file, ApplicationCommand::SaveErrorCode error,
                          const QFileInfo &outputFile = QFileInfo(), quint64 id = 0);
    void onImageSaveComplete(const QFileInfo &inputFile, const QFileInfo &outputFile, quint64 id = 0);
    void onFilesAddedForProcessing(int count);
    void onLinkActivated(const QString &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void runHideAnimation();
    void updateErrorLabel(bool insideHide = false);

private:
    void buildForm();
    void retranslate();
    void updateStatusLabel(int state);
    void updateLabels(uint flags);
    void showProgress();
    // The end of a batch: bar full and still, Cancel hidden, the end label.
    void showBatchEnd();
    void syncStatusIcon();

    QLabel *m_statusLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    AnimatedProgressBar *m_progressBar = nullptr;
    QToolButton *m_doneButton = nullptr;
    QToolButton *m_cancelButton = nullptr;

    bool m_isProcessing = false;
    bool m_isCanceled = false;
    // Sliding shut (or shut by that slide) since the last batch.
    bool m_isHiding = false;
    ErrorCollection *m_errors;
    bool m_isErrorDialogShown = false;
    bool m_isErrorListSeen = false;
    int m_totalCount = 0;
    int m_processedCount = 0;
    std::unique_ptr<CRemainingTimer> m_remainingTimer;
    bool m_isLinkHovered = false;
    QString m_linkTemplate;
    int m_statusState = 3;
    uint m_labelFlags = 0;
};
