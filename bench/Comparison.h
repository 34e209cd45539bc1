#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavrolin::bench {

// Seconds that fn takes, on the steady clock.
template <typename Function>
double secondsOf(Function&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a reference program (cp, cat, bsdtar ...) with these arguments, found on PATH, with its
// standard output sent to /dev/null, and returns the seconds it took. No shell is involved.
// Throws std::runtime_error when the program cannot start or does not exit with 0.
double secondsOfProgram(const std::vector<std::string>& arguments);

// One row of the table: our time against a reference measured in the same run, both in seconds.
// goalRatio is the ratio ours / reference that the row must stay within; 0 means none. Sets the
// benchmark's manual time to ours.
void reportComparison(benchmark::State& state, double oursSeconds, double referenceSeconds,
                      double goalRatio = 0);

// One row with a fixed goal instead of a reference: ours must stay within goalSeconds (0: none).
void reportAbsolute(benchmark::State& state, double oursSeconds, double goalSeconds = 0);

// Adds a figure to the current row, shown after the times ("peak 143 MB", "GUI 12 ms"), and
// checked against its goal when goal is not 0: value must stay within it.
void reportFigure(benchmark::State& state, const std::string& name, double value,
                  double goal = 0);

} // namespace tavrolin::bench
