// The platform filter and the message relay.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/SceneComponents.h"

namespace
{
// Modes 0 and 1 remove the object and modes 2 and 3 leave it. The keep flag overrides removal, as
// the last two rows show for modes 0 and 1.
TEST(SceneComponents, TheFilterRemovesByModeUnlessKept)
{
    const struct
    {
        int32_t mode;
        bool keep;
        bool removed;
    } cases[] = {{0, false, true},  {1, false, true}, {2, false, false},
                 {3, false, false}, {0, true, false}, {1, true, false}};
    for (const auto& c : cases)
    {
        gametest::ResetEngine();
        gametest::InstallBuildConfig();
        auto* filter = gametest::Create<PlatformVariantFilter>();
        filter->m_mode = c.mode;
        filter->m_keep = c.keep;
        filter->Start();
        // The message prints the mode and then the flag as digits, so a failure of the row with
        // mode 1 and keep set ends in "11".
        EXPECT_EQ(TorvoEngine::Object::RtIsNull(filter->get_gameObject()), c.removed) << c.mode << c.keep;
    }
    gametest::ResetEngine();
}

TEST(SceneComponents, TheRelayBroadcastsToTheNamedObjectAndItself)
{
    gametest::ResetEngine();
    auto* relay = gametest::Create<MessageRelay>();
    gametest::Place(relay, "Button", nullptr);
    // No object has the target name yet, so only the relay's own message is expected.
    relay->Relay();
    EXPECT_EQ(gametest::Broadcasts(),
              std::vector<std::string>{std::string("Button: ") + game::kRelayOwnMessage});
    // Emptied so the next comparison sees the second Relay call alone. That comparison also fixes
    // the order: the named target first, then the relay's own object.
    gametest::Broadcasts().clear();
    auto* target = gametest::Create<MessageRelay>();
    gametest::Place(target, game::kRelayTargetName, nullptr);
    relay->Relay();
    EXPECT_EQ(
        gametest::Broadcasts(),
        (std::vector<std::string>{std::string(game::kRelayTargetName) + ": " + game::kRelayTargetMessage,
                                  std::string("Button: ") + game::kRelayOwnMessage}));
    gametest::ResetEngine();
}
} // namespace
