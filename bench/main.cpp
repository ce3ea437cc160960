// The benchmark program: the usual console report, then every case's median set against the
// memory floor measured in the same run (and the stretched ball against its plain blit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFloor = "Floor";
constexpr const char* kStretched = "BallBlit/stretched";
constexpr const char* kPlain = "BallBlit/plain";

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions only the median counts; a single run stands for itself.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      const double micros = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
      medians_.emplace_back(run.run_name.str(), micros);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // Interleaved repetitions report in any order; the table goes by name, the floor first.
    std::stable_sort(medians_.begin(), medians_.end(), [](const auto& a, const auto& b) {
      return std::make_pair(a.first != kFloor, a.first) < std::make_pair(b.first != kFloor, b.first);
    });
    const double* floor = Find(kFloor);
    std::printf("\nMedians, and as multiples of the floor measured in this run:\n");
    for (const auto& [name, micros] : medians_) {
      if (floor != nullptr) {
        std::printf("  %-34s %10.2f us %8.2fx\n", name.c_str(), micros, micros / *floor);
      } else {
        std::printf("  %-34s %10.2f us\n", name.c_str(), micros);
      }
    }
    const double* stretched = Find(kStretched);
    const double* plain = Find(kPlain);
    if (stretched != nullptr && plain != nullptr) {
      std::printf("  %-34s %22.2fx\n", "stretched / plain ball", *stretched / *plain);
    }
  }

 private:
  const double* Find(const std::string& name) const {
    for (const auto& [candidate, micros] : medians_) {
      if (candidate == name) return &micros;
    }
    return nullptr;
  }
  std::vector<std::pair<std::string, double>> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
