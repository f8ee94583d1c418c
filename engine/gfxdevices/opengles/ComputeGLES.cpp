// The compute side of the OpenGL ES device: compute programs and their reflected resources, compute buffers
// with counters in one shared atomic-counter buffer, compute constant buffers, random-write targets of draws,
// dispatches and draws without geometry, and the memory-barrier scheme that orders shader writes against
// later reads.
//
// Barriers: each kind remembers the counter value at which it was last issued and each resource when it was
// last written. A read that needs kind k of a resource written after kind k's last barrier adds k's bit to
// the pending bits; the next draw or dispatch issues them in one glMemoryBarrier.
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Compute constant buffers are known by the ID the caller holds as a pointer-sized integer.
uint32_t ConstantBufferKey(const void* handle)
{
    // The handle is never dereferenced. CreateComputeConstantBuffers widened a 32-bit ID to
    // pointer size, so narrowing it here gives the same ID back; a null handle becomes key 0.
    return (uint32_t)(uintptr_t)handle;
}

GLuint* ProgramName(ComputeProgramHandle program)
{
    // The object behind a handle is the heap-allocated GL name made by CreateComputeProgram. An
    // empty handle gives null, which each caller tests before reading the name.
    return static_cast<GLuint*>(program.object);
}

constexpr uint32_t kComputeStage = 5; // the compute stage of the shader tables
} // namespace

// ---- barriers ----

void GfxDeviceGLES::DeferBarrier(int32_t kind, uint64_t lastWrite)
{
    // The comparison is strict: a resource last written at 6 is covered by a barrier of this kind
    // issued at 6, while one issued at 5 leaves it uncovered and the kind's bit becomes pending.
    // Nothing is sent to GL here, so several resources that need the same kind share one bit.
    if (lastWrite > m_BarrierTimes[kind])
        m_PendingBarrierBits |= kBarrierBitsGLES[kind];
}

void GfxDeviceGLES::FlushBarriers()
{
    if (m_PendingBarrierBits != 0)
    {
        // Only the kinds that matter to the coming call are issued. The others stay pending and
        // wait for a later flush whose mask lets them through.
        const uint32_t issued = m_PendingBarrierBits & m_AllowedBarrierBits;
        if (issued != 0)
        {
            m_Api.glMemoryBarrier(issued);
            // Only issued kinds get a new time. Stamping a kind that was held back would make
            // DeferBarrier believe its writes were already ordered.
            for (int32_t kind = 0; kind < kBarrierKindCountGLES; ++kind)
                if ((issued & kBarrierBitsGLES[kind]) != 0)
                    m_BarrierTimes[kind] = m_BarrierCounter;
            m_PendingBarrierBits &= ~issued;
        }
    }
    // Every draw or dispatch is a batch of its own: writes bound before it count as later than the barriers
    // issued before it, and no later than those issued after it.
    ++m_BarrierCounter;
    // The mask falls back to the one for plain draws after each flush. A dispatch or an indirect
    // draw therefore has to set its own mask again each time, before the flush.
    m_AllowedBarrierBits = kDrawBarrierMaskGLES;
}

void GfxDeviceGLES::ImmediateBarrier(int32_t kind, uint64_t lastWrite)
{
    // This is for work that happens right now, such as a copy, a map or an update, and can't wait
    // for the next draw or dispatch. It sends its own glMemoryBarrier and ignores the allowed
    // mask.
    if (lastWrite <= m_BarrierTimes[kind])
        return;
    m_Api.glMemoryBarrier(kBarrierBitsGLES[kind]);
    // The time is taken before the counter moves on. With the counter at 6 the barrier is stamped
    // 6 and the counter becomes 7, so a write stamped with the counter afterwards counts as newer
    // than this barrier.
    m_BarrierTimes[kind] = m_BarrierCounter;
    ++m_BarrierCounter;
    // A bit of this kind deferred earlier is satisfied by the barrier just issued, so the next
    // flush need not repeat it.
    m_PendingBarrierBits &= ~kBarrierBitsGLES[kind];
}

// ---- compute programs ----

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!GetDeviceCapsGLES().supportsComputeShaders || code == nullptr)
        return ComputeProgramHandle();
    // The code comes with a size and may lack a terminating zero, so it is copied into a string
    // whose c_str() supplies one.
    const std::string source(reinterpret_cast<const char*>(code), size);
    uint32_t shader = m_Api.CreateShader(kComputeStage, source.c_str());
    if (!IsValidNameGLES(shader) || !m_Api.CheckShader(shader))
        return ComputeProgramHandle();
    uint32_t program = m_Api.CreateProgram();
    m_Api.glAttachShader(program, shader);
    m_Api.LinkProgram(program);
    // GL only marks an attached shader for deletion and keeps it until it is detached or the
    // program goes away, so the name can be given up before the link result is known.
    m_Api.DeleteShader(shader);
    GLint linked = 0;
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != 1)
    {
        ReportLogEntry("ERROR: Unable to link compute shader!", __LINE__, kLogModeError);
        m_Api.DeleteProgram(program);
        return ComputeProgramHandle();
    }
    ComputeProgramHandle handle;
    // The GL name is boxed on the heap because the handle carries a pointer. The box belongs to
    // the handle until DestroyComputeProgram deletes it, and copies of the handle share the same
    // box.
    handle.object = new GLuint(program);
    return handle;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (GLuint* name = ProgramName(program))
    {
        uint32_t glName = *name;
        m_Api.DeleteProgram(glName);
        delete name;
    }
    // The caller's handle is emptied, so destroying it again or dispatching with it does nothing.
    // Copies made earlier still point at the freed name and must not be used.
    program.object = nullptr;
}

