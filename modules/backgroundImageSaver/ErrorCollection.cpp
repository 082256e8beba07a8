#include "ErrorCollection.h"

#include <Log.h>

namespace Cmd = ApplicationCommand;

ErrorCollection::ErrorCollection(QObject *parent)
    : QObject(parent)
{
}

void ErrorCollection::addError(const QFileInfo &file, Cmd::SaveErrorCode code)
{
    ASSERT(code != Cmd::NoError);
    if (code == Cmd::Canceled) {
        m_cancelled.append(file);
        return;
    }
    if (m_cancelled.contains(file))
        return;
    // QMultiMap::insert puts the newest of a key first.
    m_errors.insert(code, file);
    emit errorsChanged();
}

void ErrorCollection::removeSavedFile(const QFileInfo &file)
{
    // Every code but Canceled: a save that worked leaves no earlier error standing.
    for (const Cmd::SaveErrorCode code : {Cmd::InputFileNotFound, Cmd::OutputFileExists, Cmd::NotEnoughSpace,
                                          Cmd::OutputFolderWriteProtected, Cmd::OutputFolderNotFound,
                                          Cmd::ProcessingError})
        m_errors.remove(code, file);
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
    ASSERT(!m_errors.contains(Cmd::Canceled));
    return m_errors.size();
}

bool ErrorCollection::isErrorExist() const
{
    ASSERT(!m_errors.contains(Cmd::Canceled));
    return !m_errors.isEmpty();
}
