// The render-node queue of one frame hands its storage to the next frame's queue: the node array and the
// page blocks of the material lists are reused, not allocated again.
#include <gtest/gtest.h>

#include "engine/camera/RenderNode.h"
#include "engine/core/memory/PageAllocator.h"

#include <vector>

TEST(RenderNodeQueue, TheNextFrameTakesTheNodeArrayAndPageBlocksOfTheLast)
{
    const RenderNode* nodes = nullptr;
    void* page = nullptr;
    {
        RenderNodeQueue frame;
        frame.Resize(700);
        nodes = frame.GetNodes();
        page = frame.AddPageBlock().Allocate(64);
    }
    for (int32_t frameIndex = 1; frameIndex <= 3; ++frameIndex)
    {
        SCOPED_TRACE(frameIndex);
        RenderNodeQueue frame;
        EXPECT_GE(frame.GetCapacity(), 700u);
        EXPECT_EQ(0u, frame.size());
        frame.Resize(frameIndex * 200);
        EXPECT_EQ(nodes, frame.GetNodes());
        // An emptied block hands out its first page again from the start.
        EXPECT_EQ(page, frame.AddPageBlock().Allocate(24));
        EXPECT_NE(page, frame.AddPageBlock().Allocate(24)); // a second block of this frame
    }
    // Two queues alive at once (two cameras): the second starts empty and works on its own storage.
    RenderNodeQueue first, second;
    first.Resize(10);
    second.Resize(10);
    EXPECT_NE(first.GetNodes(), second.GetNodes());
}

// The material lists' pages come from the queue's "RenderNodeQueue" page allocator (renderer label,
// 128-byte aligned) and go back all together: a build whose blocks needed more than their first page, or
// a larger one, leaves nothing behind at the next clear, so the queue never holds more pages than one build
// needed, however many frames run.
TEST(RenderNodeQueue, PagesComeFromTheQueuesPageAllocatorAndAreReleasedTogether)
{
    const struct
    {
        const char* name;
        std::vector<size_t> sizes; // one block's allocations in a frame
        int32_t pages;             // the pages that takes
        bool keptAtClear;          // the block keeps its one page of the minimum size for the next build
    } cases[] = {
        {"one small list", {64}, 1, true},
        {"lists filling two pages", {20000, 20000}, 2, false},
        {"three pages", {20000, 20000, 20000}, 3, false},
        {"a list larger than a page", {100000}, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNodeQueue queue;
        int32_t afterFirstFrame = -1;
        for (int32_t frame = 0; frame < 5; ++frame)
        {
            SCOPED_TRACE(frame);
            const int32_t before =
                queue.GetPageAllocator() != nullptr ? queue.GetPageAllocator()->GetPageCount() : 0;
            RenderNodePageBlock& block = queue.AddPageBlock();
            const size_t reused = block.GetPageCount(); // a block of an earlier build keeps its first page
            for (size_t size : c.sizes)
                ASSERT_NE(block.Allocate(size), nullptr);
            const PageAllocator* pages = queue.GetPageAllocator();
            ASSERT_NE(pages, nullptr);
            EXPECT_STREQ(pages->GetName(), "RenderNodeQueue");
            EXPECT_EQ(pages->GetLabel(), kMemRenderer);
            EXPECT_EQ(block.GetPageAllocator(), pages);
            EXPECT_EQ(block.GetPageCount(), size_t(c.pages));
            // The block's new pages came from the queue's allocator.
            const int32_t after = pages->GetPageCount();
            EXPECT_EQ(after, before + c.pages - int32_t(reused));
            queue.Clear();
            if (c.keptAtClear)
            {
                EXPECT_EQ(pages->GetPageCount(), after);
            }
            else
            {
                EXPECT_EQ(pages->GetPageCount(), 0); // all released, the blocks start afresh
                EXPECT_EQ(block.GetPageCount(), 0u);
            }
            // However many frames run, a frame ends with the same pages as the first one did.
            if (frame == 0)
                afterFirstFrame = after;
            else
            {
                EXPECT_LE(after, afterFirstFrame);
            }
        }
    }
    // Every page of a block is 128-byte aligned.
    RenderNodeQueue queue;
    RenderNodePageBlock& block = queue.AddPageBlock();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Allocate(8)) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Allocate(40000)) % 128, 0u);
}
