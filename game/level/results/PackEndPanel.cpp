/*
 * Decides whether the results panel offers a next level or says that the set is finished, by
 * asking the session for the episode level after the pack. Refresh runs when the panel is enabled
 * and then each frame until a level is found; from then on m_leadsOn stops the polling until the
 * panel is enabled again. Continue asks the session afresh instead of relying on what Refresh
 * found.
 */
#include "game/level/results/PackEndPanel.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PackEndPanel::Ctor()
{
    MonoBehaviour::Ctor();
    m_continueButton = nullptr;
    m_endLabel = nullptr;
    m_leadsOn = false;
}

void PackEndPanel::Refresh()
{
    GameSession* session = GameSession::get_Instance();
    int32_t episode = 0, level = 0;
    const bool leadsOn =
        !TE::Object::RtIsNull(session) && session->FindEpisodeLevelAfterPack(&episode, &level);
    // m_leadsOn still holds the previous answer here, so the line is logged on the change from no
    // to yes and not on each refresh.
    if (leadsOn && !m_leadsOn)
    {
        const std::string line = "PackEndPanel: leads on to level " + std::to_string(level) + " of episode " +
                                 std::to_string(episode);
        TE::Debug::Log(rt::StringNew(line.c_str()));
    }
    m_leadsOn = leadsOn;
    if (TE::Object::op_Implicit(m_continueButton))
        m_continueButton->SetActive(leadsOn);
    if (TE::Object::op_Implicit(m_endLabel))
        m_endLabel->SetActive(!leadsOn);
}

void PackEndPanel::Continue()
{
    GameSession* session = GameSession::get_Instance();
    int32_t episode = 0, level = 0;
    // With no session or no next level, the press does nothing.
    if (!TE::Object::RtIsNull(session) && session->FindEpisodeLevelAfterPack(&episode, &level))
        session->ContinueInEpisode(episode, level);
}

void PackEndPanel::RegisterClass(rt::Image* image)
{
    using P = PackEndPanel;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PackEndPanel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_continueButton, Pub)
        .TORVO_RT_FIELD(P, m_endLabel, Pub)
        .TORVO_RT_FIELD(P, m_leadsOn, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, Refresh)
        .TORVO_RT_METHOD(P, Continue);
}
