#pragma once
// Application folders: the platform's documents, caches and user-defaults folders, and the engine's data,
// streaming-assets, persistent-data and temporary-cache folders built on them.
//
// On Linux all platform folders come from one root: $TORVO_APP_ROOT when set (Documents, Library/Caches,
// Library/Preferences below it), else the XDG folders with a "torvo3d" sub-folder ($XDG_DATA_HOME or
// ~/.local/share, $XDG_CACHE_HOME or ~/.cache, $XDG_CONFIG_HOME or ~/.config). Paths have no trailing "/";
// they are computed once and kept.
#include <string>

// Platform folders; empty when the platform gives none. Not created here.
std::string GetDocumentsDirectory();
std::string GetCachesDirectory();
std::string GetPreferencesDirectory();

// The folder of the application's contents (the folder holding "Data"): the one given to
// SetApplicationContentsPath, else the folder of the running executable.
std::string GetApplicationContentsPath();
void SetApplicationContentsPath(const std::string& path);

// GetApplicationContentsPath joined with "Data", and that joined with "Raw".
std::string GetDataFolder();
std::string GetStreamingAssetsFolder();
// "Shared".
std::string GetSharedFolderName();
// The documents and caches folders, created when missing; empty when there is none or it cannot be created.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

// Forgets the computed folders (and any contents path given), so the next call reads the environment again.
void ResetApplicationFoldersForTests();
