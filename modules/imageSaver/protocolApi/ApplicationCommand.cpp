/*
 * Implements the typed commands that wrap protocol messages, and the table that turns a received
 * message into the right class. A sender gets a message from newMessage(), fills it with
 * setParameter() and serialises it with toByteArray(); a receiver passes its message to
 * createCommand(), which picks the class by message id. The table is filled once, on first need,
 * and only read afterwards.
 */
#include "ApplicationCommand.h"

#include "FileCommands.h"
#include "JSonProtocolData.h"
#include "Log.h"
#include "ReportCommands.h"

#include <QtCore/QHash>

#include <mutex>

namespace ApplicationCommand {

namespace Keys {
// These texts are the keys written into the messages, so changing one breaks the exchange with a
// program built with the old text.
const QString InputFileName = QStringLiteral("InputFileName");
const QString OutputFileName = QStringLiteral("OutputFileName");
const QString CafFileName = QStringLiteral("CafFileName");
const QString OriginalExifFileName = QStringLiteral("OriginalExifFileName");
const QString Tiff8BitBool = QStringLiteral("Tiff8BitBool");
const QString TiffCompressionBool = QStringLiteral("TiffCompressionBool");
const QString JpegQuality = QStringLiteral("JpegQuality");
const QString Dictionary = QStringLiteral("Dictionary");
const QString ErrorCode = QStringLiteral("ErrorCode");
const QString ProgressCount = QStringLiteral("ProgressCount");
const QString ProcessedCount = QStringLiteral("ProcessedCount");
const QString TotalCount = QStringLiteral("TotalCount");
const QString MayReplaceOutput = QStringLiteral("MayReplaceOutput");
} // namespace Keys

namespace {

// A function-local static is built on first call, so the table exists whenever a caller needs it,
// even during static initialisation.
QHash<QString, CommandFactory> &registry()
{
    static QHash<QString, CommandFactory> table;
    return table;
}

template <class Command>
CApplicationCommand *makeCommand(const CApplicationCommand::MessagePointer &message)
{
    return new Command(message);
}

template <class Command>
void add()
{
    // insert() replaces an existing entry: two classes with the same id would leave only the later
    // one, and registeredCommandCount() would be one lower.
    registry().insert(Command::id(), &makeCommand<Command>);
}

} // namespace

CApplicationCommand::CApplicationCommand(const QString &id, const MessagePointer &message)
    : m_message(message)
{
    ASSERT(message);
    // Passes for a null message, so that case is reported once, by the line above.
    ASSERT(!message || message->id() == id);
}

CApplicationCommand::~CApplicationCommand() = default;

CApplicationCommand::MessagePointer CApplicationCommand::newMessage(const QString &id)
{
    return MessagePointer(IPC::CJSonProtocolData::create(id));
}

void CApplicationCommand::setParameter(const QString &key, const QVariant &value)
{
    ASSERT(!key.isEmpty());
    // Without a message the value is dropped. With one, the change is seen by every holder of the
    // same shared pointer.
    if (m_message)
        m_message->setValue(key, value);
}

QVariant CApplicationCommand::parameter(const QString &key) const
{
    ASSERT(!key.isEmpty());
    if (!m_message)
        return QVariant();
    bool found = false;
    const QVariant value = m_message->value(key, &found);
    // Reports a key the message lacks; the caller still gets whatever value() returned.
    ASSERT(found);
    return value;
}

QByteArray CApplicationCommand::toByteArray() const
{
    return m_message ? m_message->toByteArray() : QByteArray();
}

void registerCommandFactories()
{
    static std::once_flag once;
    // Threads arriving together wait until the table is complete. Nothing in this block may call
    // createCommand() or registeredCommandCount(), which would enter the same once_flag again.
    std::call_once(once, [] {
        add<CQuitCommand>();
        add<CCrashCommand>();
        add<CCancelPendingTasksCommand>();
        add<CFileProcessCommand>();
        add<CFileProcessingStartedCommand>();
        add<CFileProcessingFinishedCommand>();
        add<CProcessingProgressCommand>();
        add<CSaveApprovedCommand>();
    });
}

int registeredCommandCount()
{
    registerCommandFactories();
    return registry().size();
}

CApplicationCommand *createCommand(const CApplicationCommand::MessagePointer &message)
{
    if (!message)
        return nullptr;
    const QString id = message->id();
    ASSERT(!id.isEmpty());
    registerCommandFactories();
    // For an unknown id, value() returns a null function pointer and adds no entry, unlike
    // operator[] on a non-const hash.
    const CommandFactory factory = registry().value(id);
    if (!factory) {
        OrvaneUtils::logError(QStringLiteral("Unknown protocol command ID: %1").arg(id));
        ASSERT_X(false, QStringLiteral("Please add your command"));
        return nullptr;
    }
    CApplicationCommand *command = factory(message);
    ASSERT(command);
    return command;
}

} // namespace ApplicationCommand
