// The credential scan runs on every refresh and reads every backup in full. Measured over a Codex home
// at the backup cap (40 backups of 100 KB, each with a key near its end) next to the time of only
// reading the same files once, in the same pieces.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "maintenance/secret_scan.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// A config.toml as people keep them: comments, settings, many trusted project folders.
std::string filler(std::size_t size) {
    std::string text = "# Codex settings\nmodel = \"gpt-5.6-luna\"\nmodel_reasoning_effort = \"high\"\n\n";
    int n = 0;
    while (text.size() < size) {
        text += "[projects.\"/home/lin/work/client-project-" + std::to_string(n++) +
                "/src\"]\ntrust_level = \"trusted\"  # added when the folder was opened\n\n";
    }
    text.resize(size);
    return text;
}

struct Home {
    fs::path dir;
    std::vector<fs::path> files;

    Home() {
        dir = tollvane::platform::temp_dir() / ("tollvane-bench-scan-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "_switcher_backups");
        const std::string key = "sk-relay-0123456789abcdefABCDEF";
        for (int i = 0; i < 40; ++i) {
            const fs::path file =
                dir / "_switcher_backups" / ("config.toml.20260101-1000" + std::to_string(10 + i) + ".bak");
            std::ofstream(file, std::ios::binary)
                << filler(100 * 1024 - 200) << "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" << key << "\"\n";
            files.push_back(file);
        }
        std::ofstream(dir / "config.toml", std::ios::binary) << filler(4 * 1024);
        std::ofstream(dir / "auth.json", std::ios::binary) << "{\"OPENAI_API_KEY\": \"" << key << "\"}";
        files.push_back(dir / "config.toml");
        files.push_back(dir / "auth.json");
    }
    ~Home() { fs::remove_all(dir); }
};

const Home& home() {
    static const Home h;
    return h;
}

void BM_ScanSecrets(benchmark::State& state) {
    const Home& h = home();
    for (auto _ : state) benchmark::DoNotOptimize(tollvane::scan_secrets(h.dir));
}
BENCHMARK(BM_ScanSecrets)->Unit(benchmark::kMillisecond);

// The floor: every file opened and read once in 64 KiB pieces, nothing looked at.
void BM_PlainReadSameFiles(benchmark::State& state) {
    const Home& h = home();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const fs::path& file : h.files) {
            std::ifstream in(file, std::ios::binary);
            while (true) {
                const std::streamsize got =
                    in.rdbuf()->sgetn(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                if (got <= 0) break;
                total += static_cast<std::size_t>(got);
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainReadSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
