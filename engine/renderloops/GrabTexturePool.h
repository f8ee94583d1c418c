#pragma once
// Grab-pass textures lent by the temporary render-texture pool: a grab takes a pooled texture of the grab
// rectangle's size ("GrabPass Temp", no depth, the default or the default HDR format, no anti-aliasing) and
// gives it back when the camera's rendering ends, so the next grab of that size reuses it instead of
// making and destroying a device surface each time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/PPtr.h"

class RenderTexture;
namespace Tintwork
{
struct GrabTexture;
}

class PooledGrabTextures
{
public:
    PooledGrabTextures();
    ~PooledGrabTextures();
    PooledGrabTextures(const PooledGrabTextures&) = delete;
    PooledGrabTextures& operator=(const PooledGrabTextures&) = delete;

    // format: 7 the default render-texture format, 9 the default HDR one. Null without a pool or when the
    // pool cannot make the texture.
    Tintwork::GrabTexture* Acquire(int32_t width, int32_t height, int32_t format);
    // Back to the pool; a texture this object did not lend is ignored.
    void Release(Tintwork::GrabTexture* texture);
    // Every lent texture back to the pool (one the pool no longer holds is only forgotten).
    void ReleaseAll();
    size_t GetLentCount() const { return m_Lent.size(); }

private:
    struct Lent
    {
        std::unique_ptr<Tintwork::GrabTexture> grab;
        PPtr<RenderTexture> texture;
    };
    void GiveBack(const Lent& lent);
    std::vector<Lent> m_Lent;
};
