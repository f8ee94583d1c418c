#include "engine/textures/LowerResBlitTexture.h"

#include "engine/gfx/GfxDevice.h"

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
    if (m_TexID.IsValid() && IsGfxDevice())
        GetGfxDevice().UnregisterNativeTexture(m_TexID);
    Texture::CleanupBeforeDestroy();
}
