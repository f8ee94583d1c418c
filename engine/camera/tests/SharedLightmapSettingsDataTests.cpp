// The lightmap settings' shared record: made once per field with its creation values, lists replaced by
// copies, and freed by the last holder.
#include <gtest/gtest.h>

#include "engine/camera/SharedLightmapSettingsData.h"

namespace
{
TEST(SharedLightmapSettingsData, MadeOnceWithItsCreationValuesAndFreedByTheLastHolder)
{
    SharedLightmapSettingsData* field = nullptr;
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(field);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(field, data);
    EXPECT_EQ(GetOrCreateSharedLightmapData(field), data);
    EXPECT_EQ(data->GetRefCount(), 1); // the settings' own reference only
    EXPECT_EQ(data->GetState(), 1);
    EXPECT_EQ(data->GetLightmapsMode(), 1);
    EXPECT_EQ(data->GetLightmaps(), nullptr);
    EXPECT_EQ(data->GetLightmapCount(), 0);
    EXPECT_EQ(data->GetRealtimeLightmaps(), nullptr);
    EXPECT_EQ(data->GetRealtimeLightmapCount(), 0);

    // A render loop's reference keeps the record after the settings let go.
    data->AddRef();
    data->Release();
    EXPECT_EQ(data->GetRefCount(), 1);
    data->Release(); // never filled: only the record is freed
}

TEST(SharedLightmapSettingsData, ListsAreCopiedAndEmptiedByNullOrNegativeCounts)
{
    SharedLightmapSettingsData* field = nullptr;
    SharedLightmapSettingsData* data = GetOrCreateSharedLightmapData(field);
    SharedLightmapSettingsData::LightmapTextures baked[] = {{10, 11}, {20, 21}};
    data->SetLightmaps(baked, 2);
    baked[0].lightmap = 99;
    ASSERT_EQ(data->GetLightmapCount(), 2);
    EXPECT_EQ(data->GetLightmaps()[0].lightmap, 10u);
    EXPECT_EQ(data->GetLightmaps()[1].indirectLightmap, 21u);
    const SharedLightmapSettingsData::RealtimeLightmapTextures realtime[] = {{{1, 2, 3}}};
    data->SetRealtimeLightmaps(realtime, 1);
    EXPECT_EQ(data->GetRealtimeLightmaps()[0].textures[2], 3u);

    data->SetLightmaps(baked, -4);
    EXPECT_EQ(data->GetLightmapCount(), 0);
    EXPECT_EQ(data->GetLightmaps(), nullptr);
    data->SetRealtimeLightmaps(nullptr, 3);
    EXPECT_EQ(data->GetRealtimeLightmapCount(), 0);
    data->SetLightmaps(baked, 1);
    data->Release(); // frees the remaining list with the record
}
} // namespace
