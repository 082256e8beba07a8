#pragma once
// The download part of a module row: received size, percentage, the bar and
// a cancel button.

#include <QtWidgets/QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class ProgressWidget;

class CCafDownloadProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CCafDownloadProgressWidget(QWidget *parent = nullptr);
    ~CCafDownloadProgressWidget() override;

    void setProgress(qint64 downloaded, qint64 total);

    struct Form
    {
        QGridLayout *gridLayout = nullptr;
        QLabel *lbDownloadedSize = nullptr;
        QLabel *lbDownloadedPart = nullptr;
        ProgressWidget *progressWidget = nullptr;
        QPushButton *cancelDownloadButton = nullptr;
    };
    const Form &form() const { return *m_ui; }

signals:
    void cancelDownload();

private:
    Form *m_ui;
};
