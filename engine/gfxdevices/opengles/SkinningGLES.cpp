// GPU skinning through transform feedback: pose buffers with their bone-upload methods, the generated
// skinning programs and the queue of skin jobs that run in one rasterizer-discard section.
#include "engine/gfxdevices/opengles/SkinningGLES.h"

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FormatsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
// A bone is three matrix rows of four floats, 48 bytes in all; the shader supplies the fourth row
// as (0, 0, 0, 1). The shader's array size, the texture width and the size given to BeginWrite all
// rest on this.
constexpr int32_t kBoneFloats = 12;
// The pool usage of uniform buffers with the dynamic-draw hint.
constexpr int32_t kPoseBufferPoolUsage = 8;
} // namespace

// ---- the bone-upload methods ----

bool UniformMethodCanHoldGLES(const DeviceCapsGLES& caps, int32_t capacity)
{
    // Four components make one vector and a bone takes three vectors; ten vectors are left out of
    // the count. With 1024 components, 256 - 10 = 246 and 246 / 3 = 82, so a capacity of 80 fits
    // and 88 does not. The comparison is strict: 82 itself is refused.
    return capacity < (caps.maxVertexUniformComponents / 4 - 10) / 3;
}

bool UniformBufferMethodCanHoldGLES(const DeviceCapsGLES& caps, int32_t capacity)
{
    // A bone takes 48 bytes of the block: 16384 bytes hold 341 bones, so a capacity of 336 fits
    // and 344 does not.
    return caps.hasUniformBuffers && caps.maxUniformBlockSize / 48 >= capacity;
}

// Tries plain uniforms, then a uniform block, and takes the texture when neither has room. With
// 1024 components and 16384-byte blocks, a capacity of 80 goes to uniforms, 88 to the block and
// 344 to the texture.
int32_t ChooseSkinMethodKindGLES(const DeviceCapsGLES& caps, int32_t capacity)
{
    if (UniformMethodCanHoldGLES(caps, capacity))
        return kSkinMethodUniforms;
    if (UniformBufferMethodCanHoldGLES(caps, capacity))
        return kSkinMethodUniformBuffer;
    return kSkinMethodTexture;
}

float* UniformTFMethod::BeginWrite(size_t count)
{
    // The size must match exactly, not just be large enough, because Bind uploads the whole
    // vector.
    if (m_Values.size() != count)
        m_Values.resize(count, 0.0f);
    return m_Values.data();
}

void UniformTFMethod::Bind(int32_t location)
{
    // Writes to the program that is current, so the skin program has to be in use before this
    // call. A capacity of 16 gives 192 floats, sent as 48 vectors.
    m_Api.glUniform4fv(location, (GLsizei)(m_Values.size() / 4), m_Values.data());
}

bool UniformTFMethod::CanHold(int32_t capacity) const
{
    return UniformMethodCanHoldGLES(GetDeviceCapsGLES(), capacity);
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        BufferManagerGLES::Get().ReleaseBuffer(m_Buffer);
}

