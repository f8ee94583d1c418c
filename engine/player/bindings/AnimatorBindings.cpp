// Native body of the animator's script face that needs no animator: the name hash, the engine's
// CRC-32 of the name's UTF-8 bytes up to the first zero byte as a signed integer (0 for a null or empty
// name), which the animator's own parameter and state tables use. The calls on an animator are in
// engine/animation/animator/AnimatorScriptBindings.cpp.
#include <cstring>
#include <string>

#include "engine/core/utilities/Hash.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/animation/Animator.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;

int32_t StringToHash(rt::String* name)
{
    if (rt::StringLength(name) == 0)
        return 0;
    const std::string bytes = rt::StringToUtf8(name);
    return static_cast<int32_t>(CRC32(bytes.c_str(), std::strlen(bytes.c_str())));
}
} // namespace

void RegisterAnimatorBindings()
{
    icall::Register<Id::Animator_StringToHash>(&StringToHash);
}
