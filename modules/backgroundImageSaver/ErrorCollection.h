#pragma once
// The files of the saving batches on screen that could not be written, by
// reason, and the files cancelled meanwhile (whose later errors of the same
// output are ignored).

#include <ApplicationCommand.h>

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>

class ErrorCollection : public QObject
{
    Q_OBJECT
public:
    explicit ErrorCollection(QObject *parent = nullptr);

    // `output`: the file that could not be written; empty when the saver did not say.
    void addError(const QFileInfo &file, ApplicationCommand::SaveErrorCode code, const QFileInfo &output = QFileInfo());
    // `output` of `file` was saved after all: every earlier error of that output goes. An
    // error without its output goes with any save of its input, as does every error of the
    // input when the saved output is not known.
    void removeSavedFile(const QFileInfo &file, const QFileInfo &output = QFileInfo());
    void clear();
    int count() const;
    bool isErrorExist() const;

    // The inputs by ascending code; within a code the most recent first.
    QMultiMap<ApplicationCommand::SaveErrorCode, QFileInfo> errors() const;

signals:
    void errorsChanged();

private:
    struct Error
    {
        ApplicationCommand::SaveErrorCode code;
        QFileInfo input;
        QFileInfo output;
    };
    // In the order received.
    QList<Error> m_errors;
    QList<Error> m_cancelled;
};
