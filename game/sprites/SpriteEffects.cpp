/*
 * Three independent components that change how atlas pictures look. LocalizedSprite listens for
 * language changes while enabled and applies the matching atlas entry to its sibling sprite,
 * falling back to the sprite the object started with. SpriteFlash gives the sprites below its
 * object a flash material, moves a band across them by setting one material value per update, and
 * puts the saved materials back at the end. AtlasCellQuad owns a plain quad and points its UVs at
 * a block of cells in a square grid; its mesh has to exist before a cell can be set.
 */
#include "game/sprites/SpriteEffects.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/level/ResourceIndexer.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
constexpr const char* kCellQuadMeshName = "AtlasCellQuad";
// Two triangles that share the diagonal from corner 0, lower left, to corner 2, upper right.
constexpr int32_t kCellQuadTriangles[6] = {0, 1, 2, 2, 3, 0};
// The variant number that SpriteFlash asks the ResourceIndexer for.
constexpr int32_t kMaterialVariantFlash = 5;
} // namespace

// --- LocalizedSprite ---

void LocalizedSprite::Ctor()
{
    MonoBehaviour::Ctor();
    m_languageSprites = rt::NewObject<rt::List<LanguageEntry*>>();
}

// Keeps the object's own sprite id as the default before OnEnable applies a language's sprite; a
// default set earlier is overwritten.
void LocalizedSprite::Awake()
{
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (sprite == nullptr)
        rt::RaiseNullReferenceException("%s", "no sprite component");
    m_defaultSpriteId = sprite->m_spriteId;
}

// A language change made while the component was disabled did not reach it, so after subscribing
// it applies the current language itself.
void LocalizedSprite::OnEnable()
{
    EventManager::AddListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LocalizedSprite::OnLanguageChanged>(this));
    LocalizationManager* localization = LocalizationManager::get_Instance();
    if (localization == nullptr)
        rt::RaiseNullReferenceException("%s", "no localisation manager");
    // A hand-made event sends this first update through the same path as a real change.
    LanguageChangedEvent event{};
    event.language = localization->get_CurrentLanguage();
    OnLanguageChanged(event);
}

// The handler is built from the same method and object as in OnEnable, to name the listener added
// there.
void LocalizedSprite::OnDisable()
{
    EventManager::RemoveListener<LanguageChangedEvent>(
        EventManager::Handler<LanguageChangedEvent, &LocalizedSprite::OnLanguageChanged>(this));
}

void LocalizedSprite::OnLanguageChanged(LanguageChangedEvent event)
{
    rt::String* id = GetSpriteIdFor(event.language);
    SharedLookupTable* table = SharedLookupTable::get_Instance();
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (table == nullptr || sprite == nullptr)
        rt::RaiseNullReferenceException("%s", table == nullptr ? "no atlas table" : "no sprite component");
    // Not forced, so an entry of the same size and shift keeps the mesh and changes only its UVs.
    sprite->SetSprite(table->TryGet(id), false);
}

// An entry with an empty id counts as no translation and gives the default sprite.
rt::String* LocalizedSprite::GetSpriteIdFor(rt::String* language)
{
    rt::String* id = Lookup(language);
    return rt::StringLength(id) > 0 ? id : m_defaultSpriteId;
}

// The default language never consults the list, so an entry added for it has no effect here.
// Another language without an entry gives null.
rt::String* LocalizedSprite::Lookup(rt::String* language)
{
    if (rt::StringEquals(language, rt::StringNew(sprites::kDefaultLanguage)))
        return GetDefaultSpriteId();
    int32_t index = 0;
    return IndexOf(language, &index) ? m_languageSprites->get_Item(index)->m_value : nullptr;
}

// m_defaultSpriteId may still be empty before Awake; the sprite component's present id stands in
// for it then.
rt::String* LocalizedSprite::GetDefaultSpriteId()
{
    if (rt::StringLength(m_defaultSpriteId) > 0)
        return m_defaultSpriteId;
    auto* sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    if (sprite == nullptr)
        rt::RaiseNullReferenceException("%s", "no sprite component");
    return sprite->m_spriteId;
}

// Does not check for duplicates: a second entry for a language stays hidden behind the first,
// since IndexOf stops at the first match.
void LocalizedSprite::Add(rt::String* language, rt::String* spriteId)
{
    m_languageSprites->Add(rt::NewObject<LanguageEntry>(language, spriteId));
}

// Leaves *index untouched when the language is absent, so callers must test the result first.
bool LocalizedSprite::IndexOf(rt::String* language, int32_t* index)
{
    for (int32_t i = 0; i < m_languageSprites->get_Count(); ++i)
    {
        if (rt::StringEquals(m_languageSprites->get_Item(i)->m_language, language))
        {
            *index = i;
            return true;
        }
    }
    return false;
}

