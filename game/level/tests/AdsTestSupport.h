// The ads service of this machine installed for a test: the services manager holds it, the ad placements
// register with it, and the rewarded-video network's test hooks make a placement ready and end its views.
#pragma once

#include <string>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/AdPlacements.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/ads/TorvoAds.h"

namespace gametest
{
class TestAds
{
public:
    TestAds()
    {
        ::ads::torvoads::TorvoAds::ResetForTests();
        OnlineServicesManager::SetAds(&m_ads);
        AdPlacements::Reset();
        AdPlacements::Initialise();
    }
    ~TestAds()
    {
        if (OnlineServicesManager::get_Ads() == &m_ads)
            OnlineServicesManager::SetAds(nullptr);
        AdPlacements::Reset();
        AdPlacements::s_placementStates = nullptr;
        AdPlacements::s_contentSlots = nullptr;
        ::ads::torvoads::TorvoAds::ResetForTests();
    }
    TestAds(const TestAds&) = delete;
    TestAds& operator=(const TestAds&) = delete;

    // The network has a video for the placement (and tells the service), or has none.
    void SetVideo(const std::string& placement, bool ready)
    {
        ::ads::torvoads::TorvoAds::SetPlacementStateForTests(
            placement, ready ? ::ads::torvoads::kReady : ::ads::torvoads::kWaiting, ready);
    }
    void SetVideo(rt::String* placement, bool ready) { SetVideo(rt::StringToUtf8(placement), ready); }
    // The playing view ends: completed, skipped or failed (the network's finish states 2, 1, 0).
    void Finish(const std::string& placement, int finishState)
    {
        ::ads::torvoads::TorvoAds::FinishForTests(placement, finishState);
    }
    game::LocalAds& ads() { return m_ads; }

private:
    game::LocalAds m_ads;
};
// Textures get a native object of their own, destroying one takes it away, and only PNG bytes decode
// (the signature is enough): what the ads' creatives need of the test engine.
inline int g_fakeTextureNative = 0;
inline void InstallFakeTextureNatives()
{
    using Id = TorvoEngine::icall::Id;
    ReplaceBody<Id::Texture2D_Internal_Create>(
        [](TorvoEngine::Texture2D* texture, int32_t, int32_t, int32_t, bool, bool, void*)
        { texture->m_NativePtr = &g_fakeTextureNative; });
    ReplaceBody<Id::Object_Destroy>(
        [](TorvoEngine::Object* object, float)
        {
            if (object->m_NativePtr == &g_fakeTextureNative)
                object->m_NativePtr = nullptr;
            else
                Destroy(object);
        });
    ReplaceBody<Id::Texture2D_LoadImage>(
        [](TorvoEngine::Texture2D*, rt::Array<uint8_t>* bytes, bool) -> bool
        { return bytes->Length() >= 4 && (*bytes)[0] == 0x89 && (*bytes)[1] == 'P'; });
}
} // namespace gametest
