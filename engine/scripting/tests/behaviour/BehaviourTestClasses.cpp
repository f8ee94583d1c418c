/*
 * Defines the script classes for the behaviour tests, whose callbacks log their names in call
 * order, and registers them with the runtime. Static switches, set by a test beforehand, make
 * chosen callbacks raise, destroy their own object or interfere with another behaviour in
 * mid-update. Tests read the result through Calls or CallsWith. RegisterBehaviourTestClasses must
 * have run before BehaviourTestImage returns an image.
 */
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"

#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"

namespace bhtest
{
// Separate from the log of the same name in sctest; lines written there do not show up here.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}
void ClearCalls()
{
    Calls().clear();
}
// Returns copies in call order, so the result survives a later ClearCalls. The prefix
// "Waiter.Start" picks up "Waiter.Start step 0" as well as "Waiter.Start after null"; an empty
// prefix returns the whole log.
std::vector<std::string> CallsWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : Calls())
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

namespace
{
void Record(const char* what)
{
    Calls().push_back(what);
}
::Object* NativeOf(ScriptObject* o)
{
    // The field is untyped, so it must have been stored as an ::Object pointer for this cast to be
    // valid. Null stays null, which OnDisable relies on.
    return static_cast<::Object*>(o->m_CachedPtr);
}
} // namespace

void Recorder::Awake()
{
    rt::Frame frame;
    // Logged before the possible raise, so a failing Awake still leaves its line.
    Record("Recorder.Awake");
    if (s_throwInAwake)
        rt::RaiseInvalidOperationException("awake failed on purpose");
}
void Recorder::OnEnable()
{
    Record("Recorder.OnEnable");
}
void Recorder::Start()
{
    Record("Recorder.Start");
}
void Recorder::Update()
{
    ++updates;
    Record("Recorder.Update");
    // Only the chosen instance raises; other Recorders keep updating. The counter and the log line
    // come first, so the failing call is counted too.
    if (this == s_throwingUpdate)
        rt::RaiseInvalidOperationException("update failed on purpose");
}
void Recorder::FixedUpdate()
{
    Record("Recorder.FixedUpdate");
    if (this == s_throwingFixedUpdate)
        rt::RaiseInvalidOperationException("fixed update failed on purpose");
}
void Recorder::LateUpdate()
{
    Record("Recorder.LateUpdate");
    if (this == s_throwingLateUpdate)
        rt::RaiseInvalidOperationException("late update failed on purpose");
}

// Acts on another behaviour from inside an update, which exercises changes made while behaviours
// are being run. With no victim set it only logs.
void Saboteur::Update()
{
    Record("Saboteur.Update");
    ::MonoBehaviour* victim = s_victim;
    if (victim == nullptr)
        return;
    // Cleared before the action, so the sabotage happens once and later updates do nothing more.
    s_victim = nullptr;
    switch (s_action)
    {
    case kDisable:
        victim->SetEnabled(false);
        break;
    case kDestroy:
        DestroyObject(victim);
        break;
    case kDeactivateGameObject:
        victim->GetGameObjectPtr()->SetActive(false);
        break;
    // Leaves the victim enabled as before, but takes it through a disable and an enable within a
    // single update.
    case kReEnable:
        victim->SetEnabled(false);
        victim->SetEnabled(true);
        break;
    case kNewInstance:
    {
        ScriptingClassPtr klass = victim->GetScriptClass();
        // The cast assumes the victim's script class is Tagged; a victim of another class would
        // have its memory misread.
        auto* instance = reinterpret_cast<Tagged*>(Scripting::ObjectNew(klass));
        // The tag is written before the instance is attached, so its first logged update already
        // carries the new number.
        instance->tag = s_newTag;
        victim->SetScriptByClass(klass, reinterpret_cast<ScriptingObjectPtr>(instance));
        break;
    }
    case kDropInstance:
        // Takes away only the script instance; the native component is not destroyed here.
        victim->SetCachedScriptObject(nullptr);
        break;
    }
}
void Tagged::Update()
{
    // The number shows which instance ran, for example the old or the new one after kNewInstance.
    Calls().push_back("Tagged.Update " + std::to_string(tag));
}
void Recorder::OnDisable()
{
    Record("Recorder.OnDisable");
    // Requests destruction from within the disable callback. The null test covers a script object
    // with no native counterpart.
    if (s_destroyInOnDisable)
        if (::Object* native = NativeOf(this))
            DestroyObject(native);
}
void Recorder::OnDisableINTERNAL()
{
    Record("Recorder.OnDisableINTERNAL");
}
void Recorder::OnDestroy()
{
    Record("Recorder.OnDestroy");
}

