#include "Alpha.h"

#include <algorithm>
#include <cmath>

// std::nearbyint rounds in the default mode, to nearest with ties to even.
int AlphaForPosition(int position)
{
    return int(std::nearbyint((10 - position) * 25.5));
}

int PositionForAlpha(int alpha)
{
    return std::clamp(10 - int(std::nearbyint(alpha / 25.5)), 0, 8);
}
