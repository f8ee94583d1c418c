/*
 * Turns combined GLSL source into a linked OpenGL ES program, learns from the driver which
 * uniforms, blocks and samplers it has, and later feeds it values from a packed stream.
 * Construction does the slow work in a fixed order: take the program from a disk cache or compile
 * and link it, make it current, list its parameters, then lay out a shadow copy of the loose
 * uniforms. At draw time the stream is walked list by list; loose uniforms go to GL calls and
 * block members into shared constant buffers. The parameter list filled at construction and the
 * tables kept in the program are tied by index, so the same parameters must come back on each
 * apply. The cache setting is shared by all programs and is consulted only while one is built.
 */
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"

#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfx/programs/IfdefSections.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
const char* const kUniformRenames[5][2] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
};

// The per-object matrices by property name.
static_assert(kBuiltinSlotCountGLES == kObjectMatrixSlotCount);
int32_t BuiltinSlotOfName(const std::string& name)
{
    return ObjectMatrixSlotOfName(name);
}

// Build looks for a cache entry only when this flag is set and the prefix is not empty; either one
// alone leaves the cache off.
bool g_BinaryCacheEnabled = false;
// Put directly in front of the program key with no separator added, so a folder has to end in a
// slash.
std::string g_BinaryCachePrefix;

// Floats of one element in the value stream: scalar, vector, matrix.
uint32_t ElementFloats(const GpuProgramParameters::ValueParameter& p)
{
    // Vectors of two and three components still take four floats, and a 3x3 matrix takes sixteen.
    // An array of two three-component vectors is therefore 8 floats in the stream, not 6.
    return p.isMatrix ? 16u : p.dimension == 1 ? 1u : 4u;
}

