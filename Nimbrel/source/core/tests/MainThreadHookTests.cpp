#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/Services.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

class PostingService : public hxn::core::AsyncServiceBase
{
public:
    PostingService() : AsyncServiceBase(false) {}
    ~PostingService() override { stopThread(); }
};

// What one pump runs of the callables two services posted: in post order across both services and
// whatever the size of their captures (small ones made inside the queue entry, large ones on the heap),
// without those of a service whose hooks were removed before the pump, and again those it posts after.
TEST(MainThreadHook, PumpRunsPostsInOrderAndSkipsRemovedOwners)
{
    struct Post
    {
        int service; // 0 or 1
        bool large;  // a capture too big to be held inline
    };
    struct Case
    {
        const char* name;
        std::vector<Post> posts;
        int removedBeforePump; // -1: none
        std::string expected;
    };
    const Case cases[] = {
        {"one service, small", {{0, false}, {0, false}, {0, false}}, -1, "a0 a1 a2"},
        {"two services interleaved", {{0, false}, {1, true}, {0, true}, {1, false}}, -1, "a0 b1 a2 b3"},
        {"first removed", {{0, false}, {1, false}, {0, true}, {1, true}}, 0, "b1 b3"},
        {"second removed", {{1, true}, {0, false}, {1, false}}, 1, "a1"},
    };
    for (const Case& c : cases)
    {
        PostingService services[2];
        std::string ran;
        auto post = [&](int index, int service, bool large)
        {
            if (large)
            {
                const std::string name = std::string(1, char('a' + service)) + std::to_string(index);
                std::array<char, 200> padding{};
                padding[0] = 'x';
                services[service].postEvent(
                    [&ran, name, padding]
                    {
                        if (padding[0] == 'x')
                            ran += (ran.empty() ? "" : " ") + name;
                    });
            }
            else // a capture of 16 bytes: made in place in the queue's entry
                services[service].postEvent(
                    [&ran, index, service] {
                        ran += (ran.empty() ? "" : " ") + std::string(1, char('a' + service)) +
                               std::to_string(index);
                    });
        };
        for (size_t i = 0; i < c.posts.size(); ++i)
            post(int(i), c.posts[i].service, c.posts[i].large);
        if (c.removedBeforePump >= 0)
            hxn::core::uninstallHooks(&services[c.removedBeforePump]);
        hxn::Services::update();
        EXPECT_EQ(ran, c.expected) << c.name;

        // A removed service that posts again is heard again, after the others still queued.
        ran.clear();
        for (int s = 0; s < 2; ++s)
            post(10 + s, s, s == 1);
        hxn::Services::update();
        EXPECT_EQ(ran, "a10 b11") << c.name;
    }
}

} // namespace
