/*
 * Turns fixed shader texts and GLSL into baked records in memory and reads them back as live
 * engine objects. TwoProgramBlob feeds the shader_bake writers, their bytes go through ReadObject,
 * and ShaderWorld keeps each shader it reads in its objects list until its destructor deletes them
 * newest first. The built-in loader is a bare function that reaches the world through s_World, so
 * one world at a time can be in use. Where no device is set, a NullDeviceShaderRuntime has to be
 * made before the world and outlive it.
 */
#include "engine/shaders/tests/ShaderObjectSupport.h"

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"

namespace shader_objects_test
{
const char* const kErrorText = R"(Shader "Hidden/InternalErrorShader" {
SubShader { Pass { Cull Off ZWrite Off
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kDiffuseText = R"(Shader "Legacy Shaders/Diffuse" {
Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { Cull Off ZWrite Off
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The name is pasted in unescaped, so a quote in it would end the shader's name early. The raw
// string begins with the closing quote of that name.
std::string TexturedShaderText(const std::string& name)
{
    return "Shader \"" + name + R"(" {
Properties { _MainTex ("Base", 2D) = "white" {} _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
}

const char* const kErrorGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

const char* const kColorGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// One source can serve both stages because its VERTEX and FRAGMENT blocks are picked by #ifdef.
// The shader texts refer to the two records as GpuProgramIndex 0 and 1.
std::vector<uint8_t> TwoProgramBlob(const std::string& glsl)
{
    return shader_bake::MakeSubProgramBlob(
        {shader_bake::MakeProgramRecord(4, {}, glsl), shader_bake::MakeProgramRecord(4, {}, glsl)});
}

std::vector<DamagedBlobCase> DamagedBlobCases()
{
    const std::vector<uint8_t> good = TwoProgramBlob(kColorGlsl);
    const std::vector<uint8_t> compressed = shader_bake::CompressBlob(good);
    // The blob starts with a 4-byte count and one 8-byte table entry per record, so record 1's
    // offset sits at bytes 12 to 15. The two low bytes become 0xFFF0, or 65520, far beyond a blob
    // of two short sources.
    std::vector<uint8_t> pastTheEnd = good;
    pastTheEnd[12] = 0xF0;
    pastTheEnd[13] = 0xFF;
    std::vector<uint8_t> badTag = good;
    badTag[20] ^= 0xFF; // record 0's version tag
    // Only half of the LZ4 data is kept while the record still states the full decoded size, so
    // decoding cannot reach that size.
    const std::vector<uint8_t> truncated(compressed.begin(),
                                         compressed.begin() + (long)compressed.size() / 2);
    return {
        {"truncated LZ4",
         shader_bake::WriteShaderRecordRaw("D", kDiffuseText, (uint32_t)good.size(), truncated, {}, true),
         "Failed to find expected binary shader data"},
        {"N = 0",
         shader_bake::WriteShaderRecord("D", kDiffuseText, shader_bake::MakeSubProgramBlob({}), {}, true),
         "Failed to find expected binary shader data"},
        {"offset past the end", shader_bake::WriteShaderRecord("D", kDiffuseText, pastTheEnd, {}, true),
         "Failed to find expected binary shader data"},
        {"bad tag", shader_bake::WriteShaderRecord("D", kDiffuseText, badTag, {}, true),
         "Failed to load GpuProgram from binary shader data"},
    };
}

// The object is registered and belongs to the caller, who has to delete it or add it to a
// ShaderWorld's objects. AfterLoad comes last because it works on the fields the transfer has
// filled.
Object* ReadObject(int32_t classID, const std::vector<uint8_t>& bytes)
{
    Object* object = Object::CreateByClassId(classID, 0, kMemBaseObject, kRegisterNow);
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader cache(data);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, data.size());
    object->TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
    object->AfterLoad(0);
    return object;
}

// The writer is ended before bytes is returned, so callers compare finished output.
dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

namespace
{
ShaderWorld* s_World = nullptr;
// The name is compared by content, and any other name gets null.
Shader* LoadError(const char* name)
{
    return s_World != nullptr && std::string(name) == "Internal-ErrorShader.shader" ? s_World->errorShader
                                                                                    : nullptr;
}
} // namespace

// With a device already set nothing is installed and m_Device stays null, which tells the
// destructor to leave that device alone.
NullDeviceShaderRuntime::NullDeviceShaderRuntime()
{
    if (IsGfxDevice())
        return;
    InstallGpuProgramServices();
    Tintwork::InstallShaderParser();
    Tintwork::InitializeShaderRuntime();
    Tintwork::InitializeShaderGlobalsOnce();
    Tintwork::ClearShaderSupportCaps();
    m_Device = CreateNullGfxDevice();
    SetGfxDevice(m_Device);
}

NullDeviceShaderRuntime::~NullDeviceShaderRuntime()
{
    if (m_Device == nullptr)
        return;
    // The global is cleared before the delete so that it never points at a destroyed device.
    SetGfxDevice(nullptr);
    delete m_Device;
    Tintwork::ClearShaderSupportCaps();
}

// The host and s_World are in place before the first shader is read. errorShader has to be
// assigned before GetErrorShader runs, since that call gets its answer from LoadError.
ShaderWorld::ShaderWorld()
{
    s_World = this;
    Tintwork::SetShaderHost(&host);
    errorShader = ReadShader(shader_bake::WriteShaderRecord("Internal-ErrorShader.shader", kErrorText,
                                                            TwoProgramBlob(kErrorGlsl), {}));
    Shader::SetBuiltinShaderLoader(&LoadError);
    Shader::GetErrorShader();
}

ShaderWorld::~ShaderWorld()
{
    // Newest first means that materials go before the shaders they use, and the error shader, read
    // first, goes last.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        (*it)->CleanupBeforeDestroy();
        Object::DeleteInstance(*it);
    }
    Shader::UnloadDefaultShader();
    Shader::SetBuiltinShaderLoader(nullptr);
    Tintwork::SetShaderHost(nullptr);
    s_World = nullptr;
}

Shader* ShaderWorld::ReadTexturedShader(const std::string& name)
{
    return ReadShader(
        shader_bake::WriteShaderRecord(name + ".shader", TexturedShaderText(name), TwoProgramBlob(kColorGlsl), {}));
}

// The returned pointer is borrowed: the world deletes the shader, so a test must not.
Shader* ShaderWorld::ReadShader(const std::vector<uint8_t>& record)
{
    Shader* shader = static_cast<Shader*>(ReadObject(Shader::kClassID, record));
    objects.push_back(shader);
    return shader;
}
} // namespace shader_objects_test