bool LocalizedSprite::Contains(rt::String* language)
{
    int32_t index = 0;
    return IndexOf(language, &index);
}

// Raises when the language has no entry, so call Contains first where that can happen. With
// duplicates only the first goes, and the next one takes effect.
void LocalizedSprite::Remove(rt::String* language)
{
    int32_t index = 0;
    if (!IndexOf(language, &index))
        rt::RaiseInvalidOperationException("%s", "Nullable object must have a value.");
    m_languageSprites->RemoveAt(index);
}

// Changes an existing entry and raises when there is none; new languages go through Add. The
// sprite on screen stays until the next language change or enabling.
void LocalizedSprite::Set(rt::String* language, rt::String* spriteId)
{
    int32_t index = 0;
    if (!IndexOf(language, &index))
        rt::RaiseInvalidOperationException("%s", "Nullable object must have a value.");
    m_languageSprites->get_Item(index)->m_value = spriteId;
}

rt::Object* LocalizedSprite::GetEnumerator()
{
    return m_languageSprites->GetEnumerator();
}

// --- SpriteFlash ---

void SpriteFlash::Ctor()
{
    MonoBehaviour::Ctor();
    m_color = TE::Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_speed = 1.0f;
    m_useFixedStep = true;
    m_repeatInterval = 3.0f;
    // With these defaults the band position runs from -0.1 to 1.1.
    m_bandStart = 0.0f;
    m_bandEnd = 1.0f;
    m_bandWidth = 0.1f;
}

// A null or destroyed object is ignored.
void SpriteFlash::Add(TE::GameObject* gameObject)
{
    if (!TE::Object::op_Implicit(gameObject))
        return;
    gameObject->AddComponent<SpriteFlash>()->Play();
}

// The first successful call collects the sprites and prepares their materials; later calls reuse
// both, so sprites added below the object afterwards do not join in.
void SpriteFlash::Play()
{
    if (!m_initialised)
    {
        m_sprites = get_gameObject()->GetComponentsInChildren<ScreenRelativeSprite>();
        const int32_t n = m_sprites == nullptr ? 0 : m_sprites->Length();
        // Nothing is marked as prepared, so the next call searches again.
        if (n == 0)
            return;
        m_flashMaterials = rt::NewArray<TE::Material*>(n);
        m_savedMaterials = rt::NewArray<TE::Material*>(n);
        ResourceIndexer* indexer = ResourceIndexer::get_Instance();
        for (int32_t i = 0; i < n; ++i)
        {
            TE::Material* saved = TE::Deref(m_sprites->Data()[i]->get_Renderer())->get_sharedMaterial();
            // Saved while the renderers still carry their own materials. The swap waits for the
            // second loop, so the early return below leaves each renderer as it was.
            m_savedMaterials->Data()[i] = saved;
            TE::Material* variant = indexer->GetMaterialVariant(saved, kMaterialVariantFlash);
            m_flashMaterials->Data()[i] = variant;
            if (!TE::Object::op_Implicit(variant))
                return; // not prepared: the next Play starts over
            // The scale is the inverse of the width: 0.1 gives 10. m_bandWidth must therefore not
            // be 0. Scale and colour are set only during this preparation.
            variant->SetFloat(rt::StringNew(sprites::kFlashBandScale), 1.0f / m_bandWidth);
            variant->SetColor(rt::StringNew(sprites::kFlashColor), m_color);
        }
        // Reached only when every sprite has a flash material, which the loops below and in Update
        // rely on.
        m_initialised = true;
    }
    for (int32_t i = 0; i < m_sprites->Length(); ++i)
    {
        TE::Deref(m_sprites->Data()[i]->get_Renderer())->set_sharedMaterial(m_flashMaterials->Data()[i]);
        ApplyProgress(m_flashMaterials->Data()[i]);
    }
    m_progress = 0.0f;
    m_running = true;
}

// The path is one band width longer at each end: with start 0, end 1 and width 0.1, progress 0
// gives -0.1, 0.5 gives 0.5 and 1 gives 1.1.
void SpriteFlash::ApplyProgress(TE::Material* material)
{
    if (!TE::Object::op_Implicit(material))
        return;
    material->SetFloat(rt::StringNew(sprites::kFlashBandPosition),
                       TE::Mathf::Lerp(m_bandStart - m_bandWidth, m_bandEnd + m_bandWidth, m_progress));
}

