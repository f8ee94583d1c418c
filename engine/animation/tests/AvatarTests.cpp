// The avatar asset: made by its class, it holds the constant a test gives it, tells its users when that
// changes and when it goes away; its stored form carries a humanoid through a file and back, and damaged
// stored data leaves it without a constant, with one line saying why.
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/animation/tests/HumanTestBlob.h"
#include "engine/meshes/tests/RecordStreams.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace avatar_test
{
TEST(AvatarTest, AReferenceResolvesAndUsersHearOfChanges)
{
    Avatar* avatar = CreateObjectOfClass<Avatar>();
    ASSERT_NE(avatar, nullptr);
    avatar->SetName("Hero");
    const PPtr<Avatar> reference(avatar);
    EXPECT_EQ(static_cast<Avatar*>(reference), avatar);
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);

    // The avatar keeps the address it is given, as the check below shows, so the constant is a
    // local that outlives the avatar.
    kinemor::AvatarConstant constant;
    // Stands for a user of the avatar. Its count of 1 after the change shows that setting a
    // constant does not unlink users, and 0 after the destruction that the link is taken out of
    // this side's list too.
    DependentList users(nullptr);
    DependentList::LinkBothWays(avatar->GetUsers(), users);
    avatar->SetAvatarConstant(&constant);
    EXPECT_EQ(avatar->GetAvatarConstant(), &constant);
    EXPECT_EQ(users.GetCount(), 1);
    DestroyObject(avatar);
    // Its destruction dissolved the link.
    EXPECT_EQ(users.GetCount(), 0);
    // A reference to a destroyed object resolves to null instead of handing out the old address.
    EXPECT_EQ(static_cast<Avatar*>(reference), nullptr);
}

// A humanoid with fingers, its avatar constant made over the test blob's skeleton with root motion on the
// hips.
struct Humanoid
{
    kinemor::testing::HumanTestBlob blob{true};
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    kinemor::AvatarConstant* constant = nullptr;

    Humanoid()
    {
        // Values that the file test looks for after loading. 0.5 and 0.125 are exact in binary, so
        // it can compare them with EXPECT_EQ.
        blob.human->m_ArmTwist = 0.5f;
        blob.human->m_FeetSpacing = 0.125f;
        blob.human->m_HasTDoF = true;
        kinemor::xform hips;
        hips.t = {0.0f, 1.0f, 0.0f};
        // The avatar and its human share the blob's skeleton and default pose. The 1 and hips come
        // back as m_RootMotionBoneIndex and m_RootMotionBoneX, whose height of 1 the file test
        // checks.
        constant = kinemor::CreateAvatarConstant(blob.skeleton(), blob.defaultPose(), blob.defaultPose(),
                                                 blob.human, nullptr, 1, hips, heap);
    }
    // The body runs before the members are destroyed, so the heap and the blob still exist while
    // the constant is freed.
    ~Humanoid() { kinemor::DestroyAvatarConstant(constant, heap); }
};

