/*
 * Reaches the application through Qt's global instance; null before that exists.
 */
#include "IApplicationInterface.h"

#include <QtCore/QCoreApplication>

IApplicationInterface *applicationInterface()
{
    return qobject_cast<IApplicationInterface *>(QCoreApplication::instance());
}
