#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

// How the comparisons print their figures: each run's of both contenders, then each figure
// over the runs.

// The middle value, or the mean of the two middle ones; 0 of none.
inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// A figure of both contenders, and the ratio of ours to the bare one's.
inline void Line(const char* What, double Ours, double Bare, const char* Unit) {
  std::printf("    %-30s %9.2f %-4s %9.2f %-4s  ratio %5.2f\n", What, Ours, Unit, Bare, Unit,
              Ours / Bare);
}

// A figure that has no ratio: one of the parts of a sum, or a time the ratios do not use.
inline void Part(const char* What, double Ours, double Bare, const char* Unit) {
  std::printf("    %-30s %9.2f %-4s %9.2f %-4s\n", What, Ours, Unit, Bare, Unit);
}

// A figure over the runs: each run's in Format, their median and spread, and whether the median
// meets its goal, where one is set.
inline void Summary(const char* What, const std::vector<double>& PerRun, const char* Format,
                    const char* Goal, std::optional<bool> Met) {
  const auto [low, high] = std::minmax_element(PerRun.begin(), PerRun.end());
  std::printf("  %-28s runs", What);
  for (double value : PerRun) std::printf(Format, value);
  std::printf("   median ");
  std::printf(Format, Median(PerRun));
  std::printf("   spread %5.2f   goal %-16s %s\n", *high - *low, Goal,
              !Met   ? ""
              : *Met ? "met"
                     : "MISSED");
}
