#pragma once
// Platform paths for engine code, and the system font list. Paths are copies kept for the life of the
// process; null when the platform has none (the next call asks again).

const char* AppBundlePath();
const char* AppDocumentsPath();
const char* AppLibraryPath();
const char* AppCachesPath();

// Marks a file to be left out of backups (flag set) or clears the mark, through the extended attribute
// "user.com.apple.MobileBackup" (this platform keeps user attributes in the "user." namespace). Answers 1
// when the system call succeeded, else 0.
int SetDoNotBackUpFlag(const char* path, bool flag);

// The system's fallback font names, ending with a null entry.
const char* const* SystemFallbackFontNames();

// Forgets the cached paths (tests).
void ResetFileSystemPathsForTests();
