#pragma once
// The controls drawn over a playing video ad: the skip or close button with its countdown, the link
// button, the advertisement caption and a progress bar with the remaining time. The player controller
// configures it from the ad's UI properties, feeds it the playback times and gets its button presses.
// Every size depends on whether the device is an iPad. Main thread only.
#include "platform/appkit/PushButton.h"
#include "platform/appkit/UIKit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hxn::ads
{

// The time the progress bar takes to slide in or out.
constexpr double kProgressSlideSeconds = 0.5;

// A text label: its text, system font size and background (a bundle image as pattern, or black at an
// alpha); the text is white, centred and clipped.
class AdsLabel : public ak::View
{
public:
    std::string text;
    double fontSize = 0;
    std::string backgroundPattern;
    double backgroundAlpha = 0;
    bool opaque = true;
};

// A custom button with images (and background images) per control state: 0 normal, 1 highlighted.
class AdsImageButton : public ak::PushButton
{
public:
    AdsImageButton() : ak::PushButton(ak::kButtonTypeCustom, ak::Rect{}) {}
    std::map<int, std::string> images;
    std::map<int, std::string> backgroundImages;
    // Top, left, bottom, right.
    double imageInsets[4] = {0, 0, 0, 0};
};

// The bar of a progress view: its progress (0 to 1) and tint.
class AdsProgressBar : public ak::View
{
public:
    // The default bar's height in points.
    static constexpr double kDefaultHeight = 2.0;
    AdsProgressBar() : ak::View(ak::Rect{{0, 0}, {0, kDefaultHeight}}) {}
    float progress = 0;
    std::string progressTint;
};

// The remaining time and the progress of the video.
class VideoProgressView : public ak::View
{
public:
    static std::shared_ptr<VideoProgressView> init();
    void reset();
    // Whole seconds, shown "%d:%02d" with the minutes modulo 60; a negative value counts as 0.
    void setElapsedTime(int seconds);
    void setProgress(float fraction);
    void setFrame(ak::Rect frame);

    const AdsLabel& label() const { return *_label; }
    const AdsProgressBar& bar() const { return *_bar; }

private:
    VideoProgressView() = default;
    std::shared_ptr<AdsLabel> _label;
    std::shared_ptr<AdsProgressBar> _bar;
};

class AdsVideoOverlayDelegate
{
public:
    virtual void onSkipped() = 0;
    virtual void onLinkTapped() = 0;

protected:
    ~AdsVideoOverlayDelegate() = default;
};

class AdsVideoOverlay : public ak::View
{
public:
    static std::shared_ptr<AdsVideoOverlay> init();

    void setFrame(ak::Rect frame);
    // The UI properties, a JSON object: "userClosable", "minViewTimeSeconds", "linkDisabled", "rewardable",
    // "showAdsLabel" (its presence alone shows the caption). Bad JSON keeps what was read before it.
    void setProperties(const std::string& properties);
    void updateControls();
    void updateSkipImages(bool close);
    void updateProgressViewFrame(ak::Rect frame);
    void onStart(double duration);
    void onUpdate(double current, double duration);
    void onTap(bool playing);
    void onHidden();
    void onEnd();
    // A stalled video can always be skipped.
    void enableSkipButton();
    AdsVideoOverlayDelegate* delegate() const { return _delegate; }
    void setDelegate(AdsVideoOverlayDelegate* delegate) { _delegate = delegate; }

    void skipTapped();
    void linkTapped();

    // Inspection (tests and the player's layout).
    bool linkDisabled() const { return _linkDisabled; }
    bool skippable() const { return _skippable; }
    int32_t skipCountdownSecs() const { return _skipCountdownSecs; }
    bool shouldShowProgress() const { return _shouldShowProgress; }
    const AdsLabel& skipLabel() const { return *_skipLabel; }
    const AdsLabel& adsLabel() const { return *_adsLabel; }
    AdsImageButton& skipButton() const { return *_skipButton; }
    AdsImageButton& linkButton() const { return *_linkButton; }
    const VideoProgressView& progressView() const { return *_progressView; }

private:
    AdsVideoOverlay() = default;
    void slideProgress(double top);

    bool _linkDisabled = false;
    bool _skippable = true;
    bool _showAdsLabel = false;
    int32_t _skipCountdownSecs = 0;
    bool _shouldShowProgress = false;
    bool _didOpenLink = false;
    bool _skipIsClose = false;
    std::shared_ptr<AdsLabel> _skipLabel;
    std::shared_ptr<AdsLabel> _adsLabel;
    std::shared_ptr<AdsImageButton> _skipButton;
    std::shared_ptr<AdsImageButton> _linkButton;
    std::shared_ptr<VideoProgressView> _progressView;
    AdsVideoOverlayDelegate* _delegate = nullptr;
    // Slides that have not ended yet are dropped when the overlay goes.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The whole part of a number, within the 32-bit range (0 for not a number): the properties' numbers and the
// player's percentages.
int32_t clampedWholePart(double value);

// The application's localised text of a key: the main bundle's "Localizable.txt" (the user defaults
// line format), else the default.
std::string localizedText(const std::string& key, const std::string& fallback);

} // namespace hxn::ads
