#pragma once
// Shared by the tests that run the real main window: a watcher that closes
// every dialog as it shows, so no test waits on a modal loop, and keeps the
// dialog's texts for the test to check.
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

namespace WindowTestSupport {

class CShownDialogs : public QObject
{
public:
    // A dialog of the class `spared` (a test drives it itself) is left open.
    explicit CShownDialogs(const char *spared = nullptr) : m_spared(spared)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CShownDialogs() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = event->type() == QEvent::Show ? qobject_cast<QDialog *>(watched) : nullptr;
        if (!dialog || (m_spared && dialog->inherits(m_spared)))
            return false;
        QStringList parts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            parts << label->text();
        texts << parts.join(QLatin1Char(' '));
        // Closed once its own show has finished.
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard] {
            if (guard)
                guard->reject();
        });
        return false;
    }

    // One entry a dialog: its labels' texts, joined by spaces.
    QStringList texts;

private:
    const char *m_spared;
};

} // namespace WindowTestSupport