namespace
{
// The reflected shape of a GL uniform type.
ComputeUniformParamGLES ParamOfType(GLenum type, int32_t location, int32_t arraySize)
{
    // Type codes are 0 for float, 1 for int and 2 for unsigned int, and SetComputeUniformData
    // picks the GL call by them. A case sets only the fields that differ from the struct's
    // defaults, so changing those defaults changes what the shorter cases mean.
    ComputeUniformParamGLES p;
    p.location = location;
    // A reported size of 0 becomes 1. Otherwise the element count that SetComputeUniformData
    // multiplies out would be 0 for such a uniform.
    p.arraySize = std::max(arraySize, 1);
    switch (type)
    {
    case GL_FLOAT:
        p.columns = 1;
        break;
    case GL_FLOAT_VEC2:
        p.columns = 2;
        break;
    case GL_FLOAT_VEC3:
        p.columns = 3;
        break;
    case GL_FLOAT_VEC4:
        p.columns = 4;
        break;
    case GL_INT:
        p.type = 1;
        break;
    case GL_INT_VEC2:
        p.type = 1;
        p.columns = 2;
        break;
    case GL_INT_VEC3:
        p.type = 1;
        p.columns = 3;
        break;
    case GL_INT_VEC4:
        p.type = 1;
        p.columns = 4;
        break;
    case GL_UNSIGNED_INT:
        p.type = 2;
        break;
    case GL_UNSIGNED_INT_VEC2:
        p.type = 2;
        p.columns = 2;
        break;
    case GL_UNSIGNED_INT_VEC3:
        p.type = 2;
        p.columns = 3;
        break;
    case GL_UNSIGNED_INT_VEC4:
        p.type = 2;
        p.columns = 4;
        break;
    // For matrices, rows takes the first number of the GL type name and columns the second,
    // although GLSL counts columns first. SetComputeUniformData relies on this order:
    // GL_FLOAT_MAT2x3 becomes rows 2, columns 3, then key 23, then the Matrix2x3 call.
    case GL_FLOAT_MAT2:
        p.rows = 2;
        p.columns = 2;
        break;
    case GL_FLOAT_MAT2x3:
        p.rows = 2;
        p.columns = 3;
        break;
    case GL_FLOAT_MAT2x4:
        p.rows = 2;
        p.columns = 4;
        break;
    case GL_FLOAT_MAT3x2:
        p.rows = 3;
        p.columns = 2;
        break;
    case GL_FLOAT_MAT3:
        p.rows = 3;
        p.columns = 3;
        break;
    case GL_FLOAT_MAT3x4:
        p.rows = 3;
        p.columns = 4;
        break;
    case GL_FLOAT_MAT4x2:
        p.rows = 4;
        p.columns = 2;
        break;
    case GL_FLOAT_MAT4x3:
        p.rows = 4;
        p.columns = 3;
        break;
    case GL_FLOAT_MAT4:
        p.rows = 4;
        p.columns = 4;
        break;
    default:
        p.type = 1;
        break; // samplers and images: a unit number
    }
    return p;
}

bool IsImageType(GLenum type)
{
    // This decides which list a uniform lands in: images go to the image list with their unit,
    // everything else to the plain uniforms. Samplers are not matched here and so are reflected as
    // uniforms.
    switch (type)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

std::string ResourceName(FunctionTableGLES& api, GLuint program, GLenum iface, GLuint index)
{
    // GL writes at most 255 characters and a terminator into this buffer. The reported length
    // leaves out the terminator, and a length of 0 yields an empty name.
    char name[256] = {};
    GLsizei length = 0;
    api.glGetProgramResourceName(program, iface, index, sizeof(name), &length, name);
    std::string text(name, (size_t)std::max(length, 0));
    // Arrays reflect as "name[0]": the resource is known by its name.
    const size_t bracket = text.find('[');
    // The name is cut at its first bracket, so "Values[0]" becomes "Values" and matches the name
    // used for lookups.
    if (bracket != std::string::npos)
        text.resize(bracket);
    return text;
}

// Appends, or with `update` refreshes the entry of the same name; a negative binding is stored as none.
void PutResource(std::vector<ComputeResourceGLES>& list, const std::string& name, int32_t binding,
                 bool update)
{
    const int32_t stored = binding < 0 ? -1 : binding;
    if (update)
    {
        // An update changes only the binding of an existing entry, so the positions in the list
        // stay as they were. A name the list doesn't have is ignored and not appended.
        for (ComputeResourceGLES& entry : list)
            if (entry.name == name)
            {
                entry.binding = stored;
                return;
            }
        return;
    }
    list.push_back(ComputeResourceGLES{name, stored});
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle& program, const void* description,
                                                   void* constantBuffers, void*, bool update)
{
    // The description arrives as const but is the output of this call. Without update the lists
    // are rebuilt from the program's reflection; with update the existing entries keep their order
    // and take the bindings of the given program.
    GLuint* name = ProgramName(program);
    auto* desc = const_cast<ComputeProgramDescGLES*>(static_cast<const ComputeProgramDescGLES*>(description));
    auto* layouts = static_cast<ComputeConstantLayoutsGLES*>(constantBuffers);
    if (name == nullptr || desc == nullptr)
        return;
    const GLuint glProgram = *name;
    if (!update)
    {
        // Clearing first keeps a second resolve from appending every resource twice. The constant
        // layouts are not cleared, so what is already filled there survives.
        desc->constantBuffers.clear();
        desc->uniforms.clear();
        desc->uniformParams.clear();
        desc->buffers.clear();
        desc->images.clear();
    }
    GLint groupSize[3] = {0, 0, 0};
    // The query writes three integers, one per axis. It runs on an update too, so the group size
    // follows the given program.
    m_Api.glGetProgramiv(glProgram, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int32_t i = 0; i < 3; ++i)
        desc->threadGroupSize[i] = groupSize[i];

    // Uniform blocks: constant buffers, their layouts filled from the members when still empty.
    GLint blockCount = 0;
    m_Api.glGetProgramInterfaceiv(glProgram, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blockCount);
    // Collects each block name the program really has, for the pruning of stale constant buffers
    // after the loop.
    std::vector<std::string> blockNames;
    for (GLint b = 0; b < blockCount; ++b)
    {
        const std::string blockName = ResourceName(m_Api, glProgram, GL_UNIFORM_BLOCK, (GLuint)b);
        blockNames.push_back(blockName);
        // The values come back in the order of the properties: values[0] is the binding, values[1]
        // the size in bytes, values[2] the number of active members.
        const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES};
        GLint values[3] = {0, 0, 0};
        m_Api.glGetProgramResourceiv(glProgram, GL_UNIFORM_BLOCK, (GLuint)b, 3, props, 3, nullptr, values);
        PutResource(desc->constantBuffers, blockName, values[0], update);
        if (layouts == nullptr)
            continue;
        auto layout = std::find_if(layouts->layouts.begin(), layouts->layouts.end(),
                                   [&](const ComputeConstantLayoutGLES& l) { return l.name == blockName; });
        if (layout == layouts->layouts.end())
        {
            layouts->layouts.push_back(ComputeConstantLayoutGLES{blockName, values[1], {}});
            // push_back may move the vector's storage and invalidate the iterator, so it is taken
            // again from the end.
            layout = layouts->layouts.end() - 1;
        }
        // A layout that already has members, given by the caller or filled by an earlier resolve,
        // is left alone. A block without active members has nothing to query.
        if (!layout->members.empty() || values[2] <= 0)
            continue;
        std::vector<GLint> members((size_t)values[2]);
        const GLenum activeVariables = GL_ACTIVE_VARIABLES;
        // GL returns one index per active member, so the array has to hold values[2] entries. The
        // indices refer to the GL_UNIFORM interface, which is why each member is queried there
        // next.
        m_Api.glGetProgramResourceiv(glProgram, GL_UNIFORM_BLOCK, (GLuint)b, 1, &activeVariables, values[2],
                                     nullptr, members.data());
        for (GLint member : members)
        {
            const GLenum memberProps[] = {GL_TYPE, GL_OFFSET, GL_ARRAY_SIZE};
            GLint m[3] = {0, 0, 0};
            m_Api.glGetProgramResourceiv(glProgram, GL_UNIFORM, (GLuint)member, 3, memberProps, 3, nullptr,
                                         m);
            // For a block member the location field holds the byte offset within the block, from
            // m[1], and not a uniform location.
            layout->members.push_back(
                ComputeConstantMemberGLES{ResourceName(m_Api, glProgram, GL_UNIFORM, (GLuint)member),
                                          ParamOfType((GLenum)m[0], m[1], m[2])});
        }
    }
    // On an update, constant buffers whose block is absent from the program are dropped. The
    // uniform, image and storage lists are not pruned this way.
    if (update)
        std::erase_if(
            desc->constantBuffers, [&](const ComputeResourceGLES& entry)
            { return std::find(blockNames.begin(), blockNames.end(), entry.name) == blockNames.end(); });

    // Plain uniforms (outside blocks) and images.
    GLint uniformCount = 0;
    m_Api.glGetProgramInterfaceiv(glProgram, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniformCount);
    for (GLint u = 0; u < uniformCount; ++u)
    {
        const GLenum props[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
        GLint v[4] = {0, 0, 0, 0};
        m_Api.glGetProgramResourceiv(glProgram, GL_UNIFORM, (GLuint)u, 4, props, 4, nullptr, v);
        // A block index other than -1 marks a member of a uniform block. Those are described by
        // the layouts above and have no location of their own to set.
        if (v[0] != -1)
            continue;
        const std::string uniformName = ResourceName(m_Api, glProgram, GL_UNIFORM, (GLuint)u);
        if (IsImageType((GLenum)v[1]))
        {
            // The unit of an image is the current value of its uniform, so it is read back from
            // the program. Without a location there is nothing to read and the binding stays -1.
            GLint unit = -1;
            if (v[2] >= 0)
                m_Api.glGetUniformiv(glProgram, v[2], &unit);
            PutResource(desc->images, uniformName, unit, update);
            continue;
        }
        if (update)
        {
            // Both parallel lists are refreshed at the same index. Only the location changes; the
            // type, shape and array size from the first resolve are kept.
            for (size_t i = 0; i < desc->uniforms.size(); ++i)
                if (desc->uniforms[i].name == uniformName)
                {
                    desc->uniforms[i].binding = v[2] < 0 ? -1 : v[2];
                    if (i < desc->uniformParams.size())
                        desc->uniformParams[i].location = v[2];
                }
            continue;
        }
        // This entry and the parameter pushed next must stay paired, since the update path finds
        // the parameter by the index of the name.
        PutResource(desc->uniforms, uniformName, v[2], false);
        desc->uniformParams.push_back(ParamOfType((GLenum)v[1], v[2], v[3]));
    }

    // Storage buffers.
    GLint storageCount = 0;
    m_Api.glGetProgramInterfaceiv(glProgram, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storageCount);
    for (GLint s = 0; s < storageCount; ++s)
    {
        // For a storage block only the binding point is asked for. It is the number a buffer has
        // to be bound to so that the shader sees it.
        const GLenum binding = GL_BUFFER_BINDING;
        GLint value = -1;
        m_Api.glGetProgramResourceiv(glProgram, GL_SHADER_STORAGE_BLOCK, (GLuint)s, 1, &binding, 1, nullptr,
                                     &value);
        PutResource(desc->buffers, ResourceName(m_Api, glProgram, GL_SHADER_STORAGE_BLOCK, (GLuint)s), value,
                    update);
    }
}

// ---- uniforms and constant buffers ----

void GfxDeviceGLES::SetComputeUniformData(ComputeProgramHandle program, const ComputeUniformParamGLES& param,
                                          size_t bytes, const void* data)
{
    // Checks the amount of data against the reflected shape, then picks the glProgramUniform call
    // by type and shape. These calls name the program themselves, so it need not be the current
    // one.
    GLuint* name = ProgramName(program);
    if (name == nullptr || data == nullptr)
        return;
    // Counts 32-bit values, in 64-bit arithmetic. An array of two 4x4 matrices expects 4 * 4 * 2 =
    // 32 values, or 128 bytes. The given size is divided by 4 and rounded down, so 10 bytes count
    // as 2 values.
    const int64_t expected = (int64_t)param.rows * param.columns * param.arraySize;
    const int64_t given = (int64_t)(bytes / 4);
    if (given > expected)
        ReportLogEntry(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were "
                              "expected. The excess data is being discarded.",
                              (int)given, (int)expected),
                       __LINE__, kLogModeWarning);
    else if (given < expected)
    {
        ReportLogEntry(
            Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. "
                   "Could not set uniform.",
                   (int)given, (int)expected),
            __LINE__, kLogModeError);
        // GL would read the full expected amount from the pointer, past the end of shorter data,
        // so nothing is set. Excess data is harmless by contrast: the upload is sized by arraySize
        // and never reaches it.
        return;
    }
    const GLuint p = *name;
    const GLint at = param.location;
    const GLsizei n = param.arraySize;
    // Three views of the same bytes. No value is converted: the caller must supply the bits in the
    // type the uniform has.
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* u = static_cast<const GLuint*>(data);
    if (param.type == 0 && param.rows == 1)
    {
        switch (param.columns)
        {
        case 1:
            m_Api.glProgramUniform1fv(p, at, n, f);
            break;
        case 2:
            m_Api.glProgramUniform2fv(p, at, n, f);
            break;
        case 3:
            m_Api.glProgramUniform3fv(p, at, n, f);
            break;
        case 4:
            m_Api.glProgramUniform4fv(p, at, n, f);
            break;
        default:
            break;
        }
    }
    else if (param.type == 0)
    {
        // Rows first, then columns.
        switch (param.rows * 10 + param.columns)
        {
        case 22:
            // GL_FALSE means the data is passed on untransposed, so each matrix has to be column
            // by column already.
            m_Api.glProgramUniformMatrix2fv(p, at, n, GL_FALSE, f);
            break;
        case 23:
            m_Api.glProgramUniformMatrix2x3fv(p, at, n, GL_FALSE, f);
            break;
        case 24:
            m_Api.glProgramUniformMatrix2x4fv(p, at, n, GL_FALSE, f);
            break;
        case 32:
            m_Api.glProgramUniformMatrix3x2fv(p, at, n, GL_FALSE, f);
            break;
        case 33:
            m_Api.glProgramUniformMatrix3fv(p, at, n, GL_FALSE, f);
            break;
        case 34:
            m_Api.glProgramUniformMatrix3x4fv(p, at, n, GL_FALSE, f);
            break;
        case 42:
            m_Api.glProgramUniformMatrix4x2fv(p, at, n, GL_FALSE, f);
            break;
        case 43:
            m_Api.glProgramUniformMatrix4x3fv(p, at, n, GL_FALSE, f);
            break;
        case 44:
            m_Api.glProgramUniformMatrix4fv(p, at, n, GL_FALSE, f);
            break;
        default:
            break;
        }
    }
    else if (param.type == 1)
    {
        // Signed integers. Samplers also come through here, because ParamOfType gives them type 1
        // and their value is a unit number.
        switch (param.columns)
        {
        case 1:
            m_Api.glProgramUniform1iv(p, at, n, i);
            break;
        case 2:
            m_Api.glProgramUniform2iv(p, at, n, i);
            break;
        case 3:
            m_Api.glProgramUniform3iv(p, at, n, i);
            break;
        case 4:
            m_Api.glProgramUniform4iv(p, at, n, i);
            break;
        default:
            break;
        }
    }
    else
    {
        // Any type other than 0 and 1 is uploaded as unsigned integers.
        switch (param.columns)
        {
        case 1:
            m_Api.glProgramUniform1uiv(p, at, n, u);
            break;
        case 2:
            m_Api.glProgramUniform2uiv(p, at, n, u);
            break;
        case 3:
            m_Api.glProgramUniform3uiv(p, at, n, u);
            break;
        case 4:
            m_Api.glProgramUniform4uiv(p, at, n, u);
            break;
        default:
            break;
        }
    }
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** outBuffers)
{
    if (outBuffers == nullptr)
        return;
    const bool compute = GetDeviceCapsGLES().supportsComputeShaders;
    for (int32_t i = 0; i < count; ++i)
    {
        // Each slot is set to null before the checks, so an entry that can't be created reads as
        // null and the rest of the batch still goes on.
        outBuffers[i] = nullptr;
        // Buffer sizes are signed 32-bit values in the pool's interface, so a larger size is
        // refused here and not turned negative by the cast below.
        if (!compute || sizes == nullptr || sizes[i] == 0 || sizes[i] > (uint32_t)INT32_MAX)
            continue;
        const ComputeBufferID id = CreateComputeBufferID();
        DataBufferGLES* buffer = BufferManagerGLES::Get().AcquireBuffer((int32_t)sizes[i], 1, false);
        buffer->EnsureSize((int32_t)sizes[i]);
        m_ComputeConstantBuffers[id.m_ID] = buffer;
        // The caller gets the ID in the shape of a pointer. It serves only as a key for the other
        // constant buffer methods and must not be dereferenced.
        outBuffers[i] = reinterpret_cast<void*>((uintptr_t)id.m_ID);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int32_t count, void** buffers)
{
    if (buffers == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // Null and unknown handles find no entry and are passed over. The array slot is cleared in
        // either case, so the caller keeps no stale ID.
        auto it = m_ComputeConstantBuffers.find(ConstantBufferKey(buffers[i]));
        if (it != m_ComputeConstantBuffers.end())
        {
            BufferManagerGLES::Get().ReleaseBuffer(it->second);
            m_ComputeConstantBuffers.erase(it);
        }
        buffers[i] = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int32_t count, void* const* buffers, uint32_t dirtyMask,
                                                 const void* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int32_t* bindings)
{
    if (buffers == nullptr || bindings == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // A negative binding, which reflection stores as -1, means there is no point to bind to.
        // The entry is skipped as a whole, including its upload.
        if (bindings[i] < 0)
            continue;
        auto it = m_ComputeConstantBuffers.find(ConstantBufferKey(buffers[i]));
        if (it == m_ComputeConstantBuffers.end())
            continue;
        // A reference into the map, so that a swapped-in buffer replaces the old one under the
        // same ID and the caller's handle stays valid.
        DataBufferGLES*& buffer = it->second;
        // One mask bit stands for one buffer: a mask of 5 uploads buffers 0 and 2. The mask has 32
        // bits and shifting by 32 or more is undefined, so entries from 32 on are only bound.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr && sizes != nullptr &&
            offsets != nullptr)
        {
            // The upload is limited to what the buffer holds. The offset below points into the
            // caller's shared data block, not into the buffer, which is written from its start.
            const int32_t size = std::min((int32_t)sizes[i], buffer->GetSize());
            // A buffer the GPU may still read is swapped for a new one of the same size instead of waited on.
            if (buffer->IsInFlight())
            {
                // The size is read before the release, because the old buffer must not be touched
                // once the pool has it back.
                const int32_t capacity = buffer->GetSize();
                BufferManagerGLES::Get().ReleaseBuffer(buffer);
                buffer = BufferManagerGLES::Get().AcquireBuffer(capacity, 1, false);
                buffer->EnsureSize(capacity);
            }
            if (size > 0)
                buffer->Update(0, size, static_cast<const uint8_t*>(data) + offsets[i]);
        }
        // Binding comes after a possible swap, since the new buffer has another GL name. It also
        // happens for entries without new data.
        m_Api.BindUniformBufferBase((uint32_t)bindings[i], buffer->GetName());
        buffer->MarkUsedThisFrame();
    }
}

// ---- resources ----

void GfxDeviceGLES::BindComputeBuffer(uint32_t id, uint32_t storageBinding, uint64_t counterBinding,
                                      bool markUsed, bool written)
{
    // Binds the storage and then, if asked, the buffer's counter through a slot of the shared
    // counter buffer. Nothing is drawn or dispatched here; the barriers that come up are mostly
    // left pending for the next flush.
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES& record = it->second;
    if (storageBinding != kNoStorageBindingGLES)
        m_Api.BindShaderStorageBufferBase(storageBinding, record.storage->GetName());
    if (markUsed)
        record.storage->MarkUsedThisFrame();
    // The deferred barriers look at the previous write, so they must come before the new stamp
    // below. Otherwise a buffer would ask for a barrier against the very dispatch it is being
    // bound for.
    DeferBarrier(kBarrierShaderStorage, record.lastWrite);
    if ((record.flags & kComputeBufferIndirectArgsGLES) != 0)
        DeferBarrier(kBarrierCommand, record.lastWrite);
    if (written)
    {
        // The write happens in the coming draw or dispatch, so it is stamped one ahead. With the
        // counter at 5 the stamp is 6; if that call's flush issues a barrier it is timed 5, and
        // since 6 > 5 the next use asks for a new one.
        record.lastWrite = m_BarrierCounter + 1;
        record.storage->MarkWritten();
    }

    // The low half holds the atomic-counter binding and the high half the byte offset of the
    // counter. 0x0000000800000002 means binding 2 at offset 8, which is slot 2. A half with its
    // top bit set turns negative and means no counter.
    const int32_t binding = (int32_t)(uint32_t)(counterBinding & 0xFFFFFFFFu);
    const int32_t offset = (int32_t)(uint32_t)(counterBinding >> 32);
    if (binding < 0 || offset < 0 || record.counter == nullptr)
        return;
    const int32_t slot = offset / 4;
    if (slot >= kCounterSlotsGLES)
        return;
    // CopyComputeBufferCount takes a recorded binding as the sign that this buffer's counter has
    // been bound.
    record.counterBinding = binding;
    record.counterOffset = offset;
    // The shared buffer is made when the first counter is bound and then kept until
    // ReleaseComputeResources.
    if (m_CounterBuffer == nullptr)
    {
        m_CounterBuffer = BufferManagerGLES::Get().AcquireBuffer(kCounterBufferBytesGLES, 1, true);
        m_CounterBuffer->EnsureSize(kCounterBufferBytesGLES);
    }
    // An owner of 0 marks a free slot. Of the two records of ownership, the slot table and the
    // buffer's counterSlot, both have to change together.
    const uint32_t owner = m_CounterSlotOwners[slot];
    if (owner != 0 && owner != id)
    {
        // The slot's owner gets its count back in its own counter buffer before the slot is reused.
        auto previous = m_ComputeBuffers.find(owner);
        if (previous != m_ComputeBuffers.end() && previous->second.counter != nullptr)
        {
            // The barrier can't be deferred, since the copy runs right here, ahead of the next
            // draw or dispatch.
            ImmediateBarrier(kBarrierAtomicCounter, previous->second.counterWrite);
            previous->second.counter->CopyFrom(*m_CounterBuffer, slot * 4, 0, 4);
            // From now on the previous owner's count lives in its own counter buffer, and -1 makes
            // later binds and copies read it from there.
            previous->second.counterSlot = -1;
        }
        m_CounterSlotOwners[slot] = 0;
    }
    // The slot doesn't hold this buffer's count yet, so it is brought in: from the slot the buffer
    // still holds, or else from its own counter buffer. If the slot is already its own, no copy is
    // needed and the barrier can wait.
    if (m_CounterSlotOwners[slot] != id)
    {
        ImmediateBarrier(kBarrierAtomicCounter, record.counterWrite);
        // The source and destination lie in the same buffer but are different 4-byte slots, so
        // they don't overlap. This must run before counterSlot is overwritten below.
        if (record.counterSlot >= 0)
            m_CounterBuffer->CopyFrom(*m_CounterBuffer, record.counterSlot * 4, slot * 4, 4);
        else
            m_CounterBuffer->CopyFrom(*record.counter, 0, slot * 4, 4);
    }
    else
        DeferBarrier(kBarrierAtomicCounter, record.counterWrite);
    record.counterWrite = m_BarrierCounter;
    // A buffer holds one slot at a time, so the old one is freed after a move. When buffer 7 moves
    // from slot 0 to slot 2, bytes 0 to 3 are copied to 8 to 11, owner 0 becomes 0 and owner 2
    // becomes 7.
    if (record.counterSlot >= 0 && record.counterSlot != slot &&
        m_CounterSlotOwners[record.counterSlot] == id)
        m_CounterSlotOwners[record.counterSlot] = 0;
    m_CounterSlotOwners[slot] = id;
    record.counterSlot = slot;
    // The whole shared buffer is bound, not one slot; the shader's own counter offset selects the
    // 4 bytes.
    m_Api.BindAtomicCounterBufferBase((uint32_t)binding, m_CounterBuffer->GetName());
    m_CounterBuffer->MarkUsedThisFrame();
}

void GfxDeviceGLES::BindImageTexture(TextureID texture, uint32_t unit)
{
    auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end())
        return;
    TextureRecordGLES& record = it->second;
    // As with buffers, the barrier is judged by the earlier write before the texture is stamped
    // with the coming one.
    DeferBarrier(kBarrierShaderImageAccess, record.lastWrite);
    record.lastWrite = m_BarrierCounter + 1;
    const uint32_t internalFormat = m_Api.Translate().formats.FormatRow(record.formatRow).internalFormat;
    // Binds mip level 0 with all its layers for writing only, so a shader can't load from an image
    // bound this way. The format is the texture's own internal format, taken from its format row.
    m_Api.glBindImageTexture(unit, record.glName, 0, GL_TRUE, 0, GL_WRITE_ONLY, internalFormat);
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourcesGLES& r)
{
    // Sampled textures and read-only buffers are bound before the random writes. A resource that
    // appears in both roles is thus checked against earlier writes, not against the stamp of this
    // dispatch. A null array counts as empty.
    for (int32_t i = 0; i < r.textureCount && r.textures != nullptr; ++i)
    {
        const ComputeTextureBindingGLES& t = r.textures[i];
        if (!t.texture.IsValid() || t.unit < 0)
            continue;
        auto it = m_Textures.find(t.texture.m_ID);
        if (it == m_Textures.end())
            continue;
        // A texture that a shader wrote as an image needs the texture-fetch kind before it is
        // sampled.
        DeferBarrier(kBarrierTextureFetch, it->second.lastWrite);
        m_Api.BindTextureForUnit(m_LayerState, it->second.glName, it->second.dimension, (uint32_t)t.unit,
                                 t.sampler);
    }
    for (int32_t i = 0; i < r.bufferCount && r.buffers != nullptr; ++i)
        BindComputeBuffer(r.buffers[i].buffer.m_ID, r.buffers[i].binding, r.buffers[i].counterBinding, true,
                          false);
    for (int32_t i = 0; i < r.randomWriteCount && r.randomWrites != nullptr; ++i)
    {
        const ComputeRandomWriteGLES& w = r.randomWrites[i];
        // The sign bit selects the kind of target. 0x80000003 is negative and binds the texture to
        // image unit 3, while plain 3 binds the buffer to storage binding 3 together with its
        // counter.
        if (w.value < 0)
            BindImageTexture(w.texture, (uint32_t)w.value & 0x7FFFFFFFu);
        else
            BindComputeBuffer(w.buffer.m_ID, (uint32_t)w.value, w.counterBinding, true, true);
    }
}

