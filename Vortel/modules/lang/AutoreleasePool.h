#pragma once
// Scope of a platform autorelease pool. This platform has no such pools, so it holds nothing.
#include "Vortel/modules/lang/Object.h"

namespace lang
{

class AutoreleasePool : public Object
{
public:
    AutoreleasePool() = default;
    ~AutoreleasePool() override;
};

} // namespace lang
