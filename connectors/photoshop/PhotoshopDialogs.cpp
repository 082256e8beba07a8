/*
 * Builds the contents of the connector's windows and hands them to the window layer. The texts are
 * put together afresh on each call, from the current interface language and the files found in the
 * installation, and a picture that is not there leaves an empty path. The progress dialog adds a
 * wait: exec blocks its thread on a condition variable until close, called from another thread,
 * clears the active flag under the shared mutex.
 */
#include "PhotoshopDialogs.h"

#include "ConnectorPlatform.h"
#include "ConnectorWindows.h"
#include "UserSettings.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

// Points at a local variable of exec, so the pointer must not be kept past the end of the wait.
std::atomic<ProgressWindow *> progressWindow {nullptr};

namespace {

const char *const kProductName = "Orvane Lineavo 3";

// Both lines of each language hold one %s for the product name, which withProductName fills in
// later; a new translation needs it too if the name is to appear.
struct ProgressTexts
{
    const char *firstLine;
    const char *secondLine;
    int width;
};

ProgressTexts progressTexts(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::French:
        return {"Vous utilisez actuellement %s.",
                "Pour retourner \u00e0 Photoshop, appuyer sur \u201cEnregistrer\u201d ou sur \u201cAnnuler\u201d dans la fenetre %s.",
                740};
    case InterfaceLanguage::German:
        return {"Sie verwenden gerade %s.",
                "Um wieder Photoshop zu verwenden dr\u00fccken sie \"Speichern\" oder \"Abbrechen\"in das %s Fenster.", 780};
    case InterfaceLanguage::Japanese:
        return {"\u73fe\u5728\u4ee5\u4e0b\u306e\u3082\u306e\u3092\u4f7f\u3063\u3066\u3044\u307e\u3059\uff1a %s.",
                "Photoshop \u306b\u623b\u308b\u306b\u306f\u3001%s\u30a6\u30a3\u30f3\u30c9\u30a6\u3067\u3014\u4fdd\u5b58\u3015\u304b"
                "\u3014\u30ad\u30e3\u30f3\u30bb\u30eb\u3015\u30dc\u30bf\u30f3\u3092\u30af\u30ea\u30c3\u30af\u3057\u3066\u304f\u3060"
                "\u3055\u3044\u3002",
                760};
    case InterfaceLanguage::English:
        // English leaves the switch for the return below it, which also serves any value without a
        // case of its own.
        break;
    }
    return {"You are currently using %s.", "To return to Photoshop press the \"Save\" or the \"Cancel\" button in the %s window.",
            675};
}

std::string withProductName(std::string text)
{
    // Plain text replacement, not printf formatting: only the first %s is replaced, other percent
    // signs stay as they are, and a text without %s comes back unchanged.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, kProductName);
    return text;
}

// A resource of the main program's installation, "" when it is not there.
std::string installedResource(const std::string &name)
{
    const std::string bundle = MacOSGetMainBundlePath();
    if (bundle.empty())
        return std::string();
    const std::string path = bundle + "/share/lnvo3/Resources/" + name;
    struct stat st {};
    // A folder of that name does not count, only a regular file or a link to one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

// Joins two fixed warning paragraphs with the content of each .txt file in the Licenses folder.
// When the installation or the folder cannot be found, the warnings alone are returned.
std::string licenceTexts()
{
    static const char *const kSeparator = "\n\n******************************************************\n\n";
    std::vector<std::string> parts = {
        std::string("Warning: this computer program is protected by copyright law and international treaties."),
        std::string("Unauthorized reproduction or distribution of this program, or any portion of it, may result in "
                    "severe civil and criminal penalties, and will be prosecuted to the maximum extent possible under the law.")};
    const std::string bundle = MacOSGetMainBundlePath();
    std::vector<std::string> files;
    if (!bundle.empty()) {
        const std::string folder = bundle + "/share/lnvo3/Licenses/";
        if (DIR *dir = ::opendir(folder.c_str())) {
            while (const dirent *entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                // The size test comes first so that size() - 4 cannot wrap below zero; it also
                // skips a file named just ".txt". For "a.txt" the comparison starts at index 1.
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                    files.push_back(folder + name);
            }
            ::closedir(dir);
        }
    }
    // readdir promises no order, so sorting by path keeps the text the same from one call to the
    // next.
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        // A file that is empty or cannot be opened adds an empty part, which still gets its
        // separator.
        text << in.rdbuf();
        parts.push_back(text.str());
    }
    std::string joined;
    // The separator goes before every part but the first, so two parts have one separator and five
    // have four.
    for (std::size_t i = 0; i < parts.size(); ++i)
        joined += (i ? kSeparator : "") + parts[i];
    return joined;
}

} // namespace