int32_t ToInt(float value)
{
    // A cast from a float outside the int32 range is undefined in C++, so such values are clamped
    // first. The negated test also catches NaN, which fails both comparisons and ends as
    // INT32_MIN. In range the cast cuts toward zero: 1.9 gives 1 and -1.9 gives -1.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return value > 0.0f ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace
// The setting is read when a program is built, so programs that exist before the call are not
// affected by it.
void SetProgramBinaryCacheGLES(bool enabled, const std::string& prefix)
{
    g_BinaryCacheEnabled = enabled;
    g_BinaryCachePrefix = prefix;
}

// Only composes the name and touches nothing on disk. The result ends in a slash, ready to be used
// as the cache prefix, and is empty when neither environment variable holds an absolute path. Each
// set of driver strings gets a folder of its own, so an updated driver does not pick up binaries
// stored under the old version string.
std::string ProgramBinaryCacheFolderGLES(const char* vendor, const char* renderer, const char* version)
{
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is invalid and ignored.
    if (xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return std::string();
    std::string driver;
    for (const char* part : {vendor, renderer, version})
    {
        const std::string text = part != nullptr ? part : "";
        // The length goes in front of each string so that the borders between them count: "ab"
        // with "c" and "a" with "bc" would otherwise give the same bytes and share a folder. A
        // null string counts as an empty one.
        const uint64_t length = text.size();
        driver.append(reinterpret_cast<const char*>(&length), sizeof(length));
        driver += text;
    }
    uint64_t h1 = 0, h2 = 0;
    SpookyHash128(driver.data(), driver.size(), &h1, &h2);
    // Two 64-bit numbers of 16 hex digits each, plus the terminator, make 33. The zero padding in
    // the format keeps the digest at 32 characters even when a number is small.
    char digest[33];
    std::snprintf(digest, sizeof(digest), "%016llx%016llx", (unsigned long long)h1, (unsigned long long)h2);
    return base + "/torvo/gles-programs/" + digest + "/";
}

// Asks the driver for its strings, makes sure that their folder exists, and switches the cache on.
// On failure it switches the cache off, so an earlier setting does not survive a failed call.
bool UseUserProgramBinaryCacheGLES(const FunctionTableGLES& table)
{
    const std::string folder = ProgramBinaryCacheFolderGLES(
        table.GetDriverString(0), table.GetDriverString(1), table.GetDriverString(2));
    // With an error code passed in, the filesystem calls report failure through it and do not
    // throw.
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    // Creating a folder that already exists is not an error, so the separate directory test is
    // what confirms that something usable is there.
    if (folder.empty() || error || !std::filesystem::is_directory(folder, error))
    {
        SetProgramBinaryCacheGLES(false, std::string());
        return false;
    }
    // The binaries are the user's own: nobody else reads or writes the driver's folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    SetProgramBinaryCacheGLES(true, folder);
    return true;
}

// An empty source returns at once: no program is built and the caller's parameters are left as
// they were. Otherwise the parameters are cleared and refilled, but only after a successful build,
// so a failed build leaves them untouched as well.
GlslGpuProgramGLES::GlslGpuProgramGLES(FunctionTableGLES& table, int32_t programType, std::string_view source,
                                       GpuProgramParameters& parameters, const char* name)
    : m_Table(table), m_Name(name != nullptr ? name : "<unknown>")
{
    m_ProgramType = programType;
    if (source.empty())
        return;
    // Set before the work starts, so each early return below leaves the program marked as
    // unsupported. Only the last line clears it.
    m_NotSupported = true;
    if (!Build(SplitGlslStages(source)))
    {
        LogConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", m_Name.c_str());
        return;
    }
    parameters.Clear();
    // The program has to be current before its parameters are read, because ReadParameters assigns
    // sampler units with glUniform1i, which acts on the program in use.
    m_Table.UseProgram(m_Program, HasStage(4) || HasStage(5));
    ReadParameters(parameters);
    parameters.MakeReady();
    // Offsets and strides are stored by position in the value list, so this comes after the last
    // change to the parameters. Any later change of their order would pair values with the wrong
    // offsets.
    LayoutValueCache(parameters);
    // ReadParameters hands out one unit per sampler, so the number of texture parameters is the
    // number of units in use. The linked program is kept on this path and released by the
    // destructor.
    if ((int32_t)parameters.GetTextureParams().size() > GetDeviceCapsGLES().maxTextureImageUnits)
    {
        LogConsolePrintf(
            "Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
            m_Name.c_str());
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (uint32_t& shader : m_Shaders)
        if (IsValidNameGLES(shader))
            m_Table.DeleteShader(shader);
    if (IsValidNameGLES(m_Program))
        m_Table.DeleteProgram(m_Program);
}

// Reads the attributes from the vertex text, fills m_Channels and gives each attribute its
// location. GL applies glBindAttribLocation at the next link, so Build must call this before
// LinkProgram. ReadBinary takes a false result as a cache miss.
bool GlslGpuProgramGLES::BindAttributes(uint32_t program, const std::string& vertex)
{
    std::vector<AttributeBindingGLES> bindings;
    const bool ok =
        ScanVertexAttributesGLES(vertex, GetDeviceCapsGLES().maxVertexAttribs, m_Channels, bindings);
    for (const AttributeBindingGLES& binding : bindings)
        m_Table.glBindAttribLocation(program, (GLuint)binding.location, binding.name);
    return ok;
}

// Tries the cached binary first and compiles only on a miss. On success m_Program holds a linked
// program whichever way it came, and the stage details at the end are taken from the texts and the
// linked program, since a cache hit creates no shaders.
bool GlslGpuProgramGLES::Build(const GlslStageTextsGLES& texts)
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    const int32_t level = m_Table.Level();
    std::string path;
    // The key is made from the stage texts. An empty path means that the cache is off, and it
    // suppresses both the read here and the write after linking.
    if (g_BinaryCacheEnabled && !g_BinaryCachePrefix.empty())
        path = g_BinaryCachePrefix + ProgramBinaryKeyGLES(texts);
    m_FromCache = !path.empty() && ReadBinary(path, texts.vertex);
    if (!m_FromCache)
    {
        // Refuses before anything is compiled when the device lacks a stage the source needs.
        // Either one of the two tessellation stages is enough to require tessellation support.
        if ((!texts.geometry.empty() && !caps.hasGeometryShaders) ||
            ((!texts.hull.empty() || !texts.domain.empty()) && !caps.hasTessellation))
            return false;
        // Two numberings meet here. The slots in m_Shaders are 1 vertex, 2 fragment, 3 geometry, 4
        // hull and 5 domain, while the first argument of CreateShader is 0, 4, 3, 1 and 2 for the
        // same stages.
        if (!texts.vertex.empty())
        {
            if (!caps.hasVertexTextures && (texts.vertex.find("texture2D") != std::string::npos ||
                                            texts.vertex.find("tex2D") != std::string::npos))
                ReportLogEntry("GLES20: vprog textures are used, but not supported.\n", __LINE__,
                               kLogModeError);
            else
                m_Shaders[1] = m_Table.CreateShader(
                    0, (caps.isAdreno ? InsertAdrenoDefineGLES(texts.vertex) : texts.vertex).c_str());
        }
        // Makes the fragment text on demand, because it may be needed twice: once in the normal
        // form, and once with the retry flag if the first compile fails on a device with the cube
        // workaround.
        const auto fragment = [&](bool retry)
        {
            return PrepareFragmentTextGLES(texts.fragment, level, caps.hasFragmentHighPrecision,
                                           caps.isAdreno, retry, caps.cubeLodWorkaround);
        };
        if (!texts.fragment.empty())
            m_Shaders[2] = m_Table.CreateShader(4, fragment(false).c_str());
        if (!texts.geometry.empty())
            m_Shaders[3] = m_Table.CreateShader(3, texts.geometry.c_str());
        if (!texts.hull.empty())
            m_Shaders[4] = m_Table.CreateShader(1, texts.hull.c_str());
        if (!texts.domain.empty())
            m_Shaders[5] = m_Table.CreateShader(2, texts.domain.c_str());
        // The loop goes on after a failure, so the remaining stages are still checked before the
        // build gives up.
        bool failed = false;
        for (int32_t stage = 1; stage <= 5; ++stage)
        {
            if (m_Shaders[stage] == 0)
                continue;
            if (!m_Table.CheckShader(m_Shaders[stage]))
            {
                // Only the fragment stage gets a second attempt. If the retry text compiles, the
                // first failure is forgotten and the loop moves on; if not, the stage counts as
                // failed.
                if (stage == 2 && caps.cubeLodWorkaround)
                {
                    m_Shaders[2] = m_Table.CreateShader(4, fragment(true).c_str());
                    if (m_Table.CheckShader(m_Shaders[2]))
                        continue;
                }
                failed = true;
            }
        }
        if (failed)
            return false;
        // Stages without a usable shader are passed as 0. The argument order below follows the
        // pipeline (vertex, hull, domain, geometry, fragment) and not the slot numbers.
        auto named = [&](int32_t stage) { return IsValidNameGLES(m_Shaders[stage]) ? m_Shaders[stage] : 0u; };
        m_Program = m_Table.CreateProgramWithShaders(named(1), named(4), named(5), named(3), named(2));
        BindAttributes(m_Program, texts.vertex);
        m_Table.LinkProgram(m_Program);
        if (!m_Table.CheckProgram(m_Program))
        {
            m_Program = 0;
            return false;
        }
        // The result is ignored on purpose of control flow: the program is already linked, and a
        // missing entry only means that the next build compiles again.
        if (!path.empty())
            WriteBinary(path);
    }
    // Vertex and fragment are always marked as present; the optional stages follow their texts.
    // m_Shaders cannot answer this, since it is not filled when the program came from the cache.
    m_HasStage[1] = m_HasStage[2] = 1;
    m_HasStage[3] = !texts.geometry.empty();
    m_HasStage[4] = !texts.hull.empty();
    m_HasStage[5] = !texts.domain.empty();
    if (m_HasStage[4])
    {
        GLint count = 0;
        // Asked of the linked program and not parsed from the text, so the answer is there for
        // cached programs too.
        m_Table.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &count);
        m_TessOutputVertexCount = count;
    }
    if (m_HasStage[3])
    {
        GLint type = 0;
        m_Table.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
        switch (type)
        {
        case GL_POINTS:
            m_GeometryInputTopology = 5;
            break;
        case GL_LINES:
            m_GeometryInputTopology = 3;
            break;
        case GL_LINE_STRIP:
            m_GeometryInputTopology = 4;
            break;
        case GL_TRIANGLES:
            m_GeometryInputTopology = 0;
            break;
        case GL_TRIANGLE_STRIP:
            m_GeometryInputTopology = 1;
            break;
        // Inputs with adjacency land here, among others. The program is given up although it
        // linked, and its name is cleared so that nothing later uses a deleted program.
        default:
            ReportLogEntry("GLSL shader program has a geometry shader with unsupported primitive input type",
                           __LINE__, 0x40001);
            m_Table.DeleteProgram(m_Program);
            m_Program = 0;
            return false;
        }
    }
    return true;
}

// Walks the active uniform blocks first and the active uniforms second. The order matters, because
// a uniform inside a block is accepted only if its block is already listed. Expects m_Program to
// be linked and current.
void GlslGpuProgramGLES::ReadParameters(GpuProgramParameters& parameters)
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    FunctionTableGLES& t = m_Table;
    char name[1024];
    if (caps.hasUniformBuffers && t.glGetActiveUniformBlockName != nullptr)
    {
        GLint blocks = 0;
        t.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            name[0] = '\0';
            t.glGetActiveUniformBlockName(m_Program, (GLuint)i, sizeof(name), nullptr, name);
            GLint size = 0;
            t.glGetActiveUniformBlockiv(m_Program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            parameters.AddConstantBuffer(FastPropertyName(name), size);
            // Block i is tied to binding point i, the same numbering ApplyParameters uses when it
            // looks up the buffers.
            t.glUniformBlockBinding(m_Program, (GLuint)i, (GLuint)i);
        }
    }
    GLint uniforms = 0;
    t.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &uniforms);
    int32_t textureUnit = 0;
    for (GLint c = 0; c < uniforms; ++c)
    {
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        t.glGetActiveUniform(m_Program, (GLuint)c, sizeof(name), nullptr, &size, &type, name);
        name[sizeof(name) - 1] = '\0';
        std::string n = name;
        // GL's own built-in uniforms are not set through this path and are left out of the
        // parameters.
        if (n.compare(0, 3, "gl_") == 0)
            continue;
        GLint location = t.glGetUniformLocation(m_Program, name);
        int32_t block = -1;
        GLint arrayStride = 0, matrixStride = 0;
        // Members of a uniform block have no location. For them `location` is reused as the byte
        // offset inside the block, and `block` tells the two meanings apart: -1 stands for a loose
        // uniform.
        if (location == -1 && caps.hasUniformBuffers && t.glGetActiveUniformsiv != nullptr)
        {
            const GLuint index = (GLuint)c;
            GLint offset = -1, blockIndex = -1;
            t.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            t.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            t.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
            t.glGetActiveUniformsiv(m_Program, 1, &index, GL_UNIFORM_MATRIX_STRIDE, &matrixStride);
            location = offset;
            block = blockIndex;
        }
        bool vectorForm = false;
        bool isArray = false;
        // Such matrices are declared as arrays of vectors, one per column. A vec4 array
        // `hlslcc_mtx4Foo[0]` of size 4 becomes one 4x4 matrix `Foo`. With size 8 it becomes two
        // matrices: the name is left as `Foo[0]` here, and the array step below cuts it to `Foo`
        // with an array size of 2.
        if (n.compare(0, 10, "hlslcc_mtx") == 0)
        {
            // The prefix and the character after it go; a single matrix also loses its "[0]". A name too
            // short for those cuts is not a parameter this reader understands.
            if (type == GL_FLOAT_VEC4)
            {
                type = GL_FLOAT_MAT4;
                size /= 4;
            }
            else if (type == GL_FLOAT_VEC3)
            {
                type = GL_FLOAT_MAT3;
                size /= 3;
            }
            // A single matrix needs 11 + 3 + 1 = 15 characters and an array 12, so that at least
            // one character is left after the cuts and neither cut runs past the end of the
            // string.
            if (n.size() < 11 + (size == 1 ? 3u : 0u) + 1)
            {
                ReportLogEntry(("GLSL: unsupported array parameter '" + n + "'").c_str(), __LINE__,
                               kLogModeError);
                continue;
            }
            n = n.substr(11);
            if (size == 1)
                n.resize(n.size() - 3);
            vectorForm = true;
        }
        // The suffix alone makes an array, so an array of one element stays an array. A size above
        // 1 without the suffix cannot be handled and is reported.
        const bool endsInZero = n.size() >= 4 && n.compare(n.size() - 3, 3, "[0]") == 0;
        if (endsInZero || size > 1)
        {
            if (!endsInZero)
            {
                ReportLogEntry(("GLSL: unsupported array parameter '" + n + "'").c_str(), __LINE__,
                               kLogModeError);
                continue;
            }
            n.resize(n.size() - 3);
            isArray = true;
        }
        else
        {
            for (const auto& rename : kUniformRenames)
                if (n == rename[0])
                    n = rename[1];
            // The prefix is 11 characters long: `hlslcc_zcmpShadow` is listed as `Shadow`.
            if (n.compare(0, 11, "hlslcc_zcmp") == 0)
                n = n.substr(11);
        }
        // Zero means a plain value, while an array of one element gives 1. Code that needs an
        // element count takes the larger of this and 1.
        const int32_t arraySize = isArray ? size : 0;
        // List 0 holds the loose uniforms and list b + 1 the members of block b, so a member of
        // block 0 is in list 1. The stream in ApplyParameters uses the same order.
        const int32_t list = block >= 0 ? block + 1 : 0;
        if (list > (int32_t)parameters.GetConstantBuffers().size())
            continue; // a block the reader did not list (none without uniform-block queries)
        // An array never counts as a builtin, even if its name matches one.
        const int32_t slot = isArray ? -1 : BuiltinSlotOfName(n);
        if (slot >= 0 && type == GL_FLOAT_MAT4)
        {
            m_Builtins[slot].location = location;
            m_Builtins[slot].constantBuffer = list;
            // In vector form each column is an array element, so the distance between columns is
            // the array stride; a real matrix has its own stride. Loose uniforms have neither and
            // get 16, the size of four floats.
            const int32_t columnStride = vectorForm ? arrayStride : matrixStride;
            m_Builtins[slot].columnStride = columnStride > 0 ? columnStride : 16;
            m_Builtins[slot].vectorForm = vectorForm ? 1 : 0;
            // A builtin matrix stays out of the value list, so the stream never carries it; its
            // location is kept in m_Builtins instead.
            continue;
        }
        // The parameters have no room for strides, so they are kept aside here. LayoutValueCache
        // finds them again by list and byte offset.
        if (list > 0)
            m_MemberStrides.push_back(MemberStridesGLES{list, location, arrayStride, matrixStride, vectorForm});
        const FastPropertyName property(n.c_str());
        switch (type)
        {
        case GL_FLOAT:
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
            // GL numbers the two, three and four component types in sequence, so the difference
            // gives the dimension: GL_FLOAT_VEC3 is 1 + (1 + 1) = 3. The integer and boolean cases
            // use the same step.
            parameters.AddVectorParam(property, 0, arraySize, location,
                                      1 + (int32_t)(type == GL_FLOAT ? 0 : type - GL_FLOAT_VEC2 + 1), list);
            break;
        case GL_INT:
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
            parameters.AddVectorParam(property, 1, arraySize, location,
                                      1 + (int32_t)(type == GL_INT ? 0 : type - GL_INT_VEC2 + 1), list);
            break;
        case GL_UNSIGNED_INT:
        case GL_UNSIGNED_INT_VEC2:
        case GL_UNSIGNED_INT_VEC3:
        case GL_UNSIGNED_INT_VEC4:
            parameters.AddVectorParam(
                property, 5, arraySize, location,
                1 + (int32_t)(type == GL_UNSIGNED_INT ? 0 : type - GL_UNSIGNED_INT_VEC2 + 1), list);
            break;
        case GL_BOOL:
        case GL_BOOL_VEC2:
        case GL_BOOL_VEC3:
        case GL_BOOL_VEC4:
            parameters.AddVectorParam(property, 2, arraySize, location,
                                      1 + (int32_t)(type == GL_BOOL ? 0 : type - GL_BOOL_VEC2 + 1), list);
            break;
        case GL_FLOAT_MAT3:
            if (vectorForm)
                m_VectorFormLocations.push_back(location);
            parameters.AddMatrixParam(property, 0, arraySize, location, 3, list);
            break;
        case GL_FLOAT_MAT4:
            if (vectorForm)
                m_VectorFormLocations.push_back(location);
            parameters.AddMatrixParam(property, 0, arraySize, location, 4, list);
            break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
        case GL_SAMPLER_2D_ARRAY:
        {
            const int32_t dimension =
                type == GL_SAMPLER_3D || type == GL_INT_SAMPLER_3D || type == GL_UNSIGNED_INT_SAMPLER_3D ? 3
                : type == GL_SAMPLER_2D_ARRAY                                                            ? 5
                : (type == GL_SAMPLER_CUBE || type == GL_SAMPLER_CUBE_SHADOW || type == GL_INT_SAMPLER_CUBE ||
                   type == GL_UNSIGNED_INT_SAMPLER_CUBE)
                    ? 4
                    : 2;
            // Units are given out in the order in which the driver lists the samplers, starting at
            // 0. The unit is written into the program right away and recorded in the parameter, so
            // both agree from then on.
            const int32_t unit = textureUnit++;
            t.glUniform1i(location, unit);
            parameters.AddTextureParam(property, unit, -1, dimension);
            break;
        }
        // Types without a case, such as 2x2 and non-square matrices, are not listed and so cannot
        // be set through the parameters.
        default:
            break;
        }
    }
}

