#include "engine/camera/RenderNode.h"

#include "engine/gfx/GfxDevice.h"

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(worldMatrix, transformType);
}
