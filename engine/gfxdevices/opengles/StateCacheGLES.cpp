// The state cache of FunctionTableGLES: cached binds and enables, the fixed-function state, draws, clears and
// the reset that puts GL and the cache into a known state when a context becomes current.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>

// Turns a capability on through the cache. The bit is recorded before the GL call, and a repeat is
// dropped only while the cache is on, so during ResetState every call reaches GL.
void FunctionTableGLES::Enable(int32_t cap)
{
    // The range check comes before the shift because cap is the bit's position in the 64-bit mask:
    // capability 3 uses bit value 8.
    if (cap < 0 || cap >= kCapCount)
        return;
    const uint64_t bit = uint64_t(1) << cap;
    if (m_Cache.on && (m_Cache.enabledCaps & bit))
        return;
    m_Cache.enabledCaps |= bit;
    glEnable(TranslateCapability(cap));
}

void FunctionTableGLES::Disable(int32_t cap)
{
    if (cap < 0 || cap >= kCapCount)
        return;
    const uint64_t bit = uint64_t(1) << cap;
    // The reverse of the test in Enable: a clear bit means GL already has the capability off.
    if (m_Cache.on && !(m_Cache.enabledCaps & bit))
        return;
    m_Cache.enabledCaps &= ~bit;
    glDisable(TranslateCapability(cap));
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces; other values leave GL and
// the cache untouched.
void FunctionTableGLES::SetCullMode(int32_t mode)
{
    if (mode < 0 || mode > 2)
        return;
    if (m_Cache.on && m_Cache.cullMode == mode)
        return;
    m_Cache.cullMode = mode;
    if (mode == 0)
    {
        // The face GL last used for culling stays as it was, which has no effect while culling is
        // disabled. The next nonzero mode sets the face again before enabling.
        Disable(kCapCullFace);
        return;
    }
    glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
    Enable(kCapCullFace);
}

// Without polygon mode support this returns before touching the cache, so the cached flag only
// changes together with GL.
void FunctionTableGLES::SetWireframe(bool on)
{
    if (!m_Caps->hasPolygonMode || glPolygonMode == nullptr)
        return;
    if (m_Cache.on && m_Cache.wireframe == on)
        return;
    m_Cache.wireframe = on;
    if (on)
    {
        // The line offset capability follows the line mode, so both have to be switched together
        // in either direction.
        Enable(kCapPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kCapPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Applies a translated stencil state with its reference value. A repeat is recognised by the
// descriptor's address and the reference, not by its contents, so a descriptor edited in place
// under the same address would not be sent again.
void FunctionTableGLES::SetStencilState(const StencilStateGLES* stencil, int32_t reference)
{
    if (stencil == nullptr)
        return;
    if (m_Cache.on && m_Cache.stencil == stencil && m_Cache.stencilRef == reference)
        return;
    m_Cache.stencil = stencil;
    m_Cache.stencilRef = reference;
    // The functions, operations and mask below are sent even when the test is disabled, so GL
    // holds the whole descriptor either way.
    if (stencil->enabled)
        Enable(kCapStencilTest);
    else
        Disable(kCapStencilTest);
    // Each face: compare, pass, fail, depth-fail; GL takes fail, depth-fail, pass.
    glStencilFuncSeparate(GL_FRONT, stencil->front[0], reference, stencil->readMask);
    glStencilOpSeparate(GL_FRONT, stencil->front[2], stencil->front[3], stencil->front[1]);
    glStencilFuncSeparate(GL_BACK, stencil->back[0], reference, stencil->readMask);
    glStencilOpSeparate(GL_BACK, stencil->back[2], stencil->back[3], stencil->back[1]);
    glStencilMask(stencil->writeMask);
}

// Points one attribute slot at a place in a vertex buffer and enables it. Returns false for a slot
// out of range or an unsupported kind, and true when the attribute is set, including when the
// cache shows nothing had to change.
bool FunctionTableGLES::SetVertexAttribute(uint32_t slot, uint32_t buffer, int32_t kind, int32_t components,
                                           int32_t format, int32_t stride, uint64_t offset)
{
    if (slot >= (uint32_t)kMaxVertexAttribsGLES)
        return false;
    if (kind < kVertexAttribFloat || kind > kVertexAttribInteger)
    {
        // 64-bit attributes have no entry point in the table.
        ReportLogEntryOnce("GLES: vertex attributes of this kind are not supported", kLogModeError, 0);
        return false;
    }
    const uint32_t bit = 1u << slot;
    // Enabling is tracked apart from the layout record: a slot that was disabled and comes back
    // with the same layout needs only this call, since GL keeps an attribute's pointer while it is
    // disabled.
    if (!(m_Cache.on && (m_Cache.enabledAttribs & bit)))
    {
        m_Cache.enabledAttribs |= bit;
        glEnableVertexAttribArray(slot);
    }
    // The record holds everything the pointer call depends on, the buffer included, so two equal
    // records mean GL would be given the same attribute again.
    VertexAttribRecordGLES record;
    record.offset = offset;
    record.stride = stride;
    record.buffer = buffer;
    record.kind = (uint8_t)kind;
    record.components = (uint8_t)components;
    record.format = (uint8_t)format;
    if (m_Cache.on && m_Cache.attribs[slot] == record)
        return true;
    m_Cache.attribs[slot] = record;
    // The bind has to come before the pointer call, because GL stores the buffer bound to the
    // array target at that moment as the attribute's source. The pointer argument is then a byte
    // offset into that buffer.
    BindBufferTarget(1, buffer);
    const GLenum type = m_Translate->VertexFormat(format);
    const void* pointer = reinterpret_cast<const void*>((uintptr_t)offset);
    // Integer attributes reach the shader unconverted through their own entry point; the other
    // kinds arrive as floats, scaled to the unit range when normalized.
    if (kind == kVertexAttribInteger)
        glVertexAttribIPointer(slot, components, type, stride, pointer);
    else
        glVertexAttribPointer(slot, components, type, kind == kVertexAttribNormalized ? GL_TRUE : GL_FALSE, stride,
                              pointer);
    return true;
}

// Clears only the enable bit. The layout record stays, which SetVertexAttribute relies on when the
// slot is enabled again.
void FunctionTableGLES::DisableVertexAttribute(uint32_t slot)
{
    if (slot >= (uint32_t)kMaxVertexAttribsGLES)
        return;
    const uint32_t bit = 1u << slot;
    if (m_Cache.on && !(m_Cache.enabledAttribs & bit))
        return;
    m_Cache.enabledAttribs &= ~bit;
    glDisableVertexAttribArray(slot);
}

// Returns 0 when the context has no vertex array entry point; 0 is also GL's name for the default
// vertex array.
uint32_t FunctionTableGLES::GenVertexArray()
{
    GLuint name = 0;
    if (glGenVertexArrays)
        glGenVertexArrays(1, &name);
    return name;
}

void FunctionTableGLES::BindVertexArray(uint32_t name)
{
    if (m_Cache.on && SameNameGLES(m_Cache.vertexArray, name))
        return;
    m_Cache.vertexArray = name;
    if (glBindVertexArray)
        glBindVertexArray(name);
}

// GL answers true only for a name that has been bound at least once, so a name fresh from
// GenVertexArray still gives false.
bool FunctionTableGLES::IsVertexArray(uint32_t name)
{
    return glIsVertexArray && glIsVertexArray(name) == GL_TRUE;
}

// Binds by the table's own target index, which also selects the cache entry; the translation table
// supplies the GL target. Index 1 is the array buffer that SetVertexAttribute depends on.
void FunctionTableGLES::BindBufferTarget(int32_t targetIndex, uint32_t buffer)
{
    if (targetIndex < 0 || targetIndex >= kBufferTargetCountGLES)
        return;
    if (m_Cache.on && SameNameGLES(m_Cache.buffers[targetIndex], buffer))
        return;
    m_Cache.buffers[targetIndex] = buffer;
    glBindBuffer(m_Translate->BufferTarget(targetIndex), buffer);
}

// GL_FRAMEBUFFER stands for the draw and read bindings at once, so the call is skipped only if
// each binding it covers already matches. With draw at 5 and read at 0, binding 5 to
// GL_FRAMEBUFFER still goes to GL because the read side differs.
void FunctionTableGLES::BindFramebufferTarget(GLenum target, uint32_t framebuffer)
{
    const bool draw = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    const bool read = target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER;
    if (m_Cache.on && (!draw || SameNameGLES(m_Cache.drawFramebuffer, framebuffer)) &&
        (!read || SameNameGLES(m_Cache.readFramebuffer, framebuffer)))
        return;
    if (draw)
        m_Cache.drawFramebuffer = framebuffer;
    if (read)
        m_Cache.readFramebuffer = framebuffer;
    glBindFramebuffer(target, framebuffer);
}

void FunctionTableGLES::ActivateTextureUnit(uint32_t unit)
{
    if (m_Cache.on && SameNameGLES(m_Cache.activeUnit, unit))
        return;
    m_Cache.activeUnit = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
}

// Works on whichever unit is active, so ActivateTextureUnit has to run first; BindTextureOnUnit
// does both in that order.
void FunctionTableGLES::BindTexture(uint32_t name, int32_t dimension)
{
    const uint32_t unit = m_Cache.activeUnit;
    // A unit beyond the cache arrays is bound directly and not recorded, which keeps the array
    // accesses below in range.
    if (unit >= (uint32_t)kMaxTextureUnitsGLES)
    {
        glBindTexture(m_Translate->TextureTarget(dimension), name);
        return;
    }
    if (m_Cache.on && SameNameGLES(m_Cache.unitTexture[unit], name))
        return;
    m_Cache.unitTexture[unit] = name;
    m_Cache.unitDimension[unit] = dimension;
    glBindTexture(m_Translate->TextureTarget(dimension), name);
}

void FunctionTableGLES::BindTextureOnUnit(uint32_t unit, uint32_t name, int32_t dimension)
{
    ActivateTextureUnit(unit);
    BindTexture(name, dimension);
}

// With tessellation in the current program GL accepts only patches, so the requested topology is
// ignored.
GLenum FunctionTableGLES::DrawMode(int32_t topology) const
{
    return m_Cache.programUsesTessellation ? GL_PATCHES : TranslateTopology(topology);
}

void FunctionTableGLES::DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances)
{
    if (DrawLeftOut())
        return;
    const GLenum mode = DrawMode(topology);
    // A count of 0 or 1 takes the plain call, as does any count on a context without instancing,
    // where the geometry is drawn once.
    if (instances > 1 && m_Caps->hasInstancing && glDrawArraysInstanced)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

// Indices are 16-bit and byteOffset counts bytes into the bound index buffer, so starting at index
// 6 means an offset of 12. The base vertex is added to each index after it is read: index 3 with
// base 100 fetches vertex 103.
void FunctionTableGLES::DrawIndexed(int32_t topology, uint64_t byteOffset, int32_t count, int32_t baseVertex,
                                    int32_t instances)
{
    if (DrawLeftOut())
        return;
    const GLenum mode = DrawMode(topology);
    const void* indices = reinterpret_cast<const void*>((uintptr_t)byteOffset);
    const bool instanced = instances > 1 && m_Caps->hasInstancing;
    if (baseVertex != 0)
    {
        if (!m_Caps->hasBaseVertex || glDrawElementsBaseVertex == nullptr)
        {
            // Drawing without the base vertex would read the wrong vertices: draw nothing.
            if (!m_LoggedBaseVertex)
            {
                // The flag keeps a draw repeated every frame from filling the log; the draw itself
                // is still dropped each time.
                m_LoggedBaseVertex = true;
                ReportLogEntry("GLES: indexed draw with a base vertex on a context without base-vertex support",
                               0, "", __LINE__, kLogModeError, 0, 0);
            }
            return;
        }
        if (instanced && glDrawElementsInstancedBaseVertex)
            glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced && glDrawElementsInstanced)
        glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// The draw's counts come from the buffer bound to the indirect target, at this byte offset.
// Without the entry point nothing is drawn.
void FunctionTableGLES::DrawArraysIndirect(int32_t topology, uint64_t offset)
{
    if (DrawLeftOut())
        return;
    if (glDrawArraysIndirect)
        glDrawArraysIndirect(TranslateTopology(topology), reinterpret_cast<const void*>((uintptr_t)offset));
}

void FunctionTableGLES::DrawTransformFeedback(int32_t topology, int32_t count)
{
    // Both entry points are checked before beginning, so a capture is not started that could not
    // be ended.
    if (glBeginTransformFeedback == nullptr || glEndTransformFeedback == nullptr)
        return;
    // The capture mode and the draw come from the same topology, as GL requires them to agree. The
    // end call runs even if DrawArrays leaves the draw out, so begin and end stay paired.
    glBeginTransformFeedback(TranslateTopology(topology));
    DrawArrays(topology, 0, count, 1);
    glEndTransformFeedback();
}

// Clears the buffers named in the mask and sets only the clear values those buffers use. GL
// applies the current write masks to a clear, so the caller must have opened depth and stencil
// writes; DeviceClear does this.
void FunctionTableGLES::Clear(GLbitfield mask, const float color[4], bool alphaOnly, int32_t stencil, float depth)
{
    if (mask == 0)
        return;
    // The color mask limits the clear to alpha, and all four channels are opened again afterwards,
    // whatever the mask was before.
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // The float form is preferred when the context has it; otherwise the desktop form takes
        // the same depth as a double.
        if (m_Caps->hasClearDepthf && glClearDepthf)
            glClearDepthf(depth);
        else if (glClearDepth)
            glClearDepth((double)depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(mask);
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Puts the current context into a known state and makes the cache describe it. The cache is off
// for the whole run, so the setters called here write through to GL while still recording their
// values. A GL context must be current on the calling thread, since that context and thread are
// recorded as the owner.
void FunctionTableGLES::ResetState(uint32_t defaultFramebuffer, uint32_t contextVertexArray)
{
    const GraphicsCapsGLES& caps = *m_Caps;
    const int32_t level = caps.level;

    // 1. Owner and cache off.
    m_Cache.context = gles::EAGLContext::CurrentContext();
    m_Cache.thread = std::this_thread::get_id();
    m_OwnerContext = m_Cache.context;
    m_OwnerThread = m_Cache.thread;
    m_Cache.on = false;
    // Starting from an empty mask leaves only the capabilities enabled below marked as on.
    m_Cache.enabledCaps = 0;

    // 2. Capabilities.
    Disable(kCapDepthTest);
    Disable(kCapBlend);
    Disable(kCapSampleAlphaToCoverage);
    Disable(kCapStencilTest);
    Disable(kCapPolygonOffsetFill);
    Disable(kCapScissorTest);
    // Optional capabilities are touched only when the context reports them, because GL raises an
    // error for a capability it does not know.
    if (caps.hasSRGBWriteControl)
        Disable(kCapFramebufferSRGB);
    Enable(kCapDither);
    if (IsLevelDesktopCore(level) && caps.hasMultisample)
        Enable(kCapMultisample);
    if (caps.hasSeamlessCubemap)
        Enable(kCapTextureCubeMapSeamless);

    // 3. Fixed-function state.
    glDepthFunc(GL_NEVER);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(255);
    // No descriptor is recorded, so the next SetStencilState with a real one is sent in full.
    m_Cache.stencil = nullptr;
    m_Cache.stencilRef = -1;
    SetCullMode(2);
    glFrontFace(GL_CW);
    if (caps.hasPolygonMode)
        SetWireframe(false);

    // 4. Samplers.
    const int32_t units = std::min(std::max(caps.textureUnitCount, 0), kMaxTextureUnitsGLES);
    // All entries are first marked unknown; only units whose sampler is really unbound below
    // become 0.
    for (int i = 0; i < kMaxTextureUnitsGLES; ++i)
        m_Cache.unitSampler[i] = kInvalidNameGLES;
    if (caps.hasSamplerObjects && glBindSampler)
        for (int i = 0; i < units; ++i)
        {
            m_Cache.unitSampler[i] = 0;
            glBindSampler(i, 0);
        }

    // 5. Buffers.
    if (s_RealBindBuffer != nullptr)
        s_RememberedArrayBuffer = 0;
    // Targets that are not unbound below keep the invalid name, so the cache does not claim a
    // binding for them.
    for (int i = 0; i < 10; ++i)
        m_Cache.buffers[i] = kInvalidNameGLES;
    BindBufferTarget(1, 0);
    BindBufferTarget(0, 0);
    if (caps.hasQueryBuffer)
        BindBufferTarget(9, 0);
    if (caps.hasIndirectParameters)
        BindBufferTarget(8, 0);
    if (caps.hasDrawIndirect)
        BindBufferTarget(7, 0);
    if (caps.hasCopyBuffer)
    {
        BindBufferTarget(3, 0);
        BindBufferTarget(2, 0);
    }

    // 6. Indexed binding points.
    auto resetPoints = [&](uint32_t* points, int32_t reported, int32_t most, GLenum target) {
        const int32_t n = std::min(std::max(reported, 0), most);
        for (int i = 0; i < n; ++i)
        {
            points[i] = 0;
            if (glBindBufferBase)
                glBindBufferBase(target, i, 0);
        }
    };
    if (caps.hasUniformBuffer)
        resetPoints(m_Cache.uniformBufferBindings, caps.uniformBufferBindings, kMaxUniformBufferBindingsGLES,
                    GL_UNIFORM_BUFFER);
    m_Cache.patchVertices = kInvalidNameGLES;
    if (caps.hasTransformFeedback)
        resetPoints(m_Cache.transformFeedbackBindings, caps.transformFeedbackBindings,
                    kMaxTransformFeedbackBindingsGLES, GL_TRANSFORM_FEEDBACK_BUFFER);
    if (caps.hasComputeShader)
    {
        resetPoints(m_Cache.shaderStorageBindings, caps.shaderStorageBindings, kMaxShaderStorageBindingsGLES,
                    GL_SHADER_STORAGE_BUFFER);
        resetPoints(m_Cache.atomicCounterBindings, caps.atomicCounterBindings, kMaxAtomicCounterBindingsGLES,
                    GL_ATOMIC_COUNTER_BUFFER);
        // This target is unbound directly, so its cache entry is written by hand to match.
        m_Cache.buffers[6] = 0;
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    // 7. Program.
    m_Cache.program = 0;
    m_Cache.programUsesTessellation = false;
    glUseProgram(0);

    // 8. Textures, from the highest unit down so that unit 0 ends active.
    m_Cache.activeUnit = kInvalidNameGLES;
    // With 8 units the loop runs from 7 to 0. Each pass activates its unit before unbinding, so
    // the last one leaves both GL and the cache on unit 0.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_Cache.unitTexture[unit] = 0;
        BindTextureOnUnit((uint32_t)unit, 0, 2);
    }

    // 9. Pixel storage.
    if (IsLevelDesktopCore(level) || IsLevelES3(level))
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows follow each other without padding. A row of five 3-byte pixels is
    // then 15 bytes, where GL's default alignment of 4 would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 10. Framebuffers.
    m_Cache.drawFramebuffer = kInvalidNameGLES;
    m_Cache.readFramebuffer = kInvalidNameGLES;
    BindFramebufferTarget(m_Translate->framebufferTargets[0], defaultFramebuffer);
    BindFramebufferTarget(m_Translate->framebufferTargets[1], 0);

    // 11. The context's own vertex array object.
    m_Cache.contextVertexArray = contextVertexArray;
    m_Cache.vertexArray = kInvalidNameGLES;
    if (caps.hasVertexArrayObject)
        BindVertexArray(contextVertexArray);

    // 12. Vertex attributes.
    const int32_t attribs = std::min(std::max(caps.vertexAttribCount, 0), kMaxVertexAttribsGLES);
    for (int i = 0; i < attribs; ++i)
        glDisableVertexAttribArray(i);
    // Records are emptied along with the enable bits, so layouts set before the reset cannot pass
    // for current ones.
    m_Cache.enabledAttribs = 0;
    for (auto& record : m_Cache.attribs)
        record = VertexAttribRecordGLES();

    // 13. Cache on.
    m_Cache.on = true;
}

// Resets GL and the cache first, then rebuilds the device's default blend and stencil states to go
// with them.
void ResetDeviceState(FunctionTableGLES& table, DeviceStateGLES& state, uint32_t defaultFramebuffer,
                      uint32_t contextVertexArray)
{
    table.ResetState(defaultFramebuffer, contextVertexArray);
    state.currentDepthState = state.defaultDepthState;

    BlendDescGLES blend;
    blend.renderTarget[0] = 0xF; // all four channels written, blending off
    blend.factors[0] = 1;        // one
    blend.factors[1] = 0;        // zero
    blend.factors[2] = 1;
    blend.factors[3] = 0;
    state.defaultBlend = TranslateBlendState(blend);

    // The test is off, and both faces are set to always pass with full masks, matching the mask of
    // 255 and the always function that ResetState gives GL.
    StencilDescGLES stencil;
    stencil.enabled = 0;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.front[0] = 8; // always
    stencil.back[0] = 8;
    state.defaultStencil = TranslateStencilState(stencil);
    // The same mode ResetState passes to SetCullMode, so the device default and GL agree on
    // culling back faces.
    state.defaultCullMode = 2;
    state.flags = 0;
}

// The full reset: the device's own records of texture units and fixed samplers are dropped before
// ResetDeviceState unbinds the textures in GL.
void ResetDeviceTextureState(FunctionTableGLES& table, DeviceStateGLES& state, uint32_t defaultFramebuffer,
                             uint32_t contextVertexArray)
{
    for (auto& unit : state.units)
        unit = DeviceTextureUnitGLES();
    state.unitsInUse = 0;
    state.activeUnit = kInvalidNameGLES;
    for (auto& sampler : state.fixedSamplers)
        sampler = 0;
    ResetDeviceState(table, state, defaultFramebuffer, contextVertexArray);
}

// Clears any combination of color, depth and stencil. Each chosen buffer has its write mask opened
// first, since a closed mask would make GL skip it, and the masks stay open afterwards. With
// nothing chosen the mask is 0 and Clear returns at once. An enabled scissor test still limits the
// cleared area.
void DeviceClear(FunctionTableGLES& table, DeviceStateGLES& state, bool color, bool depth, bool stencil,
                 const float colorValue[4], int32_t stencilValue, float depthValue)
{
    GLbitfield mask = 0;
    if (color)
    {
        // The default blend state writes all channels.
        table.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
        if (table.GetCaps().hasCoverageSample)
            mask |= 0x8000;
    }
    if (depth)
    {
        table.glDepthMask(GL_TRUE);
        // Depth writes were just turned on behind the tracked state, so its low byte is set to 1
        // and the rest is kept: 0x0300 becomes 0x0301.
        state.currentDepthState = (int32_t)(state.currentDepthState & ~0xFF) | 1;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        table.glStencilMask(255);
        // With null here, the next SetStencilState is sent even for the descriptor used before the
        // clear, which restores its write mask.
        table.Cache().stencil = nullptr; // the cached stencil state no longer matches GL
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    table.Clear(mask, colorValue, false, stencilValue, depthValue);
}
