// The reference counters of scriptmessages_bench in a file of their own: the pass there sees only the
// abstract base, so each call stays a real virtual call (a load of the table entry and an indirect
// call) instead of an increment the compiler inlines after guessing the one derived class.
#include "bench/scriptmessages_native.h"

namespace scriptmessages_native
{
namespace
{
struct Counter final : Base
{
    int32_t count = 0;
    void Update() override { ++count; }
};
} // namespace

std::unique_ptr<Base> MakeCounter()
{
    return std::make_unique<Counter>();
}
} // namespace scriptmessages_native
