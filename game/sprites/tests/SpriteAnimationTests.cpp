// Sprite frame animation: frame end times, one mesh per frame built once, at most one frame per update,
// queued animations, PlayNow, loops, linked animators and the started callback.
#include <gtest/gtest.h>

#include "engine/scripting/api/input/Time.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;
using Anim = SpriteAnimation::Animation;
using Frame = SpriteAnimation::Frame;

Anim* MakeAnimation(const char* name, bool loop, std::vector<std::pair<const char*, float>> frames)
{
    auto* a = rt::NewObject<Anim>(S(name));
    a->m_loop = loop;
    for (auto& [id, duration] : frames)
        a->m_frames->Add(rt::NewObject<Frame>(S(id), duration, TE::Rect{0, 0, 1, 1}));
    return a;
}

// An active sprite showing "idle" with an animator holding the given animations.
SpriteAnimation* MakeAnimator(std::vector<Anim*> animations, const char* name = "Animated")
{
    auto* sprite = MakeInactive<ScreenRelativeSprite>(name);
    sprite->m_spriteId = S("idle");
    auto* animator = sprite->get_gameObject()->AddComponent<SpriteAnimation>();
    for (Anim* a : animations)
        animator->m_animations->Add(a);
    sprite->get_gameObject()->SetActive(true); // both Awakes
    return animator;
}

std::vector<AtlasLine> Atlas()
{
    return {Plain("idle", 10, 10), Plain("a", 20, 20), Plain("b", 30, 30), Plain("c", 40, 40),
            Plain("d", 50, 50)};
}

TE::Mesh* Shown(SpriteAnimation* animator)
{
    return animator->m_meshFilter->get_sharedMesh();
}

TEST(SpriteAnimation, FramesEndAtTheirSummedDurationsAndSwapPrebuiltMeshes)
{
    MakeTable(Atlas());
    FrameTime frames;
    Anim* walk = MakeAnimation("walk", true, {{"a", 0.1f}, {"b", 0.2f}, {"c", 0.3f}});
    SpriteAnimation* animator = MakeAnimator({walk});
    ASSERT_TRUE(animator->m_initialised);
    EXPECT_FLOAT_EQ(walk->m_frames->get_Item(0)->m_endTime, 0.1f);
    EXPECT_FLOAT_EQ(walk->m_frames->get_Item(1)->m_endTime, 0.3f);
    EXPECT_FLOAT_EQ(walk->m_frames->get_Item(2)->m_endTime, 0.6f);
    TE::Mesh* meshes[3];
    for (int32_t i = 0; i < 3; ++i)
        meshes[i] = walk->m_frames->get_Item(i)->m_mesh;
    EXPECT_NE(meshes[0], meshes[1]);
    EXPECT_NE(meshes[1], meshes[2]);
    EXPECT_EQ(animator->m_sprite->m_cachedWidth, 10); // the sprite's own id is shown again
    EXPECT_EQ(rt::StringToUtf8(animator->m_sprite->m_spriteId), "idle");

    animator->Play(S("walk"));
    EXPECT_EQ(Shown(animator), meshes[0]);
    // Steps of 0.035 s: the first ones at or past 0.1, 0.3 and 0.6 s change the mesh; the loop then
    // restarts at frame 0 with the time reset.
    std::vector<int> changes;
    TE::Mesh* last = Shown(animator);
    for (int step = 1; step <= 20; ++step)
    {
        frames.Step(0.035);
        animator->Update();
        if (Shown(animator) != last)
            changes.push_back(step);
        last = Shown(animator);
    }
    EXPECT_EQ(changes, (std::vector<int>{3, 9, 18}));
    EXPECT_EQ(Shown(animator), meshes[0]);
    EXPECT_NEAR(animator->m_time, 2 * 0.035f, 1e-4f);
    EXPECT_EQ(walk->m_frames->get_Item(2)->m_mesh, meshes[2]); // nothing rebuilt while playing
}

