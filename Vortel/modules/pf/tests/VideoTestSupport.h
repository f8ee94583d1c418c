/*
 * Turns the video player's reports into lines of text, kept in one list in order of arrival, so a
 * test can compare a whole sequence of different reports with plain strings. The wording is part
 * of the tests: changing a format here breaks their expected lines.
 */
#pragma once
// A listener that records the video player's reports as text lines.
#include "Vortel/modules/pf/VideoPlayer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace videotest
{

inline std::string num(float v)
{
    char b[32];
    // %g drops trailing zeros and keeps six significant digits: 1.0f gives "1", 0.5f gives "0.5".
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

// A derived listener that overrides a report has to call the version here too, or its line is not
// recorded.
struct Recorder : pf::VideoPlayerListener
{
    void onVideoWillStart(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem& item) override
    {
        add("will " + item.url);
    }
    void onVideoStarted(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem& item) override
    {
        add("started " + item.url);
    }
    void onCloseButtonPressed(pf::VideoPlayer*) override { add("close"); }
    void onVideoPaused(pf::VideoPlayer*, float t) override { add("paused " + num(t)); }
    void onVideoResumed(pf::VideoPlayer*, float t) override { add("resumed " + num(t)); }
    void onVideoFinished(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem& item, int reason, float pos,
                         float dur) override
    {
        add("finished " + item.url + " " + std::to_string(reason) + " " + num(pos) + " " + num(dur));
    }
    void onPlaylistFinished(pf::VideoPlayer*, const std::vector<pf::VideoPlayerPlayListItem>& list) override
    {
        add("playlist " + std::to_string(list.size()));
    }
    void onExtraButtonPressed(pf::VideoPlayer*, const std::string& id) override { add("button " + id); }
    void onCuePointsReached(pf::VideoPlayer*, const std::vector<CuePoint>& points) override
    {
        // Points reached together share one line, in the order given, as in "cues b@2 a@1".
        std::string s = "cues";
        for (const CuePoint& c : points)
            s += " " + c.name + "@" + num(c.time);
        add(s);
    }
    void add(std::string s) { events.push_back(std::move(s)); }
    std::vector<std::string> events;
};

} // namespace videotest
