#include "engine/textures/LowerResBlitTexture.h"

namespace
{
void (*s_EraseTextureId)(uint32_t) = nullptr;
}

void SetTextureIdMapEraseFunction(void (*erase)(uint32_t textureID))
{
    s_EraseTextureId = erase;
}

LowerResBlitTexture* LowerResBlitTexture::Create()
{
    Object* object = ObjectFactoryFor<LowerResBlitTexture>(kMemBaseObject, kRegisterNow);
    if (object == nullptr)
        return nullptr;
    Object::AllocateInstanceId(object);
    object->Reset();
    object->AfterLoad(kDefaultAwakeFromLoad);
    return static_cast<LowerResBlitTexture*>(object);
}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // The GL texture belongs to the shell: only the engine's mapping of the ID goes.
    if (m_TexID != 0 && s_EraseTextureId != nullptr)
        s_EraseTextureId(m_TexID);
    Texture::CleanupBeforeDestroy();
}
