#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"

#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"

namespace bhtest
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}
void ClearCalls()
{
    Calls().clear();
}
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
    return static_cast<::Object*>(o->m_CachedPtr);
}
} // namespace

void Recorder::Awake()
{
    rt::Frame frame;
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

void Saboteur::Update()
{
    Record("Saboteur.Update");
    ::MonoBehaviour* victim = s_victim;
    if (victim == nullptr)
        return;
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
    case kReEnable:
        victim->SetEnabled(false);
        victim->SetEnabled(true);
        break;
    case kNewInstance:
    {
        ScriptingClassPtr klass = victim->GetScriptClass();
        auto* instance = reinterpret_cast<Tagged*>(Scripting::ObjectNew(klass));
        instance->tag = s_newTag;
        victim->SetScriptByClass(klass, reinterpret_cast<ScriptingObjectPtr>(instance));
        break;
    }
    case kDropInstance:
        victim->SetCachedScriptObject(nullptr);
        break;
    }
}
void Tagged::Update()
{
    Calls().push_back("Tagged.Update " + std::to_string(tag));
}
void Recorder::OnDisable()
{
    Record("Recorder.OnDisable");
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
    wait->m_Seconds = 0.75f;
    co_yield wait;
    Record("Waiter.Other end");
}

rt::String* Calculator::Greet(rt::String* name)
{
    return rt::StringNew(("hello " + rt::StringToUtf8(name)).c_str());
}
void Calculator::Boom()
{
    rt::Frame frame;
    rt::RaiseInvalidOperationException("boom %d", base);
}
bool Calculator::BoomBool()
{
    rt::Frame frame;
    rt::RaiseInvalidOperationException("boom bool");
}

void Receiver::TakeInt(int32_t v)
{
    Calls().push_back("TakeInt " + std::to_string(v));
}
void Receiver::TakeFloat(float v)
{
    Calls().push_back("TakeFloat " + std::to_string(v));
}
void Receiver::TakeTwo(int32_t a, int32_t b)
{
    Calls().push_back("TakeTwo " + std::to_string(a + b));
}
void Receiver::OnCollisionEnter(ScriptCollision* c)
{
    Calls().push_back(std::string("OnCollisionEnter ") +
                      (c != nullptr && c->m_Ptr != nullptr ? "with" : "without"));
}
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
    Calls().push_back(std::string("OnTriggerEnter ") + (other != nullptr ? "object" : "null"));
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
    operation->m_Ptr = s_operation;
    co_yield operation;
    Record("AsyncWaiter end");
}

void Only2D::OnCollisionStay2D(ScriptCollision2D*)
{
    Record("Only2D.OnCollisionStay2D");
}

namespace
{
rt::Image* g_image = nullptr;
}

rt::Image* BehaviourTestImage()
{
    return g_image;
}