// Prepares the per-value tables that SetValues and WriteMember index. Only loose scalars and
// vectors get room in the cache; matrices and block members record the running offset but reserve
// nothing. For a float, a vec3[2], a mat4 and a vec2 the offsets are 0, 1, 7 and 7, and the cache
// holds 9 floats.
void GlslGpuProgramGLES::LayoutValueCache(const GpuProgramParameters& parameters)
{
    const auto& values = parameters.GetValueParams();
    m_ValueOffsets.resize(values.size());
    m_VectorForm.assign(values.size(), 0);
    m_ValueStrides.assign(values.size(), MemberStridesGLES());
    uint32_t floats = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        m_ValueOffsets[i] = floats;
        if (values[i].constantBuffer != 0)
            for (const MemberStridesGLES& member : m_MemberStrides)
                if (member.list == values[i].constantBuffer && member.offset == values[i].index)
                    m_ValueStrides[i] = member;
        m_VectorForm[i] = values[i].isMatrix && values[i].constantBuffer == 0 &&
                          std::find(m_VectorFormLocations.begin(), m_VectorFormLocations.end(),
                                    values[i].index) != m_VectorFormLocations.end();
        if (!values[i].isMatrix && values[i].constantBuffer == 0)
            floats += (uint32_t)std::max(values[i].arraySize, 1) * (uint32_t)values[i].dimension;
    }
    // The cache starts as NaN so that the first value set differs from it and is uploaded, even if
    // it is zero. The later comparison is on bytes, so the rules for comparing NaN do not matter.
    uint32_t nan = 0x7FC00000u;
    float quiet;
    std::memcpy(&quiet, &nan, 4);
    m_ValueCache.assign(floats, quiet);
}

