// The vertex declaration cache: one declaration per layout whether or not it was published yet, every
// byte of the layout counts, publishing and clearing destroy nothing twice and leak nothing.
#include <gtest/gtest.h>

#include "engine/gfx/programs/tests/VertexDeclarationTestCache.h"

namespace
{
using gfx_programs_test::CountingDeclarationCache;
using gfx_programs_test::LayoutDeclaration;
using gfx_programs_test::MakeLayout;

TEST(VertexDeclarationCache, SameLayoutSameDeclarationBeforeAndAfterFlush)
{
    CountingDeclarationCache cache;
    const VertexChannelsLayout layout = MakeLayout(1);
    VertexDeclaration* first = cache.GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, first);
    // Still pending: the second request finds it there.
    EXPECT_EQ(first, cache.GetVertexDeclaration(layout));
    EXPECT_EQ(0u, cache.GetPublishedCount());

    cache.FlushPendingVertexDeclarations();
    EXPECT_EQ(1u, cache.GetPublishedCount());
    EXPECT_EQ(first, cache.GetVertexDeclaration(layout));
    EXPECT_EQ(1, cache.created.load());
    EXPECT_TRUE(static_cast<LayoutDeclaration*>(first)->layout == layout);
}

TEST(VertexDeclarationCache, EveryByteOfTheLayoutIsPartOfTheKey)
{
    CountingDeclarationCache cache;
    VertexChannelsLayout base;
    base.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* baseDeclaration = cache.GetVertexDeclaration(base);
    int expected = 1;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        for (int field = 0; field < 4; ++field)
        {
            VertexChannelsLayout changed = base;
            uint8_t* bytes = &changed.channels[c].stream;
            bytes[field] ^= 0x80;
            VertexDeclaration* d = cache.GetVertexDeclaration(changed);
            EXPECT_NE(baseDeclaration, d) << c << " " << field;
            ++expected;
            // Half of them published, half still pending when asked again.
            if ((c + field) % 2 == 0)
                cache.FlushPendingVertexDeclarations();
            EXPECT_EQ(d, cache.GetVertexDeclaration(changed)) << c << " " << field;
        }
    }
    EXPECT_EQ(expected, cache.created.load());
    EXPECT_EQ(baseDeclaration, cache.GetVertexDeclaration(base));
}

TEST(VertexDeclarationCache, FlushesMergeWithWhatWasPublished)
{
    CountingDeclarationCache cache;
    VertexDeclaration* made[12] = {};
    // Layouts arrive in an order unrelated to their byte order, across several flushes.
    for (uint32_t i = 0; i < 12; ++i)
    {
        made[i] = cache.GetVertexDeclaration(MakeLayout(i * 7 % 12));
        if (i % 4 == 3)
            cache.FlushPendingVertexDeclarations();
    }
    EXPECT_EQ(12u, cache.GetPublishedCount());
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(made[i], cache.GetVertexDeclaration(MakeLayout(i * 7 % 12))) << i;
    EXPECT_EQ(12, cache.created.load());
}

TEST(VertexDeclarationCache, ReplacedMapsAreFreedAtTheNextFlush)
{
    CountingDeclarationCache cache;
    cache.GetVertexDeclaration(MakeLayout(1));
    cache.FlushPendingVertexDeclarations();
    EXPECT_EQ(1u, cache.GetRetiredMapCount());
    // Nothing pending: the map stays, the replaced one goes.
    cache.FlushPendingVertexDeclarations();
    EXPECT_EQ(0u, cache.GetRetiredMapCount());
    EXPECT_EQ(1u, cache.GetPublishedCount());
}

TEST(VertexDeclarationCache, ClearDestroysEachDeclarationOnce)
{
    CountingDeclarationCache cache;
    VertexDeclaration* published = cache.GetVertexDeclaration(MakeLayout(1));
    cache.FlushPendingVertexDeclarations();
    cache.GetVertexDeclaration(MakeLayout(2)); // still pending when cleared
    cache.ClearVertexDeclarations();
    EXPECT_EQ(2, cache.destroyed.load());
    EXPECT_EQ(0u, cache.GetPublishedCount());
    EXPECT_EQ(0u, cache.GetRetiredMapCount());

    // After a clear the layout is made again.
    VertexDeclaration* again = cache.GetVertexDeclaration(MakeLayout(1));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3, cache.created.load());
    cache.ClearVertexDeclarations();
    cache.ClearVertexDeclarations();
    EXPECT_EQ(3, cache.destroyed.load());
    EXPECT_NE(nullptr, published);
}

TEST(VertexDeclarationCache, FailedCreationIsNotCached)
{
    CountingDeclarationCache cache;
    cache.failCreation = true;
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(MakeLayout(5)));
    cache.FlushPendingVertexDeclarations();
    EXPECT_EQ(0u, cache.GetPublishedCount());
    cache.failCreation = false;
    VertexDeclaration* d = cache.GetVertexDeclaration(MakeLayout(5));
    EXPECT_NE(nullptr, d);
    EXPECT_EQ(d, cache.GetVertexDeclaration(MakeLayout(5)));
    EXPECT_EQ(1, cache.created.load());
}
} // namespace
