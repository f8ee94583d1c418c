#pragma once
// The platform services the file systems need: the application's well-known folders and the
// backup-exclusion attribute.
//
// The folders are those of the application platform's one folder rule (platform/appkit/Facts.h): with
// $TORVO_APP_ROOT, Library and .config/torvo3d below it, else $XDG_CACHE_HOME (or ~/.cache) and
// $XDG_CONFIG_HOME (or ~/.config) with "torvo3d". The bundle and caches folders are those of engine/core's
// ApplicationFolders.
#include <cstdint>
#include <string>

// The extended attribute that marks a path as excluded from device backups.
extern const char* const kBackupExclusionAttribute;

// The application bundle's path (the folder holding "Data").
std::string GetMainBundlePath();
// The Library folder of the user domain; empty when there is none. Not created here.
std::string GetLibraryFolder();
// The user configuration folder ".config/torvo3d"; empty when no root or home folder is known.
std::string GetUserConfigFolderPath();

// Sets (with set) or removes the backup-exclusion attribute (the one-byte value 1). A file system that does
// not support extended attributes counts as success, and so does removing an attribute that is absent.
bool SetBackupExclusion(const char* path, bool set);
// When the mask has bit 0 or bit 3 and either the mask has bit 3 or the flags have bit 0 or bit 3, sets the
// backup exclusion (when the flags have bit 0 or 3) or removes it, and answers its success; otherwise true.
bool ApplyPlatformFileFlags(const char* path, uint32_t mask, uint32_t flags);
