/*
 * Runs a camera's image filters one after another, feeding the output of one to the next until the
 * image reaches the destination. Prepare borrows the two working textures, an after-opaque
 * DoRender may carry the image from the first to the second, and the final DoRender reads
 * whichever holds it and then gives both back. While a filter runs, the shared s_Chain tells
 * GetRenderSurfaces which source and destination are in play, so surfaces looked up from inside
 * the callback can pair the destination's color with the source's depth.
 */
#include "engine/renderloops/ImageFilters.h"

#include <algorithm>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/Object.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/RenderTexturePool.h"

namespace
{
// Engine-wide, saved and restored around every chain so that a filter may run a chain of its own.
struct ChainState
{
    // True from just before a filter's surfaces are looked up until its callback returns; depth
    // sharing applies only in that span.
    bool insideFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
ChainState s_Chain;

bool SupportsImageFilters()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderTextures && caps.npotRenderTextureLevel > 0;
}

bool SameFilter(const ImageFilter& filter, Object* component, ImageFilterCallback callback)
{
    return filter.component == component && filter.callback == callback;
}

bool IsAlive(const ImageFilter& filter)
{
    // Compares pointers without following filter.component, so it can be asked about a component
    // that is already destroyed. The ID must still resolve to the very same object.
    return filter.component != nullptr && Object::IDToPointer(filter.componentID) == filter.component;
}

void EraseFilter(std::vector<ImageFilter>& list, Object* component, ImageFilterCallback callback)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const ImageFilter& f) { return SameFilter(f, component, callback); }),
               list.end());
}

int32_t IDOf(const RenderTexture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

void ReturnToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderTexturePool* pool = GetRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// The chain's destination takes the source's depth when both are the same size.
bool SharesSourceDepth(const RenderTexture* texture)
{
    return s_Chain.insideFilter && texture != nullptr && texture == s_Chain.destination &&
           s_Chain.source != nullptr && texture->GetDataWidth() == s_Chain.source->GetDataWidth() &&
           texture->GetDataHeight() == s_Chain.source->GetDataHeight();
}

// Before a filter writes its target: what it overwrites need not be loaded.
void DiscardTarget(RenderTexture* target, RenderSurface* color, RenderSurface* depth)
{
    if (target == nullptr)
        return; // the back buffer keeps its contents
    // A destination with the deferred creation mark keeps its color even though a filter is about
    // to write it; the chain's intermediate textures do not get this exception.
    const bool keepColor = color == nullptr || color->isBackBuffer != 0 ||
                           (target == s_Chain.destination && target->GetDeferredCreationMark());
    // Depth borrowed from the chain's source has to survive, because later filters and draws may
    // still test against it. DiscardContents acts on the target, so depth that is not the target's
    // own is left out as well.
    const bool keepDepth =
        depth == nullptr || depth->isBackBuffer != 0 ||
        (s_Chain.source != nullptr && depth == s_Chain.source->GetDepthSurface()) || depth != target->GetDepthSurface();
    if (!keepColor || !keepDepth)
        target->DiscardContents(!keepColor, !keepDepth);
}
} // namespace

