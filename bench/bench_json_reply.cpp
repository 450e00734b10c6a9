/*
 * Times the reading of one JSON reply of almost 4 MB, through read_json_reply and through
 * nlohmann's own parser as the baseline. Both benchmarks take the same text from flat_reply, which
 * builds it on the first call and keeps it, so the building stays outside the timed loops and the
 * two byte rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "net/json_reply.h"

namespace {

constexpr int FLAT_KEYS = 370'000;
constexpr std::size_t REPLY_CAP = 4'000'000;

// One flat object of 370,000 members, padded to just under the 4,000,000-byte reply cap: the reply
// whose ordered reading used to take minutes.
const std::string& flat_reply() {
    static const std::string text = [] {
        const char* const digits = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string out = "{";
        for (int i = 0; i < FLAT_KEYS; ++i) {
            std::string name(4, '0');
            // Writes i in base 36, last digit first: 37 becomes "0011". Four digits give 1,679,616
            // names, so none repeats.
            for (int k = 3, n = i; k >= 0; --k, n /= 36) name[k] = digits[n % 36];
            out += "\"" + name + "\":" + std::to_string(i % 100) + ",";
        }
        const std::string last = "\"pad\":\"\"}";
        // The members and the opening brace take 3,663,001 bytes, so the pad is 336,989 characters
        // and the text 3,999,999 bytes. The subtraction is unsigned: FLAT_KEYS must leave room
        // below the cap.
        out += "\"pad\":\"" + std::string(REPLY_CAP - 1 - out.size() - last.size(), 'x') + "\"}";
        return out;
    }();
    return text;
}

void BM_ReadJsonReply_FlatObject(benchmark::State& state) {
    const std::string& text = flat_reply();
    for (auto _ : state) {
        const tollvane::JsonFetch got = tollvane::read_json_reply(text, "sk-bench-0123456789abcdef");
        if (!got.value || got.value->size() != FLAT_KEYS + 1) state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadJsonReply_FlatObject)->Unit(benchmark::kMillisecond);

// The yardstick: the library's unordered reader on the same text.
void BM_PlainNlohmannParse_FlatObject(benchmark::State& state) {
    const std::string& text = flat_reply();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainNlohmannParse_FlatObject)->Unit(benchmark::kMillisecond);

}  // namespace
