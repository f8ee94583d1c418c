// The base of the HUD's counter labels: a label text mesh and the count it shows. Refresh queries the
// count (each label's own) once the label is set and the cloud store is ready, remembers when, and with
// `immediate` shows it at once.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct CounterLabelBase : GameBehaviour
{
    TorvoEngine::TextMesh* m_label;
    int32_t m_shownCount;
    int32_t m_count;
    float m_refreshTime;

    void Ctor();
    int32_t GetCount() { return rt::Virtual<&CounterLabelBase::GetCountBody>(this); }
    int32_t GetCountBody() { return 0; }
    void Refresh(bool immediate);
    static void RegisterClass(rt::Image* image);
};