// ---- random-write targets of draws ----

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteTargetsGLES)
    {
        ReportLogEntry("Random write target index out of bounds", __LINE__, kLogModeWarning);
        return;
    }
    // The highest index in use bounds the later loops, so only the entries up to it are visited
    // when binding or clearing.
    m_MaxRandomWriteIndex = std::max(m_MaxRandomWriteIndex, index);
    m_RandomWriteTextures[index] = texture.m_ID;
    // An index holds a texture or a buffer, never both. Clearing the other side keeps that true,
    // and ClearRandomWriteTargets depends on it.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteTargetsGLES)
    {
        ReportLogEntry("Random write target index out of bounds", __LINE__, kLogModeWarning);
        return;
    }
    m_MaxRandomWriteIndex = std::max(m_MaxRandomWriteIndex, index);
    // Mirrors the texture variant: the buffer takes the index and a texture set there before is
    // dropped.
    m_RandomWriteBuffers[index] = buffer.m_ID;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t i = 0; i <= m_MaxRandomWriteIndex; ++i)
    {
        // At most one of the two is set at an index, so clearing the one found is enough.
        if (m_RandomWriteTextures[i] != 0)
            m_RandomWriteTextures[i] = 0;
        else
            m_RandomWriteBuffers[i] = 0;
    }
    m_MaxRandomWriteIndex = -1;
}

