/*
 * Serves data assets to the engine's file layer as read-only files. Open turns the entry's path
 * into an asset name and hangs a heap record on the entry; the reads, seeks and position queries
 * work on that record until Close frees it. A null record means the entry is not open here, and
 * those calls then answer false or 0. Size and Exists also work on unopened entries by looking the
 * asset up by name. One handler object, kept in g_Handler, is shared by the install, uninstall and
 * getter functions.
 */
#include "Classes/AssetCatalogFileSystem.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/FileSystem.h"
#include "platform/appkit/DataAsset.h"

namespace
{
// The open asset: the asset (its file held open), its length and the read position.
struct OpenAsset
{
    std::shared_ptr<ak::DataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

// The cast is unchecked, so it holds only for entries whose handler data was set by Open; callers
// test the result for null.
OpenAsset* RecordOf(FileSystemEntry& entry)
{
    return static_cast<OpenAsset*>(entry.GetHandlerData());
}

AssetCatalogFileSystemHandler* g_Handler = nullptr;
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix) {}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

std::string AssetCatalogFileSystemHandler::AssetNameOfPath(const char* path) const
{
    size_t i = 0;
    while (path[i] != 0 && i < m_Prefix.size() && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return std::string(path + i);
}

bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    std::shared_ptr<ak::DataAsset> asset = ak::DataAsset::Named(AssetNameOfPath(entry.Path()));
    // An asset of zero bytes is refused like an unknown name, the same test Exists makes, so the
    // two agree.
    if (asset == nullptr || asset->Size() == 0)
    {
        entry.SetLastError(kFileSystemErrorNotFound);
        return false;
    }
    // From here the entry owns the record. Close has to free it with the same memory label.
    OpenAsset* record = LabeledNew<OpenAsset>(kMemFile);
    record->asset = std::move(asset);
    // The length is read through the record because the local pointer is empty after the move.
    record->length = record->asset->Size();
    entry.SetHandlerData(record);
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size,
                                           void* buffer, uint64_t* count)
{
    OpenAsset* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    uint64_t n = 0;
    // The test comes before the subtraction, which would wrap for a position past the end. With a
    // length of 100, reading 20 bytes at 90 gives 10, and at 100 or 120 it gives 0. The call still
    // answers true, so a short read shows only in the count.
    if (position <= record->length)
    {
        n = std::min(size, record->length - position);
        // n goes in as the request and its address as the result, so what the asset leaves there
        // becomes the count and moves the position.
        if (n != 0 && !record->asset->ReadAt(position, buffer, n, &n))
            ReportLogEntry(("Reading the data asset '" + record->asset->Name() + "' failed").c_str(),
                           __LINE__, kLogModeError);
    }
    if (count != nullptr)
        *count = n;
    // A positioned read also moves the shared read position: after 10 bytes at 90, the next Read
    // starts at 100.
    record->position = position + n;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    OpenAsset* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    return ReadAt(entry, record->position, size, buffer, count);
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    OpenAsset* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    // Deleting the record drops its reference to the asset. Clearing the handler data makes a
    // second Close answer false instead of freeing twice.
    LabeledDelete(record, kMemFile);
    entry.SetHandlerData(nullptr);
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    OpenAsset* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    int64_t target = 0;
    switch (origin)
    {
    case kFileOriginBegin:
        target = offset;
        break;
    case kFileOriginCurrent:
        target = int64_t(record->position) + offset;
        break;
    case kFileOriginEnd:
        // The offset counts back from the end: with a length of 100, an offset of 10 lands on 90.
        target = int64_t(record->length) - offset;
        break;
    default:
        target = 0;
        break;
    }
    // The end itself is a valid target. A refused seek leaves the position as it was.
    if (target < 0 || uint64_t(target) > record->length)
        return false;
    record->position = uint64_t(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileSystemEntry& entry)
{
    OpenAsset* record = RecordOf(entry);
    return record != nullptr ? record->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileSystemEntry& entry)
{
    // An open entry answers with the length taken at Open; otherwise the catalog is asked on each
    // call.
    if (OpenAsset* record = RecordOf(entry))
        return record->length;
    std::shared_ptr<ak::DataAsset> asset = ak::DataAsset::Named(AssetNameOfPath(entry.Path()));
    return asset != nullptr ? asset->Size() : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return path != nullptr && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

std::string AssetCatalogFileSystemHandler::MakeAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, path);
}

void AssetCatalogFileSystemHandler::BindEntry(FileSystemEntry& entry)
{
    // Ties the entry to this handler without opening it, so it has no record yet.
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
}

bool AssetCatalogFileSystemHandler::Exists(FileSystemEntry& entry)
{
    std::shared_ptr<ak::DataAsset> asset = ak::DataAsset::Named(AssetNameOfPath(entry.Path()));
    return asset != nullptr && asset->Size() != 0;
}

void InstallAssetCatalogFileSystem()
{
    FileSystem* files = GetFileSystem();
    if (files == nullptr)
        return;
    if (g_Handler == nullptr)
        g_Handler = new AssetCatalogFileSystemHandler("res:");
    // The mount test is separate from the creation test, so a repeated call mounts nothing twice,
    // yet mounts an existing handler again if it was unmounted.
    if (!files->IsMounted(g_Handler))
        files->Mount(g_Handler);
}

void UninstallAssetCatalogFileSystem()
{
    if (g_Handler == nullptr)
        return;
    // Unmounting comes before the delete, or the file system would keep a pointer to a destroyed
    // handler.
    if (FileSystem* files = GetFileSystem(); files != nullptr && files->IsMounted(g_Handler))
        files->Unmount(g_Handler);
    delete g_Handler;
    g_Handler = nullptr;
}

AssetCatalogFileSystemHandler* GetAssetCatalogFileSystem()
{
    return g_Handler;
}
