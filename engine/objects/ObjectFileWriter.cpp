#include "engine/objects/ObjectFileWriter.h"

#include <map>
#include <memory>

#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"

dynamic_array<uint8_t> WriteObjectFile(const std::string& fileName, const std::vector<ObjectFileEntry>& objects,
                                       const ObjectFileOptions& options)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetWritingFile(fileName);
    SerializedFileWriter writer(options.version, false);
    writer.SetWriteTypeTrees(options.typeTrees);
    std::map<int32_t, int32_t> keys;
    std::vector<std::unique_ptr<TypeTree>> trees;
    std::vector<dynamic_array<uint8_t>> data;
    for (const ObjectFileEntry& entry : objects)
    {
        const int32_t classID = entry.object->GetClassID();
        if (keys.count(classID) == 0)
        {
            const TypeTree* tree = nullptr;
            if (options.typeTrees)
            {
                trees.push_back(std::make_unique<TypeTree>());
                SerializedFile::GenerateTypeTree(*entry.object, *trees.back(), 0);
                tree = trees.back().get();
            }
            keys[classID] = writer.AddType(classID, tree);
        }
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter stream(TransferFileReferences);
        stream.GetCachedWriter().BeginWriting(&cache);
        entry.object->TransferStreamWrite(stream);
        stream.GetCachedWriter().EndWriting();
        data.push_back(std::move(bytes));
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const int32_t classID = objects[i].object->GetClassID();
        writer.AddObject(objects[i].pathID, keys[classID], (int16_t)classID, data[i].data(), data[i].size());
    }
    const uint32_t guid[4] = {0, 0, 0, 0};
    for (const ExternalReference& external : manager.GetWrittenExternals())
        writer.AddExternal(external.pathName, guid, 0);
    manager.ClearWritingFile();
    return writer.Write();
}

Object* MakeObjectAt(int32_t classID, const std::string& fileName, int64_t pathID)
{
    const int32_t id = GetPersistentManager().PathAndPathIdToInstanceId(fileName, pathID);
    Object* object = Object::CreateByClassId(classID, id, kMemBaseObject, kRegisterNow);
    if (object != nullptr)
        object->Reset();
    return object;
}
