// The render-node queue of one frame hands its storage to the next frame's queue: the node array and the
// page blocks of the material lists are reused, not allocated again.
#include <gtest/gtest.h>

#include "engine/camera/RenderNode.h"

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
