/*
 * Defines the constructors and ids of the report and request commands through one macro, as they
 * differ in name only. The default constructor starts a new message under the class's id, while
 * the other wraps a message that already exists. Neither sets a parameter.
 */
#include "ReportCommands.h"

namespace ApplicationCommand {

// #Name turns the class name itself into the id, so CQuitCommand has the id "CQuitCommand".
// Renaming a class therefore changes its id in messages, and both ends of the link must agree on
// it.
#define LNVO3_DEFINE_COMMAND(Name)                                                                                   \
    Name::Name()                                                                                                     \
        : CApplicationCommand(id(), newMessage(id()))                                                               \
    {                                                                                                                \
    }                                                                                                                \
    Name::Name(const MessagePointer &message)                                                                        \
        : CApplicationCommand(id(), message)                                                                         \
    {                                                                                                                \
    }                                                                                                                \
    QString Name::id() { return QStringLiteral(#Name); }

LNVO3_DEFINE_COMMAND(CFileProcessingStartedCommand)
LNVO3_DEFINE_COMMAND(CProcessingProgressCommand)
LNVO3_DEFINE_COMMAND(CFileProcessingFinishedCommand)
LNVO3_DEFINE_COMMAND(CQuitCommand)
LNVO3_DEFINE_COMMAND(CCrashCommand)
LNVO3_DEFINE_COMMAND(CCancelPendingTasksCommand)
LNVO3_DEFINE_COMMAND(CSaveApprovedCommand)

#undef LNVO3_DEFINE_COMMAND

} // namespace ApplicationCommand
