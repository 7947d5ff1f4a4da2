// Where the picture goes in the window: pure arithmetic on sizes, so that
// the shape rules can be tested without a display.
#pragma once

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The shape the picture is shown at: the CRT's 4:3 (as wide as the
// picture), or the picture's own square pixels.
void ShownShape(int pictureWidth, int pictureHeight, bool aspect4by3, int& width, int& height);

// The largest whole scale at which a picture of that shape fits the space;
// at least 1.
int FittingScale(int width, int height, int availableWidth, int availableHeight);

// The picture's place in an output of the given size, centred, the rest
// left black. With 4:3 the picture fills the largest 4:3 rectangle; without,
// it takes the largest whole multiple of its size that fits (or shrinks
// keeping its shape when even one does not).
ScreenRect PictureRect(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight, bool aspect4by3);
