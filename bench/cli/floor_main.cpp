// The floor of the command-line benchmark: what any tool that reports on Codex must do at the least —
// read auth.json and config.toml of the Codex home and the store file — and one short line printed.
//   tollvane_cli_floor --codex-home DIR --store FILE

#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::size_t size_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::string home, store;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--codex-home") home = argv[i + 1];
        if (option == "--store") store = argv[i + 1];
    }
    if (home.empty() || store.empty()) {
        std::cerr << "usage: tollvane_cli_floor --codex-home DIR --store FILE\n";
        return 2;
    }
    std::cout << "auth.json " << size_read(home + "/auth.json") << " B, config.toml "
              << size_read(home + "/config.toml") << " B, store " << size_read(store) << " B\n";
    return 0;
}