TEST(SpriteAnimation, OneFramePerUpdateAndTheQueueStartsAtTheLastFrame)
{
    MakeTable(Atlas());
    FrameTime frames;
    Anim* a = MakeAnimation("A", false, {{"a", 0.1f}, {"b", 0.1f}});
    Anim* b = MakeAnimation("B", false, {{"c", 0.1f}});
    Anim* c = MakeAnimation("C", false, {{"d", 0.1f}});
    SpriteAnimation* animator = MakeAnimator({a, b, c});
    animator->Play(S("A"));
    frames.Step(0.5);
    animator->Update();
    EXPECT_EQ(animator->m_frameIndex, 1); // 0.5 s past a 0.1 s frame: one frame only
    animator->Play(S("C"));
    animator->Play(S("B")); // only the last name stays queued
    EXPECT_EQ(animator->m_current, a);
    EXPECT_EQ(animator->m_next, b);
    frames.Step(0.01);
    animator->Update();
    EXPECT_EQ(animator->m_current, b);
    EXPECT_EQ(Shown(animator), b->m_frames->get_Item(0)->m_mesh);
    // A non-looping animation stays on its last frame.
    frames.Step(0.2);
    animator->Update();
    animator->Update();
    EXPECT_EQ(animator->m_current, b);
    EXPECT_EQ(Shown(animator), b->m_frames->get_Item(0)->m_mesh);
    // PlayNow switches at once; an unknown name falls back to the first animation.
    animator->PlayNow(S("C"));
    EXPECT_EQ(animator->m_current, c);
    animator->PlayNow(S("nothing"));
    EXPECT_EQ(animator->m_current, a);
}

std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}
void HeardFirst(rt::String* name)
{
    Heard().push_back("1:" + rt::StringToUtf8(name));
}
void HeardSecond(rt::String* name)
{
    Heard().push_back("2:" + rt::StringToUtf8(name));
}

TEST(SpriteAnimation, LinkedAnimatorsFollowAndHandlersHearTheStart)
{
    MakeTable(Atlas());
    FrameTime frames;
    SpriteAnimation* leader = MakeAnimator({MakeAnimation("jump", false, {{"a", 0.1f}})}, "Leader");
    SpriteAnimation* same = MakeAnimator(
        {MakeAnimation("idle", false, {{"b", 0.1f}}), MakeAnimation("jump", false, {{"c", 0.1f}})}, "Same");
    SpriteAnimation* other = MakeAnimator({MakeAnimation("spin", false, {{"d", 0.1f}})}, "Other");
    leader->m_linkedAnimators = rt::NewObject<rt::List<SpriteAnimation*>>();
    leader->m_linkedAnimators->Add(same);
    leader->m_linkedAnimators->Add(other);
    same->Play(S("idle"));

    Heard().clear();
    leader->add_AnimationStarted(rt::NewDelegate<SpriteAnimation::AnimationStartedHandler, &HeardFirst>());
    leader->add_AnimationStarted(rt::NewDelegate<SpriteAnimation::AnimationStartedHandler, &HeardSecond>());
    leader->Play(S("jump"));
    EXPECT_EQ(rt::StringToUtf8(same->m_current->m_name), "jump");  // switched at once
    EXPECT_EQ(rt::StringToUtf8(other->m_current->m_name), "spin"); // lacks it: its first animation
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:jump", "2:jump"}));
}

TEST(SpriteAnimation, EmptyListsAndMissingSpritesInitialiseAsTheyCan)
{
    MakeTable(Atlas());
    SpriteAnimation* empty = MakeAnimator({});
    empty->Play(S("any"));
    EXPECT_TRUE(empty->m_initialised);
    EXPECT_EQ(empty->m_current, nullptr);
    EXPECT_EQ(empty->m_next, nullptr);

    // A frame naming a sprite the table lacks: initialisation fails and the next Play tries again.
    ConsoleLines log;
    SpriteAnimation* broken =
        MakeAnimator({MakeAnimation("x", false, {{"a", 0.1f}, {"gone", 0.1f}})}, "Broken");
    EXPECT_FALSE(broken->m_initialised);
    EXPECT_EQ(log.Count("NullReferenceException"), 1u); // logged by the engine from Awake
    EXPECT_THROW(broken->Play(S("x")), rt::ManagedException);
    broken->m_animations->get_Item(0)->m_frames->get_Item(1)->m_spriteId = S("b");
    broken->Play(S("x"));
    EXPECT_TRUE(broken->m_initialised);
    EXPECT_EQ(rt::StringToUtf8(broken->m_current->m_name), "x");

    // CopyFrom shares the animation objects and builds meshes for this animator.
    SpriteAnimation* copy = MakeAnimator({}, "Copy");
    copy->CopyFrom(broken);
    EXPECT_EQ(copy->m_animations->get_Item(0), broken->m_animations->get_Item(0));
    EXPECT_NE(copy->m_animations, broken->m_animations);
    EXPECT_TRUE(copy->m_initialised);
    EXPECT_EQ(copy->m_linkedAnimators->get_Count(), 0);
    // A frame without frames cannot start.
    SpriteAnimation* frameless = MakeAnimator({MakeAnimation("none", false, {})}, "Frameless");
    EXPECT_THROW(frameless->Play(S("none")), rt::ManagedException);
}
} // namespace
