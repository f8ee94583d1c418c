// Reference remapping of script fields, with and without write-back.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/PPtrRemapper.h"

namespace ftest
{
namespace
{
// Runs PPtrRemapper over a script object's fields and checks which references change and which
// stay. Each test builds a Fixture whose set references all point at texture a, enters one
// replacement for a's ID in MapIDs, and calls Remap, which passes the object to
// TransferScriptFields. GenerateInstanceID is then asked about the references found; it records
// each request and returns an ID without an entry unchanged. The map must be filled before Remap
// runs, because the lookups happen during that call.
class MapIDs : public GenerateIDFunctor
{
public:
    std::map<int32_t, int32_t> map;
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t GenerateInstanceID(int32_t id, TransferMetaFlags flags) override
    {
        seen.emplace_back(id, flags);
        auto it = map.find(id);
        return it != map.end() ? it->second : id;
    }
};

void Remap(rt::Object* object, GenerateIDFunctor& functor, bool writeBack)
{
    PPtrRemapper remapper(0, writeBack, &functor);
    TransferScriptFields(remapper, scripting_detail::O(object),
                         scripting_detail::C(rt::ObjectGetClass(object)), nullptr);
}

struct Fixture
{
    int32_t idA = 0, idB = 0, idFont = 0;
    Texture* a = NewTexture(&idA);
    Texture* b = NewTexture(&idB);
    Font* font = NewFont(&idFont);
    Refs* refs = NewScript<Refs>();
    Fixture()
    {
        refs->tex = a;
        // Slot 1 stays null, so the remap also meets an empty reference between two set ones; it
        // counts among the seven requests in the write-back test.
        refs->texs = rt::NewArray<Texture*>(3);
        (*refs->texs)[0] = a;
        (*refs->texs)[2] = a;
        refs->texList = rt::NewObject<rt::List<Texture*>>();
        refs->texList->Add(a);
        refs->holders = rt::NewArray<RefHolder*>(1);
        (*refs->holders)[0] = rt::NewObject<RefHolder>();
        (*refs->holders)[0]->t = a;
    }
};
} // namespace

TEST(FieldRemap, WriteBackReplacesEveryReference)
{
    Fixture f;
    MapIDs functor;
    functor.map[f.idA] = f.idB;
    Remap(f.refs, functor, true);
    EXPECT_EQ(f.refs->tex, f.b);
    EXPECT_EQ((*f.refs->texs)[0], f.b);
    EXPECT_EQ((*f.refs->texs)[1], nullptr);
    EXPECT_EQ((*f.refs->texs)[2], f.b);
    EXPECT_EQ((*f.refs->texList->m_items)[0], f.b);
    EXPECT_EQ((*f.refs->holders)[0]->t, f.b);
    ASSERT_NE(f.refs->holder, nullptr);    // a null serializable-class field receives a new object
    ASSERT_NE(f.refs->nullArray, nullptr); // a null reference array becomes an empty one
    EXPECT_EQ(rt::ArrayGetLength(f.refs->nullArray), 0);
    // Every reference was seen with the script-field meta flag; ints were never visited.
    for (const auto& entry : functor.seen)
        EXPECT_EQ(entry.second & 0x800u, 0x800u);
    EXPECT_EQ(functor.seen.size(), 7u); // tex, 3 array slots, 1 list item, holder.t, holders[0].t
}

TEST(FieldRemap, WithoutWriteBackReferencesStay)
{
    Fixture f;
    MapIDs functor;
    functor.map[f.idA] = f.idB;
    Remap(f.refs, functor, false);
    EXPECT_EQ(f.refs->tex, f.a);
    EXPECT_EQ((*f.refs->texs)[0], f.a);
    EXPECT_EQ((*f.refs->holders)[0]->t, f.a);
    // The two null fields differ here: the reference array stays null without write-back, while
    // the serializable-class field still receives a new object.
    EXPECT_EQ(f.refs->nullArray, nullptr);
    EXPECT_NE(f.refs->holder, nullptr);
}

TEST(FieldRemap, RemappedToAnotherClassStoresNull)
{
    Fixture f;
    MapIDs functor;
    // The new ID belongs to a real object, but a Font cannot go into a Texture field, so null is
    // stored instead of keeping a.
    functor.map[f.idA] = f.idFont;
    Remap(f.refs, functor, true);
    EXPECT_EQ(f.refs->tex, nullptr);
    EXPECT_EQ((*f.refs->texs)[0], nullptr);
    EXPECT_EQ((*f.refs->texList->m_items)[0], nullptr);
    EXPECT_EQ((*f.refs->holders)[0]->t, nullptr);
}
} // namespace ftest