// Changes one member of a uniform block by copying the bytes it spans, overwriting only the values
// in that copy, and handing the span back in one piece. A missing entry, a negative offset or an
// empty count does nothing.
void GlslGpuProgramGLES::WriteMember(const GpuProgramParameters::ValueParameter& p, size_t index,
                                     uint32_t count, const float* values, ConstantBufferSetGLES& buffers,
                                     int32_t entry)
{
    if (entry < 0 || (size_t)entry >= buffers.Count() || p.index < 0 || count == 0)
        return;
    // Elements of `columns` vectors of `rows` values each; in the stream a scalar element is one float, a
    // vector four, a matrix sixteen (four columns of four).
    const MemberStridesGLES& layout = m_ValueStrides[index];
    const int32_t rows = p.dimension;
    const int32_t columns = p.isMatrix ? p.dimension : 1;
    const uint32_t sourceStride = ElementFloats(p);
    if (p.isMatrix && rows != 3 && rows != 4)
        return;
    // The driver's strides; without them the packing of the std140 layout: array elements of scalars and
    // vectors in 16-byte slots, matrix columns one after the other.
    int32_t columnStride = layout.vectorForm ? layout.arrayStride : layout.matrixStride;
    if (columnStride <= 0)
        columnStride = rows * 4;
    int32_t elementStride = layout.arrayStride;
    // For matrices in vector form the array stride is the step between columns, so a whole matrix
    // takes that times the columns: 16 * 4 = 64 bytes for a 4x4. Only a real matrix array can use
    // the array stride as its element step.
    if (p.isMatrix)
        elementStride = layout.vectorForm || layout.arrayStride <= 0 ? columnStride * columns : layout.arrayStride;
    else if (elementStride <= 0)
        elementStride = 16;
    const std::vector<uint8_t>& current = buffers.EntryAt((size_t)entry).data;
    if ((size_t)p.index >= current.size())
        return;
    const size_t room = current.size() - (size_t)p.index;
    // Bytes from the start of an element to the end of its last value, without trailing padding: a
    // 3x3 matrix with columns 16 bytes apart needs 2 * 16 + 12 = 44. At least one whole element
    // must fit, or nothing is written. With 40 bytes of room and vec4 elements 16 apart, (40 - 16)
    // / 16 + 1 = 2 elements remain.
    const size_t last = (size_t)(columns - 1) * (size_t)columnStride + (size_t)rows * 4;
    if (last > room)
        return;
    // Elements that do not fit the block are not written.
    count = std::min<uint32_t>(count, (uint32_t)((room - last) / (size_t)elementStride + 1));
    // Stops at the last value of the last element: three vec3 elements 16 bytes apart span 2 * 16
    // + 12 = 44 bytes, so a member packed into the final gap is not included.
    const size_t span = (size_t)(count - 1) * (size_t)elementStride + last;
    alignas(16) uint8_t local[2048];
    std::vector<uint8_t> heap;
    uint8_t* bytes = local;
    if (span > sizeof(local))
    {
        heap.resize(span);
        bytes = heap.data();
    }
    // The bytes between the values (padding, or other members) keep what the block holds.
    std::memcpy(bytes, current.data() + p.index, span);
    for (uint32_t e = 0; e < count; ++e)
        for (int32_t col = 0; col < columns; ++col)
        {
            // Stream columns are four floats apart even for a 3x3 matrix, whose fourth float is
            // passed over because only `rows` values are copied.
            const float* source = values + (size_t)e * sourceStride + (size_t)col * 4;
            uint8_t* target = bytes + (size_t)e * (size_t)elementStride + (size_t)col * (size_t)columnStride;
            // The stream carries every type as floats. Type 0 is copied as it is; the others are
            // converted so that the block holds integers and not float bit patterns.
            if (p.type == 0)
                std::memcpy(target, source, (size_t)rows * 4);
            else
                for (int32_t r = 0; r < rows; ++r)
                {
                    const int32_t integer = ToInt(source[r]);
                    std::memcpy(target + (size_t)r * 4, &integer, 4);
                }
        }
    buffers.SetData(entry, p.index, bytes, (int32_t)span);
}

