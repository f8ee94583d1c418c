/*
 * Holds the two scripts that give an ad page its calls to the native side. A call from the page
 * becomes a "js-call:" address set on a temporary iframe, so the command travels as a navigation
 * and no result comes back to the caller. In the other direction, native code evaluates calls on
 * window.mraidbridge, such as those built by mraidChangeEvent and mraidReadyEvents, and these
 * update the script's private variables and then run the page's listeners. Names, argument keys
 * and event keys are therefore shared with MraidCommands.cpp and must change on both sides
 * together.
 */
#include "Nimbrel/source/ads/platform/BridgeScripts.h"

namespace hxn::ads
{

// Everything between the raw string's delimiters reaches the page, comments included. The line
// breaks must stay, since a "//" comment inside would otherwise swallow the code after it. Each
// evaluation builds new bridge and mraid objects with new private variables: the state is
// "loading" again and earlier listeners are gone. callNative has to attach the iframe to the
// document for its address to load, and removes it at once so that none pile up. URLs pass through
// enc, where undefined and null become an empty text: mraid.expand() sends
// "expand?url=&width=...", which asks to expand without a second page.
const char* const kMraidBridgeScript = R"JS((function () {
  var bridge = window.mraidbridge = {};
  var mraid = window.mraid = {};

  bridge.callNative = function (command) {
    var iframe = document.createElement('IFRAME');
    iframe.setAttribute('src', 'js-call:' + command);
    document.documentElement.appendChild(iframe);
    iframe.parentNode.removeChild(iframe);
  };
  function enc(url) { return encodeURIComponent(url === undefined || url === null ? '' : url); }
  bridge.close = function () { bridge.callNative('close'); };
  bridge.expand = function (url, p) {
    bridge.callNative('expand?url=' + enc(url) + '&width=' + p.width + '&height=' + p.height +
                      '&useCustomClose=' + p.useCustomClose);
  };
  bridge.open = function (url) { bridge.callNative('open?url=' + enc(url)); };
  bridge.playVideo = function (url) { bridge.callNative('playVideo?url=' + enc(url)); };
  bridge.useCustomClose = function (flag) { bridge.callNative('useCustomClose?useCustomClose=' + flag); };
  bridge.resize = function (p) {
    bridge.callNative('resize?width=' + p.width + '&height=' + p.height + '&offsetX=' + p.offsetX +
                      '&offsetY=' + p.offsetY + '&customClosePosition=' + p.customClosePosition +
                      '&allowOffscreen=' + p.allowOffscreen);
  };

  mraid.VERSION = '2.0';
  var STATES = mraid.STATES = {LOADING: 'loading', DEFAULT: 'default', RESIZED: 'resized',
                               EXPANDED: 'expanded', HIDDEN: 'hidden'};
  var EVENTS = mraid.EVENTS = {ERROR: 'error', READY: 'ready', VIEWABLECHANGE: 'viewableChange',
                               STATECHANGE: 'stateChange', SIZECHANGE: 'sizeChange'};
  mraid.CLOSE_BUTTON_POSITION = {TOP_LEFT: 'top-left', TOP_RIGHT: 'top-right', CENTER: 'center',
                                 BOTTOM_LEFT: 'bottom-left', BOTTOM_RIGHT: 'bottom-right',
                                 TOP_CENTER: 'top-center', BOTTOM_CENTER: 'bottom-center'};

  var state = STATES.LOADING;
  var previousState = null;
  var placementType = 'unknown';
  var viewable = false;
  var expandProperties = {width: -1, height: -1, useCustomClose: false, isModal: true};
  var expandSizeSet = false;
  var resizeProperties = {width: -1, height: -1, offsetX: -1, offsetY: -1,
                          customClosePosition: 'top-right', allowOffscreen: true};
  var resizePropertiesSet = false;
  var currentPosition = {x: 0, y: 0, width: 0, height: 0};
  var defaultPosition = {};
  var maxSize = {width: 0, height: 0};
  var screenSize = {width: -1, height: -1};
  var supports = {};
  var orientationProperties = {allowOrientationChange: false, forceOrientation: 'none'};
  var listeners = {};

