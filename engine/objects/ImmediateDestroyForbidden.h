#pragma once
// Forbids immediate destruction while it lives (scripts called from physics or animation may not destroy
// objects at once) and restores the previous setting after, so a nested dispatch leaves it set.
#include "engine/objects/Object.h"

class ImmediateDestroyForbidden
{
public:
    ImmediateDestroyForbidden() : m_Previous(IsImmediateDestroyDisallowed())
    {
        SetDisallowImmediateDestroy(true);
    }
    ~ImmediateDestroyForbidden() { SetDisallowImmediateDestroy(m_Previous); }
    ImmediateDestroyForbidden(const ImmediateDestroyForbidden&) = delete;
    ImmediateDestroyForbidden& operator=(const ImmediateDestroyForbidden&) = delete;

private:
    bool m_Previous;
};