// Sends one value to where it lives: a block member to its buffer, a loose uniform to GL. The
// program must be current, and `count` must not exceed the parameter's array size, since the cache
// has room for no more. ApplyParameters takes care of both.
void GlslGpuProgramGLES::SetValues(const GpuProgramParameters& parameters, int32_t index, uint32_t count,
                                   const float* values, ConstantBufferSetGLES* buffers, int32_t bufferEntry)
{
    const GpuProgramParameters::ValueParameter& p = parameters.GetValueParams()[(size_t)index];
    if (p.constantBuffer != 0)
    {
        if (buffers != nullptr)
            WriteMember(p, (size_t)index, count, values, *buffers, bufferEntry);
        return;
    }
    FunctionTableGLES& t = m_Table;
    const GLint location = p.index;
    if (p.isMatrix)
    {
        // Matrices have no room in the cache, so they are uploaded and counted on each call.
        ++m_Uploads;
        if (p.dimension == 4)
        {
            // The shader declares a vector array here, and GL rejects a matrix call for it. Two
            // 4x4 matrices go up as 8 vectors.
            if (m_VectorForm[(size_t)index])
                t.glUniform4fv(location, (GLsizei)(count * 4), values);
            else
                t.glUniformMatrix4fv(location, (GLsizei)count, GL_FALSE, values);
        }
        else if (p.dimension == 3)
        {
            // GL expects nine tightly packed floats per matrix, while the stream has sixteen. Row
            // 2 of column 1 in the second matrix moves from 16 + 4 + 2 = 22 to 9 + 3 + 2 = 14.
            std::vector<float> packed((size_t)count * 9);
            for (uint32_t m = 0; m < count; ++m)
                for (int32_t col = 0; col < 3; ++col)
                    for (int32_t row = 0; row < 3; ++row)
                        packed[m * 9 + (size_t)col * 3 + (size_t)row] =
                            values[m * 16 + (size_t)col * 4 + (size_t)row];
            if (m_VectorForm[(size_t)index])
                t.glUniform3fv(location, (GLsizei)(count * 3), packed.data());
            else
                t.glUniformMatrix3fv(location, (GLsizei)count, GL_FALSE, packed.data());
        }
        return;
    }
    const uint32_t columns = (uint32_t)p.dimension;
    const uint32_t stride = columns == 1 ? 1 : 4;
    const uint32_t n = count * columns;
    // Dense floats: scalars as they are, vectors cut to their columns.
    float dense[64];
    std::vector<float> large;
    float* packed = dense;
    if (n > 64)
    {
        large.resize(n);
        packed = large.data();
    }
    // For two vec3 elements the source floats 0, 1, 2, 4, 5 and 6 become six in a row; the fourth
    // of each element is dropped.
    for (uint32_t e = 0; e < count; ++e)
        for (uint32_t c = 0; c < columns; ++c)
            packed[e * columns + c] = values[e * stride + c];
    float* cache = m_ValueCache.data() + m_ValueOffsets[(size_t)index];
    // GL keeps uniform values per program, so an unchanged value needs no call even after other
    // programs were in use. This holds only while these uniforms are set through here. Values
    // above 64 floats are not compared and are uploaded each time.
    if (n <= 64 && std::memcmp(cache, packed, n * sizeof(float)) == 0)
        return;
    std::memcpy(cache, packed, n * sizeof(float));
    ++m_Uploads;
    if (p.type == 0)
    {
        switch (columns)
        {
        case 1:
            t.glUniform1fv(location, (GLsizei)count, packed);
            break;
        case 2:
            t.glUniform2fv(location, (GLsizei)count, packed);
            break;
        case 3:
            t.glUniform3fv(location, (GLsizei)count, packed);
            break;
        default:
            t.glUniform4fv(location, (GLsizei)count, packed);
            break;
        }
        return;
    }
    std::vector<GLint> integers(n);
    for (uint32_t i = 0; i < n; ++i)
        integers[i] = ToInt(packed[i]);
    switch (columns)
    {
    case 1:
        t.glUniform1iv(location, (GLsizei)count, integers.data());
        break;
    case 2:
        t.glUniform2iv(location, (GLsizei)count, integers.data());
        break;
    case 3:
        t.glUniform3iv(location, (GLsizei)count, integers.data());
        break;
    default:
        t.glUniform4iv(location, (GLsizei)count, integers.data());
        break;
    }
}

