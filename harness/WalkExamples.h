#pragma once

#include <vector>

#include "platform/Types.h"

// The walk's worked examples, with the cells it marks in the order it marks them: those of its
// rule's own table, then exact diagonals in the other directions and neighbours sideways.
struct TWalkExample {
  TPoint From, To;
  std::vector<TPoint> Cells;
};

inline const std::vector<TWalkExample>& WalkExamples() {
  static const std::vector<TWalkExample> examples = {
      {{0, 0}, {5, 2}, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{5, 2}, {0, 0}, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{0, 0}, {6, 3}, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}},
      {{10, 10},
       {0, 13},
       {{1, 13}, {2, 12}, {3, 12}, {4, 12}, {5, 11}, {6, 11}, {7, 11}, {8, 11}, {9, 10}}},
      {{0, 0}, {7, 0}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
      {{0, 0}, {2, 5}, {{0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {{0, 0}, {3, 3}, {{1, 1}, {2, 2}}},
      {{0, 5}, {5, 0}, {{4, 1}, {3, 2}, {2, 3}, {1, 4}}},
      {{0, 0}, {0, 7}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}},
      {{0, 0}, {1, 1}, {}},
      {{2, 2}, {2, 2}, {}},
      {{3, 0}, {0, 3}, {{2, 1}, {1, 2}}},
      {{3, 3}, {0, 0}, {{1, 1}, {2, 2}}},
      {{4, 4}, {5, 4}, {}},
      {{4, 4}, {4, 3}, {}},
  };
  return examples;
}
