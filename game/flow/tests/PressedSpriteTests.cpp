// A drawn button's pressed look: the touch events its PressButton reports swap every sprite of the button
// that has a "-pressed" drawing to it and back, and leave the others (and a drawing the screen changed
// meanwhile) as they are.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/Transform.h"
#include "game/flow/PressButton.h"
#include "game/flow/PressedSprite.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;

std::string Id(ScreenRelativeSprite* sprite)
{
    return rt::StringToUtf8(sprite->m_spriteId);
}

// A button (PressButton, its sprite and the swap) with a child icon, both awake.
struct DrawnButton
{
    PressButton* button;
    ScreenRelativeSprite* face;
    ScreenRelativeSprite* icon;
    PressedSprite* swap;

    DrawnButton(const char* faceId, const char* iconId)
    {
        rt::Object* pressType = rt::ClassGetTypeObject(rt::ClassFromName("", "PressButton"));
        rt::Object* spriteType = rt::ClassGetTypeObject(rt::ClassFromName("", "ScreenRelativeSprite"));
        swap = MakeInactive<PressedSprite>("Button", {pressType, spriteType});
        TE::GameObject* go = swap->get_gameObject();
        button = go->GetComponent<PressButton>();
        face = go->GetComponent<ScreenRelativeSprite>();
        face->m_spriteId = S(faceId);
        icon = MakeInactive<ScreenRelativeSprite>("Icon");
        icon->m_spriteId = S(iconId);
        icon->get_transform()->SetParent(go->get_transform(), false);
        icon->get_gameObject()->SetActive(true);
        go->SetActive(true);
    }
};

TEST(PressedSprite, TouchEventsSwapTheDrawingsThatHaveAPressedForm)
{
    SharedLookupTable* table = MakeTable({Plain("button-green", 160, 64, 0.0f, 0.0f, 0.5f, 0.25f),
                                          Plain("button-green-pressed", 160, 64, 0.5f, 0.0f, 0.5f, 0.25f),
                                          Plain("icon-sound", 64, 64, 0.0f, 0.5f, 0.25f, 0.25f),
                                          Plain("icon-sound-pressed", 64, 64, 0.25f, 0.5f, 0.25f, 0.25f),
                                          Plain("star", 64, 64, 0.5f, 0.5f, 0.25f, 0.25f)});
    ASSERT_NE(table, nullptr);
    DrawnButton b("button-green", "icon-sound");
    ASSERT_TRUE(TE::Object::op_Implicit(b.button));
    TE::Mesh* faceMesh = b.face->get_Mesh();
    struct Step
    {
        const char* event;
        int32_t type;
        const char* face;
        const char* icon;
        float faceU; // the face mesh's first UV
    };
    const Step steps[] = {
        {"down", PressButton::kDown, "button-green-pressed", "icon-sound-pressed", 0.5f},
        {"held", PressButton::kHeld, "button-green-pressed", "icon-sound-pressed", 0.5f},
        {"the finger leaves", PressButton::kCancel, "button-green", "icon-sound", 0.0f},
        {"back onto the button", PressButton::kBackOn, "button-green-pressed", "icon-sound-pressed", 0.5f},
        {"a second down while pressed", PressButton::kDown, "button-green-pressed", "icon-sound-pressed", 0.5f},
        {"up", PressButton::kUp, "button-green", "icon-sound", 0.0f},
        {"a second up", PressButton::kUp, "button-green", "icon-sound", 0.0f},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.event);
        b.button->OnInput(s.type, nullptr);
        EXPECT_EQ(Id(b.face), s.face);
        EXPECT_EQ(Id(b.icon), s.icon);
        EXPECT_FLOAT_EQ(UVs(b.face->get_Mesh())[0].x, s.faceU);
        // Same size: the swap writes the UVs of the mesh it has.
        EXPECT_EQ(b.face->get_Mesh(), faceMesh);
    }

    // A drawing without a pressed form stays; one the screen changed while pressed keeps the change.
    DrawnButton plain("star", "icon-sound");
    plain.button->OnInput(PressButton::kDown, nullptr);
    EXPECT_EQ(Id(plain.face), "star");
    EXPECT_EQ(Id(plain.icon), "icon-sound-pressed");
    plain.icon->SetSprite(table->TryGet(S("star")), false); // e.g. a mute switch
    plain.button->OnInput(PressButton::kUp, nullptr);
    EXPECT_EQ(Id(plain.icon), "star");
    EXPECT_FALSE(plain.swap->get_IsShowingPressed());

    // A button hidden while held comes back in its rest drawing.
    b.button->OnInput(PressButton::kDown, nullptr);
    ASSERT_EQ(Id(b.face), "button-green-pressed");
    b.swap->get_gameObject()->SetActive(false);
    EXPECT_EQ(Id(b.face), "button-green");
    EXPECT_EQ(Id(b.icon), "icon-sound");
}
} // namespace
