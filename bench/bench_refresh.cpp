// The refresh of a whole Codex home as the window makes it (state, details, learning, mode cards, the
// saver's check) on config.toml files that grew with project trust tables, against one toml++ parse of
// the same text: the refresh parses the file once and should cost little more.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include <toml++/toml.h>

#include "trusted_projects.h"

#include "support/silent_host.h"
#include "switching/session.h"
#include "switching/workflows.h"

namespace {

namespace fs = std::filesystem;
using namespace tollvane;

// What the Switch and Settings pages read of a refresh.
class ReadingView : public SessionView {
public:
    Session* session = nullptr;
    void show_home(const fs::path&) override {}
    void show_state(const CodexState& state) override { benchmark::DoNotOptimize(state.detail_lines().size()); }
    void rebuild_mode_buttons() override {
        benchmark::DoNotOptimize(mode_cards(session->store, &*session->state_obj, {}).size());
    }
    void refresh_saver() override { tollvane::refresh_saver(*session); }
    void maybe_auto_enable_saver() override { tollvane::maybe_auto_enable_saver(*session); }
};

// About `lines` lines: the endpoint's settings with the saver's, then `[projects.'C:\…']` trust tables.
std::string make_config(int64_t lines, const std::string& base_url) {
    std::string text =
        "model = \"gpt-5\"\n"
        "model_provider = \"custom\"\n"
        "model_reasoning_effort = \"high\"\n"
        "model_context_window = 272000\n"
        "model_auto_compact_token_limit = 240000\n"
        "\n"
        "[model_providers.custom]\n"
        "name = \"Qervo\"\n"
        "base_url = \"" +
        base_url +
        "\"\n"
        "wire_api = \"responses\"\n"
        "requires_openai_auth = true\n";
    return with_trusted_projects(std::move(text), lines);
}

struct Home {
    fs::path dir;
    std::string config;
    explicit Home(int64_t lines) {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tollvane-bench-" + std::to_string(rd()));
        fs::create_directories(dir / ".codex");
        Store probe(dir / "profiles.json", "pc|bench");
        const std::string url = probe.endpoint_list().front().base_url;
        config = make_config(lines, url);
        std::ofstream(dir / ".codex" / "config.toml", std::ios::binary) << config;
        std::ofstream(dir / ".codex" / "auth.json", std::ios::binary)
            << R"({"auth_mode": "apikey", "OPENAI_API_KEY": "sk-brisolt-0123456789abcdef", "tokens": null})";
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_CodexHomeRefresh(benchmark::State& state) {
    const Home home(state.range(0));
    Store store(home.dir / "profiles.json", "pc|bench");
    test::SilentHost host;
    ReadingView view;
    Session session(store, host, view);
    view.session = &session;
    session.home = home.dir / ".codex";
    session.refresh();  // the first one learns the key; the measured ones find nothing new
    if (session.state_obj->mode != Mode::endpoint) state.SkipWithError("the home is not in endpoint mode");
    for (auto _ : state) session.refresh();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CodexHomeRefresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_TomlppParseOfTheHome(benchmark::State& state) {
    const Home home(state.range(0));
    for (auto _ : state) {
        auto table = toml::parse(home.config);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TomlppParseOfTheHome)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