float* UniformBufferTFMethod::BeginWrite(size_t count)
{
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    // The pool keeps a buffer the GPU may still read until its frame completes: no update waits.
    if (m_Buffer != nullptr)
        pool.ReleaseBuffer(m_Buffer);
    // The count is in floats, the pool works in bytes: 192 floats ask for 768 bytes.
    const int32_t bytes = (int32_t)(count * 4);
    m_Buffer = pool.AcquireBuffer(bytes, kPoseBufferPoolUsage, false);
    m_Buffer->EnsureSize(bytes);
    // Invalidating discards the earlier contents, so the memory holds nothing defined until the
    // caller writes it. The pointer ends with the unmap in EndWrite.
    return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

void UniformBufferTFMethod::EndWrite()
{
    if (m_Buffer == nullptr)
        return;
    // GL must not draw from a buffer mapped in this way, so the unmap has to come before the
    // skinning draw.
    m_Buffer->Unmap();
    m_Buffer->MarkWritten();
}

void UniformBufferTFMethod::Bind(int32_t)
{
    // Point 0 is the one SkinProgram assigns to MtxBlock, so the location argument is not needed.
    if (m_Buffer != nullptr)
        m_Api.BindUniformBufferBase(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::Unbind()
{
    // Marks the buffer after the draw as used in this frame. The binding itself stays until
    // RunSkinJobs clears point 0 at its end.
    if (m_Buffer != nullptr)
        m_Buffer->MarkUsedThisFrame();
}

bool UniformBufferTFMethod::CanHold(int32_t capacity) const
{
    return UniformBufferMethodCanHoldGLES(GetDeviceCapsGLES(), capacity);
}

TextureTFMethod::TextureTFMethod(FunctionTableGLES& api, DeviceStateGLES& state)
    : TFMethod(kSkinMethodTexture), m_Api(api), m_State(state)
{
    // Only the names are made here; storage follows in EndWrite, once the height is known.
    for (uint32_t& texture : m_Textures)
        texture = m_Api.GenTexture();
}

TextureTFMethod::~TextureTFMethod()
{
    for (uint32_t& texture : m_Textures)
        m_Api.DeleteTexture(texture);
}

float* TextureTFMethod::BeginWrite(size_t count)
{
    // The count passed in is the capacity times 12, so this is the padded capacity, not the number
    // of bones in the pose.
    m_BoneCount = count / kBoneFloats;
    // The vector only grows. The upload is sized by m_BoneCount, so a longer tail from an earlier
    // pose is not sent.
    if (m_Values.size() < count)
        m_Values.resize(count, 0.0f);
    return m_Values.data();
}

void TextureTFMethod::EndWrite()
{
    // The program reads row i at (i + 0.5) / capacity: a texture of another height would put every bone at
    // the wrong row, so it is made again whenever its height is not the pose's.
    if (m_Heights[m_Current] != m_BoneCount)
    {
        m_Api.DeleteTexture(m_Textures[m_Current]);
        const int32_t row = FormatTableGLES::FormatRowFromInternalFormat(GL_RGBA32F);
        // One row holds one bone: three RGBA32F texels, one for each matrix row.
        m_Textures[m_Current] = m_Api.CreateTexture(2, row, 1, 3, (int32_t)m_BoneCount, 1);
        // Each read must land on one texel: nearest filtering, clamped at the edges.
        m_Api.BindTextureForUnit(m_State, m_Textures[m_Current], 2, 0, 0);
        m_Api.SetTextureParams(2, 0, 1, 0, false, 1, 0.0f, 1);
        m_Heights[m_Current] = (uint32_t)m_BoneCount;
    }
    const int32_t row = FormatTableGLES::FormatRowFromInternalFormat(GL_RGBA32F);
    // The byte size for a capacity of 16 is 16 * 12 * 4 = 768, in rows of 48 bytes without gaps.
    m_Api.UploadTextureLevel(m_Textures[m_Current], 2, 0, row, 0, 3, (int32_t)m_BoneCount, 1,
                             (int32_t)(m_BoneCount * kBoneFloats * 4), m_Values.data());
}

void TextureTFMethod::Bind(int32_t)
{
    m_Api.BindTextureForUnit(m_State, m_Textures[m_Current], 2, 0, 0);
}

void TextureTFMethod::Unbind()
{
    m_Api.BindTextureForUnit(m_State, 0, 2, 0, 0);
    // Steps round the three textures, so the next upload does not go into the one that the draw
    // just issued may still be reading.
    m_Current = (m_Current + 1) % 3;
}

bool TextureTFMethod::CanHold(int32_t capacity) const
{
    // Each bone is a texture row, so the height limit is the bone limit.
    return GetGraphicsCaps().maxTextureSize >= capacity;
}

// ---- the skinning programs ----

std::string SkinFragmentShaderSourceGLES(bool es)
{
    // The skin jobs run with rasterization discarded, so this colour never reaches a target. The
    // shader completes the program, which ES needs for a link.
    std::string s = "#version ";
    s += es ? "300 es" : "150";
    s += "\n\n";
    if (es)
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

namespace
{
// Copied run k: attribute slot 1, then the slots after the skin's 4 and 5.
int32_t CopiedSlotGLES(int32_t k)
{
    // Slots 0, 2 and 3 belong to position, normal and tangent, 4 and 5 to the skin, so copied runs
    // get 1, 6, 7, 8 and so on. The shader text and the attribute setup in RunSkinJobs both ask
    // this function, which keeps them in step.
    return k == 0 ? 1 : 5 + k;
}

const char* CopiedTypeGLES(uint32_t words)
{
    // Indexed by the word count, with counts above 4 held at uvec4. Unsigned integers carry the
    // bits through unchanged, whatever the words encode.
    static const char* const kTypes[] = {"uint", "uint", "uvec2", "uvec3", "uvec4"};
    return kTypes[words <= 4 ? words : 4];
}

const char* VaryingNameGLES(const SkinStreamSegment& segment)
{
    switch (segment.kind)
    {
    case SkinStreamSegment::kPosition:
        return "out_pos";
    case SkinStreamSegment::kNormal:
        return "out_normal";
    case SkinStreamSegment::kTangent:
        return "out_tangent";
    // Copied runs have no fixed name. The caller must sort them out first, because a std::string
    // cannot be built from null.
    default:
        return nullptr;
    }
}
} // namespace

// Writes the shader for one combination of capacity, upload method, bones per vertex and channels.
// SkinProgram looks up its output, uniform and block names as literals, and RunSkinJobs feeds its
// input slots, so a change to any of them has to be made there too.
std::string SkinVertexShaderSourceGLES(int32_t capacity, int32_t kind, int32_t bonesPerVertex, uint32_t flags,
                                       bool es, const std::vector<SkinStreamSegment>& segments)
{
    const bool normals = (flags & kSkinChannelNormals) != 0;
    const bool tangents = (flags & kSkinChannelTangents) != 0;
    const char* precision = es ? " highp " : " ";
    std::string s = "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // Version 150 has no layout locations for vertex inputs of its own; this extension brings
    // them.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst";
    s += precision;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += precision;
    // Moves a texture lookup to the middle of its row: with capacity 8, bone 2 is read at 2/8 +
    // 1/16 = 0.3125.
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=";
    s += "0) in vec3 in_vertex;\n";
    if (normals)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (tangents)
        s += "layout(location=3) in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
    {
        s += "layout(location=4) in ivec2 in_boneIndices;\n";
        s += "layout(location=5) in vec2  in_boneWeights;\n";
    }
    else if (bonesPerVertex == 4)
    {
        s += "layout(location=4) in ivec4 in_boneIndices;\n";
        s += "layout(location=5) in vec4  in_boneWeights;\n";
    }
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    // The words carried over unchanged, in stream order, between the deformed outputs.
    int32_t copied = 0;
    std::string copies;
    for (const SkinStreamSegment& segment : segments)
    {
        if (segment.kind == SkinStreamSegment::kCopied)
        {
            const std::string k = std::to_string(copied);
            const std::string type = CopiedTypeGLES(segment.words);
            s += "layout(location=" + std::to_string(CopiedSlotGLES(copied)) + ") in " + type + " in_copy" +
                 k + ";\n";
            // GLSL ES requires integer vertex outputs to be flat.
            s += "flat out " + type + " out_copy" + k + ";\n";
            // The assignments are collected while the declarations are written, because they
            // belong in main further down.
            copies += "\tout_copy" + k + " = in_copy" + k + ";\n";
            ++copied;
        }
        else if (segment.kind == SkinStreamSegment::kPosition)
            s += "out vec3 out_pos;\n";
        else if (segment.kind == SkinStreamSegment::kNormal)
            s += "out vec3 out_normal;\n";
        else
            s += "out vec4 out_tangent;\n";
    }
    s += "\n";
    if (kind == kSkinMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == kSkinMethodTexture)
        // A vertex shader's samplers default to low precision on ES, which would round the bone rows.
        s += es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    // The three bone rows become the columns of the mat4, so the macro yields the transposed bone
    // matrix. The texture form reads at 0.166, 0.5 and 0.833, the middles of three texels. Each
    // branch leaves the mat4 call open; the shared line after them closes it with the fourth row.
    s += "#define GET_MATRIX(idx) ";
    if (kind == kSkinMethodUniformBuffer)
        s += "mat4(Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 "
             "+ 2]";
    else if (kind == kSkinMethodTexture)
        s += "mat4(textureLod(bones, vec2(0.166, float(idx) * max_bone_count_inv + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, float(idx) * max_bone_count_inv + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, float(idx) * max_bone_count_inv + half_texel), 0.0)";
    else
        s += "mat4(bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is taken without a test because it initialises the matrix; the
        // others are skipped at weight 0. Nothing is normalised here, so the weights have to add
        // up to 1 already.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices[0]) * in_boneWeights[0];\n";
        for (int32_t b = 1; b < bonesPerVertex; ++b)
        {
            const std::string i = std::to_string(b);
            s += "\tif(in_boneWeights[" + i + "] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices[" + i + "]) * in_boneWeights[" + i +
                 "];\n";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The vector stands on the left because the matrix is transposed: this equals the bone matrix
    // applied to a column vector.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 leaves the translation out, and normalizing takes away any scale from the blended
    // matrix.
    if (normals)
        s += "\tout_normal = normalize((vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz);\n";
    // Only xyz is transformed; the w of the tangent passes through as it came.
    if (tangents)
        s += "\tout_tangent = vec4(normalize((vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz), "
             "in_tangent.w);\n";
    s += copies;
    s += "}\n";
    return s;
}

// ---- the device side ----

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Null means that this context cannot skin through transform feedback. Otherwise the buffer is
    // the caller's until it is handed to DeleteGPUSkinPoseBuffer.
    if (!GetDeviceCapsGLES().hasTransformFeedback)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A queued job must not outlive its pose buffer.
    std::erase_if(m_SkinJobs, [&](const SkinJobGLES& job) { return job.poses == buffer; });
    delete buffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones,
                                         int32_t boneCount)
{
    auto* pose = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
    if (pose == nullptr || bones == nullptr || boneCount < 0)
        return;
    // Rounds up to a multiple of 8: 20 gives 24, 24 stays 24 and 25 gives 32. The capacity is part
    // of the program key, so poses of 17 to 24 bones can share a program.
    const int32_t capacity = (boneCount + 7) / 8 * 8;
    // The method stays as long as it can hold the new capacity, so a pose that shrinks keeps its
    // method even where a fresh choice would give another.
    if (capacity != pose->m_BoneCapacity && pose->m_Method && !pose->m_Method->CanHold(capacity))
        pose->m_Method.reset();
    pose->m_BoneCapacity = capacity;
    if (!pose->m_Method)
    {
        switch (ChooseSkinMethodKindGLES(GetDeviceCapsGLES(), capacity))
        {
        case kSkinMethodUniforms:
            pose->m_Method = std::make_unique<UniformTFMethod>(m_Api);
            break;
        case kSkinMethodUniformBuffer:
            pose->m_Method = std::make_unique<UniformBufferTFMethod>(m_Api);
            break;
        default:
            pose->m_Method = std::make_unique<TextureTFMethod>(m_Api, m_LayerState);
            break;
        }
    }
    float* rows = pose->m_Method->BeginWrite((size_t)capacity * kBoneFloats);
    // Without memory to write there is nothing to finish, so EndWrite is skipped as well.
    if (rows == nullptr)
        return;
    // Only boneCount bones are written. The padding up to the capacity carries no pose, so the
    // bone indices of the vertices must stay below boneCount.
    for (int32_t b = 0; b < boneCount; ++b)
    {
        const float* m = bones[b].GetPtr();
        float* out = rows + (size_t)b * kBoneFloats;
        // Turns column-major storage into rows: out[3], the x translation, comes from m[12]. The
        // matrix's fourth row (m[3], m[7], m[11], m[15]) is dropped.
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                out[r * 4 + c] = m[c * 4 + r];
    }
    pose->m_Method->EndWrite();
}

const SkinProgramGLES* GfxDeviceGLES::SkinProgram(int32_t bonesPerVertex, uint32_t flags, int32_t capacity,
                                                  int32_t kind, uint32_t stride)
{
    // The offsets and the stride only shape whole-stream programs.
    const bool whole = (flags & kSkinChannelWholeStream) != 0;
    // In the second half the stride sits above bit 31 and flags >> 8 fills at most 24 bits, so the
    // two cannot overlap. Other programs put 0 there, which lets streams of different strides
    // share one program.
    const std::pair<uint64_t, uint64_t> key{SkinProgramKeyGLES(bonesPerVertex, flags & 0xFFu, capacity, kind),
                                            whole ? (uint64_t)(flags >> 8) | (uint64_t)stride << 32 : 0};
    const std::vector<SkinStreamSegment> segments = GetSkinStreamSegments(stride, flags);
    if (segments.empty())
        return nullptr;
    auto found = m_SkinPrograms.find(key);
    if (found != m_SkinPrograms.end())
        return &found->second;
    const bool es = m_Level >= kContextLevelES20 && m_Level <= kContextLevelES31AEP;
    // Compiled on first use and then attached to each skin program, so a later failure of one
    // program must not delete it.
    if (m_SkinFragmentShader == 0)
    {
        uint32_t fragment = m_Api.CreateShader(4, SkinFragmentShaderSourceGLES(es).c_str());
        GLint compiled = 0;
        if (IsValidNameGLES(fragment))
            m_Api.glGetShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
        if (compiled != 1)
        {
            m_Api.DeleteShader(fragment);
            LogConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
        m_SkinFragmentShader = fragment;
    }
    uint32_t vertex = m_Api.CreateShader(
        0, SkinVertexShaderSourceGLES(capacity, kind, bonesPerVertex, flags, es, segments).c_str());
    GLint compiled = 0;
    if (IsValidNameGLES(vertex))
        m_Api.glGetShaderiv(vertex, GL_COMPILE_STATUS, &compiled);
    // A failure is not stored, so the next request with the same key compiles again.
    if (compiled != 1)
    {
        m_Api.DeleteShader(vertex);
        LogConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    uint32_t program = m_Api.CreateProgram();
    m_Api.glAttachShader(program, vertex);
    m_Api.glAttachShader(program, m_SkinFragmentShader);
    // The outputs in stream order: interleaved capture writes them one after the other.
    std::vector<std::string> names;
    // Counts the copied runs in segment order, the same way as the shader text numbers its
    // out_copy names.
    int32_t copied = 0;
    for (const SkinStreamSegment& segment : segments)
        names.push_back(segment.kind == SkinStreamSegment::kCopied ? "out_copy" + std::to_string(copied++)
                                                                   : std::string(VaryingNameGLES(segment)));
    // The pointers are taken once `names` is complete; adding to it afterwards could move the
    // strings and leave them dangling.
    std::vector<const char*> varyings;
    for (const std::string& name : names)
        varyings.push_back(name.c_str());
    // GL applies the list of captured outputs at link time, so this has to come before
    // LinkProgram.
    m_Api.glTransformFeedbackVaryings(program, (GLsizei)varyings.size(), varyings.data(),
                                      GL_INTERLEAVED_ATTRIBS);
    m_Api.LinkProgram(program);
    GLint linked = 0;
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != 1)
    {
        m_Api.DeleteProgram(program);
        m_Api.DeleteShader(vertex);
        LogConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
        return nullptr;
    }
    SkinProgramGLES entry;
    entry.program = program;
    entry.vertexShader = vertex;
    if (kind == kSkinMethodUniformBuffer)
    {
        // For this method boneLocation is the block's index, not a uniform location. Point 0 is
        // where UniformBufferTFMethod::Bind puts the buffer.
        entry.boneLocation = (int32_t)m_Api.glGetUniformBlockIndex(program, "MtxBlock");
        m_Api.glUniformBlockBinding(program, (GLuint)entry.boneLocation, 0);
    }
    else
    {
        entry.boneLocation = m_Api.glGetUniformLocation(program, "bones");
        if (kind == kSkinMethodTexture)
        {
            // glUniform1i writes to the current program, so the program is put in use first. Unit
            // 0 is where TextureTFMethod binds its texture; the program keeps the value, so
            // setting it once is enough.
            m_Api.UseProgram(program, false);
            m_Api.glUniform1i(entry.boneLocation, 0);
        }
    }
    return &m_SkinPrograms.emplace(key, entry).first->second;
}

void GfxDeviceGLES::ReleaseSkinPrograms(bool contextLost)
{
    // The objects of a lost context are gone with it, so their names are only forgotten.
    if (!contextLost)
    {
        if (m_SkinFragmentShader != 0)
            m_Api.DeleteShader(m_SkinFragmentShader);
        for (auto& [key, entry] : m_SkinPrograms)
        {
            m_Api.DeleteProgram(entry.program);
            m_Api.DeleteShader(entry.vertexShader);
        }
    }
    // DeleteShader leaves kInvalidNameGLES in the member, while SkinProgram takes 0 as the sign
    // that the shader has yet to be compiled.
    m_SkinFragmentShader = 0;
    m_SkinPrograms.clear();
    // The queued jobs refer to the programs just dropped, so they cannot run any more.
    m_SkinJobs.clear();
}

// Picks the program now, from the pose's present capacity and method, but the bones are bound only
// when the queue runs. A pose without a method has not been filled yet and queues nothing.
void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin, GPUSkinPoseBuffer* poses,
                              VertexBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                              uint32_t channelFlags, bool runNow)
{
    auto* pose = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(poses);
    // The whole stream is captured only with the skin in a buffer of its own.
    const bool whole = (channelFlags & kSkinChannelWholeStream) != 0;
    if (pose != nullptr && pose->m_Method && vertexCount > 0 && (!whole || skin != nullptr) &&
        (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4))
    {
        const SkinProgramGLES* program = SkinProgram(bonesPerVertex, channelFlags, pose->m_BoneCapacity,
                                                     pose->m_Method->Kind(), source.stride);
        // A job whose program did not build is not queued: its destination keeps its old contents.
        if (program != nullptr)
            m_SkinJobs.push_back(SkinJobGLES{*program, source, skin, destination, pose, vertexCount,
                                             bonesPerVertex, channelFlags});
    }
    // Runs the whole queue, earlier jobs included, even if this call added none.
    if (runNow)
        RunSkinJobs();
}

void GfxDeviceGLES::RunSkinJobs()
{
    if (m_SkinJobs.empty())
        return;
    // The discard is switched on once around all jobs; a job that is passed over goes on to the
    // next, so the switch back after the loop is still reached.
    m_Api.Enable(kCapRasterizerDiscard);
    for (const SkinJobGLES& job : m_SkinJobs)
    {
        auto* vertices = AsBufferGLES<VertexBufferGLES>(job.source.buffer);
        auto* target = AsBufferGLES<VertexBufferGLES>(job.destination);
        auto* skin = job.skin != nullptr ? AsBufferGLES<VertexBufferGLES>(job.skin) : nullptr;
        if (vertices == nullptr || target == nullptr || vertices->GLName() == 0)
            continue;
        if (target->GLName() == 0 || (job.skin != nullptr && (skin == nullptr || skin->GLName() == 0)))
            continue;
        m_Api.BindTransformFeedbackBufferBase(0, target->GLName());
        // The program has to be current before the method's Bind, because the uniform method
        // uploads into the current program.
        m_Api.UseProgram(job.program.program, false);
        job.poses->m_Method->Bind(job.program.boneLocation);

        // The captured segments (position, the normal and the tangent when present, copied words), then
        // the skin: the weights (2 or 4 floats) and the bone indices (1, 2 or 4 32-bit integers), after the
        // packed channels in the same stream or in the skin buffer.
        const uint32_t stride = job.source.stride;
        const uint32_t buffer = vertices->GLName();
        const uint64_t base = job.source.offset + vertices->GLOffset();
        uint64_t at = base;
        // Clears the arrays of the previous job or draw, which may have used slots that this
        // program does not read.
        DisableVertexAttributes();
        int32_t copied = 0;
        for (const SkinStreamSegment& segment : GetSkinStreamSegments(stride, job.flags))
        {
            const uint64_t offset = base + segment.offset;
            // Ends up just behind the last captured segment, where the skin begins in a shared
            // stream. With position, normal and tangent packed at 0, 12 and 24, the tangent's 16
            // bytes end at 40.
            at = std::max(at, offset + segment.words * 4u);
            // Fetched as integers to match the unsigned inputs; the float form would convert the
            // words instead of passing their bits.
            if (segment.kind == SkinStreamSegment::kCopied)
                m_Api.SetVertexAttribute((uint32_t)CopiedSlotGLES(copied++), buffer, kVertexAttribInteger,
                                         (int32_t)segment.words, kChannelFormatUInt32, (int32_t)stride,
                                         offset);
            else
                m_Api.SetVertexAttribute(segment.kind == SkinStreamSegment::kPosition ? 0u
                                         : segment.kind == SkinStreamSegment::kNormal ? 2u
                                                                                      : 3u,
                                         buffer, kVertexAttribFloat, (int32_t)segment.words,
                                         kChannelFormatFloat, (int32_t)stride, offset);
        }
        // The mesh's skin form: 4 bytes per vertex for one bone (its index), else the weights and then the
        // indices, 8 bytes per bone.
        uint32_t skinBuffer = buffer;
        uint32_t skinStride = stride;
        // A separate skin buffer has its own start and stride, so the position reached behind the
        // channels is replaced.
        if (skin != nullptr)
        {
            skinBuffer = skin->GLName();
            skinStride = job.bonesPerVertex == 1 ? 4u : 8u * (uint32_t)job.bonesPerVertex;
            at = skin->GLOffset();
        }
        // A single bone has no weights, so slot 5 stays off and the index comes first. With four
        // bones and weights at 40, the indices follow at 56.
        if (job.bonesPerVertex > 1)
        {
            m_Api.SetVertexAttribute(5, skinBuffer, kVertexAttribFloat, job.bonesPerVertex,
                                     kChannelFormatFloat, (int32_t)skinStride, at);
            at += 4u * (uint32_t)job.bonesPerVertex;
        }
        m_Api.SetVertexAttribute(4, skinBuffer, kVertexAttribInteger, job.bonesPerVertex,
                                 kChannelFormatUInt32, (int32_t)skinStride, at);
        // Points capture one record for each input vertex, in order, so the destination lines up
        // with the source vertex by vertex.
        m_Api.DrawTransformFeedback(kPrimitivePoints, job.vertexCount);
        job.poses->m_Method->Unbind();
        target->MarkUsedThisFrame();
        vertices->MarkUsedThisFrame();
        if (skin != nullptr)
            skin->MarkUsedThisFrame();
        if (DataBufferGLES* written = target->GLBuffer())
            written->MarkWritten();
    }
    m_SkinJobs.clear();
    m_Api.Disable(kCapRasterizerDiscard);
    // Clears the point that the uniform-buffer method leaves bound after its draw.
    if (GetDeviceCapsGLES().hasUniformBuffers)
        m_Api.BindUniformBufferBase(0, 0);
    // Takes the last destination off the capture point, so that later draws can read it as vertex
    // data.
    m_Api.BindTransformFeedbackBufferBase(0, 0);
    DisableVertexAttributes();
}
