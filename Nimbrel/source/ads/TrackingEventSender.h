#pragma once
// Other parties' tracking URLs (an ad's impression and click lists, the URLs views report): each is
// fired once with a plain GET carrying the ads User-Agent line; the answer is not looked at.
#include "Nimbrel/source/core/AsyncServiceBase.h"

#include <string>

namespace hxn::ads
{

class TrackingEventSender : public core::AsyncServiceBase
{
public:
    TrackingEventSender() : AsyncServiceBase(false) {}
    ~TrackingEventSender() override;
    virtual void track3rdParty(const std::string& url) = 0;
};

class DefaultTrackingEventSender : public TrackingEventSender
{
public:
    DefaultTrackingEventSender();
    ~DefaultTrackingEventSender() override;
    void track3rdParty(const std::string& url) override;
};

} // namespace hxn::ads
