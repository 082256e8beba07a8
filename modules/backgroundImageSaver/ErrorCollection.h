#pragma once
// The saves of the saving batches on screen that could not be written, by
// reason. Each is kept by its save's id: a cancelled save's later failure is
// no error of its own, and another save of the same files is another save.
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

    // `output`: the file that could not be written; empty when the saver did not say. `id`: the
    // save's; 0 stands for a save of its own that nothing later refers to.
    void addError(const QFileInfo &file, ApplicationCommand::SaveErrorCode code, const QFileInfo &output = QFileInfo(),
                  quint64 id = 0);
    // The save `id` was written after all (a cancelled one the saver finished): its error goes.
    void removeSavedFile(const QFileInfo &file, const QFileInfo &output = QFileInfo(), quint64 id = 0);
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
        quint64 id;
    };
    // In the order received.
    QList<Error> m_errors;
    // The ids of the saves reported cancelled.
    QList<quint64> m_cancelled;
};
