/*
 * Lays out and drives the controls over a playing video ad: skip button with countdown, link
 * button, caption and progress view. setProperties resets the per-ad state and shows the controls,
 * onStart fits the countdown to the video's length, onUpdate counts it down, and onEnd hides
 * everything. The countdown label and the skip button take turns, and the label's hidden flag also
 * tells onUpdate whether a countdown is still running. The progress view starts hidden and is
 * toggled by taps during playback. Button taps are only passed on to the delegate.
 */
#include "Nimbrel/source/ads/platform/VideoOverlay.h"

#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace hxn::ads
{

namespace
{

// The sizes of one device class, in points.
struct OverlayMetrics
{
    double skipSide[2];      // width, height of the skip button
    double skipLabelTop;     // the countdown label's top
    double skipLabelSide;    // its width and height
    double linkRect[4];      // the link button: W minus x, H minus y, width, height
    double captionHeight;    // the caption's height
    double captionTop;       // H minus this is its top
    double skipInsets[4];    // top, left, bottom, right
    double progressX;        // the progress view's x
    double progressHeight;   // and its height
    double progressMargin;   // W minus this is its width with the link button
    double progressMarginNoLink; // and without it
    double countdownFont, captionFont, timeFont;
    double timeLabel[2];     // the remaining time's width and height
};

// With this table a 480 by 320 overlay puts the skip button at x 445 and the link button at (410,
// 270). The progress view starts at x 15 and is 480 - 105 = 375 wide, ending 20 points before the
// link button, or 450 wide without that button.
constexpr OverlayMetrics kPhone{{35, 39}, 15, 20, {70, 50, 65, 50}, 20, 18, {15, 0, 0, 11}, 15, 41, 105, 30, 16, 14, 13, {40, 24}};
constexpr OverlayMetrics kPad{{53, 59}, 23, 30, {105, 75, 98, 75}, 26, 26, {23, 0, 0, 17}, 23, 62, 158, 46, 24, 22, 20, {60, 36}};

const OverlayMetrics& metrics()
{
    return AdsUtils::interfaceIdiomIsIpad() ? kPad : kPhone;
}

std::string decimal(int32_t value)
{
    return std::to_string(value);
}

} // namespace

int32_t clampedWholePart(double value)
{
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(value == value))
        return 0;
    // Both limits are tested before the cast, since converting a double outside the int32_t range
    // is undefined. 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The strings file is read and parsed anew on each call, so this suits set-up rather than
// per-frame work. A missing file, a missing key or an entry that is not a string gives the
// fallback.
std::string localizedText(const std::string& key, const std::string& fallback)
{
    const std::string path = ak::Bundle::Main().PathForResource("Localizable", "txt");
    if (path.empty())
        return fallback;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const ak::Value strings = ak::Bundle::ParseDefaultsText(text.str());
    const ak::Value* found = strings.Find(key);
    return found != nullptr && found->IsString() ? found->AsString() : fallback;
}

// ---- VideoProgressView

std::shared_ptr<VideoProgressView> VideoProgressView::init()
{
    std::shared_ptr<VideoProgressView> v(new VideoProgressView());
    const OverlayMetrics& m = metrics();
    v->_label = std::make_shared<AdsLabel>();
    v->_label->backgroundPattern = "ads_progressbar_timer_bg";
    v->_label->opaque = false;
    v->_label->fontSize = m.timeFont;
    v->_label->SetFrame(ak::Rect{{0, 0}, {m.timeLabel[0], m.timeLabel[1]}});
    v->_bar = std::make_shared<AdsProgressBar>();
    v->_bar->progressTint = "darkGray";
    v->AddSubview(v->_label);
    v->AddSubview(v->_bar);
    return v;
}

void VideoProgressView::reset()
{
    _label->text.clear();
    _bar->progress = 0;
}

// Shows whatever seconds it is given; onUpdate passes the time remaining, not the time played. 185
// gives "3:05", and a negative count shows as "0:00".
void VideoProgressView::setElapsedTime(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", (seconds / 60) % 60, seconds % 60);
    _label->text = text;
}

void VideoProgressView::setProgress(float fraction)
{
    _bar->progress = fraction;
}

void VideoProgressView::setFrame(ak::Rect frame)
{
    SetFrame(frame);
    const double gap = AdsUtils::interfaceIdiomIsIpad() ? 23 : 15;
    const ak::Rect label = _label->Frame();
    const double x = label.size.width + gap;
    const double height = _bar->Frame().size.height;
    const double y = (label.size.height - height) / 2;
    // The edges are rounded outwards to whole points. In a frame 375 wide off the iPad, the bar
    // starts at 40 + 15 = 55 and is 320 wide; a frame narrower than that start gives width 0
    // instead of a negative one.
    const double left = std::floor(x), top = std::floor(y);
    const double right = std::ceil(frame.size.width), bottom = std::ceil(y + height);
    _bar->SetFrame(ak::Rect{{left, top}, {std::max(0.0, right - left), bottom - top}});
}

// ---- AdsVideoOverlay

std::shared_ptr<AdsVideoOverlay> AdsVideoOverlay::init()
{
    std::shared_ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    const OverlayMetrics& m = metrics();
    o->_progressView = VideoProgressView::init();
    o->_skipLabel = std::make_shared<AdsLabel>();
    o->_skipLabel->backgroundPattern = "ads_skip_empty_dim";
    o->_skipLabel->opaque = false;
    o->_skipLabel->fontSize = m.countdownFont;
    o->_adsLabel = std::make_shared<AdsLabel>();
    o->_adsLabel->text = localizedText("tazel_ads_label", "ADVERTISEMENT");
    o->_adsLabel->backgroundAlpha = 0.5;
    o->_adsLabel->fontSize = m.captionFont;
    o->_skipButton = std::make_shared<AdsImageButton>();
    o->_skipButton->images = {{0, "ads_skip"}, {1, "ads_skip_down"}};
    AdsVideoOverlay* self = o.get();
    o->_skipButton->AddTarget([self] { self->skipTapped(); }, ak::kControlEventTouchUpInside);
    o->_linkButton = std::make_shared<AdsImageButton>();
    o->_linkButton->backgroundImages = {{0, "ads_gotobutton"}, {1, "ads_gotobutton_down"}};
    o->_linkButton->AddTarget([self] { self->linkTapped(); }, ak::kControlEventTouchUpInside);
    // Everything starts hidden, so the overlay shows no controls until setProperties has run.
    o->_progressView->hidden = true;
    o->_skipLabel->hidden = true;
    o->_skipButton->hidden = true;
    o->_linkButton->hidden = true;
    o->_adsLabel->hidden = true;
    o->_shouldShowProgress = false;
    o->AddSubview(o->_adsLabel);
    o->AddSubview(o->_skipLabel);
    o->AddSubview(o->_skipButton);
    o->AddSubview(o->_linkButton);
    o->AddSubview(o->_progressView);
    return o;
}

void AdsVideoOverlay::setFrame(ak::Rect frame)
{
    SetFrame(frame);
    const OverlayMetrics& m = metrics();
    const double w = frame.size.width, h = frame.size.height;
    _skipButton->SetFrame(ak::Rect{{w - m.skipSide[0], 0}, {m.skipSide[0], m.skipSide[1]}});
    _skipLabel->SetFrame(ak::Rect{{w - m.skipSide[0], m.skipLabelTop}, {m.skipLabelSide, m.skipLabelSide}});
    _linkButton->SetFrame(ak::Rect{{w - m.linkRect[0], h - m.linkRect[1]}, {m.linkRect[2], m.linkRect[3]}});
    _adsLabel->SetFrame(ak::Rect{{0, h - m.captionTop}, {w, m.captionHeight}});
    for (int i = 0; i < 4; ++i)
        _skipButton->imageInsets[i] = m.skipInsets[i];
    // Comes after SetFrame above, because the progress view's top is computed from the overlay's
    // stored height.
    updateProgressViewFrame(frame);
}

void AdsVideoOverlay::updateProgressViewFrame(ak::Rect frame)
{
    const OverlayMetrics& m = metrics();
    const double overlayHeight = Frame().size.height;
    // A hidden progress view is parked just below the overlay's bottom edge, ready to slide in; a
    // visible one stands its own height above it. At height 320 with the 41-point view, that is
    // 320 or 279.
    const double top = _progressView->hidden ? overlayHeight : overlayHeight - _progressView->Frame().size.height;
    const double margin = _linkDisabled ? m.progressMarginNoLink : m.progressMargin;
    _progressView->setFrame(ak::Rect{{m.progressX, top}, {frame.size.width - margin, m.progressHeight}});
}

void AdsVideoOverlay::setProperties(const std::string& properties)
{
    // The defaults come first, so nothing carries over from an earlier ad. Empty properties
    // therefore mean skippable at once, link button shown and no caption.
    _skippable = true;
    _skipCountdownSecs = 0;
    _linkDisabled = false;
    _showAdsLabel = false;
    bool close = false;
    if (!properties.empty())
    {
        try
        {
            const util::JSON p = util::JSON::parse(properties);
            p.checkType(util::JSON::Type::Object);
            if (const util::JSON* v = p.tryGet("userClosable"))
                _skippable = v->getBool();
            if (const util::JSON* v = p.tryGet("minViewTimeSeconds"))
                _skipCountdownSecs = clampedWholePart(v->getDouble());
            // The reading order decides what survives an error: if this value throws, the two
            // settings above are kept, while the link stays enabled and the caption hidden.
            if (const util::JSON* v = p.tryGet("linkDisabled"))
                _linkDisabled = v->getBool();
            if (const util::JSON* v = p.tryGet("rewardable"))
                close = v->getBool();
            // The key's presence alone shows the caption; its value is not looked at.
            _showAdsLabel = p.hasKey("showAdsLabel");
        }
        catch (const std::exception&)
        {
            // What was read before the error stands.
        }
    }
    updateSkipImages(close);
    updateControls();
    // Has to follow the reading of the link setting, which changes the progress view's width.
    updateProgressViewFrame(Frame());
}

void AdsVideoOverlay::updateSkipImages(bool close)
{
    if (close == _skipIsClose)
        return;
    // Mirrors the image pair now on the button; code that sets the images elsewhere must keep it
    // in step, or the early return above will skip a needed change.
    _skipIsClose = close;
    if (close)
        _skipButton->images = {{0, "ads_close"}, {1, "ads_close_down"}};
    else
        _skipButton->images = {{0, "ads_skip"}, {1, "ads_skip_down"}};
}

// Derives visibility from the settings alone. A skippable ad shows either the countdown or the
// button, and an ad that is not skippable shows neither.
void AdsVideoOverlay::updateControls()
{
    _linkButton->hidden = _linkDisabled;
    _adsLabel->hidden = !_showAdsLabel;
    if (_skippable)
    {
        _skipLabel->hidden = _skipCountdownSecs <= 0;
        if (_skipCountdownSecs > 0)
            _skipLabel->text = decimal(_skipCountdownSecs);
        _skipButton->hidden = _skipCountdownSecs > 0;
    }
    else
    {
        _skipLabel->hidden = true;
        _skipButton->hidden = true;
    }
}

void AdsVideoOverlay::onStart(double duration)
{
    if (!_skippable)
        return;
    const int32_t rounded = clampedWholePart(std::floor(duration + 0.5));
    // A countdown longer than the video is cut to the video's rounded length: 30 seconds with a
    // duration of 14.6 becomes 15. A duration that rounds to 0, or is NaN, leaves the countdown as
    // it was.
    if (rounded > 0 && rounded < _skipCountdownSecs)
        _skipCountdownSecs = rounded;
    _skipLabel->hidden = _skipCountdownSecs <= 0;
    if (_skipCountdownSecs > 0)
        _skipLabel->text = decimal(_skipCountdownSecs);
    _skipButton->hidden = _skipCountdownSecs > 0;
}

void AdsVideoOverlay::onUpdate(double current, double duration)
{
    _progressView->setElapsedTime(clampedWholePart(std::floor(duration - current + 0.5)));
    // A zero or NaN duration gives no progress, so the division is not reached.
    _progressView->setProgress(duration > 0 ? float(current / duration) : 0.0f);
    if (_skippable && !_skipLabel->hidden)
    {
        // The position is rounded half up: with a countdown of 5, position 2.6 shows 2, and at 4.5
        // the button already replaces the label. The subtraction is done in 64 bits because both
        // values may sit at the int32_t limits.
        const int64_t remaining = int64_t(_skipCountdownSecs) - int64_t(clampedWholePart(std::floor(current + 0.5)));
        if (remaining > 0)
            _skipLabel->text = decimal(int32_t(remaining));
        else
        {
            _skipLabel->hidden = true;
            _skipButton->hidden = false;
        }
    }
}

void AdsVideoOverlay::slideProgress(double top)
{
    ak::Rect frame = _progressView->Frame();
    frame.origin.y = top;
    // The plain SetFrame is enough here: only the position changes, so the label and bar inside
    // need no new layout.
    _progressView->SetFrame(frame);
    // Reads the wanted state when the slide ends, not when it starts, so a second tap during a
    // slide is respected: hide then show leaves the view visible.
    auto done = [this] { _progressView->hidden = !_shouldShowProgress; };
    if (!ak::View::AreAnimationsEnabled())
    {
        done();
        return;
    }
    // The callback uses the overlay through a raw pointer, so it first checks that the overlay's
    // token still exists.
    std::weak_ptr<bool> alive = _alive;
    ak::RunLoop::Main().PerformAfter(kProgressSlideSeconds,
                                     [alive, done]
                                     {
                                         if (!alive.expired())
                                             done();
                                     });
}

void AdsVideoOverlay::onTap(bool playing)
{
    if (!playing)
        return;
    const bool wasShown = _shouldShowProgress;
    _shouldShowProgress = !_shouldShowProgress;
    const double height = Frame().size.height;
    if (wasShown)
        slideProgress(height);
    else
    {
        // Shown before the slide so that the movement can be seen; when sliding out, the view is
        // hidden only at the end.
        _progressView->hidden = false;
        slideProgress(height - _progressView->Frame().size.height);
    }
}

// Once the link has been opened, the rest of the countdown is waived. Hiding the label also stops
// onUpdate from counting on, and an ad that is not skippable still gets no button.
void AdsVideoOverlay::onHidden()
{
    if (!_didOpenLink)
        return;
    _skipLabel->hidden = true;
    if (_skippable)
        _skipButton->hidden = false;
}

void AdsVideoOverlay::onEnd()
{
    _progressView->hidden = true;
    _skipLabel->hidden = true;
    _skipButton->hidden = true;
    _linkButton->hidden = true;
    _adsLabel->hidden = true;
    // A progress view that was showing is moved down by its own height, from 279 to 320 in the
    // example above, so the next tap slides it in from below the edge. Clearing the flag also
    // keeps a slide still pending from leaving it visible.
    if (_shouldShowProgress)
    {
        ak::Rect frame = _progressView->Frame();
        frame.origin.y += frame.size.height;
        _progressView->SetFrame(frame);
        _shouldShowProgress = false;
    }
    _didOpenLink = false;
}

// Overrides both the ad's own skip setting and any countdown still running. The link button and
// caption are set again from their flags as well, so a call after onEnd can bring them back.
void AdsVideoOverlay::enableSkipButton()
{
    _skippable = true;
    _skipCountdownSecs = 0;
    updateControls();
}

void AdsVideoOverlay::skipTapped()
{
    if (_delegate != nullptr)
        _delegate->onSkipped();
}

void AdsVideoOverlay::linkTapped()
{
    // Set before the delegate is told, so that an onHidden reached from within that call already
    // sees it.
    _didOpenLink = true;
    if (_delegate != nullptr)
        _delegate->onLinkTapped();
}

} // namespace hxn::ads
