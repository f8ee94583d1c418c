/*
 * Builds the three exceptions of the state-machine runtime: each hands the base a fixed message,
 * so what() never names the state, event or index, which callers read through the getters.
 */
#include "Nimbrel/source/payment/statemap.h"

namespace statemap
{

TransitionUndefinedException::TransitionUndefinedException(std::string state, std::string transition)
    : StateMachineException("no such transition in current state"), m_state(std::move(state)),
      m_transition(std::move(transition))
{
}

StateUndefinedException::StateUndefinedException()
    : StateMachineException("transition invoked while in transition")
{
}

IndexOutOfBoundsException::IndexOutOfBoundsException(int index, int minIndex, int maxIndex)
    : StateMachineException("index out of bounds"), m_index(index), m_minIndex(minIndex), m_maxIndex(maxIndex)
{
}

} // namespace statemap
