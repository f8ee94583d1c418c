// The device's GPU programs: creation from GLSL, constant buffers, the active programs and their values,
// and the property sheet copied for them.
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
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

// Builds linked GLSL programs and keeps track of the one in use. SetShadersThreadable picks the
// current program and its parameters; SetProgramValues and SetShaderPropertiesCopied then put
// value streams over them through ApplyParameters, so the pick has to come first: without it both
// return and change nothing. Uniform blocks live in m_ConstantBuffers, which is keyed by name ID
// and handed to each ApplyParameters call, so programs that name the same block share its entry.
GpuProgram* GfxDeviceGLES::CreateGpuProgram(int32_t programType, const std::string& source,
                                            GpuProgramParameters& outParams)
{
    const GpuProgramTarget target = GetGpuProgramTarget(*this);
    // Other program families go to the base device. A GLSL type that the target cannot run gives
    // null, so callers must expect a null program.
    if (GetGpuProgramFamily(programType, target) != GpuProgramFamily::kGlsl)
        return GfxDevice::CreateGpuProgram(programType, source, outParams);
    if (!IsGpuProgramTypeSupported(programType, target))
        return nullptr;
    auto* program = new GlslGpuProgramGLES(m_Api, programType, source, outParams);
    // Every uniform block the program reads is declared with its size, its contents all zero until set.
    for (const GpuProgramParameters::ConstantBuffer& buffer : outParams.GetConstantBuffers())
        UpdateConstantBuffer(buffer.name.index, buffer.size, nullptr);
    return program;
}

void GfxDeviceGLES::UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data)
{
    if (size <= 0)
        return;
    m_ConstantBuffers.GetOrCreate((uint32_t)nameID, size, data);
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                                         const GpuProgramParameters* const params[kShaderStageCount])
{
    // The vertex slot alone is read: a linked program is one GL object for its stages, and
    // IsShaderActive asks that object which stages it has.
    auto* program = dynamic_cast<GlslGpuProgramGLES*>(programs[kShaderStageVertex]);
    if (program == nullptr || program->Kind() != GlslGpuProgramGLES::kProgramKindLinked ||
        !IsValidNameGLES(program->Program()))
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        return;
    }
    // The comparison needs the previous m_Program, so it comes before the assignment. Uniform
    // values belong to a GL program, so matrices sent to the previous one do not reach the new one
    // and have to be sent again.
    if (program != m_Program)
        m_MatrixDirty = 7;
    m_Program = program;
    m_ProgramParams = params[kShaderStageVertex];
    if (m_ProgramParams != nullptr)
        m_Program->ApplyParameters(*m_ProgramParams, nullptr, this, &m_ConstantBuffers);
}

void GfxDeviceGLES::SetProgramValues(const uint8_t* stream)
{
    if (m_Program != nullptr && m_ProgramParams != nullptr && stream != nullptr)
        m_Program->ApplyParameters(*m_ProgramParams, stream, this, &m_ConstantBuffers);
}

// Without a current program no stage is active, and a stage constant outside the five cases counts
// as inactive too.
bool GfxDeviceGLES::IsShaderActive(int32_t shaderStage) const
{
    if (m_Program == nullptr)
        return false;
    switch (shaderStage)
    {
    case kShaderStageVertex:
        return m_Program->HasStage(1);
    case kShaderStageFragment:
        return m_Program->HasStage(2);
    case kShaderStageGeometry:
        return m_Program->HasStage(3);
    case kShaderStageHull:
        return m_Program->HasStage(4);
    case kShaderStageDomain:
        return m_Program->HasStage(5);
    default:
        return false;
    }
}

void GfxDeviceGLES::DestroyGpuProgram(ShaderSubProgram*) {}

void GfxDeviceGLES::DestroyGpuProgramVariant(GpuProgram* program)
{
    // The current program is dropped before the delete, so that a later SetProgramValues or
    // property sheet finds null and returns instead of using freed memory.
    if (program != nullptr && program == m_Program)
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
    }
    delete program;
}

// A draw's own sheet (a renderer's property block, the per-object values) goes over the values the pass
// applied: the current program's parameters that the sheet names are written from it and uploaded, the
// rest keep the pass's values.
void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_Program == nullptr || m_ProgramParams == nullptr || !m_ProgramParams->IsReady() ||
        properties.GetPropertyCount() == 0)
        return;
    Tintwork::SheetValueSource source(&properties, nullptr, *this);
    // The size is counted in elements of 4 bytes. The division rounds down and the 4 extra
    // elements cover the remainder: a stream of 50 bytes gives 12 + 4 = 16 elements, or 64 bytes.
    m_SheetStream.resize(m_ProgramParams->GetStreamSize() / 4 + 4);
    if (m_ProgramParams->WriteValueStream(source, reinterpret_cast<uint8_t*>(m_SheetStream.data()),
                                          m_SheetStream.size() * 4) != 0)
        m_Program->ApplyParameters(*m_ProgramParams, reinterpret_cast<const uint8_t*>(m_SheetStream.data()),
                                   this, &m_ConstantBuffers);
}
