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

// One row from repeated pairs of measurements, ours and the reference's taken in turn: the row
// shows both medians, their ratio (which the goal applies to) and the spread, the shortest and
// longest of our times and the smallest and largest ratio of a pair.
void reportRepeatedComparison(benchmark::State& state, const std::vector<double>& oursSeconds,
                              const std::vector<double>& referenceSeconds, double goalRatio = 0);

// One row with a fixed goal instead of a reference: ours must stay within goalSeconds (0: none).
void reportAbsolute(benchmark::State& state, double oursSeconds, double goalSeconds = 0);

// One row against a reference measured in the same run, where the goal is a time of our own:
// ours must stay within goalSeconds (0: none). The ratio is shown for information.
void reportComparisonWithGoal(benchmark::State& state, double oursSeconds, double referenceSeconds,
                              double goalSeconds);

// Work that runs in a fresh process of the benchmark program, so that its peak memory is its own
// and not the leftovers of earlier rows. Register it once (at static initialisation, for
// example); it gets the arguments given to peakBytesOfChildTask and returns its exit code.
using ChildTask = int (*)(const std::vector<std::string>& arguments);
bool registerChildTask(const std::string& name, ChildTask task);

// Runs a registered task in a new process of this program and returns that process's peak
// resident memory in bytes. Throws std::runtime_error when it cannot start or does not exit
// with 0.
double peakBytesOfChildTask(const std::string& name, const std::vector<std::string>& arguments);

// Adds a figure to the current row, shown after the times ("peak 143 MB", "GUI 12 ms"), and
// checked against its goal when goal is not 0: value must stay within it.
void reportFigure(benchmark::State& state, const std::string& name, double value,
                  double goal = 0);

} // namespace tavrolin::bench
