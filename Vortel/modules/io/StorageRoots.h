#pragma once
// The three process-wide storage roots: the application bundle ("." by default), the application-data
// folder ("." by default) and the cache folder (empty until set). The SDK's start-up sets them once;
// every io call reads them.
#include <string>

namespace io
{

void setBundleRoot(const std::string& path);
void setAppDataRoot(const std::string& path);
void setCacheRoot(const std::string& path);

std::string getBundleRoot();
std::string getAppDataRoot();
// While the cache root is still empty, it first becomes the folder "Vortel-Cache/" under the
// application-data root.
std::string getCacheRoot();

// The same setters under the names the SDK core's path set-up uses.
inline void setBundlePath(const std::string& path)
{
    setBundleRoot(path);
}
inline void setDocumentsPath(const std::string& path)
{
    setAppDataRoot(path);
}
inline void setCachesPath(const std::string& path)
{
    setCacheRoot(path);
}

} // namespace io
