// The floor of the command-line benchmark: what any tool that reports on Codex must do at the least —
// read auth.json and config.toml of the Codex home and the store file — and one short line printed.
// With --durable-writes N it also writes N small files to the disk (write, fsync, rename, as a safe
// writer does), the floor of a command that must change files and survive a crash.
//   tollvane_cli_floor --codex-home DIR --store FILE [--durable-writes N]

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::size_t size_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size();
}

// One file written and forced to the disk, then put in place and its folder forced too.
bool durable_write(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) return false;
    const std::string folder = path.substr(0, path.rfind('/'));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home, store;
    int writes = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--codex-home") home = argv[i + 1];
        if (option == "--store") store = argv[i + 1];
        if (option == "--durable-writes") writes = std::atoi(argv[i + 1]);
    }
    if (home.empty() || store.empty()) {
        std::cerr << "usage: tollvane_cli_floor --codex-home DIR --store FILE [--durable-writes N]\n";
        return 2;
    }
    for (int i = 0; i < writes; ++i) {
        const std::string path = store + ".floor-" + std::to_string(i);
        if (!durable_write(path, "floor " + std::to_string(i) + "\n")) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        ::unlink(path.c_str());
    }
    std::cout << "auth.json " << size_read(home + "/auth.json") << " B, config.toml "
              << size_read(home + "/config.toml") << " B, store " << size_read(store) << " B\n";
    return 0;
}
