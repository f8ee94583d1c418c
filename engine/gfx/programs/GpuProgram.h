#pragma once
// GPU programs: what a shader's sub-program becomes on the device, and the factory that picks the program
// class for the device's renderer and API level. The program classes themselves belong to the back ends
// (OpenGL ES, Metal), which register a maker for their family; the factory decides which family a
// program type needs and whether the device can run it.
#include <cstdint>
#include <string_view>

class GfxDevice;
class GpuProgramParameters;

// The program text or code of one sub-program, as the shader data stores it.
using GpuProgramSource = std::string_view;

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // True while the program built and fits the device.
    virtual bool IsSupported() const { return !m_NotSupported; }

    int32_t GetProgramType() const { return m_ProgramType; }
    // The stage the program runs as; a program of stage type 6 also makes stages 1 and 2 active. -1 when
    // the back end does not set one: the program then counts as active in the stage it is set on.
    int32_t GetStageType() const { return m_StageType; }
    void SetStageType(int32_t stageType) { m_StageType = stageType; }
    // For the shader code that finds the program asks more of the device than it offers (texture units).
    void MarkNotSupported() { m_NotSupported = true; }

protected:
    // -1 until the back end sets the type it built.
    int32_t m_ProgramType = -1;
    int32_t m_StageType = -1;
    uint16_t m_Options = 0;
    // Set by the back end when the program failed to build or needs more than the device offers.
    bool m_NotSupported = false;
    int32_t m_Version = 1;
};

// The device facts program creation depends on: its renderer code, its API level and the three
// program capability bytes of the graphics capabilities record (A, B and C).
struct GpuProgramTarget
{
    int32_t renderer = 4; // the null device
    int32_t level = 0;
    bool capsA = false;
    bool capsB = false;
    bool capsC = false;
};

// The OpenGL ES renderer codes: 8, 11 and 17.
bool IsOpenGLESRenderer(int32_t renderer);

// The program family a program type needs on this target.
enum class GpuProgramFamily
{
    kNone,       // the type is known but this target cannot run it
    kGlsl,       // a GLSL program of the OpenGL ES device (types 2 to 8)
    kMetal,      // a Metal program (types 23 and 24)
    kNullDevice, // any known type on the null device (renderer 4), which accepts them all
    kUnrecognised,
};
GpuProgramFamily GetGpuProgramFamily(int32_t programType, const GpuProgramTarget& target);

// Makes one program of a family; the back end registers it (the null device's maker is built in). The GLSL
// maker receives the type as the program kind (2 to 8); the Metal maker receives 23 or 24.
using GpuProgramMaker = GpuProgram* (*)(int32_t programType, GpuProgramSource source,
                                        GpuProgramParameters& parameters);
void SetGpuProgramMaker(GpuProgramFamily family, GpuProgramMaker maker);
GpuProgramMaker GetGpuProgramMaker(GpuProgramFamily family);

// The text logged for a program type outside the known ones (0 and above 24).
extern const char* const kGpuProgramTypeUnrecognisedMessage;

// Whether CreateGpuProgram would make a program of this type for the target (no message).
bool IsGpuProgramTypeSupported(int32_t programType, const GpuProgramTarget& target);
// Makes at most one program of the type for the target, or null: null without a message when the
// target cannot run the type or no maker of its family is registered, null with the logged message
// for an unrecognised type.
GpuProgram* CreateGpuProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters,
                             const GpuProgramTarget& target);

// The program the null device makes: it builds nothing and is always supported.
class NullGpuProgram : public GpuProgram
{
public:
    explicit NullGpuProgram(int32_t programType) { m_ProgramType = programType; }
};

// The target of a device: its renderer code, its level (GetContextLevel) and the capability bytes.
GpuProgramTarget GetGpuProgramTarget(const GfxDevice& device);
// The same decisions for the current device; no device answers false and makes nothing.
bool IsGpuProgramTypeSupported(int32_t programType);
GpuProgram* CreateGpuProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters);

// Installs the factory that GfxDevice::CreateGpuProgram answers with and the deleter of
// DestroyGpuProgramVariant. Done when this file's code is linked in; calling it again does no harm.
void InstallGpuProgramServices();

// Reads the texture section of a value stream at `position` and hands its bindings to the device's
// SetTextures for the stage when there are any; answers the position after the section.
const uint8_t* ApplyTextureRecords(const uint8_t* position, GfxDevice& device, int32_t shaderStage);
