#pragma once
// Application folders: the platform's documents, caches and user-defaults folders, and the engine's data,
// streaming-assets, persistent-data and temporary-cache folders built on them.
//
// The platform folders are those of the application platform's one folder rule (ak::CurrentFolders in
// platform/appkit/Facts.h: $TORVO_APP_ROOT, else the XDG folders below the home folder). Paths have no
// trailing "/"; they are computed once and kept.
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
