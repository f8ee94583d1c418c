// The add and remove accessors of a script event field.
#pragma once

#include "platform/runtime/Corlib.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
// Combines `handler` into the field's chain, or removes it, then checks that the result is exactly the
// field's delegate class (InvalidCastException otherwise, the field unchanged).
template <class D> void UpdateEvent(D*& field, D* handler, bool add)
{
    rt::Delegate* result = add ? rt::DelegateCombine(field, handler) : rt::DelegateRemove(field, handler);
    if (result != nullptr && rt::ObjectGetClass(result) != rt::ClassOf<D>())
        rt::RaiseInvalidCastException(rt::ObjectGetClass(result), rt::ClassOf<D>());
    field = static_cast<D*>(result);
}
} // namespace TorvoEngine
