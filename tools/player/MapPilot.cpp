#include "tools/player/MapPilot.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameProgress.h"
#include "game/level/AdPlacements.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/scenery/PartBox.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/lib/Time.h"

namespace
{
namespace TE = TorvoEngine;

struct MapPilot : TE::MonoBehaviour
{
    VideoCooldownLabel* label;
    PartBox* box;
    VideoRewardButton* button;
    int32_t m_step;
    rt::String* m_shown;
    int32_t m_balance;
    int32_t m_view; // the rewarded views after the cooldown: skipped, failed, completed

    // The rewarded-video network's finish states of the three views, with their names (the completed one
    // last: its reward starts the cooldown again).
    static constexpr int kFinishes[3] = {::ads::torvoads::kFinishSkipped, ::ads::torvoads::kFinishError,
                                         ::ads::torvoads::kFinishCompleted};
    static constexpr const char* kFinishNames[3] = {"skipped", "failed", "completed"};

    // After the cooldown: the network gets a video for the rewarded placement (its test hook), the
    // button is pressed once the timer has it, the view plays in the ads service and the network ends it
    // as the step says; the balance shows what each view granted.
    void WatchVideos(VideoRewardTimer* timer)
    {
        const std::string placement = rt::StringToUtf8(AdPlacements::get_RewardPlacementId());
        if (m_step == 4)
        {
            ::ads::torvoads::TorvoAds::SetPlacementStateForTests(placement, ::ads::torvoads::kReady);
            m_step = 5;
            return;
        }
        if (m_step == 5 && timer->get_IsVideoAvailable() && TE::Object::op_Implicit(button))
        {
            std::printf("MapPilot: video ready, pressing the button\n");
            m_balance = GameProgress::GetBalance();
            button->Press();
            m_step = 6;
            return;
        }
        if (m_step == 6 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("MapPilot: video showing, the network ends it %s\n", kFinishNames[m_view]);
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            // The network tells of one end only: a second one is no view.
            ::ads::torvoads::TorvoAds::FinishForTests(placement, kFinishes[m_view]);
            std::printf("MapPilot: after the %s view balance +%d\n", kFinishNames[m_view],
                        GameProgress::GetBalance() - m_balance);
            ++m_view;
            m_step = m_view < 3 ? 4 : 7;
            return;
        }
        // The completed view's watch time is the server's answer: the cooldown starts again with it.
        if (m_step == 7 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down again, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            m_step = 8;
            return;
        }
        if (m_step == 8)
        {
            DeliverCreatives();
            m_step = 9;
        }
    }

    // The network delivers a creative for a placement the game draws itself: a PNG of 32 x 5 (decoded by
    // the engine into the placement's texture), then a damaged copy (refused; the texture stays).
    static void DeliverCreatives()
    {
        const std::string placement = rt::StringToUtf8(AdPlacements::get_PlacementId05());
        ::ads::torvoads::TorvoAds::CreativeForTests(placement, "image/png", CreativePng());
        TE::Texture2D* texture = AdPlacements::GetContentTexture0();
        if (TE::Object::op_Implicit(texture))
            std::printf("MapPilot: creative texture %d x %d\n", texture->get_width(), texture->get_height());
        std::vector<uint8_t> damaged = CreativePng();
        damaged.resize(damaged.size() / 2);
        ::ads::torvoads::TorvoAds::CreativeForTests(placement, "image/png", damaged);
        std::printf("MapPilot: after the damaged creative the texture is %s\n",
                    AdPlacements::GetContentTexture0() == texture ? "kept" : "replaced");
    }

