#include "engine/shaders/Material.h"

TORVO_IMPLEMENT_CLASS(Material, "Material")

void RegisterShadersClassCallbacks()
{
    RegisterClassCallbacks(Material::kClassID, &Material::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
