/*
 * Renders the tiles of a super-sized screenshot by shifting each camera's projection a fraction of
 * a pixel and running the frame's rendering again. BeginScreenshotTiles saves cameras, mip biases,
 * anisotropy and sRGB write in g_Tiles and changes the texture settings; RenderScreenshotTile then
 * works on the saved cameras, and EndScreenshotTiles puts the saved values back. Objects are kept
 * by instance ID, not pointer, so one destroyed between the steps is skipped.
 */
#include "Classes/Torvo/ScreenshotTiles.h"

#include <cmath>
#include <vector>

#include "Classes/Torvo/Screenshot.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TextureClasses.h"

namespace
{
struct RememberedCamera
{
    int32_t instanceID = 0;
    Rectf viewport;
};
struct RememberedTexture
{
    int32_t instanceID = 0;
    float mipBias = 0.0f;
};
struct TileState
{
    // True from begin to end; without it a stray EndScreenshotTiles would write zero anisotropy
    // levels over the user's.
    bool active = false;
    bool srgbWrite = false;
    int32_t anisoMin = 0, anisoMax = 0;
    std::vector<RememberedCamera> cameras;
    std::vector<RememberedTexture> textures;
};
TileState g_Tiles;

Camera* FindCamera(int32_t instanceID)
{
    return dynamic_instanceID_cast<Camera>(Object::IDToPointer(instanceID));
}

Texture* FindTexture(int32_t instanceID)
{
    return dynamic_instanceID_cast<Texture>(Object::IDToPointer(instanceID));
}
} // namespace

void BeginScreenshotTiles(int superSize)
{
    TileState& s = g_Tiles;
    s = TileState();
    s.active = true;
    s.srgbWrite = IsGfxDevice() && GetGfxDevice().GetSRGBWrite();
    if (RenderManager* manager = GetRenderManager())
    {
        std::vector<Camera*> cameras((size_t)manager->GetCameraCount());
        if (!cameras.empty() && manager->GetAllCameras(cameras.data(), (int32_t)cameras.size()))
            for (Camera* camera : cameras)
                if (camera != nullptr)
                    s.cameras.push_back({camera->GetInstanceID(), camera->GetNormalizedViewportRect()});
    }
    // Lower the mip bias of every 2D texture with mips so that the larger picture keeps its detail.
    const float bias = -1.0f - std::log2((float)superSize);
    dynamic_array<Object*, alignof(Object*)> textures;
    Object::FindObjectsOfType(Texture::kClassID, textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // Saved before the bias is changed. superSize 2 gives a bias of -1 - 1 = -2 and 4 gives
        // -3, added to the texture's own value.
        s.textures.push_back({texture->GetInstanceID(), texture->GetSettings().m_MipBias});
        if (texture->CountMipmaps() > 1 && texture->GetDimension() == Texture::kTextureDimension2D)
            texture->GetSettings().m_MipBias += bias;
        texture->ApplySettings();
    }
    GetUserAnisoLevels(&s.anisoMin, &s.anisoMax);
    SetUserAnisoLevels(16, 16);
}

void RenderScreenshotTile(int column, int row, int superSize)
{
    const float n = (float)superSize;
    for (const RememberedCamera& remembered : g_Tiles.cameras)
    {
        Camera* camera = FindCamera(remembered.instanceID);
        if (camera == nullptr)
            continue;
        // Clears the shift of the tile before, so that offsets do not add up.
        camera->ResetProjectionMatrix();
        const Rectf pixels = camera->GetPixelRect();
        Matrix4x4f m = camera->GetProjectionMatrix();
        // Clip space is 2 wide, so one pixel is 2 / width. At n = 2 and width 1000, column 0 gives
        // -0.5 / 500 = -0.001, half a pixel, and column 1 gives 0.
        const float dx = ((float)column / n - 0.5f) / (pixels.width * 0.5f);
        const float dy = ((float)row / n - 0.5f) / (pixels.height * 0.5f);
        // Both branches move the picture by -dx and -dy: an orthographic w is 1, so the
        // translation column is changed directly, while a perspective w is -z, so adding to the z
        // column comes out negated after the divide.
        if (camera->GetOrthographic())
        {
            m.Get(0, 3) -= dx;
            m.Get(1, 3) -= dy;
        }
        else
        {
            m.Get(0, 2) += dx;
            m.Get(1, 2) += dy;
        }
        camera->SetProjectionMatrix(m);
    }
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // A frame that is already open belongs to the caller, so BeginFrame and EndFrame are called
    // here only when none is.
    const bool begun = device != nullptr && !device->IsInsideFrame();
    if (begun)
        device->BeginFrame();
    // As a frame renders: the hooks before the cameras, the cameras of display 0, then the overlay without
    // sRGB write and the after-cameras hook.
    for (int32_t slot = 39; slot <= 42; ++slot)
        CallPlayerLoopHook(slot);
    if (RenderManager* manager = GetRenderManager())
        manager->RenderCameras(0);
    if (device != nullptr)
        device->SetSRGBWrite(false);
    CallPlayerLoopDisplayHook(kPlayerLoopDisplayHookOverlay, 0);
    if (device != nullptr)
        device->SetSRGBWrite(g_Tiles.srgbWrite);
    CallPlayerLoopDisplayHook(kPlayerLoopDisplayHookAfterCameras, 0);
    if (begun)
        device->EndFrame();
}

void EndScreenshotTiles()
{
    TileState& s = g_Tiles;
    if (!s.active)
        return;
    SetUserAnisoLevels(s.anisoMin, s.anisoMax);
    for (const RememberedTexture& remembered : s.textures)
        if (Texture* texture = FindTexture(remembered.instanceID))
        {
            texture->GetSettings().m_MipBias = remembered.mipBias;
            texture->ApplySettings();
        }
    for (const RememberedCamera& remembered : s.cameras)
        if (Camera* camera = FindCamera(remembered.instanceID))
        {
            camera->SetNormalizedViewportRect(remembered.viewport);
            // Removes the shift left by the last tile.
            camera->ResetProjectionMatrix();
        }
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(s.srgbWrite);
    // Clears active too, so a second call does nothing.
    s = TileState();
}

void InstallScreenshotTileRenderer()
{
    ScreenshotTileRenderer renderer;
    renderer.begin = &BeginScreenshotTiles;
    renderer.renderTile = &RenderScreenshotTile;
    renderer.end = &EndScreenshotTiles;
    SetScreenshotTileRenderer(renderer);
}
