#pragma once
// The files of the saving batches on screen that could not be written, by
// reason, and the files cancelled meanwhile (whose later errors are ignored).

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

    void addError(const QFileInfo &file, ApplicationCommand::SaveErrorCode code);
    // The file was saved after all: every earlier error of it goes.
    void removeSavedFile(const QFileInfo &file);
    void clear();
    int count() const;
    bool isErrorExist() const;

    // Ascending code; within a code the most recent first.
    const QMultiMap<ApplicationCommand::SaveErrorCode, QFileInfo> &errors() const { return m_errors; }
    const QList<QFileInfo> &cancelledFiles() const { return m_cancelled; }

signals:
    void errorsChanged();

private:
    QMultiMap<ApplicationCommand::SaveErrorCode, QFileInfo> m_errors;
    QList<QFileInfo> m_cancelled;
};
