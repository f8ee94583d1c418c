/*
 * Feeds one listener's transform into the kit and routes its object's filters. AddToManager seeds
 * the last position, registers with the manager, connects the filters and makes a first update.
 * After that the manager calls Update and FixedUpdate, and the velocity mode lets just one of them
 * reach DoUpdate. DoUpdate turns the movement since the previous call into a velocity, so both
 * tick kinds must not share m_LastPosition. ApplyFilters can run again at any time, because it
 * unhooks each DSP before adding it.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioErrors.h"
#include "engine/audio/AudioManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/MonoBehaviour.h"

TORVO_IMPLEMENT_CLASS(AudioListener, "AudioListener")

namespace
{
constexpr const char* kAudioListenerSourcePath = "Runtime/Audio/AudioListener";
constexpr int32_t kRigidbodyClassID = 54;

// The unit direction, or zero for one too short to have a direction.
Vector3f UnitOrZero(const Vector3f& v)
{
    // At 0.00001 or less the result is zero, because dividing would magnify rounding noise or
    // divide by zero. A NaN length fails the comparison too and gives zero.
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

void OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    // The handler is registered for this class ID, which is what makes the unchecked cast valid.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
} // namespace

// Message IDs exist once the message registry is created, after the class initialisers.
void AudioListener::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnDidAddComponent, &OnDidAddComponent, Torvo::Component::kClassID);
}

int32_t AudioListener::ResolveVelocityUpdateMode(const GameObject& gameObject)
{
    for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go != nullptr && go->QueryComponentDerivedFrom(kRigidbodyClassID) != nullptr)
            return 1;
    }
    return 2;
}

void AudioListener::AddToManager()
{
    // Must precede DoUpdate below. Starting from the origin, a listener placed at x = 100 with an
    // inverse delta of 60 would report 6000 units per second.
    if (Transform* transform = GetGameObject().GetTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
}

void AudioListener::Update()
{
    // Mode 0 means unresolved. Whichever tick comes first resolves it, and the answer is then
    // kept.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = ResolveVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = ResolveVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = GetGameObject().GetTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_ListenerMatrix = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManagerPtr();
    // A move of 0.5 units at an inverse delta of 50 gives 25 units per second. Without a time
    // manager the velocity is the plain displacement.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateListenerAttributes(ToKit(position), ToKit(velocity), ToKit(forward), ToKit(up));
    m_LastPosition = position;
    // The filter's UpdateParameters leaves the cutoff out, so it is sent from here.
    if (auto* lowPass = GetGameObject().QueryComponent<AudioLowPassFilter>())
        lowPass->ApplyCutoff(lowPass->GetCutoffFrequency());
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* group = manager != nullptr ? manager->GetChannelGroup_FX_IgnoreVolume() : nullptr;
    if (group == nullptr)
        return;
    GameObject& gameObject = GetGameObject();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
        auto* builtIn = dynamic_instanceID_cast<AudioFilter>(component);
        FMOD::DSP* dsp = builtIn != nullptr ? builtIn->GetOrCreateDSP() : nullptr;
        if (dsp == nullptr)
        {
            auto* behaviour = dynamic_instanceID_cast<MonoBehaviour>(component);
            dsp = behaviour != nullptr ? static_cast<FMOD::DSP*>(behaviour->GetAudioFilter()) : nullptr;
        }
        if (dsp == nullptr)
            continue;
        // Null user data means the DSP has no AudioCustomFilter behind it, and it is connected
        // without the ownership check.
        void* userData = nullptr;
        if (!TORVO_FMOD_CHECK_TEXT(kAudioListenerSourcePath, dsp->getUserData(&userData),
                                   "dsp->getUserData((void**)&filter)"))
            continue;
        if (auto* filter = static_cast<AudioCustomFilter*>(userData))
        {
            if (filter->m_PlayingSource != nullptr)
                continue; // an audio source plays through it
            filter->m_Listener = this;
        }
        // A second pass meets DSPs that are already connected, hence the removal first. Adding at
        // the head makes a later component process the output of an earlier one.
        TORVO_FMOD_CHECK_TEXT(kAudioListenerSourcePath, dsp->remove(), "dsp->remove()");
        TORVO_FMOD_CHECK_TEXT(kAudioListenerSourcePath, group->addDSP(dsp, nullptr),
                              "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}
