#include "ErrorCollection.h"

#include <Log.h>

#include <QtCore/QDir>

namespace Cmd = ApplicationCommand;

namespace {
// By path: QFileInfo's own equality takes any two missing files for the same one.
bool samePath(const QFileInfo &a, const QFileInfo &b)
{
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}
} // namespace

ErrorCollection::ErrorCollection(QObject *parent)
    : QObject(parent)
{
}

void ErrorCollection::addError(const QFileInfo &file, Cmd::SaveErrorCode code, const QFileInfo &output)
{
    ASSERT(code != Cmd::NoError);
    if (code == Cmd::Canceled) {
        m_cancelled.append({code, file, output});
        return;
    }
    // Only a report of the cancelled output itself; another save of that input that fails is
    // an error of its own.
    for (const Error &cancelled : qAsConst(m_cancelled)) {
        if (cancelled.input == file
            && (cancelled.output.filePath().isEmpty() || output.filePath().isEmpty() || samePath(cancelled.output, output)))
            return;
    }
    m_errors.append({code, file, output});
    emit errorsChanged();
}

void ErrorCollection::removeSavedFile(const QFileInfo &file, const QFileInfo &output)
{
    // Every code but Canceled (which never stands here): a save that worked leaves no earlier
    // error of that output standing. Another output of the same input is another file.
    const bool anyOutput = output.filePath().isEmpty();
    for (auto it = m_errors.begin(); it != m_errors.end();) {
        if (it->input == file && (anyOutput || it->output.filePath().isEmpty() || samePath(it->output, output)))
            it = m_errors.erase(it);
        else
            ++it;
    }
    emit errorsChanged();
}

void ErrorCollection::clear()
{
    m_errors.clear();
    m_cancelled.clear();
    emit errorsChanged();
}

int ErrorCollection::count() const
{
    return m_errors.size();
}

bool ErrorCollection::isErrorExist() const
{
    return !m_errors.isEmpty();
}

QMultiMap<Cmd::SaveErrorCode, QFileInfo> ErrorCollection::errors() const
{
    QMultiMap<Cmd::SaveErrorCode, QFileInfo> byCode;
    // QMultiMap::insert puts the newest of a key first.
    for (const Error &error : m_errors)
        byCode.insert(error.code, error.input);
    return byCode;
}
