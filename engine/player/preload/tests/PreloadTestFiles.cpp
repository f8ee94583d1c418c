/*
 * Builds object files in one temporary folder and defines two object classes that record how they
 * were loaded. WriteObjectsFile turns objects into bytes and hands them to WriteBytes, which notes
 * each file name in a shared list that RemoveWrittenFiles later empties. Both classes append their
 * instance ID to one shared log in AfterLoad, so the log shows the order across classes.
 */
#include "engine/player/preload/tests/PreloadTestFiles.h"

#include "platform/appkit/testing/TemporaryHome.h"

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTree.h"

namespace preload_test
{
namespace
{
std::vector<std::string> s_Written;
std::vector<int32_t> s_AwakeLog;
} // namespace

void PLRecord::AfterLoad(int32_t mode)
{
    m_AfterLoadMode = mode;
    // Taken before the push, so it is the index of this object's own ID in the log. If a PLTexture
    // awakes first and this record second, the value is 1.
    m_AwakeOrder = (int32_t)s_AwakeLog.size();
    s_AwakeLog.push_back(GetInstanceID());
}

template <class TransferFunction> void PLRecord::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
    // Runs only for reading transfers. The thread name is not transferred, so it never becomes
    // part of the written data.
    if constexpr (TransferFunction::IsReading())
    {
        // Zero-filled, so the name ends up empty if the lookup fails.
        char name[32] = {0};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_ReadOnThread = name;
    }
}

void PLTexture::AfterLoad(int32_t mode)
{
    m_AfterLoadMode = mode;
    s_AwakeLog.push_back(GetInstanceID());
}

template <class TransferFunction> void PLTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Width);
}

void RegisterPreloadTestClasses()
{
    RegisterClassCallbacks(PLRecord::kClassID, &PLRecord::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PLTexture::kClassID, &PLTexture::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

// Hands out the log itself, not a copy: clearing it also restarts m_AwakeOrder at 0.
std::vector<int32_t>& AwakeLog()
{
    return s_AwakeLog;
}

const std::string& DataFolder()
{
    // Removed with its files when the test program exits.
    static const ak::testing::ScopedTempFolder folder("preload_tests");
    return folder.Path();
}

void WriteBytes(const std::string& name, const dynamic_array<uint8_t>& bytes)
{
    FILE* file = std::fopen((DataFolder() + "/" + name).c_str(), "wb");
    // A file that can't be opened is skipped silently and stays out of the cleanup list.
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    s_Written.push_back(name);
}

dynamic_array<uint8_t> StreamOut(Object& object, const std::string& fileName,
                                 std::vector<std::string>& externals)
{
    PersistentManager& manager = GetPersistentManager();
    // References are converted against this file during the transfer, so it is set first and
    // cleared only after the externals have been copied out.
    manager.SetWritingFile(fileName);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(TransferFileReferences);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    for (const ExternalReference& external : manager.GetWrittenExternals())
        externals.push_back(external.pathName);
    manager.ClearWritingFile();
    return bytes;
}

void WriteObjectsFile(const std::string& name, const std::vector<StoredObject>& objects, bool typeTrees)
{
    std::vector<ObjectFileEntry> entries;
    for (const StoredObject& stored : objects)
        entries.push_back(ObjectFileEntry{stored.pathID, stored.object});
    ObjectFileOptions options;
    options.typeTrees = typeTrees;
    const dynamic_array<uint8_t> bytes = WriteObjectFile(name, entries, options);
    // The entries hold raw pointers, so the objects must live until the bytes are built.
    // Afterwards the caller's pointers dangle, and an object listed twice would be deleted twice.
    for (const StoredObject& stored : objects)
        Object::DeleteInstance(stored.object);
    WriteBytes(name, bytes);
}

void RemoveWrittenFiles()
{
    // Files go first because rmdir removes only an empty folder.
    for (const std::string& name : s_Written)
        std::remove((DataFolder() + "/" + name).c_str());
    s_Written.clear();
    ::rmdir(DataFolder().c_str());
}
} // namespace preload_test

TORVO_IMPLEMENT_CLASS(preload_test::PLRecord, "PLRecord")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(preload_test::PLRecord)
TORVO_IMPLEMENT_CLASS(preload_test::PLTexture, "Texture")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(preload_test::PLTexture)
