#pragma once
// A camera's image post-processing: the components with "OnRenderImage" in two chains (after the opaque
// objects and at the end of the render), kept in the order of the components on their game object, and
// the two temporary render textures ("ImageEffects Temp") a chain passes between its filters.
#include <cstdint>
#include <vector>

class Object;
class RenderTexture;
struct RenderSurface;

// Called with the component, the source render texture and the target (null: the screen).
typedef void (*ImageFilterCallback)(Object* component, Object* source, Object* destination);

// One filter, copied by value; the component and the callback are its key.
struct ImageFilter
{
    Object* component = nullptr;
    ImageFilterCallback callback = nullptr;
    bool m_TransformsToLDR = false; // the method carries "ImageEffectTransformsToLDR"
    bool m_AfterOpaque = false;     // the method carries "ImageEffectOpaque"
    // The component's instance ID, filled when the filter is added: a filter whose component was
    // destroyed without leaving the lists is dropped rather than called.
    int32_t componentID = 0;
};

// The index of the component among its game object's components; -1 without a game object or when
// it is not found there.
int32_t GetComponentIndex(Object* component);

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Moves the filter out of both lists and into the after-opaque or the final list at the place its
    // component's index gives it (after the filters of components up to that index).
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Object* component, ImageFilterCallback callback);

    // Takes the two temporary textures for this frame (nothing with both lists empty unless forced).
    void Prepare(bool force, bool hdr, int32_t antiAliasing);
    // Runs one chain from the filter texture into `destination` (null: the screen).
    void DoRender(RenderTexture* destination, bool rendersIntoFilters, bool afterOpaque, bool grab, bool hdr);

    RenderTexture* GetFirstTexture() const { return m_FirstTexture; }
    RenderTexture* GetLastTarget() const;
    RenderTexture* GetTargetTexture(bool rendersIntoFilters, bool grab) const;
    // Swaps a temporary texture of this chain for an LDR one without depth; returns the new one.
    RenderTexture* ReplaceTexture(RenderTexture* texture);
    // Returns the slot's texture to the pool and clears the slot (and the member that held it).
    void ReleaseTexture(RenderTexture*& slot);

    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }
    bool HasFilters() const { return !m_AfterOpaqueFilters.empty() || !m_FinalFilters.empty(); }

private:
    void ReturnUnlessMember(RenderTexture* texture);
    void DropDestroyedComponents();

    std::vector<ImageFilter> m_AfterOpaqueFilters;
    std::vector<ImageFilter> m_FinalFilters;
    RenderTexture* m_FirstTexture = nullptr;  // with depth: the camera renders into it
    RenderTexture* m_SecondTexture = nullptr; // no depth
    // The image after the last chain (0: the screen), by instance ID: the texture may be destroyed
    // between frames.
    int32_t m_LastTargetID = 0;
    // Set while a chain runs: the destructor marks it, so that a callback that destroys the camera ends
    // the chain.
    bool* m_Destroyed = nullptr;
};

// A temporary texture of the current camera's pixel size for a filter chain, in the device's default
// HDR or LDR format, named "ImageEffects Temp" and marked flipped.
RenderTexture* GetImageFilterTexture(bool withDepth, bool hdr, int32_t antiAliasing);

// The surfaces to draw into for a render texture (null: the back buffer). While a filter runs, the
// chain's destination of the chain source's size draws with the source's depth. False when the texture
// cannot be created.
bool GetRenderSurfaces(RenderTexture* texture, RenderSurface*& color, RenderSurface*& depth);

// Whether a filter callback is running now (blits inside it target the chain's surfaces).
bool IsInsideImageFilter();

// Gives the texel height a negative sign when flipped, positive otherwise; nothing on a device whose
// render textures are never upside down.
void SetRenderTextureFlipped(RenderTexture* texture, bool flipped);
