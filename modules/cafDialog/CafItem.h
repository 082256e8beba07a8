#pragma once
// One row of the optical-module selection dialog: a radio button, the module
// name, its installation state and, while its module downloads, the
// progress. The last row of the dialog is a fixed choice without a state.

#include <QtWidgets/QWidget>

class QLabel;
class QRadioButton;
class CCafDownloadProgressWidget;

class CCafItem : public QWidget
{
    Q_OBJECT
public:
    enum State { CafInstalled = 0, CafToBeInstalled = 1, CafToBeUpdated = 2, CafFixedChoice = 3 };

    // A module row settles its own state from the module folder.
    CCafItem(const QString &cafId, const QString &name, bool fixedChoice, int state, QWidget *parent = nullptr);

    QString name() const;
    QString cafId() const { return m_cafId; }
    int state() const { return m_state; }
    bool isChecked() const;
    void click();
    // Emits nothing.
    void setChecked(bool checked);
    QString stateText() const;
    CCafDownloadProgressWidget *downloadProgress() const { return m_downloadProgress; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void itemSelected(CCafItem *item);
    void cancelDownload(const CCafItem &item);

public slots:
    void onProgressChanged(const QString &downloadID, qint64 downloaded, qint64 total);
    void hideProgress();

private slots:
    void onButtonToggled(bool checked);
    void onCancelDownloadClicked();

private:
    // Gives the name what the row leaves it, so the state and the download
    // controls stay inside the row; a name too long for it is elided.
    void fitName();

    QRadioButton *m_radioButton = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_stateLabel = nullptr;
    CCafDownloadProgressWidget *m_downloadProgress = nullptr;
    int m_state;
    QString m_cafId;
    QString m_name;
};
