// The cost of the registry store's queries: one query of a large store that the run has read
// already, and a whole run's queries (the store read and parsed once, then looked up eight times,
// as often as a start asks) for stores from empty to just under the size limit, with all their
// values in one key, left by an earlier run or changed just before the run; and a run whose
// changes find both stores' locks held by another program for good.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace {

using platform::RegistryRoot;

// A scratch store folder for the whole bench, so that no real store is touched.
class ScratchStore {
public:
    ScratchStore() {
        char pattern[] = "/tmp/kestrune-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("KESTRUNE_REGISTRY", folder_.c_str(), 1);
    }
    ~ScratchStore() {
        unsetenv("KESTRUNE_REGISTRY");
        std::filesystem::remove_all(folder_);
    }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    // A store of about kib KiB (none for 0) in values of 100 bytes under one key, left by an
    // earlier run (its last change an hour back) or changed just now; answers the number of
    // values.
    int Fill(int kib, bool changedJustNow = false) {
        const std::string file = platform::RegistryStoreFile(RegistryRoot::CurrentUser);
        std::filesystem::remove(file);
        if (kib == 0) return 0;
        std::string text = "KV.Kestrune registry 1\n[Software\\Big]\n";
        int values = 0;
        while (text.size() + 120 < static_cast<std::size_t>(kib) * 1024) {
            std::string line = "Value" + std::to_string(values++) + "=1:";
            line.append(100 - line.size() - 4, 'x');
            text += line + "%00\n";
        }
        if (!platform::WriteFileAtomic(file, text)) return -1;
        if (changedJustNow) return values;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const timespec times[2] = {now, {now.tv_sec - 3600, 0}};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
        return values;
    }

private:
    std::string folder_;
};

void QueryOfALargeStoreReadAlready(benchmark::State& state) {
    ScratchStore store;
    const int values = store.Fill(static_cast<int>(state.range(0)));
    if (values <= 0) {
        state.SkipWithError("the store could not be written");
        return;
    }
    platform::SetRegistryNoticeHandler({});
    int i = 0;
    for (auto _ : state) {
        const auto value =
            platform::RegistryQueryValue(RegistryRoot::CurrentUser, "Software\\Big", "value" + std::to_string(i));
        if (!value) state.SkipWithError("a value was not found");
        benchmark::DoNotOptimize(value);
        i = (i + 7919) % values;
    }
    state.counters["reads"] = platform::RegistryRunCountsForTesting().storeReads;
}
BENCHMARK(QueryOfALargeStoreReadAlready)->Arg(1000);

// Arguments: the store's size in KiB, and 1 when it was changed just before the run (its bytes
// are then compared at each later query, never parsed again). The counters are per run.
void RunOfEightQueries(benchmark::State& state) {
    ScratchStore store;
    const int values = store.Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (values < 0) {
        state.SkipWithError("the store could not be written");
        return;
    }
    const std::string file = platform::RegistryStoreFile(RegistryRoot::CurrentUser);
    platform::RegistryRunCounts counts;
    for (auto _ : state) {
        if (state.range(1) != 0) {
            // Changed just before this run, whatever the runs before it took.
            state.PauseTiming();
            utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
            state.ResumeTiming();
        }
        platform::SetRegistryNoticeHandler({});  // a new run, which reads the store afresh
        for (int q = 0; q < 8; ++q)
            benchmark::DoNotOptimize(platform::RegistryQueryValue(
                RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "KV.Kestrune"));
        counts = platform::RegistryRunCountsForTesting();
    }
    state.counters["reads"] = counts.storeReads;
    state.counters["comparisons"] = counts.storeComparisons;
}
BENCHMARK(RunOfEightQueries)
    ->ArgsProduct({{0, 400, 1000}, {0, 1}})
    ->ArgNames({"KiB", "changedJustNow"})
    ->Unit(benchmark::kMillisecond);

// Another program holds both stores' locks for good: the changes of a start (the autostart value
// taken out of both roots) wait once in all, for the bounded wait, and fail. Wall time per run.
void RunWithBothLocksHeld(benchmark::State& state) {
    ScratchStore store;
    std::vector<int> holders;
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        const std::string lock = platform::RegistryStoreFile(root) + ".lock";
        holders.push_back(open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (holders.back() < 0 || flock(holders.back(), LOCK_EX | LOCK_NB) != 0) {
            state.SkipWithError("the lock could not be held");
            return;
        }
    }
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    int waits = 0;
    for (auto _ : state) {
        platform::SetRegistryNoticeHandler([](const std::string&) {});  // a new run
        for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
            for (int change = 0; change < 2; ++change)
                benchmark::DoNotOptimize(platform::RegistryDeleteValue(root, run, "KV.Kestrune"));
        waits = platform::RegistryRunCountsForTesting().lockWaits;
    }
    state.counters["waits"] = waits;
    for (const int holder : holders) close(holder);
    platform::SetRegistryNoticeHandler({});
}
BENCHMARK(RunWithBothLocksHeld)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
