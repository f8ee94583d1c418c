/*
 * Registers the mesh prop classes with the script runtime and supplies the one query body that
 * reads another object. A single call to MeshPropBehaviour::RegisterClass covers the flag holder,
 * the list entry, the base and the kind 4 variant. The getters in the header dispatch through the
 * virtual methods named here, so a variant takes effect only for the bodies it registers.
 */
#include "game/level/MeshPropBehaviour.h"

#include "game/core/GameConstants.h"

void PropFlag::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PropFlag, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PropFlag",
                                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(PropFlag, m_flag, rt::FieldAttr::Public)
        .constructor<&PropFlag::Ctor>();
}

void MeshPropEntry::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MeshPropEntry>(image, game::kGameNamespace, "MeshPropEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MeshPropEntry, m_object, rt::FieldAttr::Public)
        .constructor<&MeshPropEntry::Ctor>();
}

void MeshPropBehaviour::RegisterClass(rt::Image* image)
{
    using M = MeshPropBehaviour;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    PropFlag::RegisterClass(image);
    MeshPropEntry::RegisterClass(image);
    rt::ClassBuilder<M, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "MeshPropBehaviour",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_reference, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_entries, rt::FieldAttr::Public)
        .constructor<&M::Ctor>()
        .method<&M::HasCompletionTestBody>("get_HasCompletionTest", V)
        .method<&M::IsCompletionMetBody>("IsCompletionMet", V)
        .method<&M::KindBody>("get_Kind", V)
        .method<&M::FlagBody>("get_Flag", V);
    // The variant names this class as its base, so it is registered after the base is complete.
    KindFourPropBehaviour::RegisterClass(image);
}

// The live check comes first because the flag is read through the reference.
bool KindFourPropBehaviour::FlagBody()
{
    return TorvoEngine::Object::op_Implicit(m_reference) && m_reference->m_flag;
}

// Uses the base's method names, get_Kind and get_Flag, so that these bodies override them. The
// completion queries are not registered again, so this variant still takes no part in the
// completion test.
void KindFourPropBehaviour::RegisterClass(rt::Image* image)
{
    using K = KindFourPropBehaviour;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<K, MeshPropBehaviour>(image, game::kGameNamespace, "KindFourPropBehaviour",
                                           rt::TypeAttr::Public)
        .constructor<&K::Ctor>()
        .method<&K::KindBody>("get_Kind", V)
        .method<&K::FlagBody>("get_Flag", V);
}
