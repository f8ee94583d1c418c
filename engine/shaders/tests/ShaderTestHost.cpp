/*
 * Registers shader text and binary blobs by name and serves them to the Tintwork runtime through
 * the host interface. The blob helpers nest: words and padded strings make up records, and records
 * are packed behind a directory that GetSubProgramBlob later reads back. A shader is parsed on its
 * first lookup, and that build can come back into the host for other shaders. The host owns the
 * runtimes and grab textures it hands out, so their pointers must not outlive it.
 */
#include "engine/shaders/tests/ShaderTestHost.h"

#include <cstring>

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"

namespace shader_test
{
const char* const kErrorShaderText = R"(Shader "Internal-ErrorShader" {
SubShader {
  Pass {
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } }
  }
}
})";

BlobWriter& BlobWriter::U32(uint32_t v)
{
    // Lowest byte first whatever the machine's byte order: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(v >> (8 * i)));
    return *this;
}

BlobWriter& BlobWriter::Str(const std::string& s)
{
    // The length word holds the unpadded size, so "abc" becomes 3, then the three letters and one
    // zero byte. An empty string is a single zero word.
    U32((uint32_t)s.size());
    return Bytes(s);
}

BlobWriter& BlobWriter::Bytes(const std::string& s)
{
    // Padding is counted from here rather than from the start of the buffer, so five bytes take
    // eight wherever they land.
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), s.begin(), s.end());
    while ((bytes.size() - start) % 4)
        bytes.push_back(0);
    return *this;
}

std::vector<uint8_t> MakeSubProgramBlob(const std::vector<std::vector<uint8_t>>& records)
{
    BlobWriter w;
    w.U32((uint32_t)records.size());
    // Offsets count from the start of the blob, so the first record sits right after the
    // directory. With two records of 60 and 64 bytes, the offsets are 20 and 80.
    uint32_t offset = 4 + 8 * (uint32_t)records.size();
    for (const auto& r : records)
    {
        w.U32(offset).U32((uint32_t)r.size());
        offset += (uint32_t)r.size();
    }
    // Must run in the same order as the directory loop, since the offsets were summed in that
    // order.
    for (const auto& r : records)
        w.bytes.insert(w.bytes.end(), r.begin(), r.end());
    return w.bytes;
}

std::vector<uint8_t> MakeProgramRecord(uint32_t type, const std::vector<std::string>& keywords,
                                       const std::string& code)
{
    // Fields carry no tags, so their order is the format. With no keywords and the code "v0" the
    // record comes to 60 bytes.
    BlobWriter w;
    w.U32(201510240u).U32(type).U32(0).U32(0).U32(0);
    w.U32((uint32_t)keywords.size());
    for (const std::string& k : keywords)
        w.Str(k);
    w.Str(code);
    w.U32(0).U32(0);                // source mask, no bindings
    w.U32(1).Str("").U32(0).U32(0); // block 0: no parameters
    w.U32(0);                       // no resources
    return w.bytes;
}

TestShaderHost::TestShaderHost()
{
    Tintwork::SetShaderHost(this);
}

TestShaderHost::~TestShaderHost()
{
    // An entry holds its runtime as a plain pointer, so it is freed here; it is null for a shader
    // that was never built. The host stays registered until these deletes are done.
    for (auto& [name, e] : m_Shaders)
        delete e->runtime;
    // The device may already be gone when the host is destroyed, and the surfaces can only be
    // given back through it.
    if (IsGfxDevice())
        for (auto& g : m_Grabs)
            GetGfxDevice().DestroyRenderSurface(g->color);
    Tintwork::SetShaderHost(nullptr);
}

int32_t TestShaderHost::Add(const std::string& name, const std::string& text, std::vector<uint8_t> blob)
{
    auto e = std::make_unique<Entry>();
    e->id = m_NextID++;
    e->name = name;
    e->text = text;
    e->blob = std::move(blob);
    // Read before the move, which leaves e empty. Ids start at 100, which keeps 0 free as IDOf's
    // answer for an unknown name.
    const int32_t id = e->id;
    m_Shaders[name] = std::move(e);
    return id;
}

TestShaderHost::Entry* TestShaderHost::FindEntry(const std::string& name)
{
    auto it = m_Shaders.find(name);
    return it != m_Shaders.end() ? it->second.get() : nullptr;
}

TestShaderHost::Entry* TestShaderHost::FindEntry(int32_t id)
{
    for (auto& [name, e] : m_Shaders)
        if (e->id == id)
            return e.get();
    return nullptr;
}

int32_t TestShaderHost::IDOf(const std::string& name) const
{
    auto it = m_Shaders.find(name);
    return it != m_Shaders.end() ? it->second->id : 0;
}

