/*
 * Looks up the application's directories once each and keeps them as strings whose characters are
 * handed out, marks files for backup through an extended attribute, and lists fallback fonts.
 */
#include "Classes/FileSystemPaths.h"

#include "platform/appkit/Foundation.h"

#include <string>
#include <sys/xattr.h>

namespace
{
struct PathCache
{
    bool set = false;
    std::string path;
};
PathCache g_Bundle, g_Documents, g_Library, g_Caches;

// Keeps the first non-empty path and ignores later ones, so a pointer handed out stays valid until
// the reset. An empty path is not stored: the answer is null and a later call can still fill the
// cache. The callers look the path up on every call, even when the cache is set.
const char* Fill(PathCache& cache, const std::string& path)
{
    if (!cache.set && !path.empty())
    {
        cache.path = path;
        cache.set = true;
    }
    return cache.set ? cache.path.c_str() : nullptr;
}

const char* const kFallbackFonts[] = {"Hiragino Kaku Gothic ProN",
                                      "Heiti TC",
                                      "Heiti SC",
                                      "Apple SD Gothic Neo",
                                      ".Sukhumvit Set UI",
                                      "AppleGothic",
                                      "Noto Sans Yi",
                                      "Helvetica",
                                      "Helvetica Neue",
                                      "Arial Hebrew",
                                      "Kohinoor Devanagari",
                                      "Kohinoor Bangla",
                                      "Kohinoor Telugu",
                                      "Lao Sangam MN",
                                      ".LastResort",
                                      // The free fonts installed here in place of the device's.
                                      "DejaVu Sans",
                                      "Droid Sans Fallback",
                                      nullptr};

const char kBackupAttribute[] = "user.com.apple.MobileBackup";
} // namespace

const char* AppBundlePath()
{
    return Fill(g_Bundle, ak::Bundle::Main().BundlePath());
}

const char* AppDocumentsPath()
{
    return Fill(g_Documents, ak::SearchPathForDirectory(ak::SearchPathDirectory::Documents));
}

const char* AppLibraryPath()
{
    return Fill(g_Library, ak::SearchPathForDirectory(ak::SearchPathDirectory::Library));
}

const char* AppCachesPath()
{
    return Fill(g_Caches, ak::SearchPathForDirectory(ak::SearchPathDirectory::Caches));
}

int SetDoNotBackUpFlag(const char* path, bool flag)
{
    if (path == nullptr)
        return 0;
    if (flag)
    {
        const unsigned char one = 1;
        // The mark is one byte of value 1; flags of 0 let the call create the attribute or replace
        // one already there.
        return ::setxattr(path, kBackupAttribute, &one, 1, 0) == 0 ? 1 : 0;
    }
    // Removing an attribute the file does not have fails in the system call, so clearing an
    // unmarked file answers 0.
    return ::removexattr(path, kBackupAttribute) == 0 ? 1 : 0;
}

const char* const* SystemFallbackFontNames()
{
    return kFallbackFonts;
}

void ResetFileSystemPathsForTests()
{
    // Pointers handed out earlier must not be used after this.
    g_Bundle = g_Documents = g_Library = g_Caches = PathCache();
}
