/*
 * Turns a failed check into a debugger break and nothing more. No check throws or ends the caller,
 * so the code after a failed one still runs and must cope with it, for instance by testing what
 * CheckAlive returns before using the reference.
 */
#include "game/ui/ObjectChecks.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool ObjectChecks::CheckAlive(TE::Object* reference)
{
    if (TE::Object::op_Implicit(reference))
        return true;
    DebugHelper::Break();
    return false;
}

void ObjectChecks::Fail(rt::String*)
{
    DebugHelper::Break();
}

void ObjectChecks::Assert(bool condition)
{
    if (!condition)
        DebugHelper::Break();
}

void ObjectChecks::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<ObjectChecks>(image, game::kGameNamespace, "ObjectChecks", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ObjectChecks, CheckAlive, S)
        .TORVO_RT_METHOD(ObjectChecks, Fail, S)
        .TORVO_RT_METHOD(ObjectChecks, Assert, S);
}
