// The open-and-close box and the hint bubble on the real engine. The box: the state it starts in (hidden
// objects shown, renderers and colliders off, the partner's pivot straightened), an opening that plays
// both animations forwards and hides the list, a second toggle while the animation plays that does
// nothing, a closing that plays them backwards from their ends, the list shown again when the closing
// animation stops, and the first-opening hint (flag, UICommandEvent 26, collapse next frame) that a
// stored seen flag or the level's raised flag suppress. The bubble: the tiny scale it waits in, the body
// kept inside the view's right edge with its tail lagging 7 units, and one bubble per trigger. The canopy
// part: its drag table (limited to 60, opposing the velocity along up and right) and a closing
// transition that eases the root and flips the canopy only once the transition time has passed. The
// detached child group, the real-time animation's stop past the clip's end, and the triple animation
// trigger's two states.
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/level/LevelManager.h"
#include "game/flow/PressButton.h"
#include "game/ui/GameData.h"
#include "engine/scripting/api/input/Time.h"
#include "game/ui/HintBubble.h"
#include "game/ui/ScreenComponents.h"
#include "game/ui/ToggleBox.h"
#include "game/vehicle/parts/CanopyPart.h"

namespace screen_parts_on_engine_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Log of the command numbers received, in order. It is a global because the listener delegate
// below is built from a plain function, which cannot reach a fixture's members. SetUp empties it,
// and the hint test also empties it between its cases.
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Shared ground for the tests that need engine objects. Tests build their scene through Make,
// Animated, MakeBox and MakeLevel, then call Start, Update and similar methods by hand, so one
// call stands for one frame and nothing depends on a running player. The box and level pointers
// stay null until MakeBox or MakeLevel has run.
class ScreenPartsOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        // The handler is static and outlives a single test. A listener left over from earlier
        // would record the same event a second time, and the exact comparisons of g_commands would
        // fail.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        g_commands.clear();
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
        // The progress lives in memory for these tests (a store without a file).
        m_savedStore = GameProgress::s_store;
        // The progress store is static too, so the current one is kept in m_savedStore and put
        // back by TearDown. Flags written by a test end with its own store.
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(nullptr, false, S("test"));
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        // MakeLevel and the bubble test point these statics at objects in m_made. They are cleared
        // before those objects are destroyed, so they do not outlast them.
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_gameData = nullptr;
        GameProgress::s_store = m_savedStore;
        // Make records a parent before the children made under it, so a child may already have
        // gone with its parent when its turn comes. The conversion to bool is false for a
        // destroyed object, which is then skipped.
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
        // The clips are native engine objects that belong to no game object, so they need their
        // own list. They go last, after the animations that use them.
        for (::AnimationClip* clip : m_clips)
            DestroyObject(clip);
    }
    // Creates an object, records it for TearDown and hangs it under the parent if one is given.
    // Objects that a test gets any other way, such as bubbles made by a trigger, must be added to
    // m_made by the test.
    TE::GameObject* Make(const char* name, TE::GameObject* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(S(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->set_parent(parent->get_transform());
        return m_made.back();
    }
    // A legacy animation on the object with one clip of the name and length.
    TE::Animation* Animated(TE::GameObject* go, const char* clipName, float length)
    {
        ::AnimationClip* clip = CreateObjectOfClass<::AnimationClip>();
        clip->SetName(clipName);
        clip->SetLegacy(true);
        clip->SetSampleRate(10.0f);
        // The curve is there only to give the clip a length: its keys lie at 0 and at the wanted
        // length, so 0.5 makes a half-second clip. Its path names a child that no test creates, so
        // playing it moves nothing that a test measures.
        Vector3Curve curve;
        curve.path = "Nothing";
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
        clip->GetPositionCurves().push_back(curve);
        // The curve was pushed straight into the clip's own container, so the clip has to be told
        // of the change before it is used.
        clip->NotifyChanged();
        m_clips.push_back(clip);
        auto* animation = go->AddComponent<TE::Animation>();
        // AddClip takes the scripting object, so the native clip is passed through its wrapper.
        // The name given here is the key by which GetState and Play find the state later.
        animation->AddClip(reinterpret_cast<TE::AnimationClip*>(Scripting::GetOrCreateScriptingObject(clip)),
                           S(clipName));
        return animation;
    }
    // A box with an animated partner, an art child with a renderer and a collider, and two hidden objects.
    void MakeBox()
    {
        m_boxObject = Make("Box");
        // Inactive while it is put together, so the box does not become active before its partner
        // and its hidden list are filled in. The last line of this method activates it.
        m_boxObject->SetActive(false);
        m_boxAnimation = Animated(m_boxObject, ToggleBox::kBoxState, 0.5f);
        m_box = m_boxObject->AddComponent<ToggleBox>();
        m_art = Make("Art", m_boxObject);
        // Away from zero on all three axes, so a collapse can be told apart: x and y must go to 0
        // while z keeps its 5.
        m_art->get_transform()->set_localPosition(Vector3{3, 4, 5});
        m_renderer = m_art->AddComponent<TE::SpriteRenderer>();
        m_collider = m_art->AddComponent<TE::BoxCollider>();
        m_partner = Make("Partner");
        // Four times as long as the box's own clip. When closing starts from the end, the two
        // states must therefore show different times, 0.5 and 2.0, and a length shared by mistake
        // would be noticed.
        m_partnerAnimation = Animated(m_partner, ToggleBox::kPartnerState, 2.0f);
        m_pivot = Make(ToggleBox::kPartnerChild, m_partner);
        // Turned 40 degrees about z, which gives the rotation a w of cos 20, about 0.94. The test
        // for a straightened pivot wants w near 1 and so cannot pass unless the turn is taken out.
        m_pivot->get_transform()->set_rotation(TE::Quaternion::Euler(Vector3{0, 0, 40}));
        m_box->m_partner = m_partner;
        for (const char* name : {"LabelA", "LabelB"})
        {
            m_hidden.push_back(Make(name));
            m_box->m_hiddenWhileOpen->Add(m_hidden.back());
        }
        m_boxObject->SetActive(true);
    }
    // Sets up a level whose hint flag has the given value and makes it the current one. The box
    // has no level to hint in until this has run. A second call replaces the current level.
    void MakeLevel(bool flagRaised)
    {
        TE::GameObject* holder = Make("Level");
        holder->SetActive(false); // the level's own start-up does not run
        m_level = holder->AddComponent<LevelManager>();
        m_level->m_boxHintShown = flagRaised;
        GameBehaviour::s_levelController = m_level;
    }
    TE::AnimationState* BoxState() { return m_boxAnimation->GetState(S(ToggleBox::kBoxState)); }
    TE::AnimationState* PartnerState() { return m_partnerAnimation->GetState(S(ToggleBox::kPartnerState)); }
    // Returns true when all the hidden objects are active and false when none is; a mixture fails
    // the test. With an empty list both flags stay true and the result is true, so MakeBox must
    // come first.
    bool HiddenShown()
    {
        bool all = true, none = true;
        for (TE::GameObject* go : m_hidden)
        {
            all = all && go->get_activeSelf();
            none = none && !go->get_activeSelf();
        }
        EXPECT_TRUE(all || none) << "the hidden objects go together";
        return all;
    }
    // Takes the place of waiting for the clips to run out. The box does not react to this by
    // itself: the next Update has to notice that nothing is playing any more. Needs MakeBox, which
    // sets both pointers.
    void EndAnimations()
    {
        m_boxAnimation->Stop();
        m_partnerAnimation->Stop();
    }

    rt::Frame m_frame;
    SecureKeyValueStore* m_savedStore = nullptr;
    std::vector<TE::GameObject*> m_made;
    std::vector<::AnimationClip*> m_clips;
    TE::GameObject* m_boxObject = nullptr;
    TE::GameObject* m_art = nullptr;
    TE::GameObject* m_partner = nullptr;
    TE::GameObject* m_pivot = nullptr;
    TE::Animation* m_boxAnimation = nullptr;
    TE::Animation* m_partnerAnimation = nullptr;
    TE::SpriteRenderer* m_renderer = nullptr;
    TE::BoxCollider* m_collider = nullptr;
    ToggleBox* m_box = nullptr;
    LevelManager* m_level = nullptr;
    std::vector<TE::GameObject*> m_hidden;
};

TEST_F(ScreenPartsOnEngine, TheBoxOpensAndClosesWithBothAnimationsAndHidesItsListWhileOpen)
{
    MakeBox();
    m_box->Start();
    EXPECT_FALSE(m_box->get_IsOpen());
    EXPECT_TRUE(HiddenShown());
    EXPECT_FALSE(m_renderer->get_enabled());
    EXPECT_FALSE(m_collider->get_enabled());
    EXPECT_NEAR(m_pivot->get_transform()->get_rotation().w, 1.0f, 1e-5f) << "the pivot is straightened";

    m_box->Toggle();
    EXPECT_TRUE(m_box->get_IsOpen());
    EXPECT_FALSE(HiddenShown());
    EXPECT_TRUE(m_renderer->get_enabled());
    EXPECT_TRUE(m_collider->get_enabled());
    EXPECT_TRUE(m_boxAnimation->get_isPlaying());
    EXPECT_TRUE(m_partnerAnimation->get_isPlaying());
    EXPECT_EQ(BoxState()->get_time(), 0.0f) << "opening plays forwards from the start";
    m_box->Toggle();
    EXPECT_TRUE(m_box->get_IsOpen()) << "a second toggle while the animation plays is ignored";

    EndAnimations();
    // The animation has stopped, but after an opening. This Update must tell that apart from the
    // end of a closing, which is the case that shows the list again.
    m_box->Update();
    EXPECT_FALSE(HiddenShown()) << "an opening that ends keeps the list hidden";
    m_box->Toggle();
    EXPECT_FALSE(m_box->get_IsOpen());
    EXPECT_FLOAT_EQ(BoxState()->get_time(), 0.5f) << "closing plays backwards from the end";
    EXPECT_FLOAT_EQ(PartnerState()->get_time(), 2.0f);
    // The closing animation is still playing during this Update, so the box already reports closed
    // while its list is still hidden.
    m_box->Update();
    EXPECT_FALSE(HiddenShown()) << "shown only when the closing animation has stopped";
    EndAnimations();
    m_box->Update();
    EXPECT_TRUE(HiddenShown());
    EXPECT_EQ(g_commands, std::vector<int32_t>{}) << "no level: no hint";
}

TEST_F(ScreenPartsOnEngine, TheFirstOpeningInALevelHintsOnceAndCollapsesTheBoxNextFrame)
{
    struct Case
    {
        bool seenBefore;
        bool levelFlag;
        bool hints;
    };
    // The hint needs both flags down. The second case raises only the stored one and the third
    // only the level's, so each is shown to suppress the hint without help from the other.
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        // MakeBox appends to this list. Without the clearing, HiddenShown would also look at the
        // objects of the cases before, whose state has nothing to do with the present box.
        m_hidden.clear();
        // The cases share one store, so the key is written each time, false included, and does not
        // depend on what the previous case left there.
        GameProgress::SetBool(S(ToggleBox::kHintSeenKey), c.seenBefore, GameProgress::kLocal);
        g_commands.clear();
        MakeBox();
        MakeLevel(c.levelFlag);
        m_box->Start();
        m_box->Toggle();
        // Traced through the cases: the first opening raises the flag itself, the second leaves it
        // down because the hint was seen before, and the third finds it raised already.
        EXPECT_EQ(m_level->m_boxHintShown, c.hints || c.levelFlag) << "a seen hint leaves the flag alone";
        EXPECT_EQ(g_commands, c.hints ? std::vector<int32_t>{26} : std::vector<int32_t>{}) << c.seenBefore;
        m_box->Update();
        if (c.hints)
        {
            EXPECT_FALSE(m_box->get_IsOpen()) << "collapsed: reported closed";
            EXPECT_EQ(m_art->get_transform()->get_localPosition(), (Vector3{0, 0, 5}));
            EXPECT_EQ(m_art->get_transform()->get_localScale(), (Vector3{0.2f, 0.2f, 0.2f}));
            // After the collapse the box counts as closing, so the list comes back by the same way
            // as after an ordinary closing: the animation stops, then an Update sees it.
            EndAnimations();
            m_box->Update();
            EXPECT_TRUE(HiddenShown()) << "the hidden objects come back when the animation ends";
            m_box->Toggle();
            EXPECT_TRUE(m_box->get_IsOpen());
            EXPECT_EQ(g_commands, std::vector<int32_t>{26}) << "the level's flag stays raised";
        }
        else
        {
            EXPECT_TRUE(m_box->get_IsOpen());
        }
    }
}

