// Reads arbitrary bytes with every reader of the messaging service's replies: each gives its records or
// raises hxn::Exception (code -1 or -2), nothing else; a message read is always complete (class, id, from).
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/messaging/MessagingJsonParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{

// Aborting, unlike throwing, cannot be caught by guarded, so an incomplete message always ends the
// run.
void check(const hxn::Message& m)
{
    if (m.getClass().empty() || m.getId().empty() || m.getFrom().empty())
        std::abort();
}

// Runs one reader and accepts a normal return or an hxn::Exception with code -1 or -2. Code 0, for
// example, aborts, and an exception of another type is not caught here, so it escapes and the
// fuzzer reports it.
void guarded(const std::function<void()>& read)
{
    try
    {
        read();
    }
    catch (const hxn::Exception& e)
    {
        if (e.getErrorCode() != -1 && e.getErrorCode() != -2)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    using hxn::MessagingJsonParser;
    // The explicit length keeps zero bytes inside the text instead of ending it at the first one.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each reader gets its own guard, so a refusal by one does not keep the others from seeing the
    // same text.
    guarded([&] { check(MessagingJsonParser::parseMessage(text)); });
    guarded(
        [&]
        {
            for (const hxn::Message& m : MessagingJsonParser::parseMessages(text))
                check(m);
        });
    guarded([&] { check(MessagingJsonParser::parseResponse(text)); });
    // No check on the returned id; only the kind of failure is tested.
    guarded([&] { MessagingJsonParser::parseMessageId(text); });
    guarded([&] { MessagingJsonParser::parseMessageIds(text); });
    guarded(
        [&]
        {
            const hxn::Messaging::ActorInfo info = MessagingJsonParser::parseActorInfo(text);
            // A size of 0 passes, while -1 aborts.
            if (info.getOwnerAccountId().empty() || info.getEntitySize() < 0)
                std::abort();
        });
    guarded(
        [&]
        {
            for (const hxn::Messaging::FetchResponse& r : MessagingJsonParser::parseFetchMany(text))
            {
                // The actor type must be exactly one character; an empty or two-character type
                // aborts.
                if (r.getActor().getType().size() != 1)
                    std::abort();
                for (const hxn::Message& m : r.getMessages())
                    check(m);
            }
        });
    return 0;
}