// Makes the program current, points its blocks at buffers, then reads the stream. That holds list
// 0, one list per block and finally the texture records, with an end mark after each value list. A
// null stream still binds the program and its blocks.
void GlslGpuProgramGLES::ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream,
                                         GfxDevice* device, ConstantBufferSetGLES* blockBuffers)
{
    if (!IsValidNameGLES(m_Program))
        return;
    m_Table.UseProgram(m_Program, HasStage(4) || HasStage(5));
    const auto& values = parameters.GetValueParams();
    const auto& buffers = parameters.GetConstantBuffers();
    // An entry of -1 means that the block has no buffer, and WriteMember then ignores its values.
    // All stay so when no buffer set is given.
    m_BufferEntries.assign(buffers.size(), -1);
    if (blockBuffers != nullptr)
    {
        // This program's blocks, and only they, are bound for the next draws: block i at binding point i.
        blockBuffers->ResetBindings();
        for (size_t b = 0; b < buffers.size(); ++b)
        {
            const uint32_t id = (uint32_t)buffers[b].name.index;
            int32_t entry = blockBuffers->FindIndex(id, (int32_t)b, buffers[b].size);
            // On first use the buffer is created and then looked up again, because the index is
            // needed and not the buffer itself.
            if (entry < 0)
            {
                blockBuffers->GetOrCreate(id, buffers[b].size, nullptr);
                entry = blockBuffers->FindIndex(id, (int32_t)b, buffers[b].size);
            }
            m_BufferEntries[b] = entry;
        }
    }
    if (stream == nullptr)
        return;
    const uint8_t* at = stream;
    for (size_t list = 0; list <= buffers.size(); ++list)
    {
        // Positions in the stream count from the start of their list. With a first value of 5 for
        // a block, position 2 is parameter 7.
        const size_t first = list == 0 ? 0 : (size_t)buffers[list - 1].firstValue;
        const size_t listCount =
            (size_t)(list == 0 ? parameters.GetValueCounts().Total() : buffers[list - 1].counts.Total());
        for (;;)
        {
            uint32_t header;
            // The stream is a run of bytes, so headers and values are copied out and not read
            // through a cast pointer, which would need alignment.
            std::memcpy(&header, at, 4);
            at += 4;
            if (header == kValueStreamListEnd)
                break;
            const uint32_t position = ValueRecordPosition(header);
            uint32_t count = ValueRecordElementCount(header);
            if (position >= listCount)
                return; // a stream that does not belong to these parameters
            const size_t index = first + position;
            const GpuProgramParameters::ValueParameter& p = values[index];
            const uint32_t floats = ElementFloats(p);
            // The cache is sized from the parameter: a larger count is cut to the array size.
            const uint32_t capacity = (uint32_t)std::max(p.arraySize, 1);
            alignas(16) float local[64];
            std::vector<float> heap;
            const float* data = local;
            const size_t bytes = (size_t)count * floats * 4;
            if (bytes <= sizeof(local))
                std::memcpy(local, at, bytes);
            else
            {
                heap.resize((size_t)count * floats);
                std::memcpy(heap.data(), at, bytes);
                data = heap.data();
            }
            // Moves on by the full count in the record, before the count is cut to the array size.
            // Using the cut count would leave the next header read in the middle of this record's
            // data.
            at += bytes;
            SetValues(parameters, (int32_t)index, std::min(count, capacity), data, blockBuffers,
                      list == 0 ? -1 : m_BufferEntries[list - 1]);
        }
    }
    // Reached only after the end mark of the last list, which is where the texture records begin.
    if (device != nullptr)
        ApplyTextureRecords(at, *device, kShaderStageFragment);
}

