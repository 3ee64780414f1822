#pragma once

// Figures shared by the benchmarks: medians and percentiles, the calling
// thread's CPU clock, and the one line every bench prints for a figure
// measured on Korvel and on its reference in the same run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

inline double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-th quantile (0..1) by the nearest-rank rule: p99 of 240 frames is
// the third-largest frame.
inline double percentile(std::vector<double> v, double q) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = size_t(std::ceil(q * double(v.size())));
  return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

// CPU time of the calling thread in milliseconds: unlike the wall clock it
// does not move when other programs load the machine.
inline double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// CPU time (user + system) of the whole calling process in milliseconds.
inline double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The machine's load averages (1, 5 and 15 minutes), as /proc/loadavg has
// them: other programs' work moves every wall-clock figure.
inline std::string loadAverages() {
  std::ifstream f("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(f >> one >> five >> fifteen))
    return "unknown";
  return one + " " + five + " " + fifteen;
}

// How a figure compares with its goal.
enum class Goal {
  Below,      // the figure must be below the goal
  AtMost,     // the figure must not exceed the goal
  RatioAtMost // Korvel / reference must not exceed the goal
};

// One line: the figure for Korvel and for its reference, their ratio, the
// goal and whether it is met. Returns whether it is met.
inline bool reportPair(const char *what, const char *unit, double korvel, double reference,
                       Goal kind, double goal) {
  const double ratio = reference > 0 ? korvel / reference : 0;
  bool met = false;
  char goalText[64];
  switch (kind) {
  case Goal::Below:
    met = korvel < goal;
    std::snprintf(goalText, sizeof goalText, "< %g %s", goal, unit);
    break;
  case Goal::AtMost:
    met = korvel <= goal;
    std::snprintf(goalText, sizeof goalText, "<= %g %s", goal, unit);
    break;
  case Goal::RatioAtMost:
    met = ratio <= goal;
    std::snprintf(goalText, sizeof goalText, "ratio <= %gx", goal);
    break;
  }
  std::printf("%-44s Korvel %9.3f %-4s reference %9.3f %-4s ratio %6.2fx  goal %-14s %s\n", what,
              korvel, unit, reference, unit, ratio, goalText, met ? "met" : "NOT MET");
  std::fflush(stdout);
  return met;
}

// The headline of paired rounds: each round measured Korvel and its
// reference back to back, and its ratio is one sample; the median of those
// ratios is what load moves least (a best-of picks whichever side was luckier).
// atLeast: the ratio must reach the goal rather than stay under it.
inline bool reportPairedRatio(const char *what, const std::vector<double> &ratios, double goal,
                              bool atLeast) {
  if (ratios.empty())
    return false;
  const double m = median(ratios);
  const bool met = atLeast ? m >= goal : m <= goal;
  std::printf("%-44s median of %zu paired rounds %6.3fx (rounds %.3f..%.3f)  goal %s %gx  %s\n",
              what, ratios.size(), m, *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), atLeast ? ">=" : "<=", goal,
              met ? "met" : "NOT MET");
  std::fflush(stdout);
  return met;
}
