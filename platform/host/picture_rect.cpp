/*
 * Fits the 4:3 picture to a drawable, and picks a starting window scale, in whole-number
 * arithmetic.
 */
#include "platform/host/picture_rect.h"

#include <algorithm>

PixelRect PictureRect(int drawableWidth, int drawableHeight) {
  int width = drawableWidth;
  int height = drawableWidth * ReferenceHeightPx / ReferenceWidthPx;
  // Full width came out too tall, so height decides: 1920x1080 first gives 1440 rows, then
  // 1440x1080 at x 240.
  if (height > drawableHeight) {
    height = drawableHeight;
    width = drawableHeight * ReferenceWidthPx / ReferenceHeightPx;
  }
  return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

int DefaultWindowScale(int usableWidth, int usableHeight) {
  const int width = std::min(usableWidth, LargestPictureSidePx);
  const int height = std::min(usableHeight, LargestPictureSidePx);
  return std::max(1, std::min(width / ReferenceWidthPx, height / ReferenceHeightPx));
}