// Takes one constant the whole way: SetAvatarConstant hands it to the first avatar, WriteRecord
// turns that into bytes, ReadRecord fills a second avatar from them, and AfterLoad makes that
// avatar's constant, which is then compared with the source.
TEST(AvatarTest, AHumanoidGoesThroughAFileAndComesBackWhole)
{
    Humanoid humanoid;
    ASSERT_NE(humanoid.constant, nullptr);
    Avatar* written = CreateObjectOfClass<Avatar>();
    written->SetAvatarConstant(humanoid.constant);
    const dynamic_array<uint8_t> bytes = record_streams::WriteRecord(*written);

    Avatar* read = CreateObjectOfClass<Avatar>();
    // Reading must use up exactly the bytes written. A field that only one side handles would
    // shift everything after it and show here as a different length.
    EXPECT_EQ(record_streams::ReadRecord(*read, bytes), bytes.size());
    // Linked before AfterLoad, so that the count checked further down covers the moment the new
    // constant is put in place.
    DependentList users(nullptr);
    DependentList::LinkBothWays(read->GetUsers(), users);
    read->AfterLoad(0);
    const kinemor::AvatarConstant* c = read->GetAvatarConstant();
    ASSERT_NE(c, nullptr);
    const kinemor::AvatarConstant& o = *humanoid.constant;

    const kinemor::Skeleton* skeleton = c->m_AvatarSkeleton;
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->m_NodeCount, o.m_AvatarSkeleton->m_NodeCount);
    ASSERT_EQ(skeleton->m_AxesCount, o.m_AvatarSkeleton->m_AxesCount);
    // The node counts were asserted equal above, so the loaded count is also a valid bound for the
    // source's arrays.
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
    {
        EXPECT_EQ(skeleton->m_IDs.Get()[i], o.m_AvatarSkeleton->m_IDs.Get()[i]) << i;
        EXPECT_EQ(skeleton->Node(int32_t(i)).m_ParentIndex,
                  o.m_AvatarSkeleton->Node(int32_t(i)).m_ParentIndex);
        EXPECT_EQ(c->m_DefaultPose->m_X.data.Get()[i].t.y, o.m_DefaultPose->m_X.data.Get()[i].t.y) << i;
    }
    EXPECT_EQ(skeleton->Axes(3).m_Length, o.m_AvatarSkeleton->Axes(3).m_Length);
    EXPECT_EQ(skeleton->Axes(3).m_MinLimit.x, -1.0f);

    const kinemor::HumanConstant* human = c->m_Human;
    ASSERT_NE(human, nullptr);
    EXPECT_TRUE(kinemor::IsHumanConstantValid(human));
    for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
        EXPECT_EQ(human->m_HumanBoneIndex[b], o.m_Human->m_HumanBoneIndex[b]) << b;
    // An assertion that stops the test, because the loop after it reads through m_RightHand.
    ASSERT_TRUE(human->m_HasLeftHand && human->m_HasRightHand);
    for (int f = 0; f < kinemor::kHandBoneCount; ++f)
        EXPECT_EQ(human->m_RightHand.Get()->m_HandBoneIndex[f],
                  o.m_Human->m_RightHand.Get()->m_HandBoneIndex[f]);
    EXPECT_EQ(human->m_ArmTwist, 0.5f);
    EXPECT_EQ(human->m_FeetSpacing, 0.125f);
    EXPECT_TRUE(human->m_HasTDoF);
    // The maps between the skeletons are made again, as the evaluation reads them.
    ASSERT_EQ(c->m_HumanSkeletonIndexCount, o.m_HumanSkeletonIndexCount);
    for (uint32_t i = 0; i < c->m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(c->m_HumanSkeletonIndexArray[i], o.m_HumanSkeletonIndexArray[i]) << i;
    EXPECT_EQ(c->m_RootMotionBoneIndex, 1);
    EXPECT_EQ(c->m_RootMotionBoneX.t.y, 1.0f);
    EXPECT_EQ(users.GetCount(), 1) << "the users stay linked across the new constant";

    // The type tree names the stored records in order.
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        read->TransferTypeTree(writer);
    }
    std::string names;
    // Joins the top-level fields as name:type in tree order, so one comparison catches a missing,
    // renamed, retyped or reordered record.
    for (TypeTreeIterator node = tree.Root().FirstChild(); !node.IsNull(); node = node.Next())
        names += std::string(node.Name()) + ":" + node.Type() + " ";
    EXPECT_EQ(names, "m_Name:string m_Avatar:AvatarConstant ");
    std::string avatarFields;
    // The second top-level node is m_Avatar, and its children are the stored avatar's fields. The
    // index maps between the skeletons are not among them, which is why loading has to make them
    // again.
    for (TypeTreeIterator node = tree.Root().FirstChild().Next().FirstChild(); !node.IsNull();
         node = node.Next())
        avatarFields += std::string(node.Name()) + " ";
    EXPECT_EQ(avatarFields, "m_AvatarSkeleton m_AvatarSkeletonPose m_DefaultPose m_IsHuman m_Human "
                            "m_RootMotionBoneIndex m_RootMotionBoneX ");
    // Both avatars go before humanoid does, since its destructor frees the constant that was given
    // to the written one.
    DestroyObject(read);
    DestroyObject(written);
}

