#pragma once

// The settings dialog's transparency positions 0..8 and the window alpha values they stand
// for: (10 - p) x 25.5, halves to the even neighbour, so 255, 230, 204, 178, 153, 128, 102, 76, 51.
int AlphaForPosition(int position);
// The position an alpha value shows at, held within 0..8.
int PositionForAlpha(int alpha);
