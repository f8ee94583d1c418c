// Small components over the atlas sprites: a sprite per language that follows language changes, a
// moving highlight flash over every sprite under an object, and a quad showing a range of cells of an
// N × N texture grid.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "game/core/Events.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
struct Mesh;
struct MeshFilter;
} // namespace TorvoEngine
struct LanguageEntry;
struct ScreenRelativeSprite;

namespace sprites
{
// The language whose sprite is always the default one.
inline constexpr const char* kDefaultLanguage = "en";
// Shader properties of the flash material: band scale (1 / width), band position, colour.
inline constexpr const char* kFlashBandScale = "_BandScale";
inline constexpr const char* kFlashBandPosition = "_BandPosition";
inline constexpr const char* kFlashColor = "_FlashColor";
} // namespace sprites

struct LocalizedSprite : TorvoEngine::MonoBehaviour
{
    rt::List<LanguageEntry*>* m_languageSprites;
    rt::String* m_defaultSpriteId;

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnLanguageChanged(LanguageChangedEvent event);
    rt::String* GetSpriteIdFor(rt::String* language);
    rt::String* Lookup(rt::String* language);
    rt::String* GetDefaultSpriteId();
    void Add(rt::String* language, rt::String* spriteId);
    void Remove(rt::String* language);
    void Set(rt::String* language, rt::String* spriteId);
    // The index of the language's pair; false when it has none.
    bool IndexOf(rt::String* language, int32_t* index);
    bool Contains(rt::String* language);
    rt::Object* GetEnumerator();

    static void RegisterClass(rt::Image* image);
};

struct SpriteFlash : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Color m_color;
    float m_speed;
    bool m_useFixedStep;
    bool m_repeat;
    float m_repeatInterval;
    float m_bandStart;
    float m_bandEnd;
    float m_bandWidth;
    rt::Array<ScreenRelativeSprite*>* m_sprites;
    rt::Array<TorvoEngine::Material*>* m_flashMaterials;
    rt::Array<TorvoEngine::Material*>* m_savedMaterials;
    bool m_initialised;
    bool m_running;
    float m_progress;
    float m_lastEndTime;

    void Ctor();
    static void Add(TorvoEngine::GameObject* gameObject);
    void Play();
    void ApplyProgress(TorvoEngine::Material* material);
    void Update();

    static void RegisterClass(rt::Image* image);
};

struct AtlasCellQuad : TorvoEngine::MonoBehaviour
{
    int32_t m_cellX, m_cellY;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_gridSize; // cells per side
    bool m_created;
    TorvoEngine::Mesh* m_mesh;

    void Ctor();
    void Awake();
    void Update();
    void CreateQuad(TorvoEngine::MeshFilter* filter);
    void SetCell(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetUVs(rt::Array<TorvoEngine::Vector2>* uvs);
    TorvoEngine::Mesh* get_Mesh() { return m_mesh; }

    static void RegisterClass(rt::Image* image);
};
