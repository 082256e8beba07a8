#pragma once

#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace IPC {
class CProtocolData;
}

namespace ApplicationCommand {

// Parameter keys shared by both programs.
namespace Keys {
extern const QString InputFileName;
extern const QString OutputFileName;
extern const QString CafFileName;
extern const QString OriginalExifFileName;
extern const QString Tiff8BitBool;
extern const QString TiffCompressionBool;
extern const QString JpegQuality;
extern const QString Dictionary;
extern const QString ErrorCode;
extern const QString ProgressCount;
extern const QString ProcessedCount;
extern const QString TotalCount;
// Bool of a file-process command: the user agreed to replace a file at the output. Absent: false,
// a file found there is never replaced.
extern const QString MayReplaceOutput;
} // namespace Keys

// The value of "ErrorCode"; 0 is success.
enum SaveErrorCode : int {
    NoError = 0,
    InputFileNotFound = 1,
    OutputFileExists = 2,
    NotEnoughSpace = 3,
    OutputFolderWriteProtected = 4,
    OutputFolderNotFound = 5,
    ProcessingError = 6,
    Canceled = 7
};

// A typed view over one protocol message, identified by the message id.
// Receivers tell the classes apart with dynamic_cast.
class CApplicationCommand
{
public:
    using MessagePointer = QSharedPointer<IPC::CProtocolData>;

    // Reports a null message or one whose id is not `id`; built in every case.
    CApplicationCommand(const QString &id, const MessagePointer &message);
    virtual ~CApplicationCommand();

    // Numbers come back as doubles: read them with toInt()/toDouble().
    void setParameter(const QString &key, const QVariant &value);
    QVariant parameter(const QString &key) const;

    const MessagePointer &message() const { return m_message; }
    // The bytes to send.
    QByteArray toByteArray() const;

protected:
    // A fresh message with this id.
    static MessagePointer newMessage(const QString &id);

private:
    MessagePointer m_message;
};

using CommandFactory = CApplicationCommand *(*)(const CApplicationCommand::MessagePointer &);

// Fills the table of the eight commands once; later calls do nothing.
void registerCommandFactories();
int registeredCommandCount();
// A new command for a received message, or null for an unknown id; the caller owns it.
CApplicationCommand *createCommand(const CApplicationCommand::MessagePointer &message);

} // namespace ApplicationCommand
