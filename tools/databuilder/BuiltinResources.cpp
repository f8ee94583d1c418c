/*
 * Makes the objects of the engine's built-in resource file, writes lists of such records as
 * serialized files, and can also write a small web bundle. The built-in objects are made in one
 * pass over the resource rows, and later passes link fonts, materials and the GUI skin, since
 * those links need all the objects to exist. A record carries either ready bytes, as baked shaders
 * do, or an object that is streamed when the file is written. Other data can refer to a built-in
 * resource by an instance ID worked out from its row.
 */
#include "tools/databuilder/BuiltinResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/textures/BuiltinTextures.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/text/FontResources.h"
#include "tools/databuilder/GameSkin.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/PersistentManager.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/TextAsset.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/text/Font.h"
#include "engine/textures/Texture2D.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/databuilder/BuiltinShaders.h"

// `pathName` is the name the persistent manager knows the file by, and `fileName` is the name on
// disk, the same unless given. A file left out on request counts as success.
bool WriteRecordFile(const std::string& dataFolder, const std::string& pathName,
                     const std::vector<RecordEntry>& entries, std::string fileName)
{
    if (fileName.empty())
        fileName = pathName;
    if (fileName == s_OmittedFile)
    {
        std::printf("  %s: left out\n", fileName.c_str());
        return true;
    }
    PersistentManager& manager = GetPersistentManager();
    // The manager has to know the file being written before any object is streamed with file
    // references, and until the externals have been read below.
    manager.SetWritingFile(pathName);
    SerializedFileWriter writer(17, false);
    std::map<int32_t, int32_t> types;
    // Holds the bytes of every record until the file is written, because AddObject is handed
    // pointers into them.
    std::vector<dynamic_array<uint8_t>> data;
    for (const RecordEntry& entry : entries)
    {
        // The entry's own class goes before the object's, since a built-in row may be represented
        // by an object of another class.
        const int32_t classID = entry.classID != 0 ? entry.classID : entry.object->GetClassID();
        // Each class is registered once, and its records share the type index.
        if (types.count(classID) == 0)
            types[classID] = writer.AddType(classID, nullptr);
        dynamic_array<uint8_t> bytes;
        // Ready bytes are written as they are, and the object is not streamed at all.
        if (!entry.bytes.empty())
            bytes.assign(entry.bytes.data(), entry.bytes.data() + entry.bytes.size());
        else
        {
            MemoryCacheWriter cache(bytes);
            StreamedBinaryWriter stream(TransferFileReferences);
            stream.GetCachedWriter().BeginWriting(&cache);
            entry.object->TransferStreamWrite(stream);
            // The cache writes into `bytes`, so writing has to end before `bytes` is moved into
            // the list.
            stream.GetCachedWriter().EndWriting();
        }
        data.push_back(std::move(bytes));
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Must choose the class exactly as the first loop did; otherwise types[classID] would add
        // a new entry with index 0 and give the record the wrong type.
        const int32_t classID =
            entries[i].classID != 0 ? entries[i].classID : entries[i].object->GetClassID();
        writer.AddObject(entries[i].pathID, types[classID], (int16_t)classID, data[i].data(), data[i].size());
    }
    // The externals are read after all the records are streamed and before ClearWritingFile.
    const uint32_t guid[4] = {0, 0, 0, 0};
    for (const ExternalReference& external : manager.GetWrittenExternals())
        writer.AddExternal(external.pathName, guid, 0);
    manager.ClearWritingFile();
    const bool written = WriteFile(dataFolder + "/" + fileName, writer.Write());
    std::printf("  %s: %zu objects\n", fileName.c_str(), entries.size());
    return written;
}

