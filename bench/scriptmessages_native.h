#pragma once
// A C++ behaviour behind a virtual call whose override lives in another file (see
// scriptmessages_native.cpp).
#include <cstdint>
#include <memory>

namespace scriptmessages_native
{
struct Base
{
    virtual ~Base() = default;
    virtual void Update() = 0;
};
std::unique_ptr<Base> MakeCounter();
} // namespace scriptmessages_native