void Waiter::Main()
{
    Record("Waiter.Main");
}
// Goes through five kinds of wait in turn: null, a time, a fixed step, the end of a frame and
// another coroutine. Each log line names the wait that has just ended, so the last line present
// shows where the coroutine is held.
rt::Iterator Waiter::Start()
{
    Record("Waiter.Start step 0");
    co_yield nullptr;
    Record("Waiter.Start after null");
    WaitForSeconds* wait = rt::New<WaitForSeconds>();
    wait->m_Seconds = 0.25f;
    co_yield wait;
    Record("Waiter.Start after seconds");
    co_yield rt::New<WaitForFixedUpdate>();
    Record("Waiter.Start after fixed");
    co_yield rt::New<WaitForEndOfFrame>();
    Record("Waiter.Start after end of frame");
    // s_other is read when this point is reached, not when Start begins, so it can be assigned
    // while the earlier waits are running.
    co_yield s_other;
    Record("Waiter.Start after other");
}
void Waiter::Update()
{
    Record("Waiter.Update");
}
rt::Iterator Waiter::Other()
{
    Record("Waiter.Other step 0");
    WaitForSeconds* wait = rt::New<WaitForSeconds>();
    // Three times the timed wait in Start, so if both begin together this one can still be running
    // when Start comes to wait on it.
    wait->m_Seconds = 0.75f;
    co_yield wait;
    Record("Waiter.Other end");
}

rt::String* Calculator::Greet(rt::String* name)
{
    // The joined string is a temporary that lives until the end of the statement, which is long
    // enough for StringNew to read it. "Ann" gives "hello Ann".
    return rt::StringNew(("hello " + rt::StringToUtf8(name)).c_str());
}
void Calculator::Boom()
{
    rt::Frame frame;
    // The message carries the instance's base, so a base of 3 gives "boom 3".
    rt::RaiseInvalidOperationException("boom %d", base);
}
bool Calculator::BoomBool()
{
    rt::Frame frame;
    // Leaves by the exception, so the caller gets no bool to use.
    rt::RaiseInvalidOperationException("boom bool");
}

void Receiver::TakeInt(int32_t v)
{
    Calls().push_back("TakeInt " + std::to_string(v));
}
void Receiver::TakeFloat(float v)
{
    // Six decimals, as std::to_string prints them: 2.5 becomes "TakeFloat 2.500000".
    Calls().push_back("TakeFloat " + std::to_string(v));
}
void Receiver::TakeTwo(int32_t a, int32_t b)
{
    Calls().push_back("TakeTwo " + std::to_string(a + b));
}
void Receiver::OnCollisionEnter(ScriptCollision* c)
{
    // "with" needs both a collision object and a native pointer inside it. A null argument and an
    // empty wrapper both log "without".
    Calls().push_back(std::string("OnCollisionEnter ") +
                      (c != nullptr && c->m_Ptr != nullptr ? "with" : "without"));
}
// A message handler that is also a coroutine: step 1 appears only if the caller keeps the returned
// iterator and resumes it.
rt::Iterator Receiver::OnCollisionExit(ScriptCollision*)
{
    Record("OnCollisionExit step 0");
    co_yield nullptr;
    Record("OnCollisionExit step 1");
}
void Receiver::OnCollisionStay2D(ScriptCollision2D*)
{
    Record("OnCollisionStay2D");
}
void Receiver::OnTriggerEnter(ScriptObject* other)
{
    // Tells only null from non-null; the object's native pointer is not looked at.
    Calls().push_back(std::string("OnTriggerEnter ") + (other != nullptr ? "object" : "null"));
}
void Receiver::OnControllerColliderHit(ScriptCollision* hit)
{
    Calls().push_back(std::string("OnControllerColliderHit ") + (hit != nullptr ? "collision" : "null"));
}
void Receiver::OnApplicationPause(bool paused)
{
    Calls().push_back(std::string("OnApplicationPause ") + (paused ? "true" : "false"));
}
void Receiver::OnJointBreak(float force)
{
    Calls().push_back("OnJointBreak " + std::to_string(force));
}
void Receiver::OnWillRenderObject()
{
    Record("OnWillRenderObject");
}
void Receiver::Update()
{
    Record("Receiver.Update");
}
void Receiver::Ping()
{
    Record("Receiver.Ping");
}
void Receiver::Reset()
{
    Record("Receiver.Reset");
}

