// Cost of one config.toml edit as the switch makes it, on files that grew with project trust entries,
// against one toml++ parse of the same text (the unit: the switch parses the file anyway).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include <toml++/toml.h>

#include "trusted_projects.h"

#include "codex/toml_doc.h"

namespace {

using tollvane::TomlDoc;

// About `lines` lines: a few root keys, two provider tables, then `[projects.'C:\…']` trust tables.
std::string make_config(int64_t lines) {
    std::string text =
        "model = \"gpt-5\"\n"
        "model_provider = \"node1\"\n"
        "model_reasoning_effort = \"high\"\n"
        "\n"
        "[model_providers.node1]\n"
        "name = \"Qervo\"\n"
        "base_url = \"https://relay.example/v1\"\n"
        "wire_api = \"responses\"\n"
        "requires_openai_auth = true\n"
        "\n"
        "[model_providers.node1.http_headers]\n"
        "X-Client = \"tollvane\"\n";
    return with_trusted_projects(std::move(text), lines);
}

void BM_TomlDocEdit(benchmark::State& state) {
    const std::string text = make_config(state.range(0));
    for (auto _ : state) {
        TomlDoc doc(text);
        doc.set_root_key("model", std::string("gpt-5.6-luna"));
        doc.set_table({"model_providers", "custom"}, {{"name", "Qervo"},
                                                      {"base_url", "https://x/v1"},
                                                      {"requires_openai_auth", true},
                                                      {"wire_api", "responses"}});
        const bool removed = doc.remove_table({"model_providers", "node1"});
        benchmark::DoNotOptimize(removed);
        benchmark::DoNotOptimize(doc.lines().data());
    }
    state.counters["lines"] = static_cast<double>(TomlDoc(text).lines().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TomlDocEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_TomlppParse(benchmark::State& state) {
    const std::string text = make_config(state.range(0));
    for (auto _ : state) {
        auto table = toml::parse(text);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TomlppParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
