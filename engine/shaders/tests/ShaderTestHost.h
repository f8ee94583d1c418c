#pragma once
// The shader host of the runtime tests: shaders made from text (built on first lookup, like a shader
// asset parsed on demand), blobs written with BlobWriter, the two end-of-frame lists, a fixed camera and
// a pool of grab textures on the current device.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"

class GfxDevice;

namespace shader_test
{
// Writes blob words in the stored layout (little-endian words, strings padded from their own start).
class BlobWriter
{
public:
    BlobWriter& U32(uint32_t v);
    BlobWriter& Str(const std::string& s);
    BlobWriter& Bytes(const std::string& s);
    std::vector<uint8_t> bytes;
};
// A whole sub-program blob: a count, then (offset, length) pairs, then the records.
std::vector<uint8_t> MakeSubProgramBlob(const std::vector<std::vector<uint8_t>>& records);
// One binary sub-program record with no parameters: version tag, type, three unread words, keywords,
// code, source mask 0, no bindings, block 0 with no parameters, no resources.
std::vector<uint8_t> MakeProgramRecord(uint32_t type, const std::vector<std::string>& keywords,
                                       const std::string& code);

class TestShaderHost : public Tintwork::ShaderHost
{
public:
    TestShaderHost();
    ~TestShaderHost() override;

    // Registers a shader by name; it is built when first looked up (or with Load).
    int32_t Add(const std::string& name, const std::string& text, std::vector<uint8_t> blob = {});
    // Builds (once) and answers the runtime shader; null when the build was refused.
    Tintwork::RuntimeShader* Load(const std::string& name);
    const ShaderErrors& Errors(const std::string& name);
    int32_t IDOf(const std::string& name) const;

    bool FindShader(const std::string& name, std::vector<int32_t>& dependencies, bool useDependencyList,
                    Tintwork::RuntimeShader*& outRuntime) override;
    bool GetSubProgramBlob(int32_t shaderID, uint32_t index, const uint8_t*& outData,
                           size_t& outSize) override;
    std::string GetShaderName(int32_t shaderID) override;
    bool IsShaderPersistent(int32_t) override { return true; }
    void ReportShaderWithUnsupportedPrograms(int32_t shaderID) override
    {
        unsupportedReports.push_back(shaderID);
    }
    void ReportShaderNeedingErrorShader(int32_t shaderID) override { errorShaderReports.push_back(shaderID); }
    Tintwork::RuntimeShader* GetErrorShader() override;
    bool GetCurrentCamera(Tintwork::GrabCamera& out) override;
    Tintwork::GrabTexture* AcquireGrabTexture(int32_t width, int32_t height, int32_t format) override;
    void ReleaseGrabTexture(Tintwork::GrabTexture* texture) override;
    void GetTime(double& time, float& deltaTime, float& smoothDeltaTime) override;
    bool IsLinearColorSpace() override { return linear; }

    std::vector<int32_t> unsupportedReports;
    std::vector<int32_t> errorShaderReports;
    Tintwork::GrabCamera camera{0, 0, 64, 64, false};
    bool hasCamera = true;
    double time = 0.0;
    float deltaTime = 0.0f, smoothDeltaTime = 0.0f;
    bool linear = false;
    int32_t rendererKind = 4;
    int32_t acquiredGrabs = 0, releasedGrabs = 0;
    std::vector<int32_t> grabFormats;

private:
    struct Entry
    {
        int32_t id = 0;
        std::string name, text;
        std::vector<uint8_t> blob;
        bool built = false;
        Tintwork::RuntimeShader* runtime = nullptr;
        ShaderErrors errors;
        std::vector<int32_t> dependencies;
    };
    Entry* FindEntry(const std::string& name);
    Entry* FindEntry(int32_t id);
    void Build(Entry& e);
    std::map<std::string, std::unique_ptr<Entry>> m_Shaders;
    std::vector<std::unique_ptr<Tintwork::GrabTexture>> m_Grabs;
    int32_t m_NextID = 100;
};

// The error shader text (one pass with a vertex and a fragment program, no keywords).
extern const char* const kErrorShaderText;
} // namespace shader_test