void DataScript::Awake()
{
    // The lines of this class start with "Data.", not "DataScript.", which matters for the prefix
    // given to CallsWith.
    Record("Data.Awake");
}
void DataScript::OnEnable()
{
    Record("Data.OnEnable");
}
void DataScript::OnDisable()
{
    Record("Data.OnDisable");
}
void DataScript::OnDestroy()
{
    Record("Data.OnDestroy");
}

rt::Iterator AsyncWaiter::Start()
{
    Record("AsyncWaiter begin");
    ScriptAsyncOperation* operation = rt::New<ScriptAsyncOperation>();
    // s_operation has to be set before Start runs. Each waiter makes its own script wrapper, so
    // two of them yield different objects that carry the same native address.
    operation->m_Ptr = s_operation;
    co_yield operation;
    Record("AsyncWaiter end");
}

void Only2D::OnCollisionStay2D(ScriptCollision2D*)
{
    Record("Only2D.OnCollisionStay2D");
}

void GuiOnly::OnGUI()
{
    Record("GuiOnly.OnGUI");
}

namespace
{
// Null until RegisterBehaviourTestClasses has run.
rt::Image* g_image = nullptr;
}

// Does not register anything itself, unlike ScriptingTestImage in sctest.
rt::Image* BehaviourTestImage()
{
    return g_image;
}