int32_t GetComponentIndex(Object* object)
{
    auto* component = dynamic_cast<Torvo::Component*>(object);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

ImageFilters::~ImageFilters()
{
    // A DoRender further up the stack may be running a callback that led here. The flag is a local
    // of that call, so it can still be read once this object is gone.
    if (m_Destroyed != nullptr)
        *m_Destroyed = true;
    RenderTexture* first = m_FirstTexture;
    RenderTexture* second = m_SecondTexture;
    ReleaseTexture(first);
    ReleaseTexture(second);
}

void ImageFilters::DropDestroyedComponents()
{
    for (std::vector<ImageFilter>* list : {&m_AfterOpaqueFilters, &m_FinalFilters})
        list->erase(std::remove_if(list->begin(), list->end(), [](const ImageFilter& f) { return !IsAlive(f); }),
                    list->end());
}

void ImageFilters::AddImageFilter(const ImageFilter& added)
{
    if (added.component == nullptr || added.callback == nullptr)
        return;
    // Dead entries must go first, because the search below follows the component pointer of the
    // entries it passes.
    DropDestroyedComponents();
    ImageFilter filter = added;
    filter.componentID = filter.component->GetInstanceID();
    EraseFilter(m_AfterOpaqueFilters, filter.component, filter.callback);
    EraseFilter(m_FinalFilters, filter.component, filter.callback);
    std::vector<ImageFilter>& list = filter.m_AfterOpaque ? m_AfterOpaqueFilters : m_FinalFilters;
    const int32_t index = GetComponentIndex(filter.component);
    size_t position = list.size();
    // Walks back from the end past components with a higher index, so equal indices keep the order
    // in which they were added. With indices 0, 2, 5 in the list, adding a 2 stops at position 2,
    // just before the 5.
    while (position > 0 && GetComponentIndex(list[position - 1].component) > index)
        --position;
    list.insert(list.begin() + (ptrdiff_t)position, filter);
}

void ImageFilters::RemoveImageFilter(Object* component, ImageFilterCallback callback)
{
    EraseFilter(m_AfterOpaqueFilters, component, callback);
    EraseFilter(m_FinalFilters, component, callback);
}

void ImageFilters::Prepare(bool force, bool hdr, int32_t antiAliasing)
{
    if (!HasFilters() && !force)
        return;
    if (!SupportsImageFilters())
    {
        static bool s_Logged = false;
        if (!s_Logged)
            TORVO_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_Logged = true;
        return;
    }
    // Textures of a frame whose final chain never ran go back before new ones are taken.
    ReleaseTexture(m_FirstTexture);
    ReleaseTexture(m_SecondTexture);
    m_FirstTexture = GetImageFilterTexture(true, hdr, antiAliasing);
    // The second texture receives the result of the after-opaque chain, so a single LDR-converting
    // filter there is enough to make it LDR. The first texture keeps the camera's own setting.
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_AfterOpaqueFilters)
        if (filter.m_TransformsToLDR)
            secondHDR = false;
    m_SecondTexture = GetImageFilterTexture(false, secondHDR, antiAliasing);
}

RenderTexture* ImageFilters::GetLastTarget() const
{
    return m_LastTargetID != 0 ? dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(m_LastTargetID))
                               : nullptr;
}

RenderTexture* ImageFilters::GetTargetTexture(bool rendersIntoFilters, bool grab) const
{
    // This is the exact opposite of the condition by which the final chain in DoRender picks
    // m_SecondTexture as its source. Change both together, or the camera renders into one texture
    // while the chain reads the other.
    if (m_AfterOpaqueFilters.empty() || (m_FinalFilters.empty() && !rendersIntoFilters) ||
        (!rendersIntoFilters && grab))
        return m_FirstTexture;
    return m_SecondTexture;
}

RenderTexture* ImageFilters::ReplaceTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    // The replacement is taken while the old texture is still on loan, so the pool does not hand
    // the same one back. A member that held the old texture follows the swap, which keeps the
    // later release correct.
    RenderTexture* replacement = GetImageFilterTexture(false, false, 1);
    if (m_FirstTexture == texture)
        m_FirstTexture = replacement;
    else if (m_SecondTexture == texture)
        m_SecondTexture = replacement;
    ReturnToPool(texture);
    return replacement;
}

void ImageFilters::ReleaseTexture(RenderTexture*& slot)
{
    if (slot == nullptr)
        return;
    // The slot may be a reference to m_FirstTexture or m_SecondTexture, which are cleared below,
    // so the pointer is copied before that happens.
    RenderTexture* texture = slot;
    if (m_FirstTexture == texture)
        m_FirstTexture = nullptr;
    if (m_SecondTexture == texture)
        m_SecondTexture = nullptr;
    if (m_LastTargetID == texture->GetInstanceID())
        m_LastTargetID = 0;
    ReturnToPool(texture);
    slot = nullptr;
}

