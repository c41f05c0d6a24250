// Where a window shows the emulated screen: both modes at 4:3, as large as fits, centred, with
// black bars around; and the window's default size. Shared by the backends that place the
// picture themselves.
#pragma once

// The shape both modes are shown at (the 350 rows of the EGA mode are stretched, as an EGA
// monitor did).
constexpr int ReferenceWidthPx = 640;
constexpr int ReferenceHeightPx = 480;
// The largest side a display draws the screen at, on every display: a window's, a terminal's
// canvas. 8192 still spans an 8K screen, and keeps any buffer of 4-byte pixels far from
// overflowing an int (SDL sizes a surface in an int of bytes, which 23171 x 23171 overflow).
constexpr int LargestPictureSidePx = 8192;

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The largest 4:3 rectangle that fits a drawable of this size, centred.
PixelRect PictureRect(int drawableWidth, int drawableHeight);

// The largest whole multiple of 640x480 that fits the usable part of the desktop and
// LargestPictureSidePx, at least 1.
int DefaultWindowScale(int usableWidth, int usableHeight);
