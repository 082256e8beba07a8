#pragma once

// What the connector needs to know about its installation and its process.
// The installation plays the part of the main program's bundle: the folder
// above the library's own lib/ folder, with bin/OrvaneLineavo3 in it. That
// holds in the install tree and in the build tree alike; PATH is never used.

#include "ConnectorExport.h"

#include <string>

// The main program's bundle identifier.
extern const char *const kMainBundleIdentifier;
// The main program inside its bundle.
extern const char *const kMainProgramRelativePath;

// The bundle with that identifier, "" when this process knows none: only the
// main program's is known, when its program is there beside the library.
LNVO3_CONNECTOR_EXPORT std::string MacOSGetBundlePath(const std::string &identifier);
LNVO3_CONNECTOR_EXPORT std::string MacOSGetMainBundlePath();
// The current process's name, "" when it cannot be told.
LNVO3_CONNECTOR_EXPORT std::string MacOSCurrentProcessName();

// The folder above the one that holds this library, "" when unknown.
std::string connectorInstallationFolder();
