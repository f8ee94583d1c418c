/*
 * The base show and hide only record the placement name and return false; overriding views do the
 * displaying.
 */
#include "Nimbrel/source/ads/View.h"

namespace hxn::ads
{

ViewListener::~ViewListener() = default;

View::~View() = default;

bool View::show(const std::string& placementName)
{
    placement = placementName;
    return false;
}

bool View::hide(const std::string& placementName)
{
    placement = placementName;
    return false;
}

} // namespace hxn::ads
