#include "game/services/InputLockRegistry.h"

#include <cmath>

#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/services/ServicesConstants.h"

namespace
{
// A holder counts while it is alive: an engine object until it is destroyed, any other object while
// it is registered.
bool HolderAlive(rt::Object* holder)
{
    auto* engineObject = rt::As<TorvoEngine::Object>(holder);
    return engineObject == nullptr ? holder != nullptr : TorvoEngine::Object::op_Implicit(engineObject);
}
} // namespace

void InputLockRegistry::Ctor()
{
    Singleton::Ctor();
    m_lockHolders = rt::NewObject<rt::List<rt::Object*>>();
    m_targets = rt::NewObject<rt::List<PointerRecord*>>();
    m_targets->Add(rt::NewObject<PointerRecord>());
    m_inputEnabled = 1;
    m_lastReleaseTime = -1000.0f;
}

void InputLockRegistry::Register(rt::Object* holder)
{
    s_lockCount += 1;
    m_lockHolders->Add(holder);
}

void InputLockRegistry::Unregister(rt::Object* holder)
{
    // Only a registration that is really undone lowers the count.
    if (m_lockHolders->Remove(holder))
        s_lockCount -= 1;
}

void InputLockRegistry::DropDeadHolders()
{
    for (int32_t i = m_lockHolders->get_Count() - 1; i >= 0; --i)
    {
        if (HolderAlive(m_lockHolders->get_Item(i)))
            continue;
        m_lockHolders->RemoveAt(i);
        s_lockCount -= 1;
    }
}

PointerRecord* InputLockRegistry::GetActiveTargetAt(int32_t index)
{
    rt::Frame frame;
    DropDeadHolders();
    if (s_lockCount > 0)
        return rt::NewObject<PointerRecord>();
    return m_targets->get_Item(index);
}

void InputLockRegistry::CancelPointerTargets()
{
    for (PointerRecord* record : *m_targets)
    {
        record->hitObject = nullptr;
        record->overObject = false;
        record->phase = -1;
        record->rightDown = record->rightReleased = record->rightHeld = false;
    }
}

void InputLockRegistry::Update()
{
    rt::Frame frame;
    PointerRecord* record = m_targets->get_Item(0);
    if (m_inputEnabled == 0)
    {
        PointerRecord* empty = rt::NewObject<PointerRecord>();
        m_targets->set_Item(0, empty);
        return;
    }
    using TorvoEngine::Input;
    if (Input::get_touchCount() > 0)
    {
        const TorvoEngine::Touch touch = Input::GetTouch(0);
        const auto phase = touch.get_phase();
        record->phase = static_cast<int32_t>(phase);
        record->fingerId = touch.get_fingerId();
        record->position = touch.get_position();
        record->wentDown = phase == TorvoEngine::TouchPhase::Began;
        record->released =
            phase == TorvoEngine::TouchPhase::Ended || phase == TorvoEngine::TouchPhase::Canceled;
        record->held = !record->released;
        record->rightDown = record->rightReleased = record->rightHeld = false;
    }
    else
    {
        const TorvoEngine::Vector3 mouse = Input::get_mousePosition();
        record->position = TorvoEngine::Vector2{mouse.x, mouse.y};
        record->fingerId = -1;
        record->wentDown = Input::GetMouseButtonDown(0);
        record->released = Input::GetMouseButtonUp(0);
        record->held = Input::GetMouseButton(0);
        record->rightDown = Input::GetMouseButtonDown(1);
        record->rightReleased = Input::GetMouseButtonUp(1);
        record->rightHeld = Input::GetMouseButton(1);
        record->phase = record->wentDown ? 0 : record->released ? 3 : record->held ? 1 : -1;
    }
    record->doubleTap = false;
    if (!record->released)
        return;
    const float now = TorvoEngine::Time::get_realtimeSinceStartup();
    const float dx = record->position.x - m_lastReleasePosition.x;
    const float dy = record->position.y - m_lastReleasePosition.y;
    if (now - m_lastReleaseTime <= game::kDoubleTapSeconds &&
        std::sqrt(dx * dx + dy * dy) <= game::kDoubleTapPixels)
    {
        record->doubleTap = true;
        m_lastReleaseTime = -1000.0f; // a third release starts a new pair
        return;
    }
    m_lastReleaseTime = now;
    m_lastReleasePosition = record->position;
}

void InputLockRegistry::Awake()
{
    // The building screen and the level ask IsInstantiated, which never searches: without this the
    // scene's registry would serve no one until something happened to ask for it by get_Instance.
    if (!IsInstantiated())
        s_instance = this;
}

void InputLockRegistry::OnDestroy()
{
    // The holders go with this component: their locks must not outlive it.
    s_lockCount -= m_lockHolders->get_Count();
    m_lockHolders->Clear();
}

void InputLockRegistry::RegisterClass(rt::Image* image)
{
    using P = PointerRecord;
    using R = InputLockRegistry;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<P>(image, ns, "PointerRecord", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("phase", &P::phase)
        .field("wentDown", &P::wentDown)
        .field("released", &P::released)
        .field("held", &P::held)
        .field("rightDown", &P::rightDown)
        .field("rightReleased", &P::rightReleased)
        .field("rightHeld", &P::rightHeld)
        .field("doubleTap", &P::doubleTap)
        .field("overObject", &P::overObject)
        .field("pressStartedOnObject", &P::pressStartedOnObject)
        .field("fingerId", &P::fingerId)
        .field("hitObject", &P::hitObject)
        .field("position", &P::position)
        .constructor<&P::Ctor>();
    rt::ClassOf<Singleton<R>>();
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    rt::ClassBuilder<R, Singleton<R>>(image, ns, "InputLockRegistry",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_lockHolders", &R::m_lockHolders, Pr | rt::FieldAttr::NotSerialized)
        .field("m_targets", &R::m_targets, Pr | rt::FieldAttr::NotSerialized)
        .field("m_inputEnabled", &R::m_inputEnabled, Pr | rt::FieldAttr::NotSerialized)
        .field("m_lastReleaseTime", &R::m_lastReleaseTime, Pr | rt::FieldAttr::NotSerialized)
        .field("m_lastReleasePosition", &R::m_lastReleasePosition, Pr | rt::FieldAttr::NotSerialized)
        .field("m_defaultClickSound", &R::m_defaultClickSound, Pr)
        .staticField("s_lockCount", &R::s_lockCount, Pr)
        .constructor<&R::Ctor>()
        .method<&R::Register>("Register")
        .method<&R::Unregister>("Unregister")
        .method<&R::GetActiveTarget>("GetActiveTarget")
        .method<&R::GetActiveTargetAt>("GetActiveTargetAt")
        .method<&R::set_InputEnabled>("set_InputEnabled")
        .method<&R::CancelPointerTargets>("CancelPointerTargets")
        .method<&R::Awake>("Awake")
        .method<&R::Update>("Update")
        .method<&R::OnDestroy>("OnDestroy");
}