// Moves a running flash on, or waits out the pause before a repeat. The pause is measured in real
// time from the end of the last flash: one that ended at 10 seconds with an interval of 3 starts
// again after 13.
void SpriteFlash::Update()
{
    if (m_running)
    {
        // The fixed step ignores how long the frame took and adds the time scale setting on each
        // call: a setting of 1 and a speed of 0.25 finish in 4 calls. Otherwise progress follows
        // game time.
        const float step = m_useFixedStep ? GameTime::get_TimeScaleSetting() : GameTime::get_DeltaTime();
        m_progress += step * m_speed;
        for (int32_t i = 0; i < m_sprites->Length(); ++i)
        {
            ApplyProgress(m_flashMaterials->Data()[i]);
            // The saved material returns in the same call in which progress reaches 1, before
            // m_running is cleared and this loop stops running.
            if (m_progress >= 1.0f)
                TE::Deref(m_sprites->Data()[i]->get_Renderer())
                    ->set_sharedMaterial(m_savedMaterials->Data()[i]);
        }
        if (m_progress >= 1.0f)
        {
            m_running = false;
            m_lastEndTime = TE::Time::get_realtimeSinceStartup();
        }
    }
    else if (m_repeat && TE::Time::get_realtimeSinceStartup() > m_lastEndTime + m_repeatInterval)
        Play();
}

// --- AtlasCellQuad ---

void AtlasCellQuad::Ctor()
{
    MonoBehaviour::Ctor();
    m_cellWidth = 1;
    m_cellHeight = 1;
    m_gridSize = 8;
}

// The order matters: SetCell returns without a mesh, and CreateQuad makes it.
void AtlasCellQuad::Awake()
{
    CreateQuad(get_gameObject()->GetComponent<TE::MeshFilter>());
    SetCell(m_cellX, m_cellY, m_cellWidth, m_cellHeight);
}

// Outside play mode the cell is applied again on each call, so edited cell fields show up; in play
// mode a new cell needs a call to SetCell.
void AtlasCellQuad::Update()
{
    if (TE::Application::get_isPlaying())
        return;
    auto* filter = get_transform()->GetComponent<TE::MeshFilter>();
    if (!TE::Object::op_Implicit(filter))
        return;
    CreateQuad(filter);
    SetCell(m_cellX, m_cellY, m_cellWidth, m_cellHeight);
}

// Builds the quad once; m_created turns later calls into no-ops, which lets Update call it freely.
void AtlasCellQuad::CreateQuad(TE::MeshFilter* filter)
{
    if (m_created)
        return;
    if (filter == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh filter");
    m_created = true;
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_name(rt::StringNew(kCellQuadMeshName));
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    // The corners lie at -1 and 1 around the origin. SetCell reads from these signs which edge a
    // vertex belongs to, so other positions would need other UV arithmetic.
    vertices->Data()[0] = TE::Vector3{-1.0f, -1.0f, 0.0f};
    vertices->Data()[1] = TE::Vector3{-1.0f, 1.0f, 0.0f};
    vertices->Data()[2] = TE::Vector3{1.0f, 1.0f, 0.0f};
    vertices->Data()[3] = TE::Vector3{1.0f, -1.0f, 0.0f};
    auto* triangles = rt::NewArray<int32_t>(6);
    for (int32_t i = 0; i < 6; ++i)
        triangles->Data()[i] = kCellQuadTriangles[i];
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    filter->set_sharedMesh(mesh);
    m_mesh = mesh;
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}

// Shows a block of width × height cells whose lower left cell is (x, y), counted from the UV
// origin. Without a mesh it returns before storing the values.
void AtlasCellQuad::SetCell(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!TE::Object::op_Implicit(m_mesh))
        return;
    m_cellX = x;
    m_cellY = y;
    m_cellWidth = width;
    m_cellHeight = height;
    const int32_t g = m_gridSize;
    // A grid size of 0 divides by 1 here, so the code gets as far as the warning before it
    // returns.
    const float cell = 1.0f / static_cast<float>(g == 0 ? 1 : g);
    // Half a texel of a 1024-pixel texture inwards; a grid size outside 1..1024 would divide by zero
    // (1024 div g is 0 above 1024), so it gets no inset.
    float t = 0.0f;
    // For a grid of 8 a cell is 0.125 wide and holds 128 texels, so t is 0.5 × 0.125 / 128 =
    // 1/2048, half of one texel in 1024.
    if (g >= 1 && g <= 1024)
        t = 0.5f * cell / static_cast<float>(1024 / g);
    else
        TE::Debug::LogWarning(rt::StringNew(
            ("Atlas cell quad: grid size " + std::to_string(g) + " is outside 1 to 1024; no texel inset")
                .c_str()));
    if (g == 0)
        return; // no cells to show
    rt::Array<TE::Vector3>* vertices = m_mesh->get_vertices();
    auto* uvs = rt::NewArray<TE::Vector2>(vertices->Length());
    for (int32_t i = 0; i < vertices->Length(); ++i)
    {
        const TE::Vector3 v = vertices->Data()[i];
        // Clamping turns the corner at -1 into 0 and leaves 1, which selects the block's near or
        // far edge, and v.x * t moves that edge inwards. With a grid of 8, cell 2 and width 1, the
        // left edge is 0.25 + 1/2048 and the right edge 0.375 - 1/2048.
        const float u =
            static_cast<float>(m_cellWidth) * (TE::Mathf::Clamp(v.x, 0.0f, 1.0f) / static_cast<float>(g)) +
            static_cast<float>(m_cellX) / static_cast<float>(g) - v.x * t;
        const float w =
            static_cast<float>(m_cellHeight) * (TE::Mathf::Clamp(v.y, 0.0f, 1.0f) / static_cast<float>(g)) +
            static_cast<float>(m_cellY) / static_cast<float>(g) - v.y * t;
        uvs->Data()[i] = TE::Vector2{u, w};
    }
    m_mesh->set_uv(uvs);
}

