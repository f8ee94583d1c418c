// guisystem.Image: the graphic that draws a sprite, stretched over its rect, nine-sliced by the sprite's
// border, tiled, or filled part way (horizontal, vertical or radial), with the split-alpha material
// choice, the native and layout sizes it reports, and an optional alpha hit test through the sprite's
// pixels. A swap sprite (set by controls for their states) is drawn instead of the source sprite.
#pragma once

#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"

namespace guisystem
{
enum class ImageMode : int32_t
{
    Stretch = 0,
    NineSlice = 1,
    Tile = 2,
    Fill = 3,
};

enum class FillShape : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

struct Image : MaskAwareGraphic
{
    static constexpr const char* kComponentMenu = "UI/Image";
    static constexpr int32_t kComponentMenuOrder = 11;

    TorvoEngine::Sprite* m_SourceSprite;
    TorvoEngine::Sprite* m_SwapSprite;
    ImageMode m_Mode;
    bool m_KeepAspect;
    bool m_FillCentre;
    FillShape m_FillShape;
    float m_FillFraction;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    float m_HitAlphaThreshold;

    static inline TorvoEngine::Material* s_SharedEtc1Material = nullptr;
    // Scratch of the mesh generation, shared by every image and valid within one call.
    static inline TorvoEngine::Vector2 VertScratch[4] = {};
    static inline TorvoEngine::Vector2 UVScratch[4] = {};
    static inline TorvoEngine::Vector3 QuadXY[4] = {};
    static inline TorvoEngine::Vector3 QuadUV[4] = {};

    static constexpr const char* kUnreadableLead = "Using the alpha hit test of an image needs a readable sprite texture: ";
    static constexpr const char* kUnreadableClose = " The point counts as a hit.";

    void Ctor();

    TorvoEngine::Sprite* get_SourceSprite() { return m_SourceSprite; }
    void set_SourceSprite(TorvoEngine::Sprite* value);
    TorvoEngine::Sprite* get_SwapSprite() { return ShownSprite(); }
    void set_SwapSprite(TorvoEngine::Sprite* value);
    ImageMode get_Mode() { return m_Mode; }
    void set_Mode(ImageMode value);
    bool get_KeepAspect() { return m_KeepAspect; }
    void set_KeepAspect(bool value);
    bool get_FillCentre() { return m_FillCentre; }
    void set_FillCentre(bool value);
    FillShape get_FillShape() { return m_FillShape; }
    void set_FillShape(FillShape value);
    float get_FillFraction() { return m_FillFraction; }
    void set_FillFraction(float value);
    bool get_FillClockwise() { return m_FillClockwise; }
    void set_FillClockwise(bool value);
    int32_t get_FillOrigin() { return m_FillOrigin; }
    void set_FillOrigin(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return m_HitAlphaThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_HitAlphaThreshold = value; }
    // The older inverse of the hit threshold, obsolete with this message.
    static constexpr const char* kEventAlphaThresholdObsolete =
        "eventAlphaThreshold has been deprecated. Use alphaHitTestMinimumThreshold instead";
    float get_eventAlphaThreshold() { return 1.0f - m_HitAlphaThreshold; }
    void set_eventAlphaThreshold(float value) { m_HitAlphaThreshold = 1.0f - value; }

    TorvoEngine::Sprite* ShownSprite();
    bool HasBorder();
    float get_PixelsPerUnit();
    static TorvoEngine::Material* SharedEtc1Material();

    // The overrides of the graphic base.
    TorvoEngine::Material* AssignedMaterialOverride();
    TorvoEngine::Texture* DrawTextureOverride();
    void ApplyMaterialOverride();
    void SnapToNativeSizeOverride();
    void PopulateVerticesOverride(VertexHelper* vh);

    // ILayoutSizeProvider.
    void ComputeSizes() {}
    float ZeroSize() { return 0.0f; }
    float NoFlexibleSize() { return -1.0f; }
    int32_t LayoutPriority() { return 0; }
    float PreferredWidth();
    float PreferredHeight();

    // ISerializationCallbackReceiver.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // IHitFilter: the alpha hit test.
    bool AcceptsHit(TorvoEngine::Vector2 screenPoint, TorvoEngine::Camera* eventCamera);
    TorvoEngine::Vector2 MapToSprite(TorvoEngine::Vector2 local, TorvoEngine::Rect rect);

    // The mesh of each mode, of the shown sprite `sprite` (live: the populate step looked it up once).
    float PixelsPerUnitOf(TorvoEngine::Sprite* sprite); // of a live sprite, or of none for null
    TorvoEngine::Vector4 DrawingDimensions(TorvoEngine::Sprite* sprite, bool keepAspect);
    void GenerateStretched(VertexHelper* vh, TorvoEngine::Sprite* sprite, bool keepAspect);
    void GenerateNineSlice(VertexHelper* vh, TorvoEngine::Sprite* sprite);
    void GenerateTiled(VertexHelper* vh, TorvoEngine::Sprite* sprite);
    void GenerateFilled(VertexHelper* vh, TorvoEngine::Sprite* sprite, bool keepAspect);
    static TorvoEngine::Vector4 AdjustedBorders(TorvoEngine::Vector4 border, TorvoEngine::Rect rect);
    static void AddQuad(VertexHelper* vh, TorvoEngine::Vector2 p0, TorvoEngine::Vector2 p1, TorvoEngine::Color32 c,
                        TorvoEngine::Vector2 t0, TorvoEngine::Vector2 t1);
    static void AddQuad(VertexHelper* vh, const TorvoEngine::Vector3* positions, TorvoEngine::Color32 c,
                        const TorvoEngine::Vector3* uvs);
    static bool RadialCut(TorvoEngine::Vector3* xy, TorvoEngine::Vector3* uv, float fill, bool invert, int64_t corner);
    static void RadialCutCorners(TorvoEngine::Vector3* p, float c, float s, bool invert, int64_t corner);

    static void StaticSetup();
};

void RegisterImageClasses(rt::Image* image);
} // namespace guisystem