// A file holds the four-byte binary format followed by the driver's binary. Any failure returns
// false with m_Program untouched, and Build then compiles from source.
bool GlslGpuProgramGLES::ReadBinary(const std::string& path, const std::string& vertex)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Without the four format bytes there is nothing to interpret, so a shorter file is a miss.
    if (size < 4 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }
    std::vector<uint8_t> bytes((size_t)size);
    size_t got = 0;
    // A read may return less than asked for, so it repeats until the buffer is full. An
    // interrupted read is retried; end of file or another error ends the loop, and the size check
    // afterwards turns it into a miss.
    while (got < bytes.size())
    {
        const size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        got += n;
        if (n == 0)
        {
            if (std::ferror(file) && errno == EINTR)
            {
                std::clearerr(file);
                continue;
            }
            break;
        }
    }
    std::fclose(file);
    if (got != bytes.size())
        return false;
    FunctionTableGLES& t = m_Table;
    if (t.glProgramBinary == nullptr)
        return false;
    uint32_t program = t.CreateProgram();
    if (program == 0)
        return false;
    // BindAttributes overwrites the channels before it is known whether the binary loads. They are
    // put back on failure, so that the compile path starts from the state it had before.
    const ChannelAssignsGLES saved = m_Channels;
    if (!BindAttributes(program, vertex))
    {
        m_Channels = saved;
        t.DeleteProgram(program);
        return false;
    }
    const int32_t formatCount = t.GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS);
    // One element more than needed, so the buffer is never empty even if the driver offers no
    // formats.
    std::vector<GLint> formats((size_t)std::max(formatCount, 0) + 1, 0);
    if (formatCount > 0)
        t.glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    uint32_t format;
    std::memcpy(&format, bytes.data(), 4);
    bool offered = false;
    // The format is checked against the driver's own list first, because glProgramBinary raises a
    // GL error for one it does not offer.
    for (int32_t i = 0; i < formatCount; ++i)
        offered |= (uint32_t)formats[(size_t)i] == format;
    if (offered)
    {
        t.glProgramBinary(program, format, bytes.data() + 4, (GLsizei)(bytes.size() - 4));
        GLint linked = 0;
        // A driver may refuse a binary even in a format it lists, and only the link status shows
        // this.
        t.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE)
        {
            m_Program = program;
            return true;
        }
    }
    m_Channels = saved;
    t.DeleteProgram(program);
    return false;
}