bool GfxDeviceGLES::HasActiveRandomWriteTargets() const
{
    // Judged by the highest index set, not by the content: a target set with ID 0 still counts
    // until the targets are cleared.
    return m_MaxRandomWriteIndex != -1;
}

// Binds the draw's random-write targets: textures as images at their index, buffers as storage buffers at
// their index while the program has that many storage bindings.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    if (m_MaxRandomWriteIndex < 0 || !GetDeviceCapsGLES().supportsComputeShaders)
        return;
    // -1 means not asked yet. The program is queried at most once, and only when a buffer target
    // turns up.
    GLint storageBindings = -1;
    for (int32_t i = 0; i <= m_MaxRandomWriteIndex; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindImageTexture(TextureID(m_RandomWriteTextures[i]), (uint32_t)i);
        else if (m_RandomWriteBuffers[i] != 0)
        {
            if (storageBindings < 0)
            {
                // Without a current program the count stays 0 and no buffer target is bound;
                // textures don't depend on it.
                storageBindings = 0;
                if (m_Program != nullptr)
                    m_Api.glGetProgramInterfaceiv(m_Program->Program(), GL_SHADER_STORAGE_BLOCK,
                                                  GL_ACTIVE_RESOURCES, &storageBindings);
            }
            // With two storage blocks in the program, the buffers at indices 0 and 1 are bound and
            // one at index 2 is skipped. The buffers are bound for writing and without a counter.
            if (i < storageBindings)
                BindComputeBuffer(m_RandomWriteBuffers[i], (uint32_t)i, kNoCounterBindingGLES, true, true);
        }
    }
}

