#include "pcservices/frontends/scroll_view.h"

#include <algorithm>

int ScrollViewRows(ScrollView& view, int limit) {
  if (view.rows > 0 && limit > view.limitSeen) view.rows += limit - view.limitSeen;
  view.rows = std::clamp(view.rows, 0, limit);
  view.limitSeen = limit;
  return view.rows;
}

void ScrollViewBy(ScrollView& view, ScrollRequest request, int limit) {
  ScrollViewRows(view, limit);
  switch (request) {
    case ScrollRequest::PageBack: view.rows += kScrollPageRows; break;
    case ScrollRequest::PageForward: view.rows -= kScrollPageRows; break;
    case ScrollRequest::WheelBack: view.rows += kScrollWheelRows; break;
    case ScrollRequest::WheelForward: view.rows -= kScrollWheelRows; break;
    case ScrollRequest::Live: view.rows = 0; break;
  }
  view.rows = std::clamp(view.rows, 0, limit);
}
