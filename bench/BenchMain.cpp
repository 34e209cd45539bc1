// The benchmark program: runs the registered benchmarks and prints one table, a row per
// benchmark with our time, the reference measured in the same run, the ratio and its goal.
#include "bench/Comparison.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace tavrolin::bench {

namespace {

// Counter names; a figure's goal travels as "<name>.goal".
constexpr const char* Ours = "ours";
constexpr const char* Reference = "reference";
constexpr const char* GoalRatio = "goal.ratio";
constexpr const char* GoalSeconds = "goal.seconds";
// The spread of a row of repeated measurements.
constexpr const char* Runs = "runs";
// The prefix "spread." matters: formatRow skips counters by it, so that these do not show up again
// among the figures.
constexpr const char* OursLow = "spread.ours.low";
constexpr const char* OursHigh = "spread.ours.high";
constexpr const char* RatioLow = "spread.ratio.low";
constexpr const char* RatioHigh = "spread.ratio.high";
// The first argument that makes the program run a child task instead of the benchmarks.
constexpr const char* ChildTaskArgument = "--tavrolin-child-task";

// The map is built on the first call, so a registration made while globals are being initialized
// finds it ready, whatever the order of the source files.
std::map<std::string, ChildTask>& childTasks()
{
    static std::map<std::string, ChildTask> tasks;
    return tasks;
}

// Picks the unit by size: 1.5 gives "1.50 s", 0.0123 gives "12.3 ms" and 0.00005 gives "50.0 us".
std::string formatSeconds(double seconds)
{
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

// Collects every run and prints the table at the end.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    // Returning false here would make the library run no benchmarks.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                // A failed run still gets a row, with the error text in place of its columns, and
                // counts as over goal.
                m_rows.push_back({run.benchmark_name(), "failed: " + run.error_message, false});
                m_failed = true;
                continue;
            }
            m_rows.push_back(formatRow(run));
        }
    }

    // The widths 10, 10, 7 and 7 are those formatRow pads its columns to; change both together.
    void Finalize() override
    {
        std::printf("%-44s %10s %10s %7s %7s  %s\n", "benchmark", "ours", "reference", "ratio",
                    "goal", "figures");
        for (const Row& row : m_rows)
            std::printf("%-44s %s%s\n", row.name.c_str(), row.text.c_str(),
                        row.withinGoal ? "" : "   << over goal");
        std::fflush(stdout);
    }

    bool anyOverGoal() const
    {
        for (const Row& row : m_rows)
            if (!row.withinGoal)
                return true;
        return m_failed;
    }

private:
    // The text holds everything after the name, already padded. withinGoal turns false when the
    // run failed, or when its main goal or the goal of one of its figures was missed.
    struct Row {
        std::string name;
        std::string text;
        bool withinGoal = true;
    };

    // NaN marks a counter that was not set. Comparisons with NaN are false, so a missing goal
    // fails the "> 0" tests below without a check of its own.
    static double counter(const Run& run, const std::string& name)
    {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? NAN : double(found->second);
    }

    static Row formatRow(const Run& run)
    {
        Row row{run.benchmark_name(), {}, true};
        const double ours = counter(run, Ours);
        const double reference = counter(run, Reference);
        const double goalRatio = counter(run, GoalRatio);
        const double goalSeconds = counter(run, GoalSeconds);
        char text[256];
        std::string ratio = "", goal = "";
        // The ratio needs a positive reference to divide by. With ours 2.4 s, reference 2 s and
        // goal 1.3, the row shows 1.20 against 1.30 and is within its goal.
        if (!std::isnan(reference) && reference > 0) {
            std::snprintf(text, sizeof text, "%.2f", ours / reference);
            ratio = text;
            if (goalRatio > 0) {
                std::snprintf(text, sizeof text, "%.2f", goalRatio);
                goal = text;
                row.withinGoal = ours / reference <= goalRatio;
            }
        }
        // The goal in seconds counts only when no ratio goal was applied above, so one row is
        // never judged by both.
        if (goal.empty() && goalSeconds > 0) {
            goal = formatSeconds(goalSeconds);
            row.withinGoal = ours <= goalSeconds;
        }
        std::snprintf(text, sizeof text, "%10s %10s %7s %7s ", formatSeconds(ours).c_str(),
                      std::isnan(reference) ? "" : formatSeconds(reference).c_str(), ratio.c_str(),
                      goal.c_str());
        row.text = text;
        if (const double runs = counter(run, Runs); !std::isnan(runs)) {
            std::snprintf(text, sizeof text, " %.0f runs, ours %s-%s, ratio %.2f-%.2f", runs,
                          formatSeconds(counter(run, OursLow)).c_str(),
                          formatSeconds(counter(run, OursHigh)).c_str(), counter(run, RatioLow),
                          counter(run, RatioHigh));
            row.text += text;
        }
        // What remains after the skipped names are the figures of reportFigure; a ".goal" counter
        // is printed beside its figure instead of on its own.
        for (const auto& [name, value] : run.counters) {
            if (name == Ours || name == Reference || name == GoalRatio || name == GoalSeconds ||
                name.ends_with(".goal") || name == Runs || name.starts_with("spread."))
                continue;
            const double figureGoal = counter(run, name + ".goal");
            std::snprintf(text, sizeof text, " %s %.4g", name.c_str(), double(value));
            row.text += text;
            if (!std::isnan(figureGoal) && figureGoal > 0) {
                std::snprintf(text, sizeof text, " (goal %.4g)", figureGoal);
                row.text += text;
                // A figure's goal is an upper limit. This can only turn the row to false, so a
                // figure within its goal does not hide a missed main goal.
                if (double(value) > figureGoal)
                    row.withinGoal = false;
            }
        }
        return row;
    }

    std::vector<Row> m_rows;
    bool m_failed = false;
};

} // namespace

