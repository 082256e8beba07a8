#pragma once

// The file browser's one-line folder breadcrumb: /Users / me / Pictures, each
// folder name a segment that changes colour under the mouse. A click emits
// the file URL of that folder, but only of an existing directory, since the
// receiver hands it to the system's open service. A path wider than the
// offered space is shortened in the middle with "…", and a click on such a
// segment finds the real folder in the full path. GUI thread only.

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>

class CFolderPathCtrl : public QWidget
{
    Q_OBJECT
public:
    struct FolderPathSegment
    {
        QString text; // as displayed, perhaps with "…"
        int left = 0; // first and last x of the text, inclusive
        int right = 0;
    };

    explicit CFolderPathCtrl(QWidget *parent = nullptr);
    ~CFolderPathCtrl() override;

    // Shows `path` within `maxWidth` pixels (50 at least for the text); a
    // relative path is made absolute first. The widget's size is fixed to the text.
    void setPath(const QString &path, int maxWidth);
    // Shows a plain text instead of a folder: no path, no segments, no tooltip.
    void showText(const QString &text);

    QString displayText() const;
    QString folderPath() const;
    QList<FolderPathSegment> segments() const;

    // " / ": the directory separator framed by blanks.
    static QString separatorText();

signals:
    void linkActivated(const QUrl &u);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int segmentAt(int x) const;
    void activateFolder(const QString &folder);

    struct Private;
    std::unique_ptr<Private> d;
};