TEST_F(ScreenPartsOnEngine, TheHintBubbleWaitsTinyKeepsInsideTheEdgeAndOneBubblePerTrigger)
{
    TE::GameObject* prefab = Make("BubblePrefab");
    prefab->SetActive(false);
    TE::GameObject* body = Make(HintBubble::kBodyName, prefab);
    // Body and tail get different resting places, so the cases below can tell which of the two was
    // moved and by how much.
    body->get_transform()->set_localPosition(Vector3{1, 2, 0});
    TE::GameObject* tail = Make(HintBubble::kTailName, prefab);
    tail->get_transform()->set_localPosition(Vector3{-1, -2, 0});
    prefab->AddComponent<HintBubble>();

    TE::GameObject* dataHolder = Make("Data");
    dataHolder->SetActive(false);
    auto* data = dataHolder->AddComponent<GameData>();
    data->m_hintBubblePrefab = prefab;
    // The trigger gets its bubble prefab through this static, so it has to be set before the first
    // ShowHint.
    GameBehaviour::s_gameData = data;

    TE::GameObject* spot = Make("Spot");
    spot->get_transform()->set_position(Vector3{20, 0, 0});
    auto* trigger = spot->AddComponent<HintTrigger>();
    trigger->ShowHint();
    HintBubble* bubble = trigger->get_Bubble();
    ASSERT_TRUE(TE::Object::op_Implicit(bubble));
    // The bubble was created by the trigger and not by Make, so it is handed to TearDown here.
    m_made.push_back(bubble->get_gameObject());
    EXPECT_EQ(rt::StringToUtf8(bubble->get_Text()), HintTrigger::kDefaultText);
    trigger->ShowHint();
    EXPECT_EQ(trigger->get_Bubble(), bubble) << "a second tap keeps the one bubble";

    bubble->Awake();
    EXPECT_EQ(bubble->get_transform()->get_localScale(), (Vector3{0.001f, 0.001f, 0.001f}));
    bubble->get_transform()->set_position(Vector3{20, 0, 0});
    // The overrun is 20 minus halfWidth. The body moves left by all of it, the tail only by what
    // exceeds the lag of 7. For 16 the overrun is 4: body x 1 - 4 = -3, tail unmoved. For 10 it is
    // 10: body 1 - 10 = -9, tail -1 - 3 = -4. For 25 the edge is not reached and both stay.
    struct Case
    {
        float halfWidth;
        Vector3 body;
        Vector3 tail;
    };
    // The body has no renderer: its right edge is the bubble's x (20).
    const Case cases[] = {
        {25.0f, {1, 2, 0}, {-1, -2, 0}},  // inside: left as it is
        {16.0f, {-3, 2, 0}, {-1, -2, 0}}, // 4 over: the body moves, the tail stays within its lag
        {10.0f, {-9, 2, 0}, {-4, -2, 0}}, // 10 over: body -10, tail -3
    };
    for (const Case& c : cases)
    {
        // Both parts go back to rest first, so a shift is measured from the resting place and does
        // not add to that of the case before.
        bubble->m_body->set_localPosition(bubble->m_bodyRestPosition);
        bubble->m_tail->set_localPosition(bubble->m_tailRestPosition);
        bubble->KeepOnScreen(c.halfWidth);
        EXPECT_EQ(bubble->m_body->get_localPosition(), c.body) << c.halfWidth;
        EXPECT_EQ(bubble->m_tail->get_localPosition(), c.tail) << c.halfWidth;
    }

    // A trigger with the hook set binds its parent's button (none on its own object) to ShowHint.
    TE::GameObject* buttonObject = Make("HintButton");
    buttonObject->SetActive(false);
    auto* button = buttonObject->AddComponent<PressButton>();
    TE::GameObject* child = Make("HintSpot", buttonObject);
    auto* hooked = child->AddComponent<HintTrigger>();
    hooked->m_hookButton = true;
    hooked->m_hintText = S("Drag the wheel here");
    // Start does the binding, so the hook flag and the text are set before it.
    hooked->Start();
    ASSERT_NE(button->get_Target(), nullptr);
    // This is the component's own switch, which can be on although its object is inactive here.
    EXPECT_TRUE(button->get_enabled());
    // Invoking the target stands for a press. A bubble with this trigger's text then proves that
    // the button leads to the ShowHint of the hooked trigger.
    button->get_Target()->Invoke();
    ASSERT_TRUE(TE::Object::op_Implicit(hooked->get_Bubble()));
    m_made.push_back(hooked->get_Bubble()->get_gameObject());
    EXPECT_EQ(rt::StringToUtf8(hooked->get_Bubble()->get_Text()), "Drag the wheel here");
}
// The velocity is split along the two axes and each part is treated by itself. Along up the drag
// is the square of the speed, along right half the square, each limited to 60 and given the
// opposite sign. So 5 up gives -25, 10 up gives 100 cut to -60, and -20 along right gives 200 cut
// to +60. For (3, 4) the parts give -16 and -4.5; the overall speed of 5 plays no role.
TEST(CanopyDrag, QuadraticAlongUpHalfAlongRightLimitedAndOpposingTheMotion)
{
    const Vector3 up{0, 1, 0}, right{1, 0, 0};
    struct Case
    {
        Vector3 velocity;
        float alongUp;
        float alongRight;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, 0.0f},      {{0, 5, 0}, -25.0f, 0.0f},  {{0, 10, 0}, -60.0f, 0.0f},
        {{0, -5, 0}, 25.0f, 0.0f},    {{6, 0, 0}, 0.0f, -18.0f},  {{-20, 0, 0}, 0.0f, 60.0f},
        {{3, 4, 0}, -16.0f, -4.5f},
    };
    for (const Case& c : cases)
    {
        // The result is not a direction in the world: its x is the force along up and its y the
        // force along right.
        const TE::Vector2 drag = CanopyPart::DragForces(c.velocity, up, right);
        EXPECT_NEAR(drag.x, c.alongUp, 1e-4f) << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(drag.y, c.alongRight, 1e-4f) << c.velocity.x << "," << c.velocity.y;
    }
    // Turned a quarter about z (up is -x): the drag still opposes the motion along the new axes.
    const TE::Vector2 turned = CanopyPart::DragForces(Vector3{-5, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0});
    // The speed along the turned up axis is (-5)(-1) = 5, so the answer equals that of the upright
    // case with velocity (0, 5, 0).
    EXPECT_NEAR(turned.x, -25.0f, 1e-4f);
}

