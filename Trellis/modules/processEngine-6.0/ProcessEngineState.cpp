// Undo state of the process engine.
#include "ProcessEngine.h"

QByteArray CProcessEngine::serialize()
{
    return QByteArray();
}

void CProcessEngine::deserialize(const QByteArray &, bool, const QString &) {}

bool CProcessEngine::isImageProcessingNeeded(const QByteArray &, const QByteArray &)
{
    return true;
}

QString CProcessEngine::getBeforeDictionary() const
{
    return QString();
}

QString CProcessEngine::getAfterDictionary() const
{
    return QString();
}
