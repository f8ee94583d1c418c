/*
 * Routes "archive:/" paths to the archives of loaded bundles through one lazily created handler.
 * Adding an archive mounts the handler in the file system and gives the reader to an inner archive
 * file system; removing the last one unmounts it again, while the inner file system stays for the
 * next bundle. The free functions work out the path prefix under which a bundle's nodes appear,
 * which the load must use both for the reader and for the paths it opens.
 */
#include "engine/player/assetbundles/AssetBundleFileSystem.h"

#include <cstring>

#include "engine/core/utilities/PathNameUtility.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/core/memory/LabeledNew.h"

namespace
{
AssetBundleFileSystem* s_Instance = nullptr;

void DestroyInstance(void*)
{
    AssetBundleFileSystem::Shutdown();
}

struct ShutdownRegistration
{
    // Constructed during static initialisation, this hooks Shutdown into the static callbacks'
    // clean-up, so no caller has to destroy the instance.
    ShutdownRegistration() { GetStaticCallbackList().Register(0, nullptr, &DestroyInstance, 0, nullptr); }
};
ShutdownRegistration s_ShutdownRegistration;
// A text shorter than the prefix does not match, since compare then sees different lengths.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

// For example, "CAB-12" gives "CAB-12/" and "BuildPlayer-Main/Level.data" gives "Level/". The
// extension is searched for after the last slash, so dots in folder names do not matter.
std::string GetArchiveMountPrefix(const std::string& name)
{
    if (StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB"))
        return name + "/";
    if (StartsWith(name, "BuildPlayer"))
    {
        const size_t slash = name.rfind('/');
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        const size_t dot = last.rfind('.');
        if (dot != std::string::npos)
            last.erase(dot);
        return last + "/";
    }
    return std::string();
}

std::string GetArchiveMountPoint(const std::string& name)
{
    return "archive:/" + GetArchiveMountPrefix(name);
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* prefix)
    : m_ArchiveFileSystem(nullptr), m_Prefix(prefix), m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounted before the members go, so the file system keeps no pointer to a destroyed handler.
    if (m_Mounted && GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(this);
    LabeledDelete(m_ArchiveFileSystem, kMemFile);
}

AssetBundleFileSystem& AssetBundleFileSystem::Get()
{
    if (s_Instance == nullptr)
        s_Instance = LabeledNew<AssetBundleFileSystem>(kMemFile, "archive:/");
    return *s_Instance;
}

void AssetBundleFileSystem::Shutdown()
{
    AssetBundleFileSystem* instance = s_Instance;
    // Cleared before the delete, so the static never points at an object being destroyed.
    s_Instance = nullptr;
    LabeledDelete(instance, kMemFile);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    // Mounted first, so the bundle's paths resolve as soon as the reader is published.
    Install();
    if (m_ArchiveFileSystem == nullptr)
        m_ArchiveFileSystem = LabeledNew<ArchiveFileSystem>(kMemFile, m_Prefix.c_str());
    if (!m_ArchiveFileSystem->AddReader(reader))
    {
        // Takes back the mount made above if no other archive needs it.
        UninstallWhenEmpty();
        return false;
    }
    return true;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->RemoveReader(reader);
    UninstallWhenEmpty();
}

void AssetBundleFileSystem::Install()
{
    // Calling it again is harmless. Without a file system m_Mounted stays false, so a later call
    // can still mount.
    if (m_Mounted || GetFileSystem() == nullptr)
        return;
    GetFileSystem()->Mount(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::UninstallWhenEmpty()
{
    if (!m_Mounted || m_ArchiveFileSystem == nullptr || m_ArchiveFileSystem->HasArchives())
        return;
    if (GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(this);
    m_Mounted = false;
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

std::string AssetBundleFileSystem::MakeAbsolute(const char* path)
{
    if (HandlesPath(path))
        return path;
    // A path without the prefix is taken as relative to the archive root.
    return AppendPathName(m_Prefix, path);
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    return HandlesPath(path);
}

void AssetBundleFileSystem::BindEntry(FileSystemEntry& entry)
{
    // The inner file system exists from the first AddArchive on; until then entries are bound to
    // the local file system.
    if (m_ArchiveFileSystem != nullptr)
        m_ArchiveFileSystem->BindEntry(entry);
    else if (GetFileSystem() != nullptr)
        GetFileSystem()->GetLocalFileSystem()->BindEntry(entry);
}

bool AssetBundleFileSystem::Lock(FileSystemEntry& entry, int32_t)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}
