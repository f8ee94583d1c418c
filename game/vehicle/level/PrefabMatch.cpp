/*
 * Compares the dessert name on an object with the second part of a level's data, giving false for
 * a dead object, short data or a missing dessert component. The constructor keeps the caller's
 * array itself, so later changes to its entries show in later matches.
 */
#include "game/vehicle/level/PrefabMatch.h"

#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/liveops/Dessert.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void PrefabMatch::Ctor(rt::Array<rt::String*>* parts, rt::String* levelName)
{
    m_parts = parts;
    m_levelName = levelName;
}

bool PrefabMatch::Matches(TE::GameObject* object)
{
    if (!TE::Object::op_Implicit(object))
        return false;
    // Guards the read of index 1 below: parts "a", "cake" match a dessert named "cake", while "a"
    // alone stops here.
    if (m_parts == nullptr || m_parts->Length() < 2)
    {
        // Damaged level data: no prefab matches, and the level is named once in the log.
        if (!m_logged)
        {
            m_logged = true;
            // A null level name is logged as an empty string.
            TE::Debug::Log(rt::StringConcat(rt::StringNew(kShortDataLog),
                                            m_levelName != nullptr ? m_levelName : rt::StringNew("")));
        }
        return false;
    }
    Dessert* dessert = object->GetComponent<Dessert>();
    return TE::Object::op_Implicit(dessert) && rt::StringEquals(dessert->get_DessertName(), (*m_parts)[1]);
}

void PrefabMatch::RegisterClass(rt::Image* image)
{
    using M = PrefabMatch;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M>(image, game::kGameNamespace, "PrefabMatch", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_parts, P)
        .TORVO_RT_FIELD(M, m_levelName, P)
        .TORVO_RT_FIELD(M, m_logged, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Matches);
}
