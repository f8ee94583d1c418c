#pragma once
// Shader and material objects for the tests: baked Shader records read through the engine's stream
// reader, an error shader installed as the built-in loader's answer, and the shader host over the
// objects, as the player sets them up.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/shaders/ShaderObjectHost.h"

class Object;
class Shader;
class Material;
class GfxDevice;

namespace shader_objects_test
{
// Error shader text (magenta) and an unlit "Legacy Shaders/Diffuse" with _Color, both one pass with a
// GLSL ES 3.00 vertex and fragment program (records 0 and 1).
extern const char* const kErrorText;
extern const char* const kDiffuseText;
// An unlit shader of that name with _MainTex and _Color, the same programs.
std::string TexturedShaderText(const std::string& name);
extern const char* const kErrorGlsl;
extern const char* const kColorGlsl;

// The blob of records 0 and 1 both holding `glsl` (program type 4).
std::vector<uint8_t> TwoProgramBlob(const std::string& glsl);

// Shader records with damaged programs: truncated LZ4 data, no programs (N = 0), an offset past the end
// and a bad record tag, each with the program loader's warning.
struct DamagedBlobCase
{
    const char* name;
    std::vector<uint8_t> record;
    const char* warning;
};
std::vector<DamagedBlobCase> DamagedBlobCases();

// Reads an object of `classID` from stream-form bytes, then runs its after-load step.
Object* ReadObject(int32_t classID, const std::vector<uint8_t>& bytes);
dynamic_array<uint8_t> WriteObject(Object& object);

// The shader runtime for a test whose start-up has no graphics device: the parser and program services
// installed and a null device set while it exists, so shaders parse and build their programs. With a
// device already set it leaves that one in place.
class NullDeviceShaderRuntime
{
public:
    NullDeviceShaderRuntime();
    ~NullDeviceShaderRuntime();
    NullDeviceShaderRuntime(const NullDeviceShaderRuntime&) = delete;
    NullDeviceShaderRuntime& operator=(const NullDeviceShaderRuntime&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};

// The shader world of a test: the host installed, the error shader read from its baked record and
// answered by the built-in loader; everything made through it destroyed at the end.
class ShaderWorld
{
public:
    ShaderWorld();
    ~ShaderWorld();
    Shader* ReadShader(const std::vector<uint8_t>& record);
    // A shader of TexturedShaderText, for materials whose main texture is set and read.
    Shader* ReadTexturedShader(const std::string& name = "Unlit/Textured");
    Shader* errorShader = nullptr;
    ShaderObjectHost host;
    std::vector<Object*> objects;
};
} // namespace shader_objects_test
