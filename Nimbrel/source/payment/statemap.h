#pragma once
// statemap: the small state-machine runtime the payment transactions run on. A context holds its current
// state (none while a transition runs) and the state it left last; states are process-wide objects with
// a name and an id. Undefined transitions, events sent during a transition and state ids out of range
// raise the exceptions below.
#include <stdexcept>
#include <string>

namespace statemap
{

class StateMachineException : public std::runtime_error
{
public:
    explicit StateMachineException(const std::string& message) : std::runtime_error(message) {}
};

// "no such transition in current state", with the state and the event.
class TransitionUndefinedException : public StateMachineException
{
public:
    TransitionUndefinedException(std::string state, std::string transition);
    const std::string& getState() const noexcept { return m_state; }
    const std::string& getTransition() const noexcept { return m_transition; }

private:
    std::string m_state;
    std::string m_transition;
};

// "transition invoked while in transition".
class StateUndefinedException : public StateMachineException
{
public:
    StateUndefinedException();
};

// "index out of bounds", with the index and its bounds.
class IndexOutOfBoundsException : public StateMachineException
{
public:
    IndexOutOfBoundsException(int index, int minIndex, int maxIndex);
    int getIndex() const noexcept { return m_index; }
    int getMinIndex() const noexcept { return m_minIndex; }
    int getMaxIndex() const noexcept { return m_maxIndex; }

private:
    int m_index;
    int m_minIndex;
    int m_maxIndex;
};

class State
{
public:
    const char* getName() const noexcept { return m_name; }
    int getId() const noexcept { return m_id; }

protected:
    State(const char* name, int id) noexcept : m_name(name), m_id(id) {}
    ~State() = default;

private:
    const char* m_name;
    int m_id;
};

class FSMContext
{
public:
    FSMContext(const FSMContext&) = delete;
    FSMContext& operator=(const FSMContext&) = delete;

    bool isInTransition() const noexcept { return m_state == nullptr; }
    // The state left by the running or the last transition; null before the first one.
    const State* getPreviousState() const noexcept { return m_previousState; }

    // Entering a transition: the current state is remembered and cleared.
    void clearState() noexcept
    {
        m_previousState = m_state;
        m_state = nullptr;
    }

protected:
    explicit FSMContext(State& initial) noexcept : m_state(&initial) {}
    ~FSMContext() = default;

    // The current state; raises StateUndefinedException while a transition runs.
    State& currentState() const
    {
        if (!m_state)
            throw StateUndefinedException();
        return *m_state;
    }
    void putState(State& state) noexcept { m_state = &state; }

private:
    State* m_state;
    State* m_previousState = nullptr;
};

} // namespace statemap
