#include "ErrorCollection.h"

#include <Log.h>

namespace Cmd = ApplicationCommand;

ErrorCollection::ErrorCollection(QObject *parent)
    : QObject(parent)
{
}

void ErrorCollection::addError(const QFileInfo &file, Cmd::SaveErrorCode code, const QFileInfo &output, quint64 id)
{
    ASSERT(code != Cmd::NoError);
    if (code == Cmd::Canceled) {
        if (id != 0)
            m_cancelled.append(id);
        return;
    }
    // Only the cancelled save's own late report; any other save that fails is an error of its
    // own, whatever files it names.
    if (id != 0 && m_cancelled.contains(id))
        return;
    m_errors.append({code, file, output, id});
    emit errorsChanged();
}

void ErrorCollection::removeSavedFile(const QFileInfo &, const QFileInfo &, quint64 id)
{
    if (id == 0)
        return;
    for (auto it = m_errors.begin(); it != m_errors.end();) {
        if (it->id == id)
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