// Writes an LZ4 archive with one serialized file of three objects: the bundle at path ID 1, the
// text "greeting" at 2 and the filler at 3. A text file with the checksum goes beside it as `path`
// plus ".crc". `fillerBytes` sets roughly how long the archive is.
bool WriteWebBundle(const std::string& path, const std::string& text, size_t fillerBytes)
{
    const std::string node = "CAB-web";
    // The objects are made under the node's path at the archive's mount point, the same name the
    // file is then written for.
    const std::string fileName = GetArchiveMountPoint(node) + node;
    AssetBundle* bundle = MakeObjectAt<AssetBundle>(fileName, 1);
    TextAsset* asset = MakeObjectAt<TextAsset>(fileName, 2);
    asset->SetName("greeting");
    asset->SetScriptBytes(text.data(), text.size());
    // Bytes that do not compress, so that the archive is about as long as they are.
    std::string noise(fillerBytes, '\0');
    // A fixed start, so the same length gives the same bytes in every build.
    uint32_t state = 0x9e3779b9u;
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        // Only the top byte is used, because the low bits of such a sequence repeat after short
        // cycles; the lowest one merely alternates.
        c = char(state >> 24);
    }
    TextAsset* filler = MakeObjectAt<TextAsset>(fileName, 3);
    filler->SetName("filler");
    filler->SetScriptBytes(noise.data(), noise.size());
    bundle->SetName("web");
    bundle->m_AssetBundleName.Assign("web", kMemString);
    bundle->m_RuntimeCompatibility = 1;
    bundle->m_PreloadTable.push_back(PPtr<Object>(asset));
    AssetInfo info;
    // Index and size pick a run of the preload table: here entry 0 alone, the greeting pushed just
    // above.
    info.preloadIndex = 0;
    info.preloadSize = 1;
    info.asset = PPtr<Object>(asset);
    bundle->m_Container.emplace("assets/web/greeting.txt", info);
    bundle->m_MainAsset = info;
    bundle->m_PreloadTable.push_back(PPtr<Object>(filler));
    // `info` is reused for the filler, whose run is entry 1 alone, as preloadSize stays 1. The
    // main asset was copied before this and still means the greeting.
    info.preloadIndex = 1;
    info.asset = PPtr<Object>(filler);
    bundle->m_Container.emplace("assets/web/filler.bytes", info);
    const dynamic_array<uint8_t> bytes = WriteObjectFile(fileName, {{1, bundle}, {2, asset}, {3, filler}});
    ArchiveStorageWriter writer;
    // The chain stops at the first step that fails. The node covers the added data from 0 to its
    // full length.
    const bool written = writer.Initialize(path.c_str(), true, true) &&
                         writer.BeginBlock(false, kCompressionLz4, 5, 0x20000) &&
                         writer.AddData(bytes.data(), bytes.size()) &&
                         writer.AddNode(node.c_str(), 4, 0, bytes.size()) && writer.Finalize(nullptr);
    // The checksum is of the serialized file before compression, not of the archive. It is written
    // as eight lowercase hex digits and a newline, so the .crc file is 9 bytes long.
    const std::string crc = Format("%08x\n", CRC32(bytes.data(), bytes.size()));
    dynamic_array<uint8_t> crcText;
    const uint8_t* crcBytes = reinterpret_cast<const uint8_t*>(crc.data());
    crcText.assign(crcBytes, crcBytes + crc.size());
    // The checksum file is written only if the archive was; a failure of either is left in
    // s_WriteFailure.
    if (!written || !WriteFile(path + ".crc", crcText))
    {
        s_WriteFailure = "the web bundle " + path;
        return false;
    }
    std::printf("  %s: web bundle of %zu bytes of data\n", path.c_str(), bytes.size());
    return true;
}