void RegisterBehaviourTestClasses()
{
    using namespace rt;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<ScriptObject>(engine, "TorvoEngine", "Object")
        .field("m_CachedPtr", &ScriptObject::m_CachedPtr, FieldAttr::Private);
    ClassBuilder<ScriptComponent, ScriptObject>(engine, "TorvoEngine", "Component");
    ClassBuilder<ScriptBehaviour, ScriptComponent>(engine, "TorvoEngine", "Behaviour");
    ClassBuilder<ScriptMonoBehaviour, ScriptBehaviour>(engine, "TorvoEngine", "MonoBehaviour");
    ClassBuilder<ScriptScriptableObject, ScriptObject>(engine, "TorvoEngine", "ScriptableObject");
    ClassBuilder<WaitForSeconds>(engine, "TorvoEngine", "WaitForSeconds")
        .field("m_Seconds", &WaitForSeconds::m_Seconds);
    ClassBuilder<WaitForFixedUpdate>(engine, "TorvoEngine", "WaitForFixedUpdate");
    ClassBuilder<WaitForEndOfFrame>(engine, "TorvoEngine", "WaitForEndOfFrame");
    ClassBuilder<ScriptCoroutine>(engine, "TorvoEngine", "Coroutine")
        .field("m_Ptr", &ScriptCoroutine::m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptAsyncOperation>(engine, "TorvoEngine", "AsyncOperation")
        .field("m_Ptr", &ScriptAsyncOperation::m_Ptr, FieldAttr::Private);
    ClassBuilder<TorvoException, rt::Exception>(engine, "TorvoEngine", "TorvoException");
    ClassBuilder<ScriptCollision>(engine, "TorvoEngine", "Collision")
        .field("m_Ptr", &ScriptCollision::m_Ptr, FieldAttr::Private);
    ClassBuilder<ScriptCollision2D>(engine, "TorvoEngine", "Collision2D")
        .field("m_Ptr", &ScriptCollision2D::m_Ptr, FieldAttr::Private);

    Image* img = ImageGetOrCreate("Assembly-Behaviour.dll");
    g_image = img;
    ClassBuilder<Recorder, ScriptMonoBehaviour>(img, "Tests", "Recorder")
        .field("updates", &Recorder::updates)
        .method<&Recorder::Awake>("Awake")
        .method<&Recorder::OnEnable>("OnEnable")
        .method<&Recorder::Start>("Start")
        .method<&Recorder::Update>("Update")
        .method<&Recorder::FixedUpdate>("FixedUpdate")
        .method<&Recorder::LateUpdate>("LateUpdate")
        .method<&Recorder::OnDisable>("OnDisable")
        .method<&Recorder::OnDisableINTERNAL>("OnDisableINTERNAL")
        .method<&Recorder::OnDestroy>("OnDestroy");
    ClassBuilder<Saboteur, ScriptMonoBehaviour>(img, "Tests", "Saboteur").method<&Saboteur::Update>("Update");
    ClassBuilder<Tagged, ScriptMonoBehaviour>(img, "Tests", "Tagged")
        .field("tag", &Tagged::tag)
        .method<&Tagged::Update>("Update");
    ClassBuilder<Waiter, ScriptMonoBehaviour>(img, "Tests", "Waiter")
        .staticField("s_other", &Waiter::s_other)
        .method<&Waiter::Main>("Main")
        .method<&Waiter::Start>("Start")
        .method<&Waiter::Update>("Update")
        .method<&Waiter::Other>("Other");
    ClassBuilder<Calculator>(img, "Tests", "Calculator")
        .field("base", &Calculator::base)
        .method<&Calculator::Add>("Add")
        .method<&Calculator::IsPositive>("IsPositive")
        .method<&Calculator::SetFlag>("SetFlag")
        .method<&Calculator::Greet>("Greet")
        .method<&Calculator::Wide>("Wide")
        .method<&Calculator::Boom>("Boom")
        .method<&Calculator::BoomBool>("BoomBool")
        .method<&Calculator::Seven>("Seven");
    ClassBuilder<CalculatorChild, Calculator>(img, "Tests", "CalculatorChild");
    ClassBuilder<Receiver, ScriptMonoBehaviour>(img, "Tests", "Receiver")
        .method<&Receiver::TakeInt>("TakeInt")
        .method<&Receiver::TakeFloat>("TakeFloat")
        .method<&Receiver::TakeTwo>("TakeTwo")
        .method<&Receiver::OnCollisionEnter>("OnCollisionEnter")
        .method<&Receiver::OnCollisionExit>("OnCollisionExit")
        .method<&Receiver::OnCollisionStay2D>("OnCollisionStay2D")
        .method<&Receiver::OnApplicationPause>("OnApplicationPause")
        .method<&Receiver::OnJointBreak>("OnJointBreak")
        .method<&Receiver::OnWillRenderObject>("OnWillRenderObject")
        .method<&Receiver::Update>("Update")
        .method<&Receiver::Ping>("Ping")
        .method<&Receiver::Reset>("Reset");
    ClassBuilder<DataScript, ScriptScriptableObject>(img, "Tests", "DataScript")
        .method<&DataScript::Awake>("Awake")
        .method<&DataScript::OnEnable>("OnEnable")
        .method<&DataScript::OnDisable>("OnDisable")
        .method<&DataScript::OnDestroy>("OnDestroy");
    ClassBuilder<NotAScript>(img, "Tests", "NotAScript").method<&NotAScript::Update>("Update");
    ClassBuilder<AsyncWaiter, ScriptMonoBehaviour>(img, "Tests", "AsyncWaiter")
        .method<&AsyncWaiter::Start>("Start");
    ClassBuilder<Only2D, ScriptMonoBehaviour>(img, "Tests", "Only2D")
        .method<&Only2D::OnCollisionStay2D>("OnCollisionStay2D");
    ImageSetupAll(engine);
    ImageSetupAll(img);
}
} // namespace bhtest
