/*
 * Builds the pixel-sized font for picture text.
 */
#include "picture/PictureStyle.h"

namespace korvel {

QFont PictureFont(double pixels, bool bold) {
    QFont font;
    // The cast drops fractions: 31.75 becomes 31.
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

}  // namespace korvel
