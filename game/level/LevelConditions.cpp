/*
 * Answers yes-or-no level conditions through a kind and a flag that the runtime reads as virtual
 * getters. The part condition asks the current level controller each time it is read, so its
 * answer can change during play, while the other is constant.
 */
#include "game/level/LevelConditions.h"

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"

// A controller that is not a level manager casts to null, and the object test also turns down one
// the engine has destroyed.
bool PartCondition::FlagBody()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return level != nullptr && TorvoEngine::Object::op_Implicit(level) && level->HasConnectedPart(m_partType);
}

void PartCondition::RegisterClass(rt::Image* image)
{
    using P = PartCondition;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The part type is a public field of a serializable class, so scene data can supply it.
    rt::ClassBuilder<P, MeshPropBehaviour>(image, game::kGameNamespace, "PartCondition",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_partType, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .method<&P::KindBody>("get_Kind", V)
        .method<&P::FlagBody>("get_Flag", V);
}

void AlwaysTrueCondition::RegisterClass(rt::Image* image)
{
    using A = AlwaysTrueCondition;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<A, MeshPropBehaviour>(image, game::kGameNamespace, "AlwaysTrueCondition", rt::TypeAttr::Public)
        .constructor<&A::Ctor>()
        .method<&A::KindBody>("get_Kind", V)
        .method<&A::FlagBody>("get_Flag", V);
}

void RegisterLevelConditionClasses(rt::Image* image)
{
    PartCondition::RegisterClass(image);
    AlwaysTrueCondition::RegisterClass(image);
}