  function isEvent(name) {
    for (var k in EVENTS) if (EVENTS[k] === name) return true;
    return false;
  }
  function copy(from, to) { for (var k in from) to[k] = from[k]; }
  function clone(o) { var c = {}; copy(o, c); return c; }
  function broadcast(event, args) {
    var set = listeners[event];
    if (!set) return;
    try {
      for (var key in set) set[key].apply(mraid, args);
    } catch (e) {
      // A listener that throws ends this sending.
    }
  }
  function fireError(message, action) { broadcast(EVENTS.ERROR, [message, action]); }

  var changeHandlers = {
    state: function (v) {
      var silent = state === STATES.LOADING && v === STATES.DEFAULT && previousState === null;
      previousState = state;
      state = v;
      if (!silent) broadcast(EVENTS.STATECHANGE, [state]);
    },
    viewable: function (v) { viewable = v; broadcast(EVENTS.VIEWABLECHANGE, [viewable]); },
    expandProperties: function (v) { copy(v, expandProperties); },
    placementType: function (v) { placementType = v; },
    screenSize: function (v) { copy(v, screenSize); },
    currentPosition: function (v) {
      copy(v, currentPosition);
      if (defaultPosition.width === undefined) copy(v, defaultPosition);
      broadcast(EVENTS.SIZECHANGE, [currentPosition.width, currentPosition.height]);
    },
    maxSize: function (v) {
      copy(v, maxSize);
      if (!expandSizeSet) {
        expandProperties.width = maxSize.width;
        expandProperties.height = maxSize.height;
      }
    },
    support: function (v) { copy(v, supports); }
  };

  bridge.fireReadyEvent = function () { broadcast(EVENTS.READY, []); };
  bridge.fireErrorEvent = function (message, action) { fireError(message, action); };
  bridge.fireChangeEvent = function (o) {
    for (var k in o) if (changeHandlers[k]) changeHandlers[k](o[k]);
  };

  function isNumber(v) { return typeof v === 'number' && !isNaN(v); }
  var expandValidators = {
    width: function (v) { return isNumber(v) && v >= 0; },
    height: function (v) { return isNumber(v) && v >= 0; },
    useCustomClose: function (v) { return typeof v === 'boolean'; },
    isModal: function (v) { return typeof v === 'boolean'; }
  };
  var resizeValidators = {
    width: function (v) { return isNumber(v) && v >= 50; },
    height: function (v) { return isNumber(v) && v >= 50; },
    offsetX: isNumber,
    offsetY: isNumber,
    customClosePosition: function (v) { return typeof v === 'string'; },
    allowOffscreen: function (v) { return typeof v === 'boolean'; }
  };
  function validate(validators, o, action) {
    for (var name in o) {
      var check = validators[name];
      if (!check) { fireError('Invalid property specified - ' + name + '.', action); return false; }
      if (!check(o[name])) {
        fireError('Value of property ' + name + '<' + o[name] + '> is not valid type.', action);
        return false;
      }
    }
    return true;
  }