// Fills two images: one with the engine's base and wait types, one with the test scripts that
// derive from them. A new callback needs a line here as well as a body, or the runtime is not told
// about it.
void RegisterBehaviourTestClasses()
{
    using namespace rt;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<ScriptObject>(engine, "TorvoEngine", "Object")
        .TORVO_RT_FIELD(ScriptObject, m_CachedPtr, FieldAttr::Private);
    // The parents form the chain Object, Component, Behaviour, MonoBehaviour. ScriptableObject
    // branches off at Object, so it is not a component.
    ClassBuilder<ScriptComponent, ScriptObject>(engine, "TorvoEngine", "Component");
    ClassBuilder<ScriptBehaviour, ScriptComponent>(engine, "TorvoEngine", "Behaviour");
    ClassBuilder<ScriptMonoBehaviour, ScriptBehaviour>(engine, "TorvoEngine", "MonoBehaviour");
    ClassBuilder<ScriptScriptableObject, ScriptObject>(engine, "TorvoEngine", "ScriptableObject");
    ClassBuilder<WaitForSeconds>(engine, "TorvoEngine", "WaitForSeconds")
        .TORVO_RT_FIELD(WaitForSeconds, m_Seconds);
    ClassBuilder<WaitForFixedUpdate>(engine, "TorvoEngine", "WaitForFixedUpdate");
    ClassBuilder<WaitForEndOfFrame>(engine, "TorvoEngine", "WaitForEndOfFrame");
    ClassBuilder<ScriptCoroutine>(engine, "TorvoEngine", "Coroutine")
        .TORVO_RT_FIELD(ScriptCoroutine, m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptAsyncOperation>(engine, "TorvoEngine", "AsyncOperation")
        .TORVO_RT_FIELD(ScriptAsyncOperation, m_Ptr, FieldAttr::Private);
    // Its parent is the runtime's own exception class, not a type from this image.
    ClassBuilder<TorvoException, rt::Exception>(engine, "TorvoEngine", "TorvoException");
    ClassBuilder<ScriptCollision>(engine, "TorvoEngine", "Collision")
        .TORVO_RT_FIELD(ScriptCollision, m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptCollision2D>(engine, "TorvoEngine", "Collision2D")
        .TORVO_RT_FIELD(ScriptCollision2D, m_Ptr, FieldAttr::Private);

    Image* img = ImageGetOrCreate("Assembly-Behaviour.dll");
    g_image = img;
    ClassBuilder<Recorder, ScriptMonoBehaviour>(img, "Tests", "Recorder")
        .TORVO_RT_FIELD(Recorder, updates)
        .TORVO_RT_METHOD(Recorder, Awake)
        .TORVO_RT_METHOD(Recorder, OnEnable)
        .TORVO_RT_METHOD(Recorder, Start)
        .TORVO_RT_METHOD(Recorder, Update)
        .TORVO_RT_METHOD(Recorder, FixedUpdate)
        .TORVO_RT_METHOD(Recorder, LateUpdate)
        .TORVO_RT_METHOD(Recorder, OnDisable)
        .TORVO_RT_METHOD(Recorder, OnDisableINTERNAL)
        .TORVO_RT_METHOD(Recorder, OnDestroy);
    ClassBuilder<Saboteur, ScriptMonoBehaviour>(img, "Tests", "Saboteur").TORVO_RT_METHOD(Saboteur, Update);
    ClassBuilder<Tagged, ScriptMonoBehaviour>(img, "Tests", "Tagged")
        .TORVO_RT_FIELD(Tagged, tag)
        .TORVO_RT_METHOD(Tagged, Update);
    // s_other is registered as a static field, so the runtime knows of the reference held there.
    ClassBuilder<Waiter, ScriptMonoBehaviour>(img, "Tests", "Waiter")
        .TORVO_RT_STATIC_FIELD(Waiter, s_other)
        .TORVO_RT_METHOD(Waiter, Main)
        .TORVO_RT_METHOD(Waiter, Start)
        .TORVO_RT_METHOD(Waiter, Update)
        .TORVO_RT_METHOD(Waiter, Other);
    ClassBuilder<Calculator>(img, "Tests", "Calculator")
        .TORVO_RT_FIELD(Calculator, base)
        .TORVO_RT_METHOD(Calculator, Add)
        .TORVO_RT_METHOD(Calculator, IsPositive)
        .TORVO_RT_METHOD(Calculator, SetFlag)
        .TORVO_RT_METHOD(Calculator, Greet)
        .TORVO_RT_METHOD(Calculator, Wide)
        .TORVO_RT_METHOD(Calculator, Boom)
        .TORVO_RT_METHOD(Calculator, BoomBool)
        .TORVO_RT_METHOD(Calculator, Seven);
    // Registers no members of its own; a lookup of Add or Boom on it has to go on to Calculator.
    ClassBuilder<CalculatorChild, Calculator>(img, "Tests", "CalculatorChild");
    ClassBuilder<Receiver, ScriptMonoBehaviour>(img, "Tests", "Receiver")
        .TORVO_RT_METHOD(Receiver, TakeInt)
        .TORVO_RT_METHOD(Receiver, TakeFloat)
        .TORVO_RT_METHOD(Receiver, TakeTwo)
        .TORVO_RT_METHOD(Receiver, OnCollisionEnter)
        .TORVO_RT_METHOD(Receiver, OnCollisionExit)
        .TORVO_RT_METHOD(Receiver, OnCollisionStay2D)
        .TORVO_RT_METHOD(Receiver, OnControllerColliderHit)
        .TORVO_RT_METHOD(Receiver, OnApplicationPause)
        .TORVO_RT_METHOD(Receiver, OnJointBreak)
        .TORVO_RT_METHOD(Receiver, OnWillRenderObject)
        .TORVO_RT_METHOD(Receiver, Update)
        .TORVO_RT_METHOD(Receiver, Ping)
        .TORVO_RT_METHOD(Receiver, Reset);
    ClassBuilder<DataScript, ScriptScriptableObject>(img, "Tests", "DataScript")
        .TORVO_RT_METHOD(DataScript, Awake)
        .TORVO_RT_METHOD(DataScript, OnEnable)
        .TORVO_RT_METHOD(DataScript, OnDisable)
        .TORVO_RT_METHOD(DataScript, OnDestroy);
    // Has an Update method but no MonoBehaviour parent, so the method name alone does not make it
    // a behaviour.
    ClassBuilder<NotAScript>(img, "Tests", "NotAScript").TORVO_RT_METHOD(NotAScript, Update);
    ClassBuilder<AsyncWaiter, ScriptMonoBehaviour>(img, "Tests", "AsyncWaiter")
        .TORVO_RT_METHOD(AsyncWaiter, Start);
    // Registers only the 2D stay handler, whereas Receiver has 3D collision handlers too.
    ClassBuilder<Only2D, ScriptMonoBehaviour>(img, "Tests", "Only2D")
        .TORVO_RT_METHOD(Only2D, OnCollisionStay2D);
    ClassBuilder<GuiOnly, ScriptMonoBehaviour>(img, "Tests", "GuiOnly").TORVO_RT_METHOD(GuiOnly, OnGUI);
    // The engine image holds the parents of the test scripts and is set up ahead of them. Both
    // calls follow the last builder.
    ImageSetupAll(engine);
    ImageSetupAll(img);
}
} // namespace bhtest
