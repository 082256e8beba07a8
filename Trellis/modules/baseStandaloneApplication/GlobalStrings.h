#pragma once

// The program's shared user-interface strings; here the filter texts of the
// file dialogs, "Description (*.a *.b)", built from the engine's format table.
// Several filters are joined by ";;" by the caller. GUI thread.

#include <OrvaneFramework/OrvaneTypes.h>

#include <QtCore/QString>

class CGlobalStrings
{
public:
    // "Image files", translated: the open dialog's filter description.
    QString imageFiles() const;
    // Null (with an assertion) when either input is empty.
    QString buildFilter(const QString &description, const QString &patterns) const;
    // "<name> Image files (*.ext ...)" of one engine format; null for a code
    // without extensions.
    QString formatFilter(Orvane::FileFormat format) const;
};

extern const CGlobalStrings g_globalStrings;