ProgressWindow progressWindowContents()
{
    const ProgressTexts texts = progressTexts(interfaceLanguage());
    ProgressWindow window;
    window.title = kProductName;
    window.firstLine = withProductName(texts.firstLine);
    window.secondLine = withProductName(texts.secondLine);
    // Only the width follows the language, since the lines differ in length; the height is fixed.
    window.width = texts.width;
    window.height = 75;
    window.imagePath = installedResource("logo_32.png");
    return window;
}

AlertWindow freeSpaceAlertContents()
{
    switch (interfaceLanguage()) {
    case InterfaceLanguage::French:
        return {"Erreur", withProductName("%s ne peut pas d\u00e9marrer car il n\u2019y pas suffisamment d\u2019espace libre sur le "
                                          "disque.\nSupprimez des fichiers inutiles du disque et essayez \u00e0 nouveau.")};
    case InterfaceLanguage::German:
        return {"Fehler",
                withProductName("%s kann nicht starten, da unter nicht gen\u00fcgend freier Festplattenplatz vorhanden ist.\n"
                                "Bitte l\u00f6schen Sie von der Festplatte Dateien, die Sie nicht mehr ben\u00f6tigen, und "
                                "versuchen Sie es nochmals.")};
    case InterfaceLanguage::Japanese:
        return {"\u30a8\u30e9\u30fc",
                withProductName("\u30c7\u30a3\u30b9\u30af \u306b\u5341\u5206\u306a\u7a7a\u304d\u30b9\u30da\u30fc\u30b9\u304c"
                                "\u7121\u3044\u305f\u3081 %s \u3092\u8d77\u52d5\u3067\u304d\u307e\u305b\u3093\u3002\n\u30c7"
                                "\u30a3\u30b9\u30af\u304b\u3089\u4e0d\u8981\u306a\u30d5\u30a1\u30a4\u30eb\u3092\u524a\u9664"
                                "\u3057\u3066\u518d\u30c8\u30e9\u30a4\u3057\u3066\u304f\u3060\u3055\u3044\u3002")};
    case InterfaceLanguage::English:
        break;
    }
    return {"Error", "Orvane Lineavo 3 cannot start since there is not enough space on disk.\nPlease remove unnecessary "
                     "files from the disk and try again."};
}

AboutWindow aboutWindowContents()
{
    // The release this connector belongs to.
    constexpr long kVersionMajor = 3, kVersionMinor = 1, kVersionRevision = 4, kBuild = 251;
    AboutWindow window;
    window.title = std::string("About ") + kProductName;
    window.width = 540;
    window.height = 540;
    window.productName = kProductName;
    char version[96];
    // Gives "Version 3.1.4 / Build 251"; snprintf never writes past the buffer.
    std::snprintf(version, sizeof version, "Version %ld.%ld.%ld / Build %ld", kVersionMajor, kVersionMinor,
                  kVersionRevision, kBuild);
    window.versionLine = version;
    window.webAddress = "www.orvane.com";
    window.slogan = "Geometry, corrected.";
    window.notice = "\u00a9 Orvane Labs 2012-2026";
    window.scrolledText = licenceTexts();
    window.productImagePath = installedResource("LN.png");
    window.logoImagePath = installedResource("Orvane.png");
    window.sloganFontPath = installedResource("MavenProLight-300.otf");
    return window;
}

CPhotoshopProcessingProgressDialog::CPhotoshopProcessingProgressDialog() = default;
CPhotoshopProcessingProgressDialog::~CPhotoshopProcessingProgressDialog() = default;

// One dialog serves one run: the active flag starts true and nothing sets it again, so exec after
// close returns without showing a window.
void CPhotoshopProcessingProgressDialog::exec()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_active)
        return;
    ProgressWindow window = progressWindowContents();
    // Called with the mutex held, as is progressClosed below. The mutex is not recursive, so a
    // window layer that called close() or isActive() on this dialog from either call would
    // deadlock.
    connectorWindows().progressOpened(window);
    progressWindow = &window;
    // Waiting releases the mutex, which lets close() and isActive() in while the window is up, and
    // takes it again before going on. The condition is tested again after each wake-up, so a
    // spurious one does not end the wait.
    m_ended.wait(lock, [this] { return !m_active; });
    progressWindow = nullptr; // before the window goes
    connectorWindows().progressClosed(window);
}

void CPhotoshopProcessingProgressDialog::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = false;
    // Notified with the mutex still held, so exec cannot return, and its caller destroy the
    // dialog, between the flag change and this call. Closing twice has no further effect.
    m_ended.notify_all();
}

bool CPhotoshopProcessingProgressDialog::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

void CPhotoshopFreeSpaceErrorDialog::exec() { connectorWindows().alert(freeSpaceAlertContents()); }

void CPhotoshopAboutDialog::exec() { connectorWindows().about(aboutWindowContents()); }
