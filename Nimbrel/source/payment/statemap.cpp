#include "Nimbrel/source/payment/statemap.h"

namespace statemap
{

TransitionUndefinedException::TransitionUndefinedException(std::string state, std::string transition)
    : SmcException("no such transition in current state"), m_state(std::move(state)),
      m_transition(std::move(transition))
{
}

StateUndefinedException::StateUndefinedException() : SmcException("transition invoked while in transition") {}

IndexOutOfBoundsException::IndexOutOfBoundsException(int index, int minIndex, int maxIndex)
    : SmcException("index out of bounds"), m_index(index), m_minIndex(minIndex), m_maxIndex(maxIndex)
{
}

} // namespace statemap