TEST_F(ScreenPartsOnEngine, TheCanopyClosesOverItsTransitionAndFlipsOnlyAtItsEnd)
{
    TE::GameObject* part = Make("CanopyPart");
    part->SetActive(false);
    TE::GameObject* root = Make(CanopyPart::kRootName, part);
    root->get_transform()->set_localPosition(Vector3{0, 0.25f, -0.5f});
    TE::GameObject* canopy = Make(CanopyPart::kCanopyName, root);
    auto* renderer = canopy->AddComponent<TE::SpriteRenderer>();
    auto* collider = canopy->AddComponent<TE::BoxCollider>();
    auto* canopyPart = part->AddComponent<CanopyPart>();
    // The open position is taken from where the root stands now, and the closed one lies 0.3
    // lower: 0.25 - 0.3 = -0.05. The root must therefore be placed before this call.
    canopyPart->InitializeComponentBody();
    EXPECT_EQ(canopyPart->m_closedPosition, (Vector3{0, -0.05f, -0.5f}));
    EXPECT_EQ(canopyPart->m_openPosition, (Vector3{0, 0.25f, -0.5f}));
    EXPECT_TRUE(canopyPart->get_IsOpen());

    canopyPart->OnPressBody();
    EXPECT_FALSE(canopyPart->get_IsToggling()) << "a part alone on its vehicle cannot toggle";
    // The flag starts out false, which is why the press above had no effect. With it set, the same
    // press starts the transition.
    canopyPart->m_canToggle = true;
    canopyPart->OnPressBody();
    EXPECT_TRUE(canopyPart->get_IsToggling());

    canopyPart->StepTransition(0.125f); // half way: c = 0.5, d = 0.125
    TE::Transform* rootTransform = root->get_transform();
    // The expected values work out to a scale of 0.925 in x and 1.125 in y, and a height of
    // 0.04375. That is already below 0.1, the middle between open and closed, so the movement is
    // not a straight blend.
    EXPECT_NEAR(rootTransform->get_localScale().x, 0.4f * 0.125f + 0.875f, 1e-5f);
    EXPECT_NEAR(rootTransform->get_localScale().y, 1.125f, 1e-5f);
    EXPECT_NEAR(rootTransform->get_localPosition().y, 0.1f + 0.125f * -0.45f, 1e-5f);
    EXPECT_TRUE(canopyPart->get_IsOpen()) << "the drag keeps acting while it closes";
    // Two steps of 0.125 add up to exactly 0.25, since both are exact in binary. That allows a
    // test of the limit itself: the flip needs more than the transition time, and the next small
    // step supplies it.
    canopyPart->StepTransition(0.125f);
    EXPECT_TRUE(canopyPart->get_IsOpen()) << "at the transition time exactly it has not flipped yet";
    canopyPart->StepTransition(0.01f);
    EXPECT_FALSE(canopyPart->get_IsOpen());
    EXPECT_FALSE(canopyPart->get_IsToggling());
    // The clock goes back to zero with the flip, so a later transition starts from its beginning.
    EXPECT_EQ(canopyPart->m_elapsed, 0.0f);

    canopyPart->SetOpen(true);
    EXPECT_TRUE(renderer->get_enabled());
    EXPECT_FALSE(collider->get_isTrigger());
    // SetOpen applies a state at once, without a transition. Closing switches off the renderer and
    // the collider, makes the collider a trigger and puts the root exactly on the closed position,
    // whatever the easing left behind.
    canopyPart->SetOpen(false);
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_FALSE(collider->get_enabled());
    EXPECT_TRUE(collider->get_isTrigger());
    EXPECT_EQ(rootTransform->get_localPosition(), canopyPart->m_closedPosition);
}
TEST_F(ScreenPartsOnEngine, AGroupAtTheRootTakesItsChildrenOffWhileHiddenAndBackWhenShown)
{
    TE::GameObject* group = Make("Group");
    TE::GameObject* a = Make("A", group);
    TE::GameObject* b = Make("B", group);
    auto* detached = group->AddComponent<DetachedChildGroup>();
    // The hooks are called directly while the group stays active. OnDisable has to come first,
    // because OnEnable gives back the children that it took off.
    detached->OnDisable();
    EXPECT_EQ(group->get_transform()->get_childCount(), 0);
    EXPECT_FALSE(TE::Object::op_Implicit(a->get_transform()->get_parent()));
    EXPECT_EQ(group->get_hideFlags(), TE::HideFlags::HideAndDontSave);
    detached->OnEnable();
    EXPECT_EQ(group->get_hideFlags(), TE::HideFlags::None);
    ASSERT_EQ(group->get_transform()->get_childCount(), 2);
    EXPECT_EQ(b->get_transform()->get_parent(), group->get_transform());

    // Under a parent the children stay where they are.
    TE::GameObject* holder = Make("Holder");
    // From here on the group is no longer at the root, and the same OnDisable must leave both
    // children attached.
    group->get_transform()->set_parent(holder->get_transform());
    detached->OnDisable();
    EXPECT_EQ(group->get_transform()->get_childCount(), 2);
}

