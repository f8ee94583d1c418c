#pragma once
// What the ad-network stand-ins share: the scripted outcome of their loads (a fill, a failure with the
// network's code, or no answer at all) and delivery of an answer on the main run loop after a delay on
// the platform clock (the headless back end's virtual clock in tests).
#include <deque>
#include <functional>
#include <memory>

namespace ads
{

struct LoadOutcome
{
    enum Kind
    {
        Fill,
        Fail,
        Never
    };
    Kind kind = Fill;
    int code = 0;
    double delaySeconds = 0.0;
};

// Outcomes waiting for the next loads of one library; a load with nothing scripted fills at once.
class LoadScript
{
public:
    void Push(LoadOutcome outcome) { m_Outcomes.push_back(outcome); }
    LoadOutcome Next()
    {
        if (m_Outcomes.empty())
            return LoadOutcome{};
        LoadOutcome next = m_Outcomes.front();
        m_Outcomes.pop_front();
        return next;
    }
    void Reset() { m_Outcomes.clear(); }

private:
    std::deque<LoadOutcome> m_Outcomes;
};

// What the tests reach of a library class through the class: the last object made (gone again when it
// is destroyed) and the script of its loads.
template <class T> class ScriptedClass
{
public:
    static T* Last() { return static_cast<T*>(last()); }
    static LoadScript& Script()
    {
        static LoadScript script;
        return script;
    }

protected:
    // Kept as the base: the object is not yet (or no longer) a T while these run.
    ScriptedClass() { last() = this; }
    ~ScriptedClass()
    {
        if (last() == this)
            last() = nullptr;
    }
    ScriptedClass(const ScriptedClass&) = delete;
    ScriptedClass& operator=(const ScriptedClass&) = delete;

private:
    static ScriptedClass*& last()
    {
        static ScriptedClass* made = nullptr;
        return made;
    }
};

// Runs fn on a later turn of the main run loop once the delay has passed, unless the owner is gone by
// then.
void DeliverLater(double delaySeconds, std::weak_ptr<void> owner, std::function<void()> fn);

// Answers a load as the outcome says: never, or after its delay with whether it filled and the code of
// a failure.
void AnswerAsScripted(const LoadOutcome& outcome, std::weak_ptr<void> owner,
                      std::function<void(bool filled, int code)> answer);

} // namespace ads
