#include "engine/scripting/api/input/Time.h"

#include "engine/scripting/api/core/InternalCalls.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

float Time::get_deltaTime()
{
    return Call<Id::Time_get_deltaTime>();
}
} // namespace TorvoEngine
