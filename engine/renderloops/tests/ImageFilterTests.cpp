// Camera frames: a camera's image filters: their order on the game object, and final, after-opaque and HDR
// chains of inverting filters (the two suites share the filter scene and its recording filters).
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
void InvertFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    BlitWithMaterial(dynamic_cast<Texture*>(source), dynamic_cast<RenderTexture*>(destination), *s_InvertMaterial,
                     -1);
}

// Inverts, then destroys the component it belongs to.
void InvertAndDestroyFilter(Object* component, Object* source, Object* destination)
{
    InvertFilter(component, source, destination);
    DestroyObject(component);
}

// Inverts, then destroys the component of the filter that would run after it.
Object* s_DoomedComponent = nullptr;

void InvertAndDestroyTheNextFilter(Object* component, Object* source, Object* destination)
{
    InvertFilter(component, source, destination);
    if (s_DoomedComponent != nullptr)
        DestroyObject(s_DoomedComponent);
    s_DoomedComponent = nullptr;
}
} // namespace

// Filters follow the order of their components on the game object whatever the order they were added
// in; a component's own filters keep their order of addition; adding a component and callback again
// moves it, also from one list to the other; removing takes it out of both.
TEST(ImageFilterOrder, FiltersFollowTheirComponentsAndMoveWhenAddedAgain)
{
    FilterScene scene;
    ImageFilters filters;
    Object* camera = scene.Component(1);
    Object* meshFilter = scene.Component(2);
    Object* meshRenderer = scene.Component(3);
    ASSERT_EQ(1, GetComponentIndex(camera));
    ASSERT_EQ(3, GetComponentIndex(meshRenderer));
    EXPECT_EQ(-1, GetComponentIndex(scene.target)) << "not a component";

    filters.AddImageFilter(ImageFilter{meshRenderer, &CopyFilter, false, false});
    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, false});
    filters.AddImageFilter(ImageFilter{meshFilter, &InvertFilter, false, false});
    filters.AddImageFilter(ImageFilter{camera, &InvertFilter, false, false});
    auto order = [](const std::vector<ImageFilter>& list)
    {
        std::vector<std::pair<int32_t, ImageFilterCallback>> out;
        for (const ImageFilter& filter : list)
            out.emplace_back(GetComponentIndex(filter.component), filter.callback);
        return out;
    };
    using Entries = std::vector<std::pair<int32_t, ImageFilterCallback>>;
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &CopyFilter}, {2, &InvertFilter}, {3, &CopyFilter}}),
              order(filters.GetFinalFilters()));

    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, false});
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &InvertFilter}, {2, &CopyFilter}, {3, &CopyFilter}}),
              order(filters.GetFinalFilters()))
        << "added again: after its component's other filter, not twice";

    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, true});
    EXPECT_EQ((Entries{{2, &CopyFilter}}), order(filters.GetAfterOpaqueFilters()));
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &InvertFilter}, {3, &CopyFilter}}), order(filters.GetFinalFilters()))
        << "moved to the after-opaque list";

    filters.RemoveImageFilter(meshFilter, &CopyFilter);
    filters.RemoveImageFilter(meshFilter, &InvertFilter);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    EXPECT_EQ((Entries{{1, &InvertFilter}, {3, &CopyFilter}}), order(filters.GetFinalFilters()));
}