// ---- dispatches and draws without geometry ----

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    GLuint* name = ProgramName(program);
    if (name == nullptr)
        return;
    m_Api.UseProgram(*name, false);
    // The mask must be set before the flush, which uses it and then resets it. The resources must
    // have been bound before this call, because binding is what collects the pending barriers.
    m_AllowedBarrierBits = kDispatchBarrierMaskGLES;
    FlushBarriers();
    m_Api.glDispatchCompute(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                   uint32_t offset)
{
    GLuint* name = ProgramName(program);
    auto it = m_ComputeBuffers.find(arguments.m_ID);
    if (name == nullptr || it == m_ComputeBuffers.end())
        return;
    // The GPU reads three 32-bit values at a 4-byte aligned offset.
    if (offset % 4 != 0 || (uint64_t)offset + 12 > (uint64_t)it->second.storage->GetSize())
        return;
    m_Api.UseProgram(*name, false);
    // The arguments may come from an earlier shader or copy. Deferring the command barrier ahead
    // of the flush puts it in the same glMemoryBarrier as the rest.
    DeferBarrier(kBarrierCommand, it->second.lastWrite);
    m_AllowedBarrierBits = kDispatchBarrierMaskGLES;
    FlushBarriers();
    // The arguments are read from the buffer bound to the indirect target, and the offset passed
    // next is a byte offset into it, not an address.
    m_Api.BindDispatchIndirectBuffer(it->second.storage->GetName());
    m_Api.glDispatchComputeIndirect((GLintptr)offset);
    it->second.storage->MarkUsedThisFrame();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int32_t primitiveType, ComputeBufferID arguments,
                                             uint32_t offset)
{
    auto it = m_ComputeBuffers.find(arguments.m_ID);
    if (m_Program == nullptr || it == m_ComputeBuffers.end() || !GetDeviceCapsGLES().hasDrawIndirect)
        return;
    // The GPU reads four 32-bit values at a 4-byte aligned offset; a range outside the buffer draws nothing.
    DataBufferGLES* storage = it->second.storage;
    constexpr uint64_t kArgumentBytes = 16;
    // The sum is made in 64 bits. In 32 bits an aligned offset of 0xFFFFFFFC plus 16 would wrap to
    // 12 and pass the check. In a buffer of 32 bytes the last accepted offset is 16.
    if (offset % 4 != 0 || (uint64_t)offset + kArgumentBytes > (uint64_t)storage->GetSize())
        return;
    // No vertex buffers feed this draw, so attributes that an earlier draw left enabled are
    // switched off.
    DisableVertexAttributes();
    // Arguments a dispatch wrote need the command barrier before the GPU reads them.
    DeferBarrier(kBarrierCommand, it->second.lastWrite);
    // The indirect mask is set ahead of BeforeDrawCall, because any flush puts the plain draw mask
    // back.
    m_AllowedBarrierBits = kIndirectDrawBarrierMaskGLES;
    BeforeDrawCall();
    m_Api.BindBufferTarget(kBufferTargetDrawIndirectGLES, storage->GetName());
    m_Api.DrawArraysIndirect(primitiveType, offset);
    // The counts are the GPU's: the draw counts as one call without vertices.
    GetFrameStats().AddDrawCall(0, 0);
    GetFrameStats().AddBatch();
    storage->MarkUsedThisFrame();
    m_ConstantBuffers.MarkUsedThisFrame();
}

