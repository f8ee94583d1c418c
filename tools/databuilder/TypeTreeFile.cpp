/*
 * Writes objects to a file together with type trees, and can make those trees describe older data.
 * WriteObjectFileWithTypeTrees finds or makes a type for each object, adjusts a new tree where a
 * former layout is asked for, and streams the object's bytes; then it adds the objects and
 * externals to the writer. The former layouts change only names and the root's version in the
 * trees, not how the bytes are streamed. The streaming has to happen between SetWritingFile and
 * ClearWritingFile on the manager.
 */
#include "tools/databuilder/TypeTreeFile.h"

#include <cstring>
#include <map>
#include <memory>

#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"

namespace
{
constexpr int32_t kScriptComponentClassID = MonoBehaviour::kClassID;

// The former name of the field `name` of a node of class `owner`, or null.
const char* FormerName(const char* owner, const char* name)
{
    // Static, so the table is fetched on the first call only; RenameBelow asks once for every node
    // below the root.
    static const std::vector<TorvoEngine::EventFormerFieldName> kRows = TorvoEngine::EventFormerFieldNames();
    for (const TorvoEngine::EventFormerFieldName& row : kRows)
        if (std::strcmp(row.className, owner) == 0 && std::strcmp(row.currentName, name) == 0)
            return row.formerName; // the first former name of a field is the one written
    return nullptr;
}

// `owner` is the class of the node's fields: its own type, except for the array and the elements of a
// list of a class, which the list's node names (the elements are "Generic Mono" in the tree).
int32_t RenameBelow(TypeTree& tree, TypeTreeIterator node, const std::string& owner)
{
    int32_t renamed = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        if (const char* former = FormerName(owner.c_str(), child.Name()))
        {
            tree.SetNodeName(child.GetIndex(), former);
            ++renamed;
        }
        const std::string type = child.Type();
        // A list node of type L has an "Array" below it, with "Generic Mono" elements. Both pass L
        // on, so the elements' fields are looked up under L and not under those two general names.
        const bool listPart = type == "Array" || type == "Generic Mono";
        renamed += RenameBelow(tree, child, listPart ? owner : type);
    }
    return renamed;
}
// The stored layout of an older clip version: the version on the root, the compression flag's old name.
void UseFormerClipLayout(TypeTree& tree, int32_t version)
{
    tree.GetNode(0).m_Version = static_cast<int16_t>(version);
    // Only the root's direct children are compared; a field of that name deeper down keeps it.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Compressed") == 0)
            tree.SetNodeName(child.GetIndex(), "m_UseCompression");
}
} // namespace

bool ParseStoredLayout(const std::string& text, StoredLayout& layout)
{
    // The match is exact, and `layout` keeps its value when the answer is false.
    if (text == "current")
        layout = StoredLayout::Current;
    else if (text == "former")
        layout = StoredLayout::Former;
    else
        return false;
    return true;
}

int32_t UseFormerEventFieldNames(TypeTree& tree)
{
    return RenameBelow(tree, tree.Root(), tree.Root().Type());
}

dynamic_array<uint8_t> WriteObjectFileWithTypeTrees(const std::string& fileName,
                                                    const std::vector<ObjectFileEntry>& objects,
                                                    StoredLayout layout,
                                                    const std::map<int64_t, int32_t>& formerClips)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetWritingFile(fileName);
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    std::map<int32_t, int32_t> engineTypes;
    // Held by pointer, so that the addresses given to AddType stay the same while the vector
    // grows.
    std::vector<std::unique_ptr<TypeTree>> trees;
    std::vector<int32_t> typeOf;
    std::vector<dynamic_array<uint8_t>> data;
    for (const ObjectFileEntry& entry : objects)
    {
        const int32_t classID = entry.object->GetClassID();
        const bool script = classID == kScriptComponentClassID;
        const auto former = formerClips.find(entry.pathID);
        // Two textures and two script components make three types, as the textures share one. A
        // former clip is kept out of engineTypes, or a current clip of the same class would be
        // stored under its older tree.
        const bool ownType = script || former != formerClips.end();
        if (ownType || engineTypes.count(classID) == 0)
        {
            trees.push_back(std::make_unique<TypeTree>());
            SerializedFile::GenerateTypeTree(*entry.object, *trees.back(), 0);
            if (layout == StoredLayout::Former)
                UseFormerEventFieldNames(*trees.back());
            if (former != formerClips.end())
                UseFormerClipLayout(*trees.back(), former->second);
            const int32_t type = writer.AddType(classID, trees.back().get());
            if (!ownType)
                engineTypes[classID] = type;
            typeOf.push_back(type);
        }
        else
            typeOf.push_back(engineTypes[classID]);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter stream(TransferFileReferences);
        stream.GetCachedWriter().BeginWriting(&cache);
        entry.object->TransferStreamWrite(stream);
        // The writing is ended before `bytes` is moved away, as the cache writes into that array.
        stream.GetCachedWriter().EndWriting();
        data.push_back(std::move(bytes));
    }
    // A second pass, once `data` has stopped growing, so the pointers handed over stay valid until
    // Write. typeOf and data hold one entry per object, in the order of `objects`.
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const int32_t classID = objects[i].object->GetClassID();
        writer.AddObject(objects[i].pathID, typeOf[i], (int16_t)classID, data[i].data(), data[i].size());
    }
    const uint32_t guid[4] = {0, 0, 0, 0};
    for (const ExternalReference& external : manager.GetWrittenExternals())
        writer.AddExternal(external.pathName, guid, 0);
    manager.ClearWritingFile();
    return writer.Write();
}