TEST_F(ScreenPartsOnEngine, RealtimeAnimationRunsOnItsOwnClockWhilePausedAndStopsPastTheClip)
{
    TE::GameObject* go = Make("Animated");
    TE::Animation* animation = Animated(go, "Spin", 1.0f);
    // Makes the clip of the "Spin" state the animation's default clip as well, so the length that
    // ends the run is the state's own 1.0.
    animation->set_clip(animation->GetStateClip(S("Spin")));
    auto* realtime = go->AddComponent<RealtimeAnimation>();
    realtime->m_animation = animation;
    animation->Play(S("Spin"));
    // The time scale is global. It is put back at the end, and the checks in between are all
    // EXPECTs, so a failed one does not skip that line.
    const float scale = TE::Time::get_timeScale();
    TE::Time::set_timeScale(0.0f);
    // The clock is set by hand to avoid waiting. Update may add some real time, little or none, so
    // the test asks for at least 0.4 and compares the state with the clock itself and not with a
    // fixed number.
    realtime->m_time = 0.4f;
    realtime->Update();
    EXPECT_TRUE(animation->get_isPlaying());
    EXPECT_GE(realtime->m_time, 0.4f);
    EXPECT_NEAR(animation->GetState(S("Spin"))->get_time(), realtime->m_time, 1e-6f) << "the state follows it";
    // Beyond the clip's length of 1.0, so this Update must stop the animation and set the clock
    // back to 0.
    realtime->m_time = 1.2f;
    realtime->Update();
    EXPECT_FALSE(animation->get_isPlaying()) << "past the clip's length: stopped";
    EXPECT_EQ(realtime->m_time, 0.0f);
    realtime->Update();
    EXPECT_EQ(realtime->m_time, 0.0f) << "a stopped animation is left alone";
    TE::Time::set_timeScale(scale);
}
// Counts the callbacks. Like the command log it is a global because the delegate is built from a
// plain function, and the test sets it to 0 before use.
int g_done = 0;
void OnDone()
{
    ++g_done;
}

