/*
 * Passes requests straight to a CRVVideoPlayerController and returns its events with the
 * VideoPlayer added as first argument. The implementation object owns the event adapter and shares
 * ownership of the controller. Call setMode() before loadEndCard(): the controller hands the
 * auto-hide time from the properties to a card only when it creates that card.
 */
#include "Nimbrel/source/ads/platform/VideoPlayer.h"

#include "Nimbrel/source/ads/platform/VideoPlayerController.h"

namespace hxn::ads
{

// Turns the controller's events into calls of the bridge's listener, the bridge first.
class AdsVideoPlayerDelegate : public CRVVideoPlayerControllerDelegate
{
public:
    explicit AdsVideoPlayerDelegate(VideoPlayer* iface) : _iface(iface) {}
    void setListener(VideoPlayer::Listener* listener) { _listener = listener; }

    void onVideoEnded(bool error, float percent) override
    {
        if (_listener != nullptr)
            _listener->onVideoEnded(_iface, error, percent);
    }
    void onCustomControlClicked(const std::string& control, float percent) override
    {
        if (_listener != nullptr)
            _listener->onCustomControlClicked(_iface, control, percent);
    }
    void onVideoTrackEvent(const std::string& event) override
    {
        if (_listener != nullptr)
            _listener->onVideoTrackEvent(_iface, event);
    }
    void onEndCardReady(bool ready) override
    {
        if (_listener != nullptr)
            _listener->onEndCardReady(_iface, ready);
    }
    void onEndCardClick(const std::string& url) override
    {
        if (_listener != nullptr)
            _listener->onEndCardClick(_iface, url);
    }
    void onEndCardTrackEvent(const std::string& type, const std::string& eventId) override
    {
        if (_listener != nullptr)
            _listener->onEndCardTrackEvent(_iface, type, eventId);
    }

private:
    VideoPlayer* _iface;
    VideoPlayer::Listener* _listener = nullptr;
};

class VideoPlayer::Impl : public lang::Object
{
public:
    explicit Impl(VideoPlayer* iface)
        : delegate(iface), controller(CRVVideoPlayerController::initWithDelegate(&delegate))
    {
    }
    // The controller is held by shared pointer and may outlive this object, so its pointer to the
    // adapter is cleared here.
    ~Impl() override
    {
        // No event reaches a listener that is going.
        controller->resetDelegate();
    }
    // Declared before the controller, which takes its address on construction. Members are
    // destroyed in reverse, so the adapter is still there when the controller is released.
    AdsVideoPlayerDelegate delegate;
    std::shared_ptr<CRVVideoPlayerController> controller;
};

VideoPlayer::VideoPlayer() : m_impl(new Impl(this)) {}

VideoPlayer::~VideoPlayer() = default;

CRVVideoPlayerController& VideoPlayer::getController() const
{
    return *m_impl->controller;
}

// Null stops the forwarding; events that arrive meanwhile are dropped, not kept for a later
// listener.
void VideoPlayer::setListener(Listener* listener)
{
    m_impl->delegate.setListener(listener);
}

VastTable VideoPlayer::parseVast(const std::string& text) const
{
    return CRVVastParser::initWithData(text).parse();
}

void VideoPlayer::setMode(int mode, const std::string& properties)
{
    m_impl->controller->setMode(mode, properties);
}

void VideoPlayer::loadEndCard(const std::string& content, const std::string& standard)
{
    m_impl->controller->loadEndCard(content, standard);
}

// True means that loading has begun. False means that a video is already loading or ready, or that
// the address was refused.
bool VideoPlayer::load(const std::string& path)
{
    return m_impl->controller->load(path);
}

void VideoPlayer::present()
{
    m_impl->controller->present();
}

void VideoPlayer::dismiss()
{
    m_impl->controller->dismiss();
}

} // namespace hxn::ads