// ---- compute buffers ----

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, int32_t count, int32_t stride, uint32_t flags)
{
    if (!GetDeviceCapsGLES().supportsComputeShaders || !id.IsValid())
        return;
    // Multiplied in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32 bits, but here
    // give 4294967296 and are refused.
    const int64_t size = (int64_t)count * (int64_t)stride;
    if (count <= 0 || stride <= 0 || size > INT32_MAX)
        return;
    // A buffer already known by this ID is released first, or its storage would be lost when the
    // record is replaced. Since the checks come earlier, a refused size leaves the existing buffer
    // in place.
    DestroyComputeBuffer(id);
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    ComputeBufferGLES record;
    record.flags = flags;
    record.count = (uint64_t)count;
    record.stride = (uint64_t)stride;
    // The record holds plain pointers to pooled buffers. They go back to the pool through
    // ReleaseComputeBuffer, so a record must not be dropped without it.
    record.storage = pool.AcquireBuffer((int32_t)size, 1, false);
    record.storage->EnsureSize((int32_t)size);
    // Append and counter buffers keep their count in a buffer of their own.
    if ((flags & kComputeBufferCounterFlagsGLES) != 0)
    {
        // The count starts at 0 whatever the acquired buffer held before. Buffers without the
        // counter flags keep a null counter, which is how the other methods tell them apart.
        const uint32_t zero = 0;
        record.counter = pool.AcquireBuffer(4, 1, false);
        record.counter->EnsureSize(4);
        record.counter->Update(0, 4, &zero);
    }
    m_ComputeBuffers[id.m_ID] = record;
}

