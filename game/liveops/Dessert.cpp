#include "game/liveops/Dessert.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void Dessert::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<Dessert, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "Dessert",
                                                          rt::TypeAttr::Public)
        .field("m_dessertName", &Dessert::m_dessertName, rt::FieldAttr::Public)
        .field("m_spot", &Dessert::m_spot, rt::FieldAttr::Public)
        .field("m_icon", &Dessert::m_icon, rt::FieldAttr::Public)
        .method<&Dessert::get_DessertName>("get_DessertName")
        .method<&Dessert::get_Spot>("get_Spot")
        .method<&Dessert::set_Spot>("set_Spot");
}
