// The scrolled-back view of the real-time frontends: how far back each
// request moves it over the kept rows, and how it keeps its rows while
// more scroll off.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "pcservices/frontends/scroll_view.h"

namespace {

struct Step {
  int limit;  // the rows there are to scroll back to at this step
  std::optional<ScrollRequest> request;  // none: the frontend only looks
  int rows;   // how far back the view is taken afterwards
};

TEST(ScrollView, RequestsMoveTheViewWithinTheKeptRows) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  using R = ScrollRequest;
  const Case cases[] = {
      {"a page back and forward", {{79, R::PageBack, 24}, {79, R::PageBack, 48}, {79, R::PageForward, 24}}},
      {"the wheel a notch at a time", {{79, R::WheelBack, 3}, {79, R::WheelBack, 6}, {79, R::WheelForward, 3}}},
      {"no further back than the kept rows", {{30, R::PageBack, 24}, {30, R::PageBack, 30}, {30, R::WheelBack, 30}}},
      {"no further forward than the live screen", {{79, R::WheelBack, 3}, {79, R::PageForward, 0}, {79, R::WheelForward, 0}}},
      {"Shift+End: the live screen", {{79, R::PageBack, 24}, {79, R::Live, 0}}},
      {"nothing kept: nothing to scroll", {{0, R::PageBack, 0}, {0, R::WheelBack, 0}}},
      {"rows that scroll off meanwhile take the view with them",
       {{40, R::PageBack, 24}, {45, std::nullopt, 29}, {50, R::WheelForward, 31}}},
      {"at the live screen it stays there", {{40, std::nullopt, 0}, {60, std::nullopt, 0}}},
      {"a mode set forgets the rows, and the view comes back",
       {{40, R::PageBack, 24}, {0, std::nullopt, 0}, {10, std::nullopt, 0}}},
  };
  for (const Case& c : cases) {
    ScrollView view;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.request) ScrollViewBy(view, *step.request, step.limit);
      EXPECT_EQ(ScrollViewRows(view, step.limit), step.rows) << c.name << ", step " << i + 1;
    }
  }
}

TEST(ScrollView, AKeyForTheProgramReturnsToTheLiveScreen) {
  ScrollView view;
  ScrollViewBy(view, ScrollRequest::PageBack, 79);
  ReturnToLive(view);
  EXPECT_EQ(ScrollViewRows(view, 90), 0);
}

}  // namespace
