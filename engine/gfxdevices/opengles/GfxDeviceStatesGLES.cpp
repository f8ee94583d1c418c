// The device's state objects (blend, depth, stencil and raster, one per distinct description) and the
// fixed-function state they and the viewport, scissor, sRGB write and culling set through the state cache.
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/OwnedBuffer.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceSurfacesGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace
{

// Turns a description into a map key by copying its raw bytes. Two descriptions share a state
// object when their byte images are equal, so Desc has to be a plain type that can be copied with
// memcpy.
template <class Desc> std::vector<uint8_t> KeyBytes(const Desc& desc)
{
    std::vector<uint8_t> bytes(sizeof(Desc));
    std::memcpy(bytes.data(), &desc, sizeof(Desc));
    return bytes;
}
} // namespace

// Factors one and zero, for colour and for alpha, add nothing of the destination to the source, so
// ApplyBlend switches blending off for them instead of sending the factors.
bool BlendStateObjGLES::BlendingOff() const
{
    return glFactors[0] == GL_ONE && glFactors[1] == GL_ZERO && glFactors[2] == GL_ONE &&
           glFactors[3] == GL_ZERO;
}

// Returns the one object for a description and makes it on first use. The set owns it through a
// unique_ptr, so the raw pointer stays valid while the map grows. Equal descriptions give equal
// pointers, which lets the setters below detect an unchanged state by comparing addresses. When
// `created` comes back true, the caller still has to fill in the GL values.
template <class Obj, class Desc>
Obj* GfxDeviceGLES::StateSet<Obj, Desc>::Find(const Desc& desc, bool* created)
{
    auto key = KeyBytes(desc);
    auto it = objects.find(key);
    if (it != objects.end())
    {
        *created = false;
        return it->second.get();
    }
    auto object = std::make_unique<Obj>();
    object->sourceState = desc;
    // The raw pointer is taken here because the next statement moves the owner into the map.
    Obj* raw = object.get();
    objects.emplace(std::move(key), std::move(object));
    *created = true;
    return raw;
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    bool created = false;
    BlendStateObjGLES* object = m_BlendStates.Find(state, &created);
    if (created)
    {
        // The translation to GL enums runs once per distinct description; later requests get the
        // stored values. The order is source colour, destination colour, source alpha, destination
        // alpha, as glBlendFuncSeparate takes them.
        const uint8_t factors[4] = {state.srcBlend, state.dstBlend, state.srcBlendAlpha, state.dstBlendAlpha};
        for (int32_t i = 0; i < 4; ++i)
            object->glFactors[i] = static_cast<uint16_t>(TranslateBlendFactor(factors[i]));
        object->glOps[0] = static_cast<uint16_t>(TranslateBlendOp(state.blendOp));
        object->glOps[1] = static_cast<uint16_t>(TranslateBlendOp(state.blendOpAlpha));
        for (uint8_t op : {state.blendOp, state.blendOpAlpha})
        {
            // Bit 1 marks an operation that needs min/max support and bit 2 one that needs the
            // advanced equations. ApplyBlend checks them against the device caps before it sends
            // an equation.
            if (op == 3 || op == 4)
                object->mode |= 1;
            if (op >= 21)
                object->mode |= 2;
        }
    }
    return object;
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    bool created = false;
    DepthStateObjGLES* object = m_DepthStates.Find(state, &created);
    if (created)
        object->glFunc = static_cast<uint16_t>(TranslateCompareFunc(state.depthFunc));
    return object;
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    bool created = false;
    StencilStateObjGLES* object = m_StencilStates.Find(state, &created);
    if (created)
    {
        // Slots 0 to 3 are the front face and 4 to 7 the back face, each as compare function,
        // pass, fail, depth fail. ApplyStencil indexes them by position, so the order must stay
        // the same in both places.
        object->gl[0] = static_cast<uint16_t>(TranslateCompareFunc(state.stencilFuncFront));
        object->gl[1] = static_cast<uint16_t>(TranslateStencilOp(state.stencilPassOpFront));
        object->gl[2] = static_cast<uint16_t>(TranslateStencilOp(state.stencilFailOpFront));
        object->gl[3] = static_cast<uint16_t>(TranslateStencilOp(state.stencilZFailOpFront));
        object->gl[4] = static_cast<uint16_t>(TranslateCompareFunc(state.stencilFuncBack));
        object->gl[5] = static_cast<uint16_t>(TranslateStencilOp(state.stencilPassOpBack));
        object->gl[6] = static_cast<uint16_t>(TranslateStencilOp(state.stencilFailOpBack));
        object->gl[7] = static_cast<uint16_t>(TranslateStencilOp(state.stencilZFailOpBack));
    }
    return object;
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    bool created = false;
    // Raster state keeps no translated values, so a new object needs no filling and `created` is
    // not looked at.
    return m_RasterStates.Find(state, &created);
}