// Writes the format word and the binary in the layout ReadBinary expects. A false result leaves no
// entry from this call under the final name.
bool GlslGpuProgramGLES::WriteBinary(const std::string& path)
{
    FunctionTableGLES& t = m_Table;
    if (!IsValidNameGLES(m_Program) || t.glGetProgramBinary == nullptr)
        return false;
    GLint length = 0;
    t.glGetProgramiv(m_Program, GL_PROGRAM_BINARY_LENGTH, &length);
    // A length of zero means that the driver has no binary to give for this program.
    if (length <= 0)
        return false;
    std::vector<uint8_t> bytes((size_t)length + 4);
    GLenum format = 0;
    t.glGetProgramBinary(m_Program, length, nullptr, &format, bytes.data() + 4);
    const uint32_t word = format;
    std::memcpy(bytes.data(), &word, 4);
    // Written beside the final name under a name of this process and write, then renamed over it: a reader
    // never sees half a file, and two processes writing the same entry never write into one file.
    static std::atomic<uint32_t> s_WriteCounter{0};
    // Process 1234 writes its first entry to the path followed by `.1234-0.tmp`. The temporary
    // file is in the same folder as the final one, so the rename does not cross file systems.
    const std::string temporary = path + "." + std::to_string((long)::getpid()) + "-" +
                                  std::to_string(s_WriteCounter.fetch_add(1)) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    size_t put = 0;
    while (put < bytes.size())
    {
        const size_t n = std::fwrite(bytes.data() + put, 1, bytes.size() - put, file);
        put += n;
        if (n == 0)
        {
            if (std::ferror(file) && errno == EINTR)
            {
                std::clearerr(file);
                continue;
            }
            break;
        }
    }
    // Buffered data may reach the disk only on closing, so a full disk can show up here first. The
    // result is therefore checked before the file gets its final name.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (put != bytes.size() || !closed)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
