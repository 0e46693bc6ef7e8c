// For benchmarks that compare pairs (ours against another library, or against memcpy): the
// repetitions run interleaved in random order, so that a change in the machine's load during
// the run does not favour one side of a pair, and each benchmark's fastest repetition is kept
// (its CPU time per iteration) for the ratios the program prints after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class FastestRuns : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds; // by benchmark name

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min" && r.iterations > 0)
                seconds[r.run_name.function_name] = r.cpu_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    // The benchmarks the command line names, interleaved, reported here.
    void run(int argc, char** argv) {
        std::vector<char*> args(argv, argv + argc);
        char interleave[] = "--benchmark_enable_random_interleaving=true";
        args.insert(args.begin() + 1, interleave);
        int count = int(args.size());
        benchmark::Initialize(&count, args.data());
        benchmark::RunSpecifiedBenchmarks(this);
    }
};
