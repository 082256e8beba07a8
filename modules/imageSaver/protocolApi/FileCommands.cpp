/*
 * Builds the command messages that describe the saving of one image, with each argument stored
 * under its own parameter key. The constructors run as a chain: output options go in first, then
 * the correction dictionary, then the file names. The dictionary travels as Lua text, written by
 * dictionaryToText and turned back by dictionaryFromText on reading.
 */
#include "FileCommands.h"

#include <OrvaneFramework/LuaSerializer.h>
#include <OrvaneFramework/Value.h>

namespace ApplicationCommand {

namespace {
// Writer and reader share this name: text written under another one would not be found again by
// dictionaryFromText.
const char kDictionaryVariable[] = "Dictionary";
constexpr Orvane::LuaSyntaxMode kSyntaxMode = 0;
} // namespace

CBaseFileCommand::CBaseFileCommand(const QString &id, int jpegQuality, bool tiff8Bit, bool tiffCompression)
    : CApplicationCommand(id, newMessage(id))
{
    setParameter(Keys::JpegQuality, jpegQuality);
    setParameter(Keys::Tiff8BitBool, tiff8Bit);
    setParameter(Keys::TiffCompressionBool, tiffCompression);
}

CBaseSingleFileCommand::CBaseSingleFileCommand(const QString &id, int jpegQuality, bool tiff8Bit,
                                               bool tiffCompression, const Orvane::Dictionary &dictionary)
    : CBaseFileCommand(id, jpegQuality, tiff8Bit, tiffCompression)
{
    setParameter(Keys::Dictionary, dictionaryToText(dictionary));
}

Orvane::Dictionary CBaseSingleFileCommand::dictionary() const
{
    return dictionaryFromText(parameter(Keys::Dictionary).toString());
}

QString CBaseSingleFileCommand::dictionaryToText(const Orvane::Dictionary &dictionary)
{
    if (dictionary.Count() == 0)
        return QString();
    std::string text;
    // A failed write gives the same empty text as a dictionary without entries, so the result
    // alone does not tell the two apart.
    if (!Orvane::LuaSerializer(kSyntaxMode).Write(kDictionaryVariable, Orvane::Value(dictionary), text))
        return QString();
    return QString::fromStdString(text);
}

Orvane::Dictionary CBaseSingleFileCommand::dictionaryFromText(const QString &text)
{
    if (text.isEmpty())
        return Orvane::Dictionary();
    Orvane::LuaSerializer serializer(kSyntaxMode);
    const Orvane::Value value = serializer.Read(Orvane::LuaName(kDictionaryVariable), text.toStdString());
    // Unreadable text ends as an empty dictionary, not as an error. Since the writer gives no text
    // for an empty dictionary, non-empty text with an empty result points to unreadable input.
    if (value.GetKind() != Orvane::kValueKindDictionary)
        return Orvane::Dictionary();
    return value.AsDictionary();
}

// Wraps an existing message and sets nothing, so the parameters stay as the message holds them.
CFileProcessCommand::CFileProcessCommand(const MessagePointer &message)
    : CBaseSingleFileCommand(id(), message)
{
}

CFileProcessCommand::CFileProcessCommand(int jpegQuality, bool tiff8Bit, bool tiffCompression,
                                         const Orvane::Dictionary &dictionary, const QString &inputFileName,
                                         const QString &outputFileName, const QString &cafFileName,
                                         const QString &originalExifFileName, bool mayReplaceOutput)
    : CBaseSingleFileCommand(id(), jpegQuality, tiff8Bit, tiffCompression, dictionary)
{
    setParameter(Keys::InputFileName, inputFileName);
    setParameter(Keys::OutputFileName, outputFileName);
    setParameter(Keys::CafFileName, cafFileName);
    setParameter(Keys::OriginalExifFileName, originalExifFileName);
    setParameter(Keys::MayReplaceOutput, mayReplaceOutput);
}

QString CFileProcessCommand::id()
{
    return QStringLiteral("CFileProcessCommand");
}

} // namespace ApplicationCommand