size_t GfxDeviceGLES::StateObjectCount() const
{
    return m_BlendStates.objects.size() + m_DepthStates.objects.size() + m_StencilStates.objects.size() +
           m_RasterStates.objects.size();
}

// Sends the differences between the current blend state and `s`. With `force` there is no previous
// state to compare with, so the values are sent whatever the cache believes.
void GfxDeviceGLES::ApplyBlend(const BlendStateObjGLES* s, bool force)
{
    const BlendStateObjGLES* previous = force ? nullptr : m_CurrentBlend;
    m_CurrentBlend = s;
    const uint8_t mask = s->sourceState.renderTargetWriteMask;
    // The mask holds red in bit 3, green in bit 2, blue in bit 1 and alpha in bit 0: 15 writes the
    // four channels, 8 writes red alone.
    if (previous == nullptr || previous->sourceState.renderTargetWriteMask != mask)
        m_Api.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    // While blending is off, factors and equations are not sent, so GL may hold those of an older
    // state. Coming from off therefore sends both again. A null previous state counts as off,
    // which also keeps the comparisons below from dereferencing it.
    const bool wasOff = previous == nullptr || previous->BlendingOff();
    if (s->BlendingOff())
    {
        if (previous == nullptr || !wasOff)
            m_Api.Disable(kCapBlend);
    }
    else
    {
        if (wasOff)
            m_Api.Enable(kCapBlend);
        if (wasOff || std::memcmp(previous->glFactors, s->glFactors, sizeof(s->glFactors)) != 0)
            m_Api.glBlendFuncSeparate(s->glFactors[0], s->glFactors[1], s->glFactors[2], s->glFactors[3]);
        if (wasOff || previous->glOps[0] != s->glOps[0] || previous->glOps[1] != s->glOps[1])
        {
            // An advanced operation goes through the single-equation call, since
            // glBlendEquationSeparate does not accept those equations. If the device lacks the
            // feature, no call is made and the equation in GL stays: operation 21 without advanced
            // blending gives 0, and so does operation 3 without min/max.
            int32_t call = 2; // 2 separate, 1 single, 0 none
            if (s->mode & 2)
                call = GetDeviceCapsGLES().hasBlendAdvanced ? 1 : 0;
            if (!GetDeviceCapsGLES().hasBlendMinMax && (s->mode & 1))
                call = 0;
            if (call == 2)
                m_Api.glBlendEquationSeparate(s->glOps[0], s->glOps[1]);
            else if (call == 1)
                m_Api.glBlendEquation(s->glOps[0]);
        }
    }
    if (s->sourceState.alphaToMask)
        m_Api.Enable(kCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const BlendStateObjGLES*>(state);
    const RenderSurface* color = GetActiveRenderColorSurface(0);
    // A placeholder colour surface is not attached, so the state is swapped for its twin with a
    // write mask of 0. The twin comes from CreateBlendState and is therefore cached like the
    // others.
    if (color != nullptr && SurfaceRecordOf(color)->gl.IsPlaceholder())
    {
        GfxBlendState masked = s->sourceState;
        masked.renderTargetWriteMask = 0;
        s = static_cast<const BlendStateObjGLES*>(CreateBlendState(masked));
    }
    else if (s->sourceState.renderTargetWriteMask == 0)
        s = m_NoColorWrite;
    if (s == m_CurrentBlend)
        return;
    ApplyBlend(s, false);
}

// Function 0 stands for no depth test. Going from function 0 to 4 enables the test and sets the
// function; going from 4 to 2 only sets the function; going back to 0 disables the test.
void GfxDeviceGLES::ApplyDepth(const DepthStateObjGLES* s, bool force)
{
    const DepthStateObjGLES* previous = force ? nullptr : m_CurrentDepth;
    m_CurrentDepth = s;
    const GfxDepthState& d = s->sourceState;
    if (previous == nullptr || previous->sourceState.depthFunc != d.depthFunc)
    {
        if (d.depthFunc != 0)
        {
            if (previous == nullptr || previous->sourceState.depthFunc == 0)
                m_Api.Enable(kCapDepthTest);
            m_Api.glDepthFunc(s->glFunc);
        }
        else
            m_Api.Disable(kCapDepthTest);
    }
    if (previous == nullptr || previous->sourceState.depthWrite != d.depthWrite)
        m_Api.glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const DepthStateObjGLES*>(state);
    const RenderSurface* depth = GetActiveRenderDepthSurface();
    // With no real depth attachment the default depth state replaces the requested one. The
    // comparison with the current state comes after this swap, so repeated requests on such a
    // target cost nothing.
    if (depth != nullptr && SurfaceRecordOf(depth)->gl.IsPlaceholder())
        s = m_DefaultDepth;
    if (s == m_CurrentDepth)
        return;
    ApplyDepth(s, false);
}

// Sends the whole stencil state each time, with no comparison against the previous one;
// SetStencilState has already filtered out repeats. Both faces share the reference value and the
// read and write masks.
void GfxDeviceGLES::ApplyStencil(const StencilStateObjGLES* s, int32_t ref, bool)
{
    m_CurrentStencil = s;
    m_StencilRef = ref;
    const GfxStencilState& d = s->sourceState;
    if (d.stencilEnable)
        m_Api.Enable(kCapStencilTest);
    else
        m_Api.Disable(kCapStencilTest);
    m_Api.glStencilFuncSeparate(GL_FRONT, s->gl[0], ref, d.readMask);
    // GL takes the operations as stencil fail, depth fail, pass, while the array stores pass
    // first, hence the indices 2, 3, 1.
    m_Api.glStencilOpSeparate(GL_FRONT, s->gl[2], s->gl[3], s->gl[1]);
    m_Api.glStencilFuncSeparate(GL_BACK, s->gl[4], ref, d.readMask);
    m_Api.glStencilOpSeparate(GL_BACK, s->gl[6], s->gl[7], s->gl[5]);
    m_Api.glStencilMask(d.writeMask);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == nullptr)
        return;
    const auto* s = static_cast<const StencilStateObjGLES*>(state);
    // The reference value is not part of the state object, so the same object with a new reference
    // still has to be applied.
    if (s == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    ApplyStencil(s, stencilRef, false);
}

void GfxDeviceGLES::ApplyRaster(const RasterStateObjGLES* s, bool force)
{
    const RasterStateObjGLES* previous = force ? nullptr : m_CurrentRaster;
    m_CurrentRaster = s;
    const GfxRasterState& r = s->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != r.cullMode)
        m_Api.SetCullMode(r.cullMode);
    // The biases are compared as floats because that is how GL receives them: 16777216 and
    // 16777217 become the same float and cause no call.
    if (previous == nullptr || (float)previous->sourceState.depthBias != (float)r.depthBias ||
        previous->sourceState.slopeScaledDepthBias != r.slopeScaledDepthBias)
    {
        m_Api.glPolygonOffset(r.slopeScaledDepthBias, (float)r.depthBias);
        if (r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kCapPolygonOffsetFill);
        else
            m_Api.Disable(kCapPolygonOffsetFill);
    }
}

