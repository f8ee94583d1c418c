#pragma once
// The bridge between the video ad view and the platform's video player: it forwards the view's requests
// to the player controller and hands the controller's events back to the view's listener. Synchronous;
// main thread.
#include "Nimbrel/source/ads/platform/VastParser.h"
#include "Vortel/modules/lang/Object.h"

#include <string>

namespace hxn::ads
{

class CRVVideoPlayerController;

class VideoPlayer : public lang::Object
{
public:
    class Listener
    {
    public:
        virtual void onVideoEnded(VideoPlayer* player, bool error, float percent) = 0;
        virtual void onVideoTrackEvent(VideoPlayer* player, const std::string& event) = 0;
        virtual void onCustomControlClicked(VideoPlayer* player, const std::string& control, float percent) = 0;
        virtual void onEndCardReady(VideoPlayer* player, bool ready) = 0;
        virtual void onEndCardClick(VideoPlayer* player, const std::string& url) = 0;
        virtual void onEndCardTrackEvent(VideoPlayer* player, const std::string& type, const std::string& eventId) = 0;

    protected:
        ~Listener() = default;
    };

    VideoPlayer();
    ~VideoPlayer() override;

    void setListener(Listener* listener);
    bool isSupported() const { return true; }
    // The VAST document's table (the parser's, over its own copy of the text).
    VastTable parseVast(const std::string& text) const;
    void setMode(int mode, const std::string& properties);
    void loadEndCard(const std::string& content, const std::string& standard);
    bool load(const std::string& path);
    void present();
    void dismiss();

    // The player controller behind the bridge (tests).
    CRVVideoPlayerController& getController() const;

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace hxn::ads