    // 32 x 5 RGB pixels in a stored (uncompressed) deflate block, with the chunks' CRCs.
    static std::vector<uint8_t> CreativePng()
    {
        constexpr uint32_t kWidth = 32, kHeight = 5;
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            raw.push_back(0);
            for (uint32_t x = 0; x < kWidth; ++x)
                for (uint8_t c : {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 50), uint8_t{200}})
                    raw.push_back(c);
        }
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        auto put32 = [](std::vector<uint8_t>& out, uint32_t v)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<uint8_t>(v >> shift));
        };
        auto chunk = [&](const char* type, const std::vector<uint8_t>& data)
        {
            put32(png, static_cast<uint32_t>(data.size()));
            std::vector<uint8_t> body(type, type + 4);
            body.insert(body.end(), data.begin(), data.end());
            uint32_t crc = 0xffffffffu;
            for (uint8_t b : body)
            {
                crc ^= b;
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
            png.insert(png.end(), body.begin(), body.end());
            put32(png, crc ^ 0xffffffffu);
        };
        std::vector<uint8_t> header;
        put32(header, kWidth);
        put32(header, kHeight);
        header.insert(header.end(), {8, 2, 0, 0, 0});
        chunk("IHDR", header);
        // zlib: header, one stored block, Adler-32 of the raw bytes.
        std::vector<uint8_t> z = {0x78, 0x01, 0x01, static_cast<uint8_t>(raw.size() & 0xff),
                                  static_cast<uint8_t>(raw.size() >> 8), static_cast<uint8_t>(~raw.size() & 0xff),
                                  static_cast<uint8_t>((~raw.size() >> 8) & 0xff)};
        z.insert(z.end(), raw.begin(), raw.end());
        uint32_t a = 1, b = 0;
        for (uint8_t v : raw)
        {
            a = (a + v) % 65521;
            b = (b + a) % 65521;
        }
        put32(z, (b << 16) | a);
        chunk("IDAT", z);
        chunk("IEND", {});
        return png;
    }

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update()
    {
        VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
        if (TE::Object::RtIsNull(timer))
            return;
        if (m_step == 0 && timer->get_IsInitialised())
        {
            std::printf("MapPilot: timer initialised, cooling down %s, reward %d\n",
                        timer->get_IsCoolingDown() ? "yes" : "no", timer->get_RewardAmount());
            // A video watched 10 s before the cooldown ends, as the debug screen stores one.
            const int64_t now = rt::DateTime::get_UtcNow().ToUnixSeconds();
            VideoRewardTimer::SetVideoWatchTime(static_cast<int32_t>(now - timer->m_cooldownSeconds + 10));
            timer->RequestServerTime();
            m_step = 1;
            return;
        }
        if (m_step == 1 && timer->get_IsCoolingDown())
        {
            std::printf("MapPilot: cooling down, %.0f s left\n", static_cast<double>(timer->get_SecondsLeft()));
            if (TE::Object::op_Implicit(label))
                label->get_gameObject()->SetActive(true);
            m_step = 2;
            return;
        }
        if (m_step < 2 || !TE::Object::op_Implicit(label))
            return;
        if (label->m_text != nullptr && label->m_text != m_shown)
        {
            m_shown = label->m_text;
            std::printf("MapPilot: label %s\n", rt::StringToUtf8(m_shown).c_str());
            if (m_step == 2 && rt::StringToUtf8(m_shown) == "5" && TE::Object::op_Implicit(box))
            {
                const int32_t before = GameProgress::GetBalance();
                box->Collect();
                std::printf("MapPilot: part box collected during the cooldown, reward %d, balance +%d\n",
                            box->m_granted, GameProgress::GetBalance() - before);
                m_step = 3;
            }
        }
        if (m_step >= 2 && m_step < 4 && !label->get_gameObject()->get_activeSelf())
        {
            std::printf("MapPilot: label hidden, cooling down %s\n", timer->get_IsCoolingDown() ? "yes" : "no");
            m_step = 4;
            return;
        }
        if (m_step >= 4)
            WatchVideos(timer);
    }
};
} // namespace

void RegisterMapPilot(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<MapPilot, TE::MonoBehaviour>(image, "Demo", "MapPilot",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("label", &MapPilot::label)
        .field("box", &MapPilot::box)
        .field("button", &MapPilot::button)
        .field("m_step", &MapPilot::m_step, P)
        .field("m_shown", &MapPilot::m_shown, P)
        .field("m_balance", &MapPilot::m_balance, P)
        .field("m_view", &MapPilot::m_view, P)
        .constructor<&MapPilot::Ctor>()
        .method<&MapPilot::Update>("Update");
}
