#pragma once
// Grab passes: a pass of kind 2 copies what has been rendered so far into a temporary texture and
// publishes it as a texture property ("_GrabTexture" unless the pass names one). An unnamed grab copies
// into a fresh texture each time; a named grab copies once per camera and is shared. Render loops that
// prepare their draws first use the prepared form.
#include <cstdint>
#include <map>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/shaders/ShaderPropertySheet.h"

class GfxDevice;

namespace Tintwork
{
struct DrawContext;
struct GrabTexture;
struct GrabCamera;

// The FastPropertyName index of "_GrabTexture".
int32_t GetDefaultGrabTextureName();

// The rectangle a grab copies: the whole active render texture, else the camera's pixel rectangle.
RectInt ComputeGrabRectangle(const GrabCamera& camera, GfxDevice& device);

GrabTexture* GetGrabTexture(const GrabCamera& camera, int32_t name, bool isDefaultName, bool grabNow,
                            bool& outAlreadyGrabbed, GfxDevice& device);
void ApplyGrabPass(int32_t grabName, const DrawContext& context, GfxDevice& device);
void ReleaseGrabTextures();
void ResetGrabTextures();

// The prepared grabs of one forward render loop run.
class PreparedGrabMap
{
public:
    struct Record
    {
        ShaderPropertySheet properties;
        RenderSurface* surface = nullptr;
        RectInt rect;
        uint32_t flags = 0; // bit 0 default name, bit 1 already grabbed
    };
    bool Contains(int32_t name) const { return m_Records.count(name) != 0; }
    Record* Find(int32_t name);
    Record& Insert(int32_t name) { return m_Records[name]; }
    size_t Size() const { return m_Records.size(); }

private:
    std::map<int32_t, Record> m_Records;
};

bool PrepareGrabPass(PreparedGrabMap& map, int32_t grabName, const GrabCamera& camera,
                     ShaderPropertySheet* globals, GfxDevice& device);
void ApplyPreparedGrabPass(int32_t grabName, const DrawContext& context, PreparedGrabMap& map,
                           GfxDevice& device);
} // namespace Tintwork