// Writes the UVs directly, one for each vertex in the mesh's corner order. The next SetCell
// replaces them, and outside play mode Update makes that call.
void AtlasCellQuad::SetUVs(rt::Array<TE::Vector2>* uvs)
{
    if (m_mesh == nullptr)
        rt::RaiseNullReferenceException("%s", "no mesh");
    m_mesh->set_uv(uvs);
}

// --- registration ---

void LocalizedSprite::RegisterClass(rt::Image* image)
{
    using L = LocalizedSprite;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // IndexOf is not registered; Contains is the registered way to ask for a language.
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LocalizedSprite",
                                           rt::TypeAttr::Public)
        .field("languageSprites", &L::m_languageSprites, P)
        .field("defaultSpriteId", &L::m_defaultSpriteId, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnLanguageChanged)
        .TORVO_RT_METHOD(L, GetSpriteIdFor)
        .TORVO_RT_METHOD(L, Lookup)
        .TORVO_RT_METHOD(L, GetDefaultSpriteId)
        .TORVO_RT_METHOD(L, Add)
        .TORVO_RT_METHOD(L, Remove)
        .TORVO_RT_METHOD(L, Set)
        .TORVO_RT_METHOD(L, Contains)
        .TORVO_RT_METHOD(L, GetEnumerator);
}

void SpriteFlash::RegisterClass(rt::Image* image)
{
    using F = SpriteFlash;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The collected sprites, both material arrays and m_initialised are all left out of
    // serialization together, so the flag cannot come back without the arrays it vouches for.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteFlash", rt::TypeAttr::Public)
        .field("color", &F::m_color, P)
        .field("speed", &F::m_speed, P)
        .field("useFixedStep", &F::m_useFixedStep, P)
        .field("repeat", &F::m_repeat, P)
        .field("repeatInterval", &F::m_repeatInterval, P)
        .field("bandStart", &F::m_bandStart, P)
        .field("bandEnd", &F::m_bandEnd, P)
        .field("bandWidth", &F::m_bandWidth, P)
        .field("sprites", &F::m_sprites, H)
        .field("flashMaterials", &F::m_flashMaterials, H)
        .field("savedMaterials", &F::m_savedMaterials, H)
        .field("initialised", &F::m_initialised, H)
        .field("running", &F::m_running, H)
        .field("progress", &F::m_progress, H)
        .field("lastEndTime", &F::m_lastEndTime, H)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Add, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(F, Play)
        .TORVO_RT_METHOD(F, ApplyProgress)
        .TORVO_RT_METHOD(F, Update);
}

void AtlasCellQuad::RegisterClass(rt::Image* image)
{
    using A = AtlasCellQuad;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // m_created and m_mesh must share this flag: a stored m_created without its mesh would make
    // CreateQuad skip the build and SetCell return early.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AtlasCellQuad", rt::TypeAttr::Public)
        .field("cellX", &A::m_cellX, P)
        .field("cellY", &A::m_cellY, P)
        .field("cellWidth", &A::m_cellWidth, P)
        .field("cellHeight", &A::m_cellHeight, P)
        .field("gridSize", &A::m_gridSize, P)
        .field("created", &A::m_created, H)
        .field("mesh", &A::m_mesh, H)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, CreateQuad)
        .TORVO_RT_METHOD(A, SetCell)
        .TORVO_RT_METHOD(A, SetUVs)
        .TORVO_RT_METHOD(A, get_Mesh);
}