void ImageFilters::ReturnUnlessMember(RenderTexture* texture)
{
    if (texture != nullptr && texture != m_FirstTexture && texture != m_SecondTexture)
        ReturnToPool(texture);
}

void ImageFilters::DoRender(RenderTexture* destination, bool rendersIntoFilters, bool afterOpaque, bool grab,
                            bool hdr)
{
    if (!SupportsImageFilters() || !IsGfxDevice())
        return;
    // A default for a chain that draws nothing: it stays at the active target unless filters or
    // the plain copy below produce a new image.
    m_LastTargetID = IDOf(RenderTexture::GetActive());
    RenderTexture* source = nullptr;
    if (afterOpaque)
    {
        source = m_FirstTexture;
        // When a later stage still needs the image, it goes to the second texture and the caller's
        // destination is ignored.
        if (rendersIntoFilters || (!m_FinalFilters.empty() && !grab))
            destination = m_SecondTexture;
    }
    else
        source = !m_AfterOpaqueFilters.empty() && (!m_FinalFilters.empty() || rendersIntoFilters) &&
                         (rendersIntoFilters || !grab)
                     ? m_SecondTexture
                     : m_FirstTexture;

    DropDestroyedComponents();
    const ChainState saved = s_Chain;
    s_Chain = ChainState{false, source, destination};
    // Callbacks may add or remove filters, or destroy components, while the chain runs: the walk goes
    // over a copy and looks each component up before calling it.
    const std::vector<ImageFilter> filters = afterOpaque ? m_AfterOpaqueFilters : m_FinalFilters;
    bool destroyed = false;
    // A callback may start another chain on this same object. The inner call puts its own flag in
    // place and restores or forwards to the outer one when it ends.
    bool* const outerDestroyed = m_Destroyed;
    m_Destroyed = &destroyed;

    bool chainHDR = hdr;
    RenderTexture* spare = nullptr;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        if (!IsAlive(filter))
            continue;
        RenderTexture* target = destination;
        if (i + 1 < filters.size())
        {
            // The first LDR-converting filter that is not last needs an LDR target, so an HDR
            // spare is swapped. For HDR filters A, B, C where B converts, A writes a new HDR
            // texture, the old source is swapped for an LDR one, B writes that, and C reads it
            // into the destination.
            if (filter.m_TransformsToLDR && chainHDR)
            {
                spare = ReplaceTexture(spare);
                chainHDR = false;
            }
            if (spare == nullptr)
                spare = GetImageFilterTexture(false, chainHDR, 1);
            target = spare;
        }
        s_Chain.insideFilter = true;
        RenderSurface* color = nullptr;
        RenderSurface* depth = nullptr;
        // Copied before the callback because the members cannot be read if it destroys this
        // object; the cleanup below compares against these copies.
        RenderTexture* const first = m_FirstTexture;
        RenderTexture* const second = m_SecondTexture;
        if (GetRenderSurfaces(target, color, depth))
        {
            DiscardTarget(target, color, depth);
            filter.callback(filter.component, source, target);
        }
        s_Chain.insideFilter = false;
        // From here to the return only locals and s_Chain may be touched, since this object no
        // longer exists. The outer flag is set too, so that an enclosing chain on the same object
        // also stops.
        if (destroyed)
        {
            // The camera went with its filters (and its two textures): the chain's own go back too.
            for (RenderTexture* texture : {spare, source})
                if (texture != nullptr && texture != destination && texture != first && texture != second)
                    ReturnToPool(texture);
            s_Chain = saved;
            if (outerDestroyed != nullptr)
                *outerDestroyed = true;
            return;
        }
        if (!IsAlive(filter))
        {
            // The filter destroyed its own component: the chain ends here for this camera; what it made
            // reaches the destination below and its textures go back to the pool.
            spare = source;
            source = target;
            break;
        }
        // The source just read is still HDR. Releasing it clears the variable, so the spare
        // becomes null and the next filter that needs an intermediate target takes an LDR one.
        if (hdr && filter.m_TransformsToLDR && !chainHDR && source != nullptr)
            ReleaseTexture(source);
        SetRenderTextureFlipped(source, true);
        // Source and target trade places, so two textures serve a chain of any length. With three
        // filters and no HDR, the first reads S and writes T, the second reads T and writes S, and
        // the third reads S and writes the destination.
        RenderTexture* oldSource = source;
        source = target;
        spare = oldSource;
    }
    m_Destroyed = outerDestroyed;

    // With no final filters the camera's image is still in the filter texture if it rendered
    // there, so it has to be copied out.
    const bool copied = rendersIntoFilters && !afterOpaque && filters.empty();
    if (copied)
        Blit(source, destination);
    // A chain that ended early, or whose last filters lost their components while it ran, still hands
    // the destination its image.
    if (!filters.empty() && source != nullptr && source != destination)
        Blit(source, destination);

    // Binds the destination's color with the depth the chain started from, so that later draws
    // still test against the scene. Width, height and sample count must equal those of the active
    // depth, since surfaces bound together have to match.
    if (s_Chain.source != nullptr && s_Chain.destination != nullptr)
    {
        RenderSurface* sourceDepth = s_Chain.source->GetDepthSurface();
        const RenderSurface* activeDepth = GetGfxDevice().GetActiveRenderDepthSurface();
        const RenderSurface* destinationColor = s_Chain.destination->GetColorSurface();
        if (sourceDepth != nullptr && sourceDepth != activeDepth && activeDepth != nullptr &&
            destinationColor != nullptr && sourceDepth->width == activeDepth->width &&
            sourceDepth->height == activeDepth->height && sourceDepth->samples == activeDepth->samples)
        {
            RenderSurface* colors[1] = {s_Chain.destination->GetColorSurface()};
            RenderTexture* owners[1] = {s_Chain.destination};
            RenderTexture::SetActiveSurfaces(1, colors, sourceDepth, owners, 0, -1, 0, 0);
        }
    }

    if (!filters.empty() || copied)
        m_LastTargetID = IDOf(destination);

    // The destination is not this function's to return, and the two members are released
    // separately. Comparing source with spare keeps one texture from going back to the pool twice.
    if (spare != destination)
        ReturnUnlessMember(spare);
    if (source != destination && source != spare)
        ReturnUnlessMember(source);
    // After the opaque chain both textures stay on loan, because the final chain has yet to read
    // one of them.
    if (!afterOpaque)
    {
        ReleaseTexture(m_FirstTexture);
        ReleaseTexture(m_SecondTexture);
    }
    s_Chain = saved;
}