// A final filter inverts the whole frame, the translucent quad included; an after-opaque filter inverts
// only what was drawn before the transparent objects, which then blend over the inverted image. The
// frame's filter textures go back to the pool at the end of the render.
TEST(ImageFilterInvert, AFinalAndAnAfterOpaqueFilterInvertTheFrame)
{
    FilterScene scene;
    const imagediff::Image plain = scene.Frame();
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();

    scene.camera->AddImageFilter(scene.Component(2), &InvertFilter, false, false);
    const imagediff::Image final = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount()) << "the filter textures are given back";
    ASSERT_EQ(1u, s_FilterCalls.size());
    EXPECT_EQ(scene.target, s_FilterCalls[0].destination) << "the last filter writes the camera target";
    EXPECT_TRUE(s_FilterCalls[0].sourceTaken) << "the camera drew into a pool texture";
    Compare(final, "ImageFilterInvertFinal.png", 8, 0.5);
    for (const auto& [x, y] : {std::pair{-2.5f, 0.0f}, std::pair{2.5f, 0.0f}, std::pair{0.0f, 4.0f}})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(255 - Channel(plain, x, y, c), Channel(final, x, y, c), 2)
                << "at (" << x << ", " << y << ") channel " << c;

    scene.camera->RemoveImageFilter(scene.Component(2), &InvertFilter);
    scene.camera->AddImageFilter(scene.Component(2), &InvertFilter, false, true);
    s_FilterCalls.clear();
    const imagediff::Image opaque = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount());
    ASSERT_EQ(1u, s_FilterCalls.size());
    Compare(opaque, "ImageFilterInvertAfterOpaque.png", 8, 0.5);
    // The red quad and the background inverted; the half-transparent green quad blended over the
    // inverted background (half its red, half its blue) and not inverted itself.
    for (int32_t c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, c), Channel(opaque, -2.5f, 0.0f, c), 2) << c;
        EXPECT_NEAR(255 - Channel(plain, 0.0f, 4.0f, c), Channel(opaque, 0.0f, 4.0f, c), 2) << c;
    }
    EXPECT_NEAR(127, Channel(opaque, 2.5f, 0.0f, 0), 3);
    EXPECT_NEAR(95, Channel(opaque, 2.5f, 0.0f, 2), 3);
    EXPECT_NEAR(Channel(plain, 2.5f, 0.0f, 1) + 127, Channel(opaque, 2.5f, 0.0f, 1), 3)
        << "over the inverted background's full green";
    scene.camera->RemoveImageFilter(scene.Component(2), &InvertFilter);

    s_FilterCalls.clear();
    const imagediff::Image again = scene.Frame();
    EXPECT_TRUE(s_FilterCalls.empty());
    EXPECT_NEAR(Channel(plain, -2.5f, 0.0f, 0), Channel(again, -2.5f, 0.0f, 0), 1) << "no filter: the plain frame";
}

// An HDR chain of three filters whose middle one turns the image to LDR: the first writes an HDR
// texture, the middle one an LDR texture, the last the camera target; the HDR texture the middle one
// read goes back to the pool right after it.
TEST(ImageFilterInvert, AnHDRChainTurnsToLDRAtTheFilterThatAsksForIt)
{
    FilterScene scene;
    scene.camera->SetHDR(true);
    // HDR cameras of the forward path render without the quality level's anti-aliasing.
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_TRUE(quality != nullptr && quality->HasLevels());
    QualitySetting& level = quality->GetLevels()[(size_t)quality->GetCurrentIndex()];
    const int32_t antiAliasing = level.antiAliasing;
    level.antiAliasing = 0;
    struct Restore
    {
        QualitySetting& level;
        int32_t antiAliasing;
        ~Restore() { level.antiAliasing = antiAliasing; }
    } restore{level, antiAliasing};
    if (!scene.camera->CalculateUsingHDR())
        GTEST_SKIP() << "not on this machine: an HDR render-texture format for cameras";
    const int32_t hdr = GetGfxDevice().GetDefaultHDRRTFormat();
    const int32_t ldr = GetGfxDevice().GetDefaultRTFormat();
    ASSERT_NE(hdr, ldr);
    Object* meshFilter = scene.Component(2);
    Object* meshRenderer = scene.Component(3);
    scene.camera->AddImageFilter(meshFilter, &CopyFilter, false, false);
    scene.camera->AddImageFilter(meshFilter, &InvertFilter, true, false);
    scene.camera->AddImageFilter(meshRenderer, &InvertFilter, false, false);
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();
    const imagediff::Image image = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount());
    ASSERT_EQ(3u, s_FilterCalls.size());
    const std::vector<FilterCall> calls = s_FilterCalls;
    scene.camera->RemoveImageFilter(meshFilter, &CopyFilter);
    scene.camera->RemoveImageFilter(meshFilter, &InvertFilter);
    scene.camera->RemoveImageFilter(meshRenderer, &InvertFilter);
    const imagediff::Image plain = scene.Frame();
    EXPECT_EQ(hdr, calls[0].sourceFormat) << "the camera renders in HDR";
    EXPECT_EQ(hdr, calls[0].targetFormat);
    EXPECT_EQ(hdr, calls[1].sourceFormat);
    EXPECT_EQ(ldr, calls[1].targetFormat) << "the filter that turns the chain to LDR";
    EXPECT_FALSE(calls[1].previousSourceTaken) << "the HDR spare was swapped for an LDR one";
    EXPECT_TRUE(calls[1].sourceTaken);
    EXPECT_EQ(ldr, calls[2].sourceFormat);
    EXPECT_EQ(scene.target, calls[2].destination);
    EXPECT_FALSE(calls[2].previousSourceTaken) << "the HDR texture went back right after the filter that read it";
    EXPECT_NEAR(Channel(plain, -2.5f, 0.0f, 0), Channel(image, -2.5f, 0.0f, 0), 2)
        << "inverted twice: the red quad again";
}

