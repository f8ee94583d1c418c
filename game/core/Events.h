// The game's 61 event types (Events.def): value records and small shared classes, payload fields
// public and in declaration order.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct MonoBehaviour;
}

#define GAME_FIELD(type, name) type name;
#define GAME_EVENT_BASE_Value
#define GAME_EVENT_BASE_Class : rt::Object
#define GAME_EVENT(name, kind, fields)                                                                       \
    struct name GAME_EVENT_BASE_##kind                                                                       \
    {                                                                                                        \
        fields                                                                                               \
    };
#include "game/core/Events.def"
#undef GAME_EVENT
#undef GAME_EVENT_BASE_Value
#undef GAME_EVENT_BASE_Class
#undef GAME_FIELD
