/*
 * Watches the application's events for a dialog being shown, prints its label texts to standard
 * error and queues its closing. The answers form a queue: the first entry is tried on the dialog
 * and removed only when it fits. An entry that does not fit waits for a later dialog, while the
 * present one is rejected.
 */
#include "TestDialogDismisser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <cstdio>

namespace {

class CDialogDismisser : public QObject
{
public:
    CDialogDismisser(QObject *parent, QStringList answers) : QObject(parent), m_answers(std::move(answers)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog)
            return false;
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
        std::fprintf(stderr, "Dialog shown: %s\n", qPrintable(texts.join(QLatin1Char(' '))));
        std::fflush(stderr);
        // An empty string once the answers are used up, so further dialogs are rejected.
        const QString next = m_answers.value(0);
        const QString kind = next.section(QLatin1Char(':'), 0, 0);
        const bool byClass = next.contains(QLatin1Char(':'));
        // inherits() also matches derived classes: "accept:QDialog" fits any dialog.
        if (byClass && dialog->inherits(next.section(QLatin1Char(':'), 1).toLatin1().constData())) {
            m_answers.removeFirst();
            // Left open: the test closes it as a user would.
            if (kind == QLatin1String("keep"))
                return false;
            QPointer<QDialog> guard(dialog);
            // Runs from the event loop, after the show event has been handled; the guard is empty
            // if the dialog has gone by then.
            QTimer::singleShot(0, dialog, [guard]() {
                if (guard)
                    guard->accept();
            });
            return false;
        }
        QPointer<QAbstractButton> answer;
        if (!byClass && !next.isEmpty())
            answer = dialog->findChild<QAbstractButton *>(next);
        if (answer)
            m_answers.removeFirst();
        QPointer<QDialog> guard(dialog);
        // Without a matching button, or when the button has gone before the timer fires, the
        // dialog is rejected instead.
        QTimer::singleShot(0, dialog, [guard, answer]() {
            if (answer)
                answer->click();
            else if (guard)
                guard->reject();
        });
        return false;
    }

private:
    QStringList m_answers;
};

} // namespace

void installTestDialogDismisser(QCoreApplication *application)
{
    if (qEnvironmentVariableIsEmpty("LNVO3_TEST_DISMISS_DIALOGS"))
        return;
    const QStringList answers =
        qEnvironmentVariable("LNVO3_TEST_DIALOG_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    application->installEventFilter(new CDialogDismisser(application, answers));
}