// A filter that destroys its own component ends the chain for its camera: the filters after it are not
// called, what it wrote reaches the camera target, every filter texture goes back to the pool, and the
// next frame runs without it.
TEST(ImageFilterInvert, AFilterThatDestroysItsComponentEndsTheChain)
{
    FilterScene scene;
    const imagediff::Image plain = scene.Frame();
    Object* meshFilter = scene.Component(2);
    const int32_t meshFilterID = meshFilter->GetInstanceID();
    scene.camera->AddImageFilter(meshFilter, &InvertAndDestroyFilter, false, false);
    scene.camera->AddImageFilter(scene.Component(3), &CopyFilter, false, false);
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();
    const imagediff::Image image = scene.Frame();
    EXPECT_EQ(nullptr, Object::IDToPointer(meshFilterID));
    ASSERT_EQ(1u, s_FilterCalls.size()) << "the chain ends at the filter that destroyed its component";
    EXPECT_EQ(taken, pool.GetTakenCount()) << "the chain's textures go back to the pool";
    EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, 0), Channel(image, -2.5f, 0.0f, 0), 2)
        << "the inverted image reached the target";

    s_FilterCalls.clear();
    scene.Frame();
    ASSERT_EQ(1u, s_FilterCalls.size()) << "the next frame runs the remaining filter";
    EXPECT_EQ(scene.Component(2), s_FilterCalls[0].component);
    scene.camera->RemoveImageFilter(scene.Component(2), &CopyFilter);

    // A filter (on the camera, component 1) that destroys the component of the last one (the mesh
    // renderer, now component 2): the last is skipped, the image still reaches the target (inverted
    // once) and the textures go back.
    ASSERT_EQ(3, scene.host->GetComponentCount());
    Object* first = scene.Component(1);
    s_DoomedComponent = scene.Component(2);
    scene.camera->AddImageFilter(first, &InvertAndDestroyTheNextFilter, false, false);
    scene.camera->AddImageFilter(s_DoomedComponent, &InvertFilter, false, false);
    s_FilterCalls.clear();
    const imagediff::Image skipped = scene.Frame();
    EXPECT_EQ(1u, s_FilterCalls.size()) << "the destroyed component's filter is not called";
    EXPECT_EQ(taken, pool.GetTakenCount());
    EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, 0), Channel(skipped, -2.5f, 0.0f, 0), 2)
        << "the image reached the target";
    scene.camera->RemoveImageFilter(first, &InvertAndDestroyTheNextFilter);
}
