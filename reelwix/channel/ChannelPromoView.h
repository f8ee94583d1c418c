#pragma once
// The native promo banner: promotion records (PromoViewParams) turned into elements in screen points,
// shown over the video as buttons whose images load from their URLs, animated in and out on the platform
// clock, dismissed by their timers or by a tap. The host creates the controller and listens to it through
// ChannelPromoViewControllerDelegate; the channel core only hands the records on. Main thread only.
#include "platform/appkit/PushButton.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/channel/PromoViewParams.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net
{
class UrlConnection;
}

namespace reelwix
{

// The image resolutions of promotion records, chosen by the screen's size in pixels.
enum class PromoScreenClass
{
    High,
    Medium,
    Low
};
// "High" when a side is over 1900 pixels; "Low" when both are under 900; else "Medium".
PromoScreenClass promoScreenClass(float widthInPixels, float heightInPixels);
const char* promoScreenClassName(PromoScreenClass screenClass);

// One element in screen points.
struct ChannelPromoViewParams
{
    ak::Rect rect;
    ak::Rect rectPressed; // while a finger is down on it
    float durationInSeconds = 0;
    std::string type;
    std::string name;
    std::string animationType;
    std::string animationFromDirection;
    std::string imageUrl; // empty: the element is not added
    std::string actionUrl;
};

// The element of a record on a screen of widthInPixels x heightInPixels at `scale` pixels per point, all
// arithmetic in single precision.
ChannelPromoViewParams convertPromoViewParams(const PromoViewParams& params, float widthInPixels,
                                              float heightInPixels, float scale);
// The same for the main screen in the current interface orientation.
ChannelPromoViewParams convertPromoViewParams(const PromoViewParams& params);

// The portable side's listener of the banner.
class ChannelPromoViewControllerDelegate
{
public:
    virtual ~ChannelPromoViewControllerDelegate() = default;
    virtual void promoViewDidShown(const std::string& name) = 0;
    virtual void promoViewClicked(const std::string& name) = 0;
    virtual void promoViewDidClose() = 0;
    virtual void sentPromoLogEvent(const std::string& name, const std::string& action) = 0;
};

// What the banner view tells its controller.
class ChannelPromoViewDelegate
{
public:
    virtual ~ChannelPromoViewDelegate() = default;
    virtual void promoViewDidShown(const std::string& name) = 0;
    virtual void promoViewClicked(const std::string& name) = 0;
    virtual void promoViewDidClose() = 0;
    virtual void sentPromoLogEvent(const std::string& name, const std::string& action) = 0;
};

// An element's button: a custom push button with a background image for the normal state and an alpha.
class ChannelPromoButton : public ak::PushButton
{
public:
    explicit ChannelPromoButton(ak::Rect frame) : ak::PushButton(ak::kButtonTypeCustom, frame) {}
    // The decoded image bytes; empty until the image has loaded (the button shows nothing).
    std::shared_ptr<const std::string> backgroundImage;
    float alpha = 1;
};

class ChannelPromoImageDelegate
{
public:
    virtual ~ChannelPromoImageDelegate() = default;
    virtual void promoImageDidLoaded(const std::string& name) = 0;
};

// One image download. The transfer runs on the URL-loading pool; its result is handed to the main thread
// before the container or the delegate is touched. A load that fails or takes over 10 seconds leaves the
// container without an image and calls nobody.
class ChannelPromoImage
{
public:
    ChannelPromoImage(const std::string& url, const std::string& name, std::shared_ptr<ak::View> container,
                      ChannelPromoImageDelegate* delegate);
    ~ChannelPromoImage();
    ChannelPromoImage(const ChannelPromoImage&) = delete;
    ChannelPromoImage& operator=(const ChannelPromoImage&) = delete;

    // Forgets the delegate, so that a late image reaches nobody.
    void clearDelegate() { m_delegate = nullptr; }
    bool isRunning() const;