RenderTexture* GetImageFilterTexture(bool withDepth, bool hdr, int32_t antiAliasing)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int32_t format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, withDepth ? 2 : 0, format, 0, 0, 0, antiAliasing);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    SetRenderTextureFlipped(texture, true);
    return texture;
}

bool GetRenderSurfaces(RenderTexture* texture, RenderSurface*& color, RenderSurface*& depth)
{
    // A null texture means the back buffer and skips creation. On a false return color and depth
    // are left as the caller set them.
    if (texture != nullptr && !texture->EnsureCreated())
        return false;
    if (SharesSourceDepth(texture))
    {
        color = texture->GetColorSurface();
        depth = s_Chain.source->GetDepthSurface();
        return true;
    }
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
        return true;
    }
    if (!IsGfxDevice())
        return false;
    color = GetGfxDevice().GetBackBufferColorSurface();
    depth = GetGfxDevice().GetBackBufferDepthSurface();
    return true;
}

bool IsInsideImageFilter()
{
    return s_Chain.insideFilter;
}

void SetRenderTextureFlipped(RenderTexture* texture, bool flipped)
{
    if (texture == nullptr || !GetGraphicsCaps().hasUpsideDownRenderTargets)
        return;
    // Starting from the absolute value makes repeated calls harmless: 0.01 flipped twice is still
    // -0.01, not 0.01 again.
    const float height = std::abs(texture->GetTexelSizeY());
    texture->SetTexelSize(texture->GetTexelSizeX(), flipped ? -height : height);
}