void GfxDeviceGLES::ReleaseComputeBuffer(ComputeBufferGLES& record)
{
    // Returns both buffers to the pool and resets the record, so no stale pointer stays in it. The
    // slot table is not touched: DestroyComputeBuffer frees the slot beforehand, and
    // ReleaseComputeResources wipes the whole table.
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    pool.ReleaseBuffer(record.storage);
    pool.ReleaseBuffer(record.counter);
    record = ComputeBufferGLES();
}

void GfxDeviceGLES::ReleaseComputeResources()
{
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    // The records are emptied in place and the map is cleared afterwards, so nothing is erased
    // while it is being walked.
    for (auto& [id, record] : m_ComputeBuffers)
        ReleaseComputeBuffer(record);
    m_ComputeBuffers.clear();
    for (auto& [id, buffer] : m_ComputeConstantBuffers)
        pool.ReleaseBuffer(buffer);
    m_ComputeConstantBuffers.clear();
    pool.ReleaseBuffer(m_CounterBuffer);
    m_CounterBuffer = nullptr;
    // With the shared buffer gone no slot holds a count. Owners left here would make a later
    // buffer with the same ID skip copying its count into a new shared buffer.
    std::fill(std::begin(m_CounterSlotOwners), std::end(m_CounterSlotOwners), 0u);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    if (it == m_ComputeBuffers.end())
        return;
    // The slot is freed before the release, which resets counterSlot. If it stayed owned, a buffer
    // created again under this ID would be taken for the owner and would continue from the old
    // count instead of 0.
    if (it->second.counterSlot >= 0 && m_CounterSlotOwners[it->second.counterSlot] == id.m_ID)
        m_CounterSlotOwners[it->second.counterSlot] = 0;
    ReleaseComputeBuffer(it->second);
    m_ComputeBuffers.erase(it);
}

const ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id) const
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    // The pointer refers to the record inside the map, so it must not be kept beyond the
    // destruction of that buffer.
    return it == m_ComputeBuffers.end() ? nullptr : &it->second;
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    if (it == m_ComputeBuffers.end() || data == nullptr || size == 0 || size > (size_t)INT32_MAX)
        return;
    ComputeBufferGLES& record = it->second;
    // A reference to the record's own pointer, so that a swap below takes effect in the record and
    // the ID stays the same.
    DataBufferGLES*& storage = record.storage;
    // A buffer the GPU may still read, or one too small, is swapped for a new one of the data's size.
    if (storage->IsInFlight() || (size_t)storage->GetSize() < size)
    {
        BufferManagerGLES& pool = BufferManagerGLES::Get();
        pool.ReleaseBuffer(storage);
        storage = pool.AcquireBuffer((int32_t)size, 0, false);
        storage->EnsureSize((int32_t)size);
    }
    else
        ImmediateBarrier(kBarrierBufferUpdate, record.lastWrite);
    storage->Update(0, (int32_t)size, data);
    // Both a flush and an immediate barrier raise the counter after stamping, so this value lies
    // above the barriers issued so far. The next use of the buffer therefore asks for the kind it
    // needs.
    record.lastWrite = m_BarrierCounter;
    DeferBarrier(kBarrierBufferUpdate, record.lastWrite);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    if (it == m_ComputeBuffers.end() || destination == nullptr || size == 0)
        return;
    // The map below reads at once, so earlier shader writes have to be made visible now and not at
    // the next flush.
    ImmediateBarrier(kBarrierBufferUpdate, it->second.lastWrite);
    DataBufferGLES& storage = *it->second.storage;
    // Reading stops at the end of the buffer: asking for 256 bytes of a 64-byte buffer fills the
    // first 64, and the rest of the destination stays as it was.
    const int32_t bytes = (int32_t)std::min(size, (size_t)storage.GetSize());
    const void* mapped = storage.Map(0, bytes, GL_MAP_READ_BIT);
    // If the mapping fails, the destination is left unchanged and the caller is not told.
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, (size_t)bytes);
    storage.Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    if (it == m_ComputeBuffers.end() || it->second.counter == nullptr)
        return;
    // The count can live in two places. The buffer's own counter is always set, for the next time
    // it is copied into a slot; if the buffer owns a slot now, that live copy must be set as well,
    // because no copy is made while it stays the owner.
    it->second.counter->Update(0, 4, &value);
    const int32_t slot = it->second.counterSlot;
    if (slot >= 0 && m_CounterBuffer != nullptr && m_CounterSlotOwners[slot] == id.m_ID)
        m_CounterBuffer->Update(slot * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           uint32_t destinationOffset)
{
    auto from = m_ComputeBuffers.find(source.m_ID);
    auto to = m_ComputeBuffers.find(destination.m_ID);
    // The count is copied only if the shared counter buffer exists and the source has a recorded
    // counter binding. Otherwise the destination keeps its content.
    if (from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end() || m_CounterBuffer == nullptr ||
        from->second.counterBinding < 0 || from->second.counter == nullptr)
        return;
    // One 32-bit count is written, so four bytes must fit: in a 16-byte buffer the last accepted
    // offset is 12. The sum is made in 64 bits so that it can't wrap.
    if ((uint64_t)destinationOffset + 4 > (uint64_t)to->second.storage->GetSize())
        return;
    ComputeBufferGLES& src = from->second;
    // The copy runs immediately, so none of these barriers can wait. The first may already cover
    // the third, which has the same kind; ImmediateBarrier then finds the destination's write no
    // newer and issues nothing.
    ImmediateBarrier(kBarrierBufferUpdate, src.lastWrite);
    ImmediateBarrier(kBarrierAtomicCounter, src.counterWrite);
    ImmediateBarrier(kBarrierBufferUpdate, to->second.lastWrite);
    // While the source owns a slot the shared buffer holds its current count, and its own counter
    // buffer may be out of date. After it has lost the slot, its own buffer holds the count that
    // was copied back.
    if (src.counterSlot >= 0 && m_CounterSlotOwners[src.counterSlot] == source.m_ID)
        to->second.storage->CopyFrom(*m_CounterBuffer, src.counterSlot * 4, (int32_t)destinationOffset, 4);
    else
        to->second.storage->CopyFrom(*src.counter, 0, (int32_t)destinationOffset, 4);
    // Stamping the destination lets a later use ask for its barrier, for example the command
    // barrier when the copied count serves as an argument of an indirect draw.
    to->second.lastWrite = m_BarrierCounter;
}
