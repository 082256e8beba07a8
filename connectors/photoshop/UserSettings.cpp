/*
 * Looks up single keys in an INI-style text file and turns one of them into a language.
 * userSettingsPath finds the file, readUserSetting scans it line by line and cleans the value with
 * trimmed and unquoted, and interfaceLanguage maps the number it gets. Nothing is cached, so a
 * changed file counts at the next call.
 */
#include "UserSettings.h"

#include <cstdlib>
#include <fstream>

namespace {

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Qt writes a text with characters it must protect between double quotes,
// with backslash escapes.
std::string unquoted(const std::string &value)
{
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        // The bound keeps the closing quote from being taken as an escaped character. In the text
        // "a\nb", quotes included, the backslash is at index 2 of 6 characters; 2 + 2 < 6 holds,
        // so the n becomes a line break.
        if (c == '\\' && i + 2 < value.size()) {
            c = value[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string userSettingsPath()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative path is passed over in favour of HOME.
    if (config && *config == '/') {
        folder = config;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !*home)
            return std::string();
        folder = std::string(home) + "/.config";
    }
    return folder + "/Orvane Labs/lnvo3/Data.plist";
}

bool readUserSetting(const std::string &key, std::string *value)
{
    const std::string path = userSettingsPath();
    if (path.empty())
        return false;
    std::ifstream in(path);
    std::string line;
    bool general = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Another section header switches this off again, so a key of the same name there is
            // not found.
            general = line == "[General]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!general || equals == std::string::npos || trimmed(line.substr(0, equals)) != key)
            continue;
        // The split is at the first equals sign, so the value may contain more of them. A null
        // `value` just asks whether the key exists.
        if (value)
            *value = unquoted(trimmed(line.substr(equals + 1)));
        return true;
    }
    return false;
}

InterfaceLanguage interfaceLanguage()
{
    std::string text;
    if (!readUserSetting("OrvaneAppLanguage", &text) || text.empty())
        return InterfaceLanguage::English;
    char *end = nullptr;
    const long code = std::strtol(text.c_str(), &end, 10);
    // Text left over after the digits spoils the whole value: "1031x" gives English, not German.
    if (*end != '\0')
        return InterfaceLanguage::English;
    switch (code) {
    case 1036: return InterfaceLanguage::French;
    case 1031: return InterfaceLanguage::German;
    case 1041: return InterfaceLanguage::Japanese;
    default: return InterfaceLanguage::English;
    }
}
