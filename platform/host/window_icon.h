// The program's icon: a little monitor showing a sunset in the standard 16 colours. One
// drawing, for the window's icon at run time and the desktop's icon files at build time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The icon at `size` x `size` pixels, rows top to bottom, each pixel 0xAARRGGBB with straight
// (not premultiplied) alpha; the edges of its shapes are smoothed by their coverage.
std::vector<std::uint32_t> DrawWindowIcon(int size);

// The same drawing as a scalable (SVG) image.
std::string WindowIconSvg();

// The icon a window shows, drawn at build time (a source that make_icons writes) so that
// starting the program does not pay for drawing it: WindowIconSize pixels a side.
extern const int WindowIconSize;
extern const std::uint32_t WindowIconPixels[];
