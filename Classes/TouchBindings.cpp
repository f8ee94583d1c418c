/*
 * Gives scripts the touch count and single touch records by index, read through GetTouchCount and
 * GetTouch, and reports bad indexes as script exceptions.
 */
#include "Classes/TouchBindings.h"

#include <cstring>
#include <mutex>

#include "Classes/TouchInput.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Input.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using TorvoEngine::Touch;

// CopyTouch copies raw bytes between the two types, so a field added to only one of them must fail
// the build.
static_assert(sizeof(Touch) == sizeof(TouchRecord), "the script touch is the table's record");

int32_t TouchCount()
{
    return GetTouchCount();
}

// The record goes through a zero-filled local, so a failed copy leaves nothing half-written in the
// script's touch.
void CopyTouch(int32_t index, Touch* out)
{
    // With two touches, 0 and 1 are valid and 2 raises.
    if (index < 0 || index >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    TouchRecord record{};
    if (!GetTouch(index, &record))
        Scripting::RaiseTorvoException("Internal error.");
    std::memcpy(out, &record, sizeof(record));
}
} // namespace

void RegisterTouchBindings()
{
    icall::Register<Id::Input_get_touchCount>(&TouchCount);
    icall::Register<Id::Input_INTERNAL_CALL_GetTouch>(&CopyTouch);
}

void InstallTouchBindings()
{
    static std::once_flag once;
    // Repeated calls add the registration list only once.
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterTouchBindings); });
}