    struct Load;

private:
    void finished(bool ok, std::shared_ptr<std::string> bytes);

    ChannelPromoImageDelegate* m_delegate;
    std::string m_name;
    std::shared_ptr<ak::View> m_container;
    std::shared_ptr<Load> m_load;
    std::unique_ptr<net::UrlConnection> m_connection;
};

class ChannelPromoUIView : public ak::View, public ChannelPromoImageDelegate
{
public:
    explicit ChannelPromoUIView(const ChannelPromoViewParams& params);
    ~ChannelPromoUIView() override;

    ChannelPromoViewDelegate* delegate = nullptr; // not owned
    float durationInSeconds = 0;                  // of the element loaded last

    void addPromoSubview(const ChannelPromoViewParams* params);
    // The button of an element; null when none is stored under the name.
    std::shared_ptr<ChannelPromoButton> elementButton(const std::string& name) const;
    const std::shared_ptr<ak::PushButton>& backgroundControl() const { return m_backgroundView; }
    const std::shared_ptr<ak::View>& promoContentView() const { return m_promoContentView; }
    // The view a touch at p (in this view's coordinates) reaches: an element button, else the background
    // control (for the content view and the images alike).
    ak::View* promoHitTest(ak::Point p);
    bool hasTimer(const std::string& name) const { return m_elementTimers.count(name) != 0; }

    void promoImageDidLoaded(const std::string& name) override;

    // The controls' targets.
    void controlClicked(ak::View* sender);
    void controlTouchDown(ak::View* sender);
    void controlTouchUp(ak::View* sender);

    void animateViewWillAppear(const std::shared_ptr<ChannelPromoButton>& button, const std::string& type,
                               const std::string& direction);
    void animateViewWillDismiss(const std::shared_ptr<ChannelPromoButton>& button, const std::string& type,
                                const std::string& direction, std::function<void()> dismissView);
    void startTimer(const std::string& name);
    void cancelTimer(const std::string& name);
    void cancelAllTimers();
    void onTimeout(const std::string& name);

private:
    std::shared_ptr<ChannelPromoButton> createButtonFromUrl(const std::string& url, const std::string& name);
    // The name of the element whose button the sender is, or null.
    const std::string* elementNameOf(const ak::View* sender) const;
    ak::Rect outsidePosition(const ak::Rect& frame, const std::string& direction) const;
    void settle(double seconds, std::function<void()> end);

    std::shared_ptr<ak::PushButton> m_backgroundView;
    std::shared_ptr<ak::View> m_promoContentView;
    std::map<std::string, std::shared_ptr<ChannelPromoButton>> m_elements;
    std::map<std::string, ChannelPromoViewParams> m_elementParams;
    // A timer is the generation it was scheduled with: a run-loop callback whose generation is no longer
    // stored was cancelled.
    std::map<std::string, uint64_t> m_elementTimers;
    std::map<std::string, std::unique_ptr<ChannelPromoImage>> m_elementImages;
    uint64_t m_timerGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class ChannelPromoViewController : public ak::ViewController, public ChannelPromoViewDelegate
{
public:
    explicit ChannelPromoViewController(const PromoViewParams& params);
    ~ChannelPromoViewController() override;

    ChannelPromoViewControllerDelegate* delegate = nullptr; // not owned

    // Makes the view from the banner parameters (once).
    void loadView();
    ChannelPromoUIView* promoView() const;
    const ChannelPromoViewParams& bannerParams() const { return m_params; }
    // Converts the record and adds it to the view; nothing without a record or a view.
    void addPromoElement(const PromoViewParams* params);

    void promoViewDidShown(const std::string& name) override;
    void promoViewClicked(const std::string& name) override;
    void promoViewDidClose() override;
    void sentPromoLogEvent(const std::string& name, const std::string& action) override;

private:
    ChannelPromoViewParams m_params;
};

} // namespace reelwix