double secondsOfProgram(const std::vector<std::string>& arguments)
{
    // These pointers lead into the caller's strings, which stay alive until the program has ended;
    // the list must close with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's standard output is discarded so that it cannot mix with the table; its error
    // output still appears.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    double seconds = 0;
    int status = 0;
    // The time spans the start of the program through its exit; preparing the arguments and the
    // redirection stays outside.
    seconds = secondsOf([&] {
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + arguments.front());
        waitpid(child, &status, 0);
    });
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed");
    return seconds;
}

// The iteration time is what the library takes as the measurement under UseManualTime. A goal of 0
// or less sets no counter, which leaves the row without a ratio goal.
void reportComparison(benchmark::State& state, double oursSeconds, double referenceSeconds,
                      double goalRatio)
{
    state.SetIterationTime(oursSeconds);
    state.counters[Ours] = oursSeconds;
    state.counters[Reference] = referenceSeconds;
    if (goalRatio > 0)
        state.counters[GoalRatio] = goalRatio;
}

// The row shows the ratio of the two medians, while the spread comes from the paired runs. Ours 1,
// 2, 6 against 2, 1, 4 gives medians 2 and 2, so 1.00, with a spread of 0.50-2.00. Both lists need
// at least one value, since their medians and extremes are read unchecked.
void reportRepeatedComparison(benchmark::State& state, const std::vector<double>& oursSeconds,
                              const std::vector<double>& referenceSeconds, double goalRatio)
{
    // Takes a copy, because sorting the caller's list would break the pairing by index below. An
    // even count averages the middle two: 1, 2, 4, 9 gives 3.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    std::vector<double> ratios;
    for (size_t index = 0; index < oursSeconds.size() && index < referenceSeconds.size(); ++index)
        ratios.push_back(oursSeconds[index] / referenceSeconds[index]);
    reportComparison(state, median(oursSeconds), median(referenceSeconds), goalRatio);
    state.counters[Runs] = double(oursSeconds.size());
    state.counters[OursLow] = *std::min_element(oursSeconds.begin(), oursSeconds.end());
    state.counters[OursHigh] = *std::max_element(oursSeconds.begin(), oursSeconds.end());
    state.counters[RatioLow] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[RatioHigh] = *std::max_element(ratios.begin(), ratios.end());
}

// Sets no reference, so the table leaves that column and the ratio empty and judges the row by
// seconds.
void reportAbsolute(benchmark::State& state, double oursSeconds, double goalSeconds)
{
    state.SetIterationTime(oursSeconds);
    state.counters[Ours] = oursSeconds;
    if (goalSeconds > 0)
        state.counters[GoalSeconds] = goalSeconds;
}

// The reference is there to show the ratio; the row is judged by seconds as long as no ratio goal
// is set with it.
void reportComparisonWithGoal(benchmark::State& state, double oursSeconds, double referenceSeconds,
                              double goalSeconds)
{
    reportComparison(state, oursSeconds, referenceSeconds);
    if (goalSeconds > 0)
        state.counters[GoalSeconds] = goalSeconds;
}

// Returns false for a name already taken and keeps the earlier task. Registration must happen
// before main looks the name up, in the child process too, as that is a fresh start of this
// program.
bool registerChildTask(const std::string& name, ChildTask task)
{
    return childTasks().emplace(name, task).second;
}

// Starts this same executable again with the child argument, so that main runs the named task, and
// reads the peak from the usage the kernel reports for that process.
double peakBytesOfChildTask(const std::string& name, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"tavrolin-bench", ChildTaskArgument, name};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the task " + name);
    int status = 0;
    rusage usage{};
    // wait4 hands over the usage of this one child along with its status. A wait interrupted by a
    // signal is repeated; other errors end the measurement.
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("lost the task " + name);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the task " + name + " failed");
    return double(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

// A name that ends in ".goal", starts with "spread." or equals one of the fixed counter names
// would be left out of the printed figures.
void reportFigure(benchmark::State& state, const std::string& name, double value, double goal)
{
    state.counters[name] = value;
    if (goal > 0)
        state.counters[name + ".goal"] = goal;
}

} // namespace tavrolin::bench

// Exits with 1 when a row missed its goal or failed, so that scripts can tell. Started with
// --tavrolin-child-task NAME ARGS..., it runs that task instead (see peakBytesOfChildTask).
int main(int argc, char** argv)
{
    // Checked before the library sees the command line, since it would refuse the child argument
    // as unknown.
    if (argc >= 3 && std::strcmp(argv[1], tavrolin::bench::ChildTaskArgument) == 0) {
        const auto& tasks = tavrolin::bench::childTasks();
        const auto task = tasks.find(argv[2]);
        if (task == tasks.end()) {
            std::fprintf(stderr, "no task %s\n", argv[2]);
            return 2;
        }
        // The task's result becomes the exit status, and any value but 0 makes
        // peakBytesOfChildTask throw in the parent. Without further arguments the task gets an
        // empty list.
        return task->second(std::vector<std::string>(argv + 3, argv + argc));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    tavrolin::bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyOverGoal() ? 1 : 0;
}
