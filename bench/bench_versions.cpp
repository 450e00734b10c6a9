#include <benchmark/benchmark.h>

#include <string>

#include "net/versions.h"

namespace {

// A download page at the 2 MB body cap: markup, many older archives and near misses, the newest last.
std::string big_page() {
    std::string page;
    int n = 0;
    while (page.size() < 2000000) {
        page += "<li><a href=\"/dl/Tollvane-v1." + std::to_string(n++ % 50) +
                ".0.zip\">tollvane release</a> Tollvane-v1.2 notes TOLLVANE-v..zip</li>\n";
    }
    page += "<a href=\"Tollvane-v9.9.9.zip\">latest</a>";
    return page;
}

void BM_LatestZipIn(benchmark::State& state) {
    const std::string page = big_page();
    for (auto _ : state) benchmark::DoNotOptimize(tollvane::latest_zip_in(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_LatestZipIn)->Unit(benchmark::kMillisecond);

}  // namespace
