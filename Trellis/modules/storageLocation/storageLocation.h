#pragma once

// The folders and files the system keeps outside its own code. Per-user data
// lives under the user's XDG data folder (the "account home" of the folder
// names below), configuration under the XDG config folder, and what the
// installation ships under share/lnvo3/ beside the executable's bin/.
//
// Folder paths end with "/" (except sessionSingleAppDirectory); the folders of
// the cached family are created whenever they are asked for and missing, so a
// caller can write into them at once. Any thread.

#include "utilsDll_global.h"

#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CStorageLocation
{
public:
    CStorageLocation() = delete;

    // <data>/Orvane_Labs/<name>/; with create, made when nothing is there.
    static QString dataLocation(const QString &name, bool create);

    // Sub-folders of the product folder <data>/Orvane_Labs/Orvane Lineavo 3/.
    static QString diskCacheLocation();
    static QString cachedTokenFilePath();
    static QString packUserStoragePath();
    static QString favoritePresetPath();
    static QString cafDataPath();
    // The module list in cafDataPath(): the main program opens it at start and
    // the saver reads the same file, so both render with the same lens facts.
    static QString cafListFilePath();
    static QString loggerFilesPath();
    static QString crashFilesPath();
    static QString crashTempFilesPath();

    // <Pictures>/Orvane Lineavo 3 Samples/, not created; empty without a
    // Pictures folder.
    static QString getSamplePicturesLocation();
    // <config>/Orvane Labs/lnvo3/Preferences.ini, per user.
    static QString getPreferencesFilePath();

    // Lua data files of the installation; their existence is not tested.
    static QString miniatureBlurShapesPath();
    static QString framePackPath();
    static QString texturesPackPath();
    static QString defectsPackPath();

    // Module folders left by other installations, never created: the newest
    // readable one of Lumora 11, 10 and 9 (empty when none), and the one of
    // version 2 of this product (not tested on disk).
    static QString cafDataPathOfLumoraLatestVersion();
    static QString cafDataPathOfLineavo2();

    // The per-session folder of the single-instance start-up, inside the
    // user's private runtime folder (else a private folder in the cache),
    // as privateSocketFolder gives it for a socket named `socketName`. No
    // trailing separator; empty when the user has no private folder for it.
    static QString sessionSingleAppDirectory(const QString &socketName);

    // Whether `path` is a folder only this user can enter: a real folder (not
    // a link), of the effective user, mode 0700.
    static bool isPrivateFolder(const QString &path);
    // A folder for the local socket `socketName` and its lock files, where
    // the socket's path fits in a socket address (sun_path): `preferred` +
    // `subFolder` when `preferred` is a private folder, not created. Else a
    // short stand-in "lnvo3-<uid>-<hash of preferred>" of the temporary
    // folder, made here. Anyone can compute that name: where it is not a
    // private folder, a fresh "lnvo3-<uid>-<hash>-<random>" takes its place,
    // recorded in the user's cache, and later starts meet in the recorded one
    // for as long as it is there, also when the name is free again. Empty
    // when there is no such folder.
    static QString privateSocketFolder(const QString &preferred, const QString &subFolder, const QString &socketName);
};

} // namespace ORVANE_NAMESPACE
