/*
 * Turns a zoom scale into its label and button limits, keeping no state.
 */
#include "session/mobile_session_bar.h"

#include <cmath>

QString zoomPercentText(double scale)
{
    // std::round rounds halves away from zero.
    return QString::number(static_cast<long long>(std::round(scale * 100))) + QLatin1Char('%');
}

// At 1.008 the label reads 101%, yet this is false.
bool canZoomOut(double scale) { return scale > 1.01; }

bool canZoomIn(double scale) { return scale < 8; }