void TestShaderHost::Build(Entry& e)
{
    if (e.built)
        return;
    // Set before the build starts, so a lookup that returns to this shader during its own build
    // gets a null runtime instead of recursing forever. It also means a refused build is not tried
    // again.
    e.built = true;
    // A nested build keeps the outer shader's name for its messages.
    const std::string outerName = Tintwork::GetCurrentShaderName();
    Tintwork::ParserShader* tree = nullptr;
    e.runtime = Tintwork::CreateShaderFromSource(e.text.data(), e.text.size(), e.dependencies, false, &tree,
                                                 e.errors, rendererKind, e.id);
    delete tree;
    Tintwork::GetCurrentShaderName() = outerName;
}

Tintwork::RuntimeShader* TestShaderHost::Load(const std::string& name)
{
    Entry* e = FindEntry(name);
    if (e == nullptr)
        return nullptr;
    Build(*e);
    return e->runtime;
}

const ShaderErrors& TestShaderHost::Errors(const std::string& name)
{
    // The name must have been added. This does not build, so the errors stay empty until a lookup
    // or Load has run.
    return FindEntry(name)->errors;
}

bool TestShaderHost::FindShader(const std::string& name, std::vector<int32_t>& dependencies, bool,
                                Tintwork::RuntimeShader*& outRuntime)
{
    // True means the name is registered; outRuntime can still be null if the build was refused.
    // The id is added to dependencies at most once, whatever the unnamed flag says.
    Entry* e = FindEntry(name);
    if (e == nullptr)
        return false;
    Build(*e);
    outRuntime = e->runtime;
    bool listed = false;
    for (int32_t id : dependencies)
        listed |= id == e->id;
    if (!listed)
        dependencies.push_back(e->id);
    return true;
}

bool TestShaderHost::GetSubProgramBlob(int32_t shaderID, uint32_t index, const uint8_t*& outData,
                                       size_t& outSize)
{
    Entry* e = FindEntry(shaderID);
    if (e == nullptr || e->blob.size() < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, e->blob.data(), 4);
    // The directory pair must lie inside the blob before it is read: index 1 needs 4 + 16 = 20
    // bytes.
    if (index >= count || 4 + 8 * (size_t)(index + 1) > e->blob.size())
        return false;
    uint32_t offset, length;
    std::memcpy(&offset, e->blob.data() + 4 + 8 * index, 4);
    std::memcpy(&length, e->blob.data() + 8 + 8 * index, 4);
    if ((size_t)offset + length > e->blob.size())
        return false;
    // Points into the entry's own blob without copying, so it is valid only while that entry
    // lives.
    outData = e->blob.data() + offset;
    outSize = length;
    return true;
}

std::string TestShaderHost::GetShaderName(int32_t shaderID)
{
    Entry* e = FindEntry(shaderID);
    return e != nullptr ? e->name : "<unknown shader>";
}

Tintwork::RuntimeShader* TestShaderHost::GetErrorShader()
{
    // Added on first request. The record order matches the GpuProgramIndex values in the text: 0
    // is vertex, 1 is fragment.
    if (FindEntry("Internal-ErrorShader.shader") == nullptr)
        Add("Internal-ErrorShader.shader", kErrorShaderText,
            MakeSubProgramBlob(
                {MakeProgramRecord(4, {}, "error-vertex"), MakeProgramRecord(4, {}, "error-fragment")}));
    return Load("Internal-ErrorShader.shader");
}

bool TestShaderHost::GetCurrentCamera(Tintwork::GrabCamera& out)
{
    // Filled in even when the answer is false.
    out = camera;
    return hasCamera;
}

Tintwork::GrabTexture* TestShaderHost::AcquireGrabTexture(int32_t width, int32_t height, int32_t format)
{
    GfxDevice& device = GetGfxDevice();
    auto t = std::make_unique<Tintwork::GrabTexture>();
    t->texture = device.CreateTextureID();
    t->color = device.CreateRenderColorSurface(t->texture, width, height, 1, 1, 2, 0, 0);
    t->width = width;
    t->height = height;
    ++acquiredGrabs;
    // The format is only recorded for tests to check; the surface is created without it.
    grabFormats.push_back(format);
    m_Grabs.push_back(std::move(t));
    return m_Grabs.back().get();
}

void TestShaderHost::ReleaseGrabTexture(Tintwork::GrabTexture* texture)
{
    // Counts every call, even for a texture that is not in the list.
    ++releasedGrabs;
    for (auto it = m_Grabs.begin(); it != m_Grabs.end(); ++it)
    {
        if (it->get() == texture)
        {
            // Must come before the erase, which frees the GrabTexture that holds the surface
            // handle.
            GetGfxDevice().DestroyRenderSurface(texture->color);
            m_Grabs.erase(it);
            return;
        }
    }
}

void TestShaderHost::GetTime(double& t, float& dt, float& sdt)
{
    t = time;
    dt = deltaTime;
    sdt = smoothDeltaTime;
}
} // namespace shader_test
