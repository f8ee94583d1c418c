#pragma once
// A sprite (class 213): a rectangle of a texture as a drawable 2D shape, with its pivot, pixels per unit,
// nine-slice border and a small render mesh (positions in world units relative to the pivot, 16-bit
// triangle indices) whose texture coordinates are generated from the texture on awake. Sprite renderers
// share the render mesh through counted references and link themselves into the sprite's users list.
#include <cstdint>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/transform/RectTransform.h"

class Texture2D;

// One render-mesh vertex: 20 bytes.
struct SpriteVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are 20 bytes");

// The render mesh, shared with the renderers that draw it. Nothing writes into one whose count is above 1.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    dynamic_array<SpriteVertex> vertices = dynamic_array<SpriteVertex>(kMemSprites);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemSprites);
};

// The settingsRaw bits.
constexpr uint32_t kSpritePackedBit = 1u;
constexpr uint32_t kSpritePackingModeBit = 2u; // 0 tight, 1 rectangle
constexpr uint32_t kSpritePackingRotationShift = 2;
constexpr uint32_t kSpritePackingRotationMask = 0xFu << kSpritePackingRotationShift;

struct SpriteRenderData
{
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    UI::Rectf textureRect;
    Vector2f textureRectOffset{0, 0};
    uint32_t settingsRaw = 0;
    Vector4f uvTransform{1, 0, 1, 0}; // x scale, x offset, y scale, y offset
    bool dirty = true;

    // The render mesh; an empty one is created when absent. A caller that keeps it adds its own reference.
    SharedSpriteRenderData* AcquireSharedData();
    // Copies the render mesh when another holder references it, so it can be written.
    SharedSpriteRenderData& UnshareData();
    bool IsDirty() const { return dirty; }
    bool IsPacked() const { return (settingsRaw & kSpritePackedBit) != 0; }
    uint32_t GetPackingMode() const { return (settingsRaw & kSpritePackingModeBit) != 0 ? 1u : 0u; }
    uint32_t GetPackingRotation() const
    {
        return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift;
    }

private:
    SharedSpriteRenderData* m_Shared = nullptr;
};

// A sprite renderer's link in a sprite's users list; the sprite calls `clear` on every user when it is
// destroyed, and a node unlinks itself when destroyed.
struct SpriteUserNode
{
    SpriteUserNode* prev = nullptr;
    SpriteUserNode* next = nullptr;
    void* owner = nullptr;
    void (*clear)(void* owner) = nullptr;

    SpriteUserNode() = default;
    SpriteUserNode(const SpriteUserNode&) = delete;
    SpriteUserNode& operator=(const SpriteUserNode&) = delete;
    ~SpriteUserNode() { Unlink(); }
    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

class Sprite : public NamedObject
{
    TORVO_DECLARE_CLASS(Sprite, NamedObject, 213)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Sprite(MemoryLabel label, CreationRegistration mode);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    // Generates the texture coordinates when they are pending.
    void AfterLoad(int32_t awakeMode) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    // The box of the rectangle about the pivot, in world units, moved to `position` and mirrored by the
    // flips; its z extent is 0.1.
    AABB GetBounds(const Vector2f& position = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
    // The texture coordinates (u min, v min, u max, v max) of the texture rectangle and of its nine-slice
    // interior; (0, 0, 1, 1) without a usable texture.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // The transparent margins (left, bottom, right, top) in pixels.
    Vector4f GetPadding() const;
    // The texture coordinates of the render mesh from the texture; nothing unless pending, and the flag
    // stays set while the texture does not resolve or has no size on the device.
    void GenerateTextureCoordinates();
    // Links a renderer into the users list.
    void AddUser(SpriteUserNode& node);
    bool HasUsers() const { return m_Users.next != &m_Users && m_Users.next != nullptr; }

    UI::Rectf m_Rect;
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    Vector2f m_Pivot{0, 0};
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;

private:
    // The stored "SpriteRenderData".
    struct RenderDataField
    {
        Sprite& sprite;
        static const char* GetTypeString() { return "SpriteRenderData"; }
        static constexpr bool MightContainPPtr() { return true; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    // The load check: the mesh keeps whole triangles only, and an index outside the vertices empties it
    // with an error naming the sprite.
    void CheckLoadedMesh();

    SpriteRenderData m_RD;
    SpriteUserNode m_Users; // the list head
};

// Marks the texture coordinates of every loaded sprite pending (after the textures are back on the device).
void MarkAllSpritesDirty();
void RegisterSpriteClassCallbacks();

// The sprite's outline in its local units (relative to the pivot): for a polygon sprite the boundary edges
// of its render mesh chained into one path; otherwise the opaque pixels of its rectangle traced (alpha
// tolerance, hole detection, extrude in pixels, negative for the sprite's own, and detail 0 to 1, negative
// for automatic). A rectangle outside the texture or a texture that does not resolve leaves the paths as
// they are; an unreadable texture also reports an error.
void GenerateOutline(const Sprite& sprite, int32_t alphaTolerance, bool holeDetection,
                     std::vector<std::vector<Vector2f>>& paths, int32_t extrude, float detail);