TEST_F(ScreenPartsOnEngine, TheTripleTriggerPlaysItsThreeAnimationsOnStateZeroAndCallsBackOnOne)
{
    TE::GameObject* root = Make("Trigger");
    std::vector<TE::Animation*> animations;
    for (const char* name : {TripleAnimationTrigger::kChildA, TripleAnimationTrigger::kChildB})
        animations.push_back(Animated(Make(name, root), "Wave", 1.0f));
    // The third child sits deeper: it is found all the same.
    animations.push_back(Animated(Make(TripleAnimationTrigger::kChildC, Make("Deeper", root)), "Wave", 1.0f));
    for (TE::Animation* animation : animations)
        animation->set_clip(animation->GetStateClip(S("Wave")));
    auto* trigger = root->AddComponent<TripleAnimationTrigger>();
    // Called once all three named children exist below the root, including the one that is a level
    // further down.
    trigger->Awake();
    g_done = 0;
    trigger->set_OnDone(rt::NewDelegate<TriggerDone, &OnDone>());
    // A state that is neither 0 nor 1. The callback is already set, so a count of 0 shows that it
    // was not called, and not that it was missing.
    trigger->OnStateChanged(7);
    for (TE::Animation* animation : animations)
        EXPECT_FALSE(animation->get_isPlaying()) << "another state does nothing";
    EXPECT_EQ(g_done, 0);
    trigger->OnStateChanged(0);
    for (TE::Animation* animation : animations)
        EXPECT_TRUE(animation->get_isPlaying());
    trigger->OnStateChanged(1);
    // The count is read after both states were sent, so 1 means a single callback from the two
    // together.
    EXPECT_EQ(g_done, 1);
}
} // namespace screen_parts_on_engine_tests