// Applies a raster state together with the global depth bias and the forced cull mode. Null means
// the last requested state again, which is how a changed override takes effect; before any request
// it does nothing.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const auto* s = state != nullptr ? static_cast<const RasterStateObjGLES*>(state) : m_RequestedRaster;
    if (s == nullptr)
        return;
    // The state is remembered as it was asked for, before the overrides go in. Otherwise a second
    // call with null would add the global bias on top of itself.
    m_RequestedRaster = s;
    GfxRasterState r = s->sourceState;
    if (GetGlobalDepthBias() != 0.0f || GetGlobalSlopeDepthBias() != 0.0f)
    {
        // The sum is cut back to an integer: a bias of 1 with a global bias of 0.6 stays 1.
        r.depthBias = static_cast<int32_t>((float)r.depthBias + GetGlobalDepthBias());
        r.slopeScaledDepthBias += GetGlobalSlopeDepthBias();
    }
    if (GetForcedCullMode() != -1)
        r.cullMode = GetForcedCullMode();
    // An altered description gets its own cached object, so the pointer comparison below still
    // tells whether anything changed.
    if (!(r == s->sourceState))
        s = static_cast<const RasterStateObjGLES*>(CreateRasterState(r));
    if (s == m_CurrentRaster)
        return;
    ApplyRaster(s, false);
}