  mraid.addEventListener = function (event, listener) {
    if (!event || !listener) { fireError('Both event and listener are required.', 'addEventListener'); return; }
    if (!isEvent(event)) { fireError('Unknown event: ' + event, 'addEventListener'); return; }
    if (!listeners[event]) listeners[event] = {};
    listeners[event][String(listener)] = listener;
  };
  mraid.removeEventListener = function (event, listener) {
    if (!event) { fireError('Must specify an event.', 'removeEventListener'); return; }
    if (listener) {
      if (!listeners[event]) {
        fireError('No listeners currently registered for event', 'removeEventListener');
        return;
      }
      delete listeners[event][String(listener)];
      var empty = true;
      for (var k in listeners[event]) { empty = false; break; }
      if (empty) delete listeners[event];
    } else {
      delete listeners[event];
    }
  };
  mraid.close = function () {
    if (state === STATES.HIDDEN) { fireError('Ad is already hidden', 'close'); return; }
    bridge.close();
  };
  mraid.expand = function (url) {
    if (state === STATES.EXPANDED) { fireError('Ad is already expanded', 'expand'); return; }
    bridge.expand(url, expandProperties);
  };
  mraid.open = function (url) {
    if (!url) { fireError('URL is required.', 'open'); return; }
    bridge.open(url);
  };
  mraid.resize = function () {
    if (state === STATES.EXPANDED) { fireError('Ad is in expanded state', 'resize'); return; }
    if (!resizePropertiesSet) { fireError('Resize properties are not set', 'resize'); return; }
    bridge.resize(resizeProperties);
  };
  mraid.useCustomClose = function (flag) {
    expandProperties.useCustomClose = flag;
    bridge.useCustomClose(flag);
  };
  mraid.playVideo = function (url) { bridge.playVideo(url); };
  mraid.setExpandProperties = function (p) {
    if (!validate(expandValidators, p, 'setExpandProperties')) return;
    if (p.width !== undefined && p.height !== undefined) expandSizeSet = true;
    var members = ['width', 'height', 'useCustomClose'];
    for (var i = 0; i < members.length; i++)
      if (p[members[i]] !== undefined) expandProperties[members[i]] = p[members[i]];
  };
  mraid.setResizeProperties = function (p) {
    if (!validate(resizeValidators, p, 'setResizeProperties')) return;
    var members = ['width', 'height', 'offsetX', 'offsetY', 'customClosePosition', 'allowOffscreen'];
    for (var i = 0; i < members.length; i++)
      if (p[members[i]] !== undefined) resizeProperties[members[i]] = p[members[i]];
    resizePropertiesSet = true;
  };
  mraid.setOrientationProperties = function () {
    fireError('setOrientationProperties not supported', 'setOrientationProperties');
  };
  mraid.createCalendarEvent = function () {
    fireError('createCalendarEvent is not supported', 'createCalendarEvent');
  };
  mraid.storePicture = function () { fireError('storePicture is not supported', 'storePicture'); };
  mraid.getVersion = function () { return mraid.VERSION; };
  mraid.getState = function () { return state; };
  mraid.getPlacementType = function () { return placementType; };
  mraid.isViewable = function () { return viewable; };
  mraid.getExpandProperties = function () { return clone(expandProperties); };
  mraid.getResizeProperties = function () { return clone(resizeProperties); };
  mraid.getOrientationProperties = function () { return clone(orientationProperties); };
  mraid.getMaxSize = function () { return clone(maxSize); };
  mraid.getScreenSize = function () { return clone(screenSize); };
  mraid.getCurrentPosition = function () { return clone(currentPosition); };
  mraid.getDefaultPosition = function () { return clone(defaultPosition); };
  mraid.supports = function (feature) { return supports[feature]; };
})();
)JS";

// Each level of Tazel is created where it is absent, so objects the page already has keep their
// other members; the typeof test is needed because reading an undeclared name would throw.
// Tazel.Platform.WebView is made even though nothing here uses it: legacyVisibilityEvent reads
// onVisibilityChanged on it, which would throw without the object when the page defines no
// handler. The commands take the form of a name, "?" and key=value pairs: trackClick(7) navigates
// to "js-call:track?type=click&id=7". callNativeFunction is set on window, so the functions below
// can call it by its bare name.
const char* const kLegacyBridgeScript = R"JS((function () {
  if (typeof Tazel === 'undefined') window.Tazel = {};
  if (!Tazel.Platform) Tazel.Platform = {};
  if (!Tazel.Platform.WebView) Tazel.Platform.WebView = {};
  if (!Tazel.Corvane) Tazel.Corvane = {};
  if (!Tazel.Corvane.Ads) Tazel.Corvane.Ads = {};
  window.callNativeFunction = function (message) {
    var iframe = document.createElement('IFRAME');
    iframe.setAttribute('src', 'js-call:' + message);
    document.documentElement.appendChild(iframe);
    iframe.parentNode.removeChild(iframe);
  };
  var ads = Tazel.Corvane.Ads;
  ads.trackImpression = function (adId) { callNativeFunction('track?type=impression&id=' + adId); };
  ads.trackClick = function (linkId) { callNativeFunction('track?type=click&id=' + linkId); };
  ads.trackCustom = function (customId) { callNativeFunction('track?type=custom&id=' + customId); };
  ads.playVideo = function (videoUrl, videoId, link, linkId) {
    callNativeFunction('playVideo?url=' + videoUrl + '&id=' + videoId + '&link=' + link + '&linkId=' + linkId);
  };
})();
)JS";

} // namespace hxn::ads
