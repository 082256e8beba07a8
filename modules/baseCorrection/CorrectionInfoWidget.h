#pragma once
// The message block a settings pane shows under its controls: a read-only
// text that grows with its content and a link under it. Starts hidden; the
// pane shows and hides it, writes the text and sets the link.
// GUI thread only.
#include <QtWidgets/QWidget>

#include <memory>

class LinkPainter;
class QTextEdit;

class CorrectionInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CorrectionInfoWidget(QWidget *parent = nullptr);
    ~CorrectionInfoWidget() override;

    QTextEdit *message() const;
    LinkPainter *link() const;

signals:
    void linkActivated();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