// SetStoredForm takes the place of reading a file, so each case can damage one part of a good form
// and run AfterLoad on it. The avatar must end with a null constant and exactly one log line that
// gives its name and the reason.
TEST(AvatarTest, DamagedStoredDataLeavesTheAvatarWithoutAConstant)
{
    Humanoid humanoid;
    const StoredAvatar good = StoreAvatarConstant(*humanoid.constant);
    struct Case
    {
        const char* name;
        std::function<void(StoredAvatar&)> damage;
        // A piece of text the log line must contain, so a form refused for some other reason than
        // the intended one fails the case.
        const char* why;
    };
    // A parent's index must be lower than its child's, which node 2 breaks by naming 5. The
    // indices 999, 4000 and 1000 lie past what they point into, and each pop_back leaves a list
    // one entry short of the count it has to match. The joint-frame case expects a longer piece of
    // the wording than the parent case does.
    const Case cases[] = {
        {"an ID short", [](StoredAvatar& a) { a.m_AvatarSkeleton.m_ID.pop_back(); }, "node IDs for"},
        {"a parent after its child", [](StoredAvatar& a) { a.m_AvatarSkeleton.m_Node[2].m_ParentId = 5; },
         "names a parent that does not come before it"},
        {"a joint frame it lacks", [](StoredAvatar& a) { a.m_AvatarSkeleton.m_Node[2].m_AxesId = 999; },
         "names a parent that does not come before it or a joint frame"},
        {"a pose short", [](StoredAvatar& a) { a.m_DefaultPose.m_X.pop_back(); }, "the default pose has"},
        {"a bone past the skeleton", [](StoredAvatar& a) { a.m_Human.m_HumanBoneIndex[3] = 4000; },
         "names no node of its skeleton"},
        {"a bone list short", [](StoredAvatar& a) { a.m_Human.m_HumanBoneMass.pop_back(); },
         "not one node and one mass"},
        {"a hand of 14 fingers", [](StoredAvatar& a) { a.m_Human.m_LeftHand.pop_back(); }, "finger nodes"},
        {"a root-motion bone past the avatar", [](StoredAvatar& a) { a.m_RootMotionBoneIndex = 1000; },
         "root-motion bone 1000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage from one does not carry over into the next.
        StoredAvatar damaged = good;
        c.damage(damaged);
        Avatar* avatar = CreateObjectOfClass<Avatar>();
        avatar->SetName("Hero");
        avatar->SetStoredForm(damaged);
        // Capture starts after the avatar is created, named and filled, so the single entry
        // expected comes from AfterLoad.
        objects_test::LogCapture log;
        avatar->AfterLoad(0);
        EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        // rfind with a start of 0 can match only at the front, so a result of 0 means the message
        // begins with this text.
        EXPECT_EQ(log.Entries()[0].message.rfind("The avatar Hero has damaged data: ", 0), 0u);
        EXPECT_NE(log.Entries()[0].message.find(c.why), std::string::npos) << log.Entries()[0].message;
        DestroyObject(avatar);
    }
    // The undamaged form builds; an empty one makes no constant and says nothing.
    Avatar* avatar = CreateObjectOfClass<Avatar>();
    // The control for the loop above: the same form loads when nothing is damaged, so the failures
    // there come from the damage.
    avatar->SetStoredForm(good);
    avatar->AfterLoad(0);
    EXPECT_NE(avatar->GetAvatarConstant(), nullptr);
    DestroyObject(avatar);
    objects_test::LogCapture log;
    // SetStoredForm is not called, so AfterLoad meets a default stored form. That counts as an
    // avatar with no data, not as damage, and must stay silent.
    Avatar* empty = CreateObjectOfClass<Avatar>();
    empty->AfterLoad(0);
    EXPECT_EQ(empty->GetAvatarConstant(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    DestroyObject(empty);
}
} // namespace avatar_test

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}
