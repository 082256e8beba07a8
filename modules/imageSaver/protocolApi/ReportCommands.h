#pragma once

#include "ApplicationCommand.h"

namespace ApplicationCommand {

// Reports of the saver, created empty and filled with setParameter.
#define LNVO3_DECLARE_COMMAND(Name)                                                                                  \
    class Name : public CApplicationCommand                                                                          \
    {                                                                                                                \
    public:                                                                                                          \
        Name();                                                                                                      \
        explicit Name(const MessagePointer &message);                                                               \
        static QString id();                                                                                         \
    };

LNVO3_DECLARE_COMMAND(CFileProcessingStartedCommand)
LNVO3_DECLARE_COMMAND(CProcessingProgressCommand)
LNVO3_DECLARE_COMMAND(CFileProcessingFinishedCommand)

// Requests of the main program, without parameters.
LNVO3_DECLARE_COMMAND(CQuitCommand)
LNVO3_DECLARE_COMMAND(CCrashCommand)
LNVO3_DECLARE_COMMAND(CCancelPendingTasksCommand)
// Registered in both programs; sent by neither.
LNVO3_DECLARE_COMMAND(CSaveApprovedCommand)

#undef LNVO3_DECLARE_COMMAND

} // namespace ApplicationCommand