void GfxDeviceGLES::SetForceCullMode(int32_t mode)
{
    if (mode == GetForcedCullMode())
        return;
    // The mode is stored first because SetRasterState reads it back while it rebuilds the last
    // requested state.
    StoreForceCullMode(mode);
    SetRasterState(nullptr);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two independent flips, the user's inversion and a negative object scale, cancel each other:
    // both off or both on gives clockwise, exactly one on gives counter-clockwise.
    m_Api.glFrontFace(m_UserBackface == GetUserBackfaceMode() ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertFrontFace(bool invert)
{
    if (invert == GetUserBackfaceMode())
        return;
    StoreUserBackfaceMode(invert);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetBackfaceMode(bool oddNegativeScale)
{
    if (oddNegativeScale == m_UserBackface)
        return;
    m_UserBackface = oddNegativeScale;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    // The request is remembered even on a device without the switch; GetSRGBWrite reports it only
    // where the caps offer both the switch and its control.
    m_SRGBWriteRequested = enable;
    if (GetDeviceCapsGLES().srgbWriteSwitch)
    {
        if (enable)
            m_Api.Enable(kCapFramebufferSRGB);
        else
            m_Api.Disable(kCapFramebufferSRGB);
    }
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    return caps.srgbWriteSwitch && caps.hasSRGBWriteControl && m_SRGBWriteRequested;
}

void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const
{
    return false;
}
void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    FB().SetViewport(RectGLES{rect.x, rect.y, rect.width, rect.height});
}
RectInt GfxDeviceGLES::GetViewport() const
{
    return m_Viewport;
}
void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The enable is sent once, until DisableScissor or a state reset clears the flag; the
    // rectangle is passed on each time.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    FB().SetScissor(RectGLES{rect.x, rect.y, rect.width, rect.height});
}
void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        m_Api.Disable(kCapScissorTest);
        m_ScissorEnabled = false;
    }
}
bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}
RectInt GfxDeviceGLES::GetScissorRect() const
{
    return m_Scissor;
}

// Brings GL and the cached state back into agreement by forcing default states through the Apply
// methods. m_DefaultDepth must exist by then, since ApplyDepth dereferences it.
void GfxDeviceGLES::ResetStateCache()
{
    m_UserBackface = false;
    m_SRGBWriteRequested = false;
    ResetDeviceTextureState(m_Api, m_LayerState, FB().DefaultFramebuffer(), m_Contexts.CurrentVertexArray());
    ApplyDepth(m_DefaultDepth, true);
    ApplyBlend(static_cast<const BlendStateObjGLES*>(CreateBlendState(GfxBlendState())), true);
    ApplyStencil(static_cast<const StencilStateObjGLES*>(CreateStencilState(GfxStencilState())), 0, true);
    // The requested raster state is reset as well, so that a later SetRasterState with null does
    // not bring back the one from before the reset.
    m_RequestedRaster = static_cast<const RasterStateObjGLES*>(CreateRasterState(GfxRasterState()));
    ApplyRaster(m_RequestedRaster, true);
    m_ScissorEnabled = false;
    m_Api.Disable(kCapScissorTest);
}

// For use when GL state may have been changed behind the cache. The front face is sent after
// ResetStateCache because that clears m_UserBackface, one of its two inputs, and the framebuffers
// are marked dirty so the target is bound again.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_MatrixDirty = 7;
    ResetStateCache();
    ApplyFrontFace();
    FB().MarkDirty();
}

void GfxDeviceGLES::BeforePluginEvent()
{
    // Target changes are deferred, so they are carried out here; otherwise the plug-in would run
    // with an earlier framebuffer bound.
    ApplyPendingFramebufferWork();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", __LINE__);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    // Errors are checked before InvalidateState, whose own GL calls would otherwise mix with those
    // of the plug-in. The invalidation follows because a plug-in may leave any GL state changed.
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", __LINE__);
    InvalidateState();
}

int32_t GfxDeviceGLES::GetContextLevel() const
{
    return m_Level;
}

void GfxDeviceGLES::BlendBarrier()
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    // Advanced blending without the coherent variant needs a barrier between draws that overlap;
    // coherent devices order them by themselves. The entry point can be null and is checked.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}
