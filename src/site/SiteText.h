#pragma once
// The site's values as the operator writes them, in options and in the settings file:
// metres ("2.5"), a zone ("left,top,right,bottom"), corners ("x,y x,y x,y x,y"), and back.

#include "Site.h"

#include <string>

namespace site {

// Each returns false, leaving `value` alone, for text that is not one.
bool parseMetres(const std::string& text, double& value);
bool parseZone(const std::string& text, Zone& value);
bool parseCorners(const std::string& text, Quad& value);

// Shortest text that reads back to the value to the millimetre (or 1/10000 of a fraction).
std::string formatMetres(double value);
std::string formatZone(const Zone& value);
std::string formatCorners(const Quad& value);

}  // namespace site
