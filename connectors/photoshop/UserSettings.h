#pragma once

// Reads the per-user settings store, "<XDG config>/Orvane Labs/lnvo3/Data.plist",
// which the main program and the installer write in Qt's INI form with their
// top-level keys under "[General]". The connector links no Qt, so this small
// reader takes its place; it only reads.

#include <string>

// The store's path, "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string userSettingsPath();
// The text of a top-level key (quotes and escapes removed); false when the
// store or the key is missing.
bool readUserSetting(const std::string &key, std::string *value);

// The interface language the installer stored under "OrvaneAppLanguage".
enum class InterfaceLanguage { English, French, German, Japanese };
InterfaceLanguage interfaceLanguage();
