#include "TestDialogDismisser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <cstdio>

namespace {

class CDialogDismisser : public QObject
{
public:
    using QObject::QObject;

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
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard]() {
            if (guard)
                guard->reject();
        });
        return false;
    }
};

} // namespace

void installTestDialogDismisser(QCoreApplication *application)
{
    if (qEnvironmentVariableIsEmpty("LNVO3_TEST_DISMISS_DIALOGS"))
        return;
    application->installEventFilter(new CDialogDismisser(application));
}
