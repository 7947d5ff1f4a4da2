#include "picintro/intro_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "picintro/colour_cycling.h"

namespace {

uint8_t Pixel(int x, int y) { return IntroPicture[x + 320 * y]; }

TEST(IntroPicture, EveryPixelFollowsTheIndexLayout) {
  const uint8_t ringIndex[9] = {251, 252, 253, 254, 255, 254, 253, 252, 251};
  int logoPixels = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int ring = std::min({x, y, 319 - x, 199 - y});
      const int pixel = Pixel(x, y);
      if (ring < 9) {
        ASSERT_EQ(pixel, ringIndex[ring]) << "frame pixel " << x << "," << y;
      } else if (pixel >= 81 && pixel <= 235) {
        ASSERT_TRUE(x >= 32 && x <= 272 && y >= 47 && y <= 118) << "logo pixel outside the box at " << x << "," << y;
        ++logoPixels;
      } else {
        ASSERT_EQ(pixel, WeaveTile(x % 8, y % 8)) << "background pixel " << x << "," << y;
      }
    }
  EXPECT_GT(logoPixels, 4000) << "the logo is large lettering";
}

TEST(IntroPicture, LeavesOutTheIndicesNoRegionUses) {
  std::set<int> used(IntroPicture, IntroPicture + kFrameBufferSize);
  EXPECT_FALSE(used.count(0));
  for (int index = 33; index <= 80; ++index) EXPECT_FALSE(used.count(index)) << "index " << index;
  for (int index = 236; index <= 250; ++index) EXPECT_FALSE(used.count(index)) << "index " << index;
}

// The rotating ramp makes colour flow through the logo only if its indices
// climb across it: many distinct indices, rising from its left to its right.
TEST(IntroPicture, LogoIndicesClimbAcrossTheLogo) {
  std::set<int> indices;
  double leftSum = 0, rightSum = 0;
  int leftCount = 0, rightCount = 0;
  for (int y = 47; y <= 118; ++y)
    for (int x = 32; x <= 272; ++x) {
      const int pixel = Pixel(x, y);
      if (pixel < 81 || pixel > 235) continue;
      indices.insert(pixel);
      if (x < 112) leftSum += pixel, ++leftCount;
      if (x > 192) rightSum += pixel, ++rightCount;
    }
  EXPECT_GE(indices.size(), 100u);
  ASSERT_GT(leftCount, 0);
  ASSERT_GT(rightCount, 0);
  EXPECT_LT(leftSum / leftCount + 20, rightSum / rightCount);
}

}  // namespace
