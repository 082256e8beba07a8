#pragma once

// Hand-over of command-line arguments to a program started without any.
//
// The waiting program listens on a per-user local socket in the runtime folder
// ($XDG_RUNTIME_DIR, mode 0700, or the short private stand-in of
// CStorageLocation::privateSocketFolder where the socket's path would not
// fit), accepting only peers of its own user. To a
// peer that connects it announces a token; the peer writes the arguments into
// the file <runtime folder>/<token> (UTF-8, each argument followed by "\n";
// a file name's bytes as they are, UTF-8 or not)
// and replies with that path. The file is taken only as a regular file, not a
// symbolic link, owned by the user, in the runtime folder; it is deleted after
// reading. Of the arguments, only files and the options a host plug-in sends
// are kept (see handedOverArguments); test scripts in particular are never
// taken from another process. A listener takes at most one arguments file.
//
// Wire lines (UTF-8, each ended by "\n"):
//   program -> peer: "APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3 <token>"
//   peer -> program: "CMD_LINE_ARGSlnvo3 <path of the arguments file>"
//
// Everything runs on the GUI thread; the hand-over is taken while its event
// loop runs. Build it after the application object.

#include "utilsDll_global.h"

#include <QtCore/QStringList>

#include <list>
#include <memory>
#include <string>

class CApplicationParametersListener;

// The options of the main program's command line that take a value, without
// "--". The program's parser and the hand-over filter both read this list.
UTILSDLL_EXPORT const QStringList &programOptionNames();

// One item of the main program's command line as its parser reads it: an
// argument that does not start with "--" is a file, unless an option waits for
// its value; "--name=value" or "--name value" is an option of
// programOptionNames() (without a value when the next argument starts with
// "--" or there is none); any other "--" argument is an unknown option, which
// the program takes as a file too. `source` holds the arguments it was read from.
struct UTILSDLL_EXPORT ProgramArgument
{
    enum class Kind { File, Option, UnknownOption };
    Kind kind = Kind::File;
    QString name;  // options only, without "--"
    QString value; // options with a value; the file's text for a file
    bool hasValue = false;
    QStringList source;
};
UTILSDLL_EXPORT QList<ProgramArgument> splitProgramArguments(const QStringList &arguments);

class UTILSDLL_EXPORT CApplicationParametersHandler_Abstract
{
public:
    // Listens only when argc is 1 (no argument besides the program path).
    CApplicationParametersHandler_Abstract(int argc, char **argv);
    virtual ~CApplicationParametersHandler_Abstract();

    // The program path followed by the handed-over arguments; empty until some arrive.
    const QStringList &receivedArguments() const;
    // Stops listening: nothing handed over later is taken.
    void onArgumentsProcessed() const;
    // Replaces the received list by the program path and these arguments, in
    // the file-name encoding (UTF-8; a byte that is not UTF-8 stays that byte).
    void onApplicationCommandLineArgumentsReceived(const std::list<std::string> &arguments);
    // True while a peer that was given the token has not replied yet (nor gone away).
    bool isHandOverUnderway() const;

    // The folder that holds the listening socket and the arguments files; empty
    // when the user has no private folder for them.
    static QString handOverFolder();
    // Full path of the listening socket.
    static QString handOverSocketPath();
    // The arguments that a hand-over may carry: files and the options
    // "plugin-name", "process-image", "exit-code-file", "batch-mode",
    // "session" and "select-preset" with their values. Every other option is
    // dropped with its value, and so is an option left without one: the
    // arguments are split by the program's own parser (splitProgramArguments),
    // so a kept file is never taken as the value of another option.
    static QStringList handedOverArguments(const QStringList &arguments);

protected:
    // Called on the GUI thread right after a hand-over replaced receivedArguments().
    virtual void onArgumentsHandedOver() {}

private:
    friend class CApplicationParametersListener;
    CApplicationParametersHandler_Abstract(const CApplicationParametersHandler_Abstract &) = delete;
    CApplicationParametersHandler_Abstract &operator=(const CApplicationParametersHandler_Abstract &) = delete;

    std::unique_ptr<CApplicationParametersListener> m_listener;
    QStringList m_receivedArguments;
};
