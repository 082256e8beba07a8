#pragma once
// The popup above the strip's error link: the failed files of the batches on
// screen, grouped by reason, with a pointer at its bottom edge. It follows
// the collection while open and deletes itself when closed.

#include <QtCore/QPoint>
#include <QtGui/QPen>
#include <QtWidgets/QWidget>

#include <memory>

class ErrorCollection;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class CErrorDialog : public QWidget
{
    Q_OBJECT
public:
    explicit CErrorDialog(ErrorCollection *errorCollection);
    ~CErrorDialog() override;

    // The reason text of a code, after "… couldn't be saved as ".
    static QString reasonText(int code);

    // The point the pointer aims at, global; set before show().
    QPoint m_anchor;

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onErrorsChanged();

private:
    void buildForm();
    void fillList();
    void sizeAndPlace();

    ErrorCollection *m_errorCollection;
    int m_arrowSize = 10;
    QPen m_pen;
    QWidget *m_body = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QToolButton *m_closeButton = nullptr;
};
