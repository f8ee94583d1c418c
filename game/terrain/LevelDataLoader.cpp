/*
 * Turns a level's bytes into scene objects by running a levelfile::Reader over them with SceneSink
 * as its callback target. The reader parses a record and calls the sink, which creates or changes
 * an object and answers with a handle, the object's index in m_built. Terrain records go on to
 * ApplyTerrain and, when they ask for a collider, to CreateCollider. A managed exception inside a
 * sink call becomes a failure value, the reader stops, and ReadLevel raises one managed error from
 * the result. The prefab and reference lists must be filled before Awake, because the records
 * address them by index.
 */
#include "game/terrain/LevelDataLoader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/audio/ObjectDataReader.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/terrain/LevelFile.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainGeometry.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"

namespace TE = TorvoEngine;
using TE::Vector2;
using TE::Vector3;

namespace levelloader
{
rt::String* LS(const char* text)
{
    return rt::StringNew(text);
}

// Liveness goes through the engine's own null test, not a pointer comparison. A pointer can be
// non-null and still fail it, which is why AsTexture and the edge style code replace such a
// pointer with nullptr.
bool Live(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}

// Puts the exception's class name before its message, so the error text the reader carries back
// still tells which kind of exception stopped a sink call.
std::string LoadReason(const rt::ManagedException& e)
{
    return std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
}

// A missing child raises a null reference error that carries the child's name. During a level read
// that raise ends in SceneSink::Guard and becomes the reader's error, so a terrain prefab must
// have the children looked up here.
TE::GameObject* FindChildObject(TE::GameObject* instance, const char* name)
{
    TE::Transform* child = instance->get_transform()->FindChild(LS(name));
    if (!Live(child))
        rt::RaiseNullReferenceException("%s", name);
    return child->get_gameObject();
}

// The result can be negative, so a caller must test it before assigning it to an object, as
// CreateCollider does.
int32_t NameToLayer(const char* name)
{
    return TE::icall::Call<TE::icall::Id::LayerMask_NameToLayer>(LS(name));
}

// The component-data text: UTF-8 unless a byte-order mark selects another encoding.
rt::String* DecodeText(std::span<const uint8_t> bytes)
{
    // The three mark bytes are cut off so that the text handed to the component-data reader begins
    // with its first real character.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes = bytes.subspan(3);
    else if (bytes.size() >= 2 &&
             ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    {
        const bool little = bytes[0] == 0xFF;
        std::u16string chars;
        // Starts behind the two mark bytes and joins pairs by the order the mark gave: FF FE 41 00
        // yields 0x0041, and so does FE FF 00 41. A single byte left over at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            chars.push_back(little ? char16_t(bytes[i] | bytes[i + 1] << 8)
                                   : char16_t(bytes[i] << 8 | bytes[i + 1]));
        return rt::StringNewUtf16(chars.data(), static_cast<int32_t>(chars.size()));
    }
    return rt::StringNewWithLength(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The reference list holds plain engine objects, so an entry may be something other than a
// texture. Such an entry, or one that is no longer live, comes back as nullptr and not as an
// error.
template <class T> TE::Texture2D* AsTexture(T* object)
{
    auto* texture = rt::As<TE::Texture2D>(object);
    return Live(texture) ? texture : nullptr;
}

// Builds the scene objects of the records through the loader.
class SceneSink final : public levelfile::Sink
{
public:
    explicit SceneSink(LevelDataLoader* loader) : m_loader(loader) {}

    // The handle is the index the object gets in m_built: the first object of a read is 0, the
    // next 1. This holds because ReadLevel empties the list before reading and nothing is removed
    // during the read.
    int32_t Add(TE::GameObject* object)
    {
        m_loader->m_built->Add(object);
        return m_loader->m_built->get_Count() - 1;
    }

    // A negative handle stands for no object. The reader passes -1 as the parent of top-level
    // records, and Parent then leaves the object at the root.
    TE::GameObject* At(int32_t handle) { return handle >= 0 ? m_loader->m_built->get_Item(handle) : nullptr; }

    void Parent(TE::GameObject* object, int32_t parent)
    {
        TE::GameObject* p = At(parent);
        if (Live(p))
            TE::Deref(object)->get_transform()->set_parent(p->get_transform());
    }

    int32_t Group(int32_t parent, const levelfile::GroupRecord& group) override
    {
        return Guard(
            [&]
            {
                auto* object = rt::NewObject<TE::GameObject>();
                object->set_name(rt::StringNewWithLength(group.name.data(), group.name.size()));
                // The parent is attached before the position is written, so the recorded position
                // is applied with the object already in its final place in the hierarchy.
                Parent(object, parent);
                TE::Deref(object)->get_transform()->set_position(group.position);
                return Add(object);
            });
    }

    int32_t PrefabInstance(int32_t parent, const levelfile::PrefabRecord& prefab) override
    {
        return Guard(
            [&]
            {
                // The reader has already checked this index against the prefab count taken at the
                // start of the read, so the prefab list must not shrink while a read is running.
                TE::GameObject* original = m_loader->m_prefabs->get_Item(prefab.prefabIndex);
                auto* object = TE::Object::Instantiate<TE::GameObject>(original);
                TE::Deref(object)->set_name(rt::StringNewWithLength(prefab.name.data(), prefab.name.size()));
                // As with groups, parenting comes before position, rotation and scale. The scale
                // is a local one and therefore counts relative to the parent.
                Parent(object, parent);
                TE::Transform* t = TE::Deref(object)->get_transform();
                t->set_position(prefab.position);
                t->set_rotation(TE::Quaternion::Euler(prefab.euler));
                t->set_localScale(prefab.scale);
                return Add(object);
            });
    }

    // The lambda returns 0 on success and Guard returns -1 on a managed exception, so comparing
    // with 0 gives the bool the reader expects. On failure the error text is filled for the reader
    // to report.
    bool Terrain(int32_t instance, const levelfile::TerrainRecord& terrain, std::string& error) override
    {
        return Guard(
                   [&]
                   {
                       m_loader->ApplyTerrain(At(instance), terrain);
                       return 0;
                   },
                   &error) == 0;
    }

    bool ComponentData(int32_t instance, std::span<const uint8_t> text, std::string& error) override
    {
        return Guard(
                   [&]
                   {
                       TE::GameObject* object = At(instance);
                       // Object references in the text are resolved through m_references, the same
                       // list that terrain records index for their textures.
                       auto* reader =
                           rt::NewObject<ObjectDataReader>(DecodeText(text), m_loader->m_references, 0);
                       ObjectDataReader::ApplyTo(object, reader);
                       // Sent after ApplyTo, so that a receiver sees the values already applied.
                       // An object without a receiver for the message is accepted.
                       object->SendMessage(LS(terrain::kComponentDataAppliedMessage), nullptr,
                                           TE::SendMessageOptions::DontRequireReceiver);
                       return 0;
                   },
                   &error) == 0;
    }

private:
    // Keeps managed exceptions from unwinding through the reader: they become -1, which the reader
    // turns into its own error with a byte offset. Other C++ exceptions are not caught and pass
    // through.
    template <class F> int32_t Guard(F&& f, std::string* error = nullptr)
    {
        try
        {
            return f();
        }
        catch (const rt::ManagedException& e)
        {
            if (error != nullptr)
                *error = LoadReason(e);
            m_lastError = LoadReason(e);
            return -1;
        }
    }

    LevelDataLoader* m_loader;

public:
    std::string m_lastError;
};

// The loading flag is cleared however the read ends.
struct LoadingScope
{
    // The scope encloses just the reader's pass in ReadLevel, so the flag is true while sink calls
    // run, including the component-data message, and false again before any error is raised from
    // the result.
    LoadingScope() { LevelDataLoader::s_isLoading = true; }
    ~LoadingScope() { LevelDataLoader::s_isLoading = false; }
};
} // namespace levelloader
using namespace levelloader;

void LevelDataLoader::Ctor()
{
    MonoBehaviour::Ctor();
    m_prefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    m_references = rt::NewObject<rt::List<TE::Object*>>();
    m_built = rt::NewObject<rt::List<TE::GameObject*>>();
}

// The position in the list is the prefab index used by the level file, so prefabs must be added in
// the order the file was written against. The same prefab may be added twice and then has two
// indices.
void LevelDataLoader::AddPrefab(TE::GameObject* prefab)
{
    m_prefabs->Add(prefab);
}

void LevelDataLoader::ClearPrefabs()
{
    m_prefabs->Clear();
}

// Maps each prefab to its index in m_prefabs, the reverse of the lookup in
// SceneSink::PrefabInstance. For a prefab listed more than once the last index wins: at positions
// 0 and 2 it maps to 2.
rt::Object* LevelDataLoader::GetPrefabIndexTable()
{
    auto* table = rt::NewObject<rt::Dictionary<TE::GameObject*, int32_t>>();
    for (int32_t i = 0; i < m_prefabs->get_Count(); ++i)
        table->set_Item(m_prefabs->get_Item(i), i);
    return table;
}

rt::String* LevelDataLoader::get_AssetBundleName()
{
    return m_levelAsset != nullptr ? m_levelAsset->get_BundleName() : nullptr;
}

// Shifts the point by the fill offset and divides by the tiling. With offset (1, 2) and tiling (4,
// 2), the point (5, 6) gives (4 * 0.25, 4 * 0.5) = (1, 2).
Vector2 LevelDataLoader::GetFillUV(TerrainMeshBuilder* terrain, float x, float y)
{
    return Vector2{(x - terrain->m_fillOffset.x) * (1.0f / terrain->m_fillTiling.x),
                   (y - terrain->m_fillOffset.y) * (1.0f / terrain->m_fillTiling.y)};
}

void LevelDataLoader::Awake()
{
    // The start prefab is optional and is instantiated before the level is read, so its object
    // already exists when the level's objects are built.
    if (Live(m_startPrefab))
        TE::Object::Instantiate(m_startPrefab);
    TE::RenderSettings::set_ambientLight(TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
    TE::TextAsset* asset = m_levelAsset != nullptr ? m_levelAsset->Load<TE::TextAsset>() : nullptr;
    if (Live(asset))
    {
        // A read error stops the wake-up here, raised to the engine: the asset stays loaded and the
        // loader active, with the objects built so far.
        ReadLevel(asset->get_bytes());
        TE::Resources::UnloadAsset(asset);
    }
    else
    {
        TE::Debug::LogWarning(LS(
            (std::string(terrain::kLogLevelFileError) + " at byte 0: the level asset is missing").c_str()));
    }
    // Reached after a successful read and also when the asset is missing; in the second case only
    // a warning is logged.
    get_gameObject()->SetActive(false);
}

bool LevelDataLoader::ReadLevel(rt::Array<uint8_t>* bytes)
{
    // A null array becomes an empty span. The reader then fails on the object count, so the caller
    // gets an end-of-data error at byte 0 and not a null access.
    const std::span<const uint8_t> data =
        bytes != nullptr ? std::span<const uint8_t>(bytes->Data(), size_t(bytes->Length()))
                         : std::span<const uint8_t>();
    SceneSink sink(this);
    // Handles are list indices, so the list must be empty before the first record. The second
    // clear, after the read, drops the loader's references only; the objects stay in the scene.
    m_built->Clear();
    levelfile::Result result;
    {
        LoadingScope loading;
        // The list counts are taken once here and become the upper bounds for the prefab and
        // reference indices in the file.
        levelfile::Reader reader(data, levelfile::Limits{m_prefabs->get_Count(), m_references->get_Count()},
                                 sink);
        result = reader.ReadObjects();
    }
    m_built->Clear();
    if (!result.ok)
    {
        // The reader's error, raised as the managed error of its kind once the loading flag is clear
        // again (a flag left set would hold the level's set-up for good).
        char line[96];
        std::snprintf(line, sizeof(line), " at byte %zu: ", result.errorOffset);
        const std::string message = std::string(terrain::kLogLevelFileError) + line + result.error;
        // The cases have no break and rely on the raise not returning. Control therefore gets to
        // the final return only when the read succeeded.
        switch (result.kind)
        {
        case levelfile::ErrorKind::EndOfData:
            rt::RaiseManagedException("System.IO", "EndOfStreamException", "%s", message.c_str());
        case levelfile::ErrorKind::IndexOutOfRange:
            rt::RaiseManagedException("System", "IndexOutOfRangeException", "%s", message.c_str());
        default:
            rt::RaiseManagedException("System", "FormatException", "%s", message.c_str());
        }
    }
    return result.ok;
}

void LevelDataLoader::ApplyTerrain(TE::GameObject* instance, const levelfile::TerrainRecord& record)
{
    TerrainMeshBuilder* terrainComponent = TE::Deref(TE::Deref(instance)->GetComponent<TerrainMeshBuilder>());
    // Runs before the component's style list and edge mesh are used further down.
    terrainComponent->EnsureParts();
    // Must be set before the vertex loop, because GetFillUV reads the offset from the component.
    // The tiling is not part of the record and keeps the value the component already has.
    terrainComponent->m_fillOffset = record.fillOffset;
    TE::GameObject* fillChild = FindChildObject(instance, terrain::kFillChildName);
    TE::GameObject* edgeChild = FindChildObject(instance, terrain::kEdgeChildName);

    // Fill mesh: z 0, texture coordinates from the fill offset and tiling.
    const int32_t n = static_cast<int32_t>(record.fill.positions.size());
    auto* fillVertices = rt::NewArray<Vector3>(n);
    auto* fillUvs = rt::NewArray<Vector2>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const Vector2 p = record.fill.positions[i];
        (*fillVertices)[i] = Vector3{p.x, p.y, 0.0f};
        (*fillUvs)[i] = GetFillUV(terrainComponent, p.x, p.y);
    }
    auto* fillIndices = rt::NewArray<int32_t>(static_cast<int32_t>(record.fill.indices.size()));
    for (size_t i = 0; i < record.fill.indices.size(); ++i)
        (*fillIndices)[static_cast<int32_t>(i)] = record.fill.indices[i];
    auto* fillMesh = rt::NewObject<TE::Mesh>();
    fillMesh->set_vertices(fillVertices);
    fillMesh->set_uv(fillUvs);
    fillMesh->set_triangles(fillIndices);
    TE::Deref(fillChild->GetComponent<TE::MeshFilter>())->set_sharedMesh(fillMesh);

    TE::Renderer* fillRenderer = TerrainMeshPart::RendererOf(fillChild);
    TE::Material* fillMaterial = TE::Deref(TE::Deref(fillRenderer)->get_sharedMaterial());
    fillMaterial->set_color(record.fillColor);
    // The index was range-checked by the reader. An entry that is not a live texture sets the main
    // texture to null.
    fillMaterial->set_mainTexture(AsTexture(m_references->get_Item(record.fillTextureIndex)));

    // Edge strip: z -0.01, colours alternating curve / inner, the length along the curve in u.
    const int32_t e = static_cast<int32_t>(record.edge.positions.size());
    auto* edgeVertices = rt::NewArray<Vector3>(e);
    auto* edgeColors = rt::NewArray<TE::Color>(e);
    auto* edgeUvs = rt::NewArray<Vector2>(e);
    for (int32_t i = 0; i < e; ++i)
    {
        const Vector2 p = record.edge.positions[i];
        (*edgeVertices)[i] = Vector3{p.x, p.y, -0.01f};
        (*edgeColors)[i] =
            (i % 2 == 0) ? TE::Color{1.0f, 0.0f, 0.0f, 0.0f} : TE::Color{0.0f, 0.0f, 0.0f, 0.0f};
        (*edgeUvs)[i] = Vector2{0.0f, 0.0f};
    }
    if (e >= 4)
    {
        float length = 0.0f;
        // Each pair of vertices gets the running distance between even-numbered vertices and the
        // pair number. With even vertices (0, 0), (3, 4) and (3, 10), pair 1 gets (5, 1) and pair
        // 2 gets (11, 2). Pair 0 keeps the (0, 0) written above.
        for (int32_t j = 1; j <= e / 2 - 1; ++j)
        {
            length += Vector2::Distance(record.edge.positions[2 * j], record.edge.positions[2 * j - 2]);
            (*edgeUvs)[2 * j] = Vector2{length, static_cast<float>(j)};
            if (2 * j + 1 < e)
                (*edgeUvs)[2 * j + 1] = Vector2{length, static_cast<float>(j)};
        }
    }
    auto* edgeIndices = rt::NewArray<int32_t>(static_cast<int32_t>(record.edge.indices.size()));
    for (size_t i = 0; i < record.edge.indices.size(); ++i)
        (*edgeIndices)[static_cast<int32_t>(i)] = record.edge.indices[i];
    auto* edgeMesh = rt::NewObject<TE::Mesh>();
    edgeMesh->set_vertices(edgeVertices);
    edgeMesh->set_colors(edgeColors);
    edgeMesh->set_uv(edgeUvs);
    edgeMesh->set_triangles(edgeIndices);
    TE::Deref(edgeChild->GetComponent<TE::MeshFilter>())->set_sharedMesh(edgeMesh);

    // Edge styles: element i takes entry i; a shorter list grows by default styles.
    rt::List<TerrainEdgeStyle*>* styles = terrainComponent->m_styles;
    // Styles the component already has are overwritten in place. If it has more styles than the
    // record, the surplus ones stay as they are.
    for (size_t i = 0; i < record.styles.size(); ++i)
    {
        const levelfile::EdgeStyleRecord& entry = record.styles[i];
        if (styles->get_Count() <= static_cast<int32_t>(i))
            styles->Add(rt::NewObject<TerrainEdgeStyle>(static_cast<TE::Texture*>(nullptr)));
        TerrainEdgeStyle* style = styles->get_Item(static_cast<int32_t>(i));
        style->m_texture = rt::As<TE::Texture>(m_references->get_Item(entry.textureIndex));
        if (!Live(style->m_texture))
            style->m_texture = nullptr;
        style->m_tileLength = entry.tileLengthAndWidth.x;
        style->m_width = entry.tileLengthAndWidth.y;
        style->m_flag = entry.flag;
        style->m_extra = entry.extra;
    }

    if (record.controlMarker > 0)
    {
        auto* texture = rt::NewObject<TE::Texture2D>(1, 1, 5, false);
        texture->set_filterMode(1);
        texture->set_wrapMode(1);
        texture->set_anisoLevel(1);
        auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(record.controlImage.size()));
        // An empty vector may return a null data pointer, which memcpy does not allow even for a
        // length of zero.
        if (!record.controlImage.empty())
            std::memcpy(bytes->Data(), record.controlImage.data(), record.controlImage.size());
        // The image is tried before the old control textures are destroyed, so a rejected image
        // leaves them in place. The new texture belongs to nobody yet and is destroyed here before
        // the raise.
        if (!texture->LoadImage(bytes))
        {
            TE::Object::DestroyImmediate(texture, true);
            rt::RaiseManagedException("System", "Exception", "%s", terrain::kLogControlImageRejected);
        }
        TerrainEdgeMesh* edge = terrainComponent->m_edgeMesh;
        edge->DestroyControlTextures();
        edge->m_controlTextures->Add(texture);
        // Built last, once the styles and the new control texture are both in place.
        edge->BuildMaterials();
    }

    if (record.hasCollider)
    {
        CreateCollider(instance, fillVertices);
    }
    else
    {
        // A record without a collider removes the one that came with the prefab. Here a missing
        // child is fine, unlike in CreateCollider, where it raises.
        TE::Transform* collider = instance->get_transform()->FindChild(LS(terrain::kColliderChildName));
        if (Live(collider))
            TE::Object::DestroyImmediate(collider->get_gameObject());
    }
}

// Works from the fill vertices with z dropped, so the collider follows the outline of the fill.
// BuildColliderBand turns that outline into a band of the configured depth, which replaces the
// mesh of the existing collider child.
void LevelDataLoader::CreateCollider(TE::GameObject* instance, rt::Array<Vector3>* vertices)
{
    std::vector<Vector2> outline(static_cast<size_t>(vertices->Length()));
    for (int32_t k = 0; k < vertices->Length(); ++k)
        outline[k] = Vector2{(*vertices)[k].x, (*vertices)[k].y};
    const TerrainBand band = BuildColliderBand(outline, TerrainSettings::kColliderDepth);
    auto* bandVertices = rt::NewArray<Vector3>(static_cast<int32_t>(band.vertices.size()));
    for (size_t i = 0; i < band.vertices.size(); ++i)
        (*bandVertices)[static_cast<int32_t>(i)] = band.vertices[i];
    auto* bandIndices = rt::NewArray<int32_t>(static_cast<int32_t>(band.indices.size()));
    for (size_t i = 0; i < band.indices.size(); ++i)
        (*bandIndices)[static_cast<int32_t>(i)] = band.indices[i];

    TE::GameObject* child = FindChildObject(instance, terrain::kColliderChildName);
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_vertices(bandVertices);
    mesh->set_triangles(bandIndices);
    TE::Deref(child->GetComponent<TE::MeshCollider>())->set_sharedMesh(mesh);
    // The child's local transform is reset so that the band's coordinates count directly in the
    // instance's own space, whatever offset the prefab gave the child.
    TE::Transform* t = child->get_transform();
    t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    t->set_localRotation(TE::Quaternion::get_identity());
    t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    // An instance on the ground layer leaves the collider child on the layer it has. Otherwise the
    // child moves to the terrain collider layer, provided that layer exists.
    if (instance->get_layer() == NameToLayer(terrain::kGroundLayerName))
        return;
    const int32_t layer = NameToLayer(terrain::kTerrainColliderLayerName);
    if (layer >= 0)
        child->set_layer(layer);
}

void LevelDataLoader::RegisterClass(rt::Image* image)
{
    using L = LevelDataLoader;
    // Pub fields are the loader's set-up. NS marks m_built and the loading flag as not serialized,
    // since both hold state of a running read only.
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t NS = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelDataLoader",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_reference, Pub)
        .TORVO_RT_FIELD(L, m_startPrefab, Pub)
        .TORVO_RT_FIELD(L, m_prefabs, Pub)
        .TORVO_RT_FIELD(L, m_references, Pub)
        .TORVO_RT_FIELD(L, m_levelAsset, Pub)
        .TORVO_RT_FIELD(L, m_built, NS)
        .TORVO_RT_STATIC_FIELD(L, s_isLoading, NS)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, get_IsLoading)
        .TORVO_RT_METHOD(L, AddPrefab)
        .TORVO_RT_METHOD(L, ClearPrefabs)
        .TORVO_RT_METHOD(L, GetPrefabIndexTable)
        .TORVO_RT_METHOD(L, get_Reference)
        .TORVO_RT_METHOD(L, get_ReferenceObject)
        .TORVO_RT_METHOD(L, set_Reference)
        .TORVO_RT_METHOD(L, set_StartPrefab)
        .TORVO_RT_METHOD(L, set_References)
        .TORVO_RT_METHOD(L, get_AssetBundleName)
        .TORVO_RT_METHOD(L, GetFillUV);
}
