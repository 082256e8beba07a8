#pragma once
// File names are bytes. Qt 5 reads them, the command line and directory
// entries included, through the locale's codec, whose UTF-8 turns a byte that
// is not UTF-8 (a name made on another system, 0xFF 0xFE) into U+FFFD: the file
// cannot be opened again. This codec is UTF-8 that keeps each such byte as
// the lone surrogate U+DC80 to U+DCFF and writes it back as the same byte, so
// a name read from the system is always the name written back.

#include "utilsDll_global.h"

#include <QtCore/QTextCodec>

class UTILSDLL_EXPORT CFileNameCodec : public QTextCodec
{
public:
    // Makes it the locale codec when the locale's is UTF-8; call once, before
    // the first file name or argument is read. True when installed.
    static bool installForLocale();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;
};
