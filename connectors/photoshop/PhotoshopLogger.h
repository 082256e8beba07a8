#pragma once

// The connector's plain text log, one file per name:
// "<XDG data>/Orvane_Labs/Orvane Lineavo 3/Logs/PhotoshopPluginLog-<name>.log",
// beside the main program's own logs. Each line is "<seconds since 1970>: "
// + the text + "\n", flushed at once. The Logs folder is never created: when
// it is missing the logger drops every line, and logging never fails a run.
//
// Thread-safe: the host's thread and the connector's worker write to the same
// logger, and a recursive lock keeps each line whole.

#include "ConnectorExport.h"

#include <cstdio>
#include <mutex>
#include <string>

class LNVO3_CONNECTOR_EXPORT PhotoshopLogger
{
public:
    // Opens the file, truncating an earlier one, and writes the opening line.
    explicit PhotoshopLogger(const std::string &name);
    // Writes the closing line.
    ~PhotoshopLogger();
    PhotoshopLogger(const PhotoshopLogger &) = delete;
    PhotoshopLogger &operator=(const PhotoshopLogger &) = delete;

    // One line each; a line feed inside is written unchanged.
    void put(const std::string &text);
    void put(const std::wstring &text);

    const std::string &name() const { return m_name; }
    bool isWriting() const { return m_file != nullptr; }

    // A new logger owned by the caller, or null when `force` is false and
    // logging is not switched on.
    static PhotoshopLogger *create(const std::string &name, bool force);

private:
    std::string m_name;
    std::FILE *m_file = nullptr;
    std::recursive_mutex m_lock;
};

// Whether "OrvanePSPlugInLogEnabled" of the per-user settings store is "1".
LNVO3_CONNECTOR_EXPORT bool isPhotoshopLoggerEnabled();
// The log file of that name; "" when there is no per-user data folder.
LNVO3_CONNECTOR_EXPORT std::string getLogFilePath(const std::string &name);
