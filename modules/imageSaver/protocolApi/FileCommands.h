#pragma once

#include "ApplicationCommand.h"

namespace Orvane {
class Dictionary;
}

namespace ApplicationCommand {

// A command about files: carries the output options.
class CBaseFileCommand : public CApplicationCommand
{
public:
    using CApplicationCommand::CApplicationCommand;
    CBaseFileCommand(const QString &id, int jpegQuality, bool tiff8Bit, bool tiffCompression);
};

// Adds one image's correction dictionary as "Dictionary" text.
class CBaseSingleFileCommand : public CBaseFileCommand
{
public:
    using CBaseFileCommand::CBaseFileCommand;
    CBaseSingleFileCommand(const QString &id, int jpegQuality, bool tiff8Bit, bool tiffCompression,
                           const Orvane::Dictionary &dictionary);

    // The dictionary read back; empty for an empty or unreadable text.
    Orvane::Dictionary dictionary() const;

    // Lua text of one variable "Dictionary"; empty for a dictionary without entries.
    static QString dictionaryToText(const Orvane::Dictionary &dictionary);
    static Orvane::Dictionary dictionaryFromText(const QString &text);
};

class CFileProcessCommand : public CBaseSingleFileCommand
{
public:
    explicit CFileProcessCommand(const MessagePointer &message);
    CFileProcessCommand(int jpegQuality, bool tiff8Bit, bool tiffCompression, const Orvane::Dictionary &dictionary,
                        const QString &inputFileName, const QString &outputFileName, const QString &cafFileName,
                        const QString &originalExifFileName, bool mayReplaceOutput = false);
    static QString id();
};

} // namespace ApplicationCommand
