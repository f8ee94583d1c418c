#pragma once
// The SDK's start-up path initialisation: points the io module's storage roots at the platform's
// folders once per process.
//
// The platform folders are those of the application platform's one folder rule
// (platform/appkit/Facts.h: Documents and Library/Caches below $TORVO_APP_ROOT, else the XDG folders with a
// "torvo3d" sub-folder). The main bundle is the folder of the running program.
#include <string>

namespace hxn
{

struct DefaultPathsInfo
{
    std::string publisherName;
    std::string productName;
    std::string absolutePath;
};

// Logs the three texts; on its first call in the process sets the cache root (with a trailing "/"), the
// application-data root (when the platform has a documents folder, which is created when missing) and
// the bundle root. Raises nothing.
void initDefaultPaths(const DefaultPathsInfo& info);

namespace platform
{
// The first caches and documents folder of the user domain; empty when there is none.
std::string cachesDirectory();
std::string documentsDirectory();
std::string mainBundlePath();
} // namespace platform

// Lets the next initDefaultPaths set the roots again.
void resetDefaultPathsForTests();

} // namespace hxn