// Appends one record per built-in row and then links them. When it answers false, `entries` keeps
// the rows made so far, possibly unlinked, and should not be written.
bool MakeBuiltinResources(std::vector<RecordEntry>& entries, const std::string& fontFace)
{
    const std::string pathName = kBuiltinResourceFileName;
    std::vector<BuiltinResourceRow> rows = GetBuiltinResourceRows();
    // Records are made, and so later written, in ascending local ID whatever the order of the
    // table.
    std::sort(rows.begin(), rows.end(),
              [](const BuiltinResourceRow& a, const BuiltinResourceRow& b) { return a.localID < b.localID; });
    // The script rows by name, kept for the GUI skin's behaviour at the end.
    std::map<std::string, MonoScript*> scripts;
    for (const BuiltinResourceRow& row : rows)
    {
        Object* object = nullptr;
        if (Object::FindClassInfo(row.classID) != nullptr)
            object = MakeObjectAt(row.classID, pathName, row.localID);
        if (object == nullptr)
            object = MakeObjectAt<Material>(pathName, row.localID); // a named object's fields alone
        // The row's class is kept in the record because the object may be a Material made for a
        // class that FindClassInfo does not know.
        RecordEntry entry{row.localID, object, {}, row.classID};
        if (MonoScript* script = dynamic_instanceID_cast<MonoScript>(object))
        {
            script->Init("", row.name, "TorvoEngine", "TorvoEngine.dll", false);
            script->RebuildCache(); // finds its class now, before a behaviour below refers to it
            scripts[row.name] = script;
        }
        // The texture rows hold generated pictures.
        if (Texture2D* texture = dynamic_instanceID_cast<Texture2D>(object))
        {
            if (!GenerateBuiltinResourceTexture(row.name, *texture))
            {
                std::fprintf(stderr, "torvo_databuilder: no picture for the built-in texture %s\n", row.name);
                return false;
            }
        }
        if (Mesh* mesh = dynamic_instanceID_cast<Mesh>(object))
        {
            if (!BuildBuiltinMesh(row.name, *mesh))
            {
                std::fprintf(stderr, "torvo_databuilder: no shape for the built-in mesh %s\n", row.name);
                return false;
            }
        }
        if (dynamic_instanceID_cast<Shader>(object) != nullptr)
        {
            const BakedShaderSource* source = nullptr;
            for (const BakedShaderSource& s : kBuiltinShaderSources)
                if (std::strcmp(s.name, row.name) == 0)
                    source = &s;
            if (source == nullptr)
            {
                std::fprintf(stderr, "torvo_databuilder: no source for the built-in shader %s\n", row.name);
                return false;
            }
            // The baked bytes are what gets written; the object remains for its name and for
            // references to it. Empty bytes must end the build here, since WriteRecordFile would
            // take them as a request to stream the object.
            entry.bytes = BakeShaderRecord(*source, nullptr);
            if (entry.bytes.empty())
                return false;
        }
        // The default font: dynamic, with its face (DejaVu Sans unless the sample names another) embedded
        // as its font data.
        if (auto* font = dynamic_instanceID_cast<TextRenderingPrivate::Font>(object))
        {
            const std::string face = fontFace.empty() ? TextRenderingPrivate::kDefaultFontFacePath : fontFace;
            if (!TextRenderingPrivate::MakeDefaultDynamicFont(*font, face))
            {
                std::fprintf(stderr, "torvo_databuilder: cannot read the default font face %s\n", face.c_str());
                return false;
            }
        }
        // The passes below look objects up by this name, so it has to be set on every object
        // before they start.
        object->SetName(row.name);
        entries.push_back(std::move(entry));
    }
    // The default font draws into the texture and with the material of its name.
    for (RecordEntry& entry : entries)
        if (auto* font = dynamic_instanceID_cast<TextRenderingPrivate::Font>(entry.object))
            for (RecordEntry& other : entries)
            {
                if (other.object == entry.object ||
                    std::strcmp(other.object->GetName(), font->GetName()) != 0)
                    continue;
                if (Texture2D* texture = dynamic_instanceID_cast<Texture2D>(other.object))
                    font->m_Texture = PPtr<Texture>(texture);
                // The class test keeps out a Material that was made for a row of another class but
                // has the font's name.
                if (Material* material = dynamic_instanceID_cast<Material>(other.object);
                    material != nullptr && other.classID == Material::kClassID)
                    font->m_DefaultMaterial = PPtr<Material>(material);
            }
    // The font's material draws with the text shader "Font.shader" of the same file and samples the font's
    // texture.
    for (RecordEntry& entry : entries)
        if (auto* font = dynamic_instanceID_cast<TextRenderingPrivate::Font>(entry.object))
            if (Material* material = font->m_DefaultMaterial)
                for (RecordEntry& other : entries)
                    if (Shader* shader = dynamic_instanceID_cast<Shader>(other.object);
                        shader != nullptr && std::strcmp(other.object->GetName(), "Font.shader") == 0)
                    {
                        material->SetShader(shader);
                        // Uses the texture that the pass above gave the font, so the two passes
                        // cannot be swapped.
                        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture =
                            font->m_Texture.GetInstanceID();
                    }
    // The GUI skin's behaviour runs the "GUISkin" script asset of the same file, with the controls' styles
    // over the skin pictures.
    auto picture = [&entries](const char* name) -> Texture2D*
    {
        for (RecordEntry& other : entries)
            if (Texture2D* texture = dynamic_instanceID_cast<Texture2D>(other.object);
                texture != nullptr && std::strcmp(texture->GetName(), name) == 0)
                return texture;
        return nullptr;
    };
    // Ends as the last font among the entries, or null when there is none.
    TextRenderingPrivate::Font* skinFont = nullptr;
    for (RecordEntry& entry : entries)
        if (auto* font = dynamic_instanceID_cast<TextRenderingPrivate::Font>(entry.object))
            skinFont = font;
    for (RecordEntry& entry : entries)
        if (MonoBehaviour* behaviour = dynamic_instanceID_cast<MonoBehaviour>(entry.object))
        {
            // Each MonoBehaviour among the entries is treated as the GUI skin. The script is set
            // first because FillGameSkin fills the instance of that script's class and fails when
            // there is none.
            behaviour->SetScript(PPtr<MonoScript>(scripts["GUISkin"]));
            if (!FillGameSkin(*behaviour, picture, skinFont))
            {
                std::fprintf(stderr, "torvo_databuilder: the built-in GUI skin has no GUISkin instance\n");
                return false;
            }
        }
    return true;
}

// Joins two lists into one, the objects first and then `more`. The objects get no ready bytes, so
// they are streamed when written. The records of `more` are moved out, so the caller should not
// use them afterwards.
std::vector<RecordEntry> AssetRecords(const std::vector<ObjectFileEntry>& objects,
                                      std::vector<RecordEntry>& more)
{
    std::vector<RecordEntry> records;
    for (const ObjectFileEntry& o : objects)
        records.push_back({o.pathID, o.object, {}});
    for (RecordEntry& r : more)
        records.push_back(std::move(r));
    return records;
}

// Finds the ID from the row alone, so the object need not have been made. A font, its texture and
// its material share one name, so a `classID` is needed to tell them apart; with 0 the first row
// of that name is taken. Answers 0 when no row matches.
int32_t BuiltinResourceInstanceID(const std::string& name, int32_t classID)
{
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
        if (name == row.name && (classID == 0 || row.classID == classID))
            return GetPersistentManager().PathAndPathIdToInstanceId(kBuiltinResourceFileName, row.localID);
    return 0;
}
