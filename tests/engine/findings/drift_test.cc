#include "engine/findings/drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

struct Box {
  int left, width, top;
};

// The plain reference: the range of each measure over all the boxes.
Drift ReferenceDrift(const std::vector<Box>& boxes) {
  if (boxes.empty()) return {};
  std::vector<int> centres, tops;
  for (const Box& b : boxes) {
    centres.push_back(b.left + b.width / 2);
    tops.push_back(b.top);
  }
  return Drift{*std::max_element(centres.begin(), centres.end()) - *std::min_element(centres.begin(), centres.end()),
               *std::max_element(tops.begin(), tops.end()) - *std::min_element(tops.begin(), tops.end())};
}

TEST(Drift, TheRangeOfTheTopCentreOverTheFrames) {
  const std::vector<std::vector<Box>> cases = {
      {},
      {{5, 10, 3}},
      {{5, 10, 3}, {5, 10, 3}},
      // The same centre with other widths: no drift in x.
      {{10, 7, 5}, {8, 11, 5}, {11, 5, 5}},
      {{10, 7, 5}, {2, 15, 9}},
      {{0, 1, 0}, {40, 3, 7}, {20, 2, 2}, {0, 100, 1}},
  };
  for (const std::vector<Box>& boxes : cases) {
    DriftRange range;
    for (const Box& b : boxes) range.Add(b.left, b.width, b.top);
    EXPECT_EQ(range.Range(), ReferenceDrift(boxes)) << boxes.size();
  }
}

}  // namespace
}  // namespace engine
