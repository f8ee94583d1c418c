// The map carousel on the player's engine, laid out by hand (its object asleep, so no scene loader or
// camera is needed): the flip between its two lists and the row's stop past its first item.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/map/MapCarousel.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

// Two lists of three items under the pivot and no leading items.
class MapCarouselRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        UserSettings::s_store = nullptr; // a settings store of its own, not an earlier test's
        TE::GameObject* holder = Make("Map");
        holder->SetActive(false);
        m_carousel = holder->AddComponent<MapCarousel>();
        m_carousel->m_pivot = Make("Pivot");
        for (auto* list : {m_carousel->m_firstItems, m_carousel->m_secondItems})
            for (int32_t i = 0; i < 3; ++i)
            {
                TE::GameObject* item = Make("Item");
                item->get_transform()->SetParent(m_carousel->m_pivot->get_transform(), false);
                item->SetActive(list == m_carousel->m_firstItems);
                list->Add(item);
            }
        m_carousel->m_laidOut = true;
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        m_world.reset();
        UserSettings::s_store = nullptr;
    }
    TE::GameObject* Make(const char* name)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        return m_made.back();
    }
    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
    MapCarousel* m_carousel = nullptr;
};

// SetFlip(0) already shows the second list (0 counts as non-negative): the selection moves to the same
// index of the other list, the flag is saved and only the shown list's items stay active; a negative
// position brings the first list back, the last item giving way to item n - 2.
TEST_F(MapCarouselRun, FlipZeroShowsTheSecondListAndTheSelectionKeepsItsIndex)
{
    MapCarousel* c = m_carousel;
    rt::String* key = rt::StringNew(MapCarousel::kShownListKey);
    c->SetSelected(c->m_firstItems->get_Item(1));
    c->SetFlip(0.0f);
    EXPECT_TRUE(c->get_IsSecondListShown());
    EXPECT_EQ(c->m_selected, c->m_secondItems->get_Item(1));
    EXPECT_TRUE(UserSettings::GetBool(key, false));
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(c->m_firstItems->get_Item(i)->get_activeSelf()) << i;
        EXPECT_TRUE(c->m_secondItems->get_Item(i)->get_activeSelf()) << i;
    }
    c->SetSelected(c->m_secondItems->get_Item(2));
    c->SetFlip(-0.5f);
    EXPECT_FALSE(c->get_IsSecondListShown());
    EXPECT_EQ(c->m_selected, c->m_firstItems->get_Item(1));
    EXPECT_FALSE(UserSettings::GetBool(key, true));
    EXPECT_TRUE(c->m_firstItems->get_Item(0)->get_activeSelf());
    EXPECT_FALSE(c->m_secondItems->get_Item(0)->get_activeSelf());
}

// Pulled right past the first item by more than the overscroll, the row stops: the first item is
// selected and the speed dropped; inside the bound the row moves by the step.
TEST_F(MapCarouselRun, PulledPastTheFirstItemTheRowStopsOnIt)
{
    MapCarousel* c = m_carousel;
    TE::Transform* pivot = c->m_pivot->get_transform();
    pivot->set_localPosition(TE::Vector3{c->m_overscroll + 0.5f, 0, 0});
    c->m_velocity = 4.0f;
    c->SetSelected(c->m_firstItems->get_Item(1));
    c->Scroll(false, 1.0f);
    EXPECT_EQ(c->m_selected, c->m_firstItems->get_Item(0));
    EXPECT_EQ(c->m_velocity, 0.0f);
    EXPECT_FLOAT_EQ(pivot->get_localPosition().x, c->m_overscroll + 0.5f);
    pivot->set_localPosition(TE::Vector3{0, 0, 0});
    c->Scroll(false, 1.0f);
    EXPECT_FLOAT_EQ(pivot->get_localPosition().x, 1.0f);
}
} // namespace
