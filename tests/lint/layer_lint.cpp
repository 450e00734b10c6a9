// Reads every #include "…" of a source tree and fails, naming file and line, on one that reaches a
// layer the including folder does not use. The layers come from the list the build writes: one line
// per layer, bottom to top, "folder: used used …".
//
//   layer_lint <source root> <layer list>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// rank is the position in the list, with 0 at the bottom. uses holds the folders named on the
// layer's own line, not what those use in turn.
struct Layer {
    std::size_t rank = 0;
    std::set<std::string> uses;
};

// Strips "\r" as well, so a list with Windows line ends reads the same. Text with nothing but
// blanks gives an empty string.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The quoted path of an #include line, or empty text for any other line.
std::string quoted_include(const std::string& line) {
    // Blanks are allowed before and after the "#". Each line is judged by itself, so an include in
    // a disabled #if branch counts too. A line with #include "files/backup.h" gives
    // files/backup.h, and a quote that is not closed gives empty text.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    const std::size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means that the check could not run, and 1 that it ran and found problems.
    if (argc != 3) {
        std::fprintf(stderr, "usage: layer_lint <source root> <layer list>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path list = argv[2];
    std::vector<std::string> problems;

    std::map<std::string, Layer> layers;
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "layer_lint: cannot read %s\n", list.string().c_str());
        return 2;
    }
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Without a colon find() gives npos, so substr() takes the whole line as the folder, and
        // the layer uses nothing.
        const std::size_t colon = line.find(':');
        const std::string folder = trim(line.substr(0, colon));
        Layer layer;
        // Read before the layer is added, so the first one gets 0.
        layer.rank = layers.size();
        std::istringstream used(colon == std::string::npos ? std::string() : line.substr(colon + 1));
        for (std::string name; used >> name;) {
            // layers holds just the lines read so far, so a name from further down, or the layer's
            // own, is reported. The name is still added to uses, so includes that rely on it are
            // not reported a second time.
            if (!layers.count(name))
                problems.push_back(list.filename().string() + ":" + std::to_string(number) + ": layer '" + folder +
                                   "' uses '" + name + "', which is not declared below it");
            layer.uses.insert(name);
        }
        layers[folder] = layer;
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());

    std::size_t includes = 0;
    for (const fs::path& file : files) {
        const fs::path rel = file.lexically_relative(root);
        const std::string shown = (root.filename() / rel).generic_string();
        const std::string folder = rel.begin()->string();
        const auto own = layers.find(folder);
        // A file directly in the root has a path of one part, so its "folder" is its own name.
        // Testing for it here also keeps own valid for the lines below.
        if (own == layers.end() || std::next(rel.begin()) == rel.end()) {
            problems.push_back(shown + ": '" + folder + "' is not a declared layer");
            continue;
        }
        std::ifstream source(file);
        for (std::size_t number = 1; std::getline(source, line); ++number) {
            const std::string path = quoted_include(line);
            // Lines that are not quoted includes arrive as empty text, which has no slash, and are
            // skipped by the same test.
            const std::size_t slash = path.find('/');
            if (slash == std::string::npos) continue;  // beside the including file
            const std::string target = path.substr(0, slash);
            const auto it = layers.find(target);
            if (it == layers.end()) {
                // A folder of the tree that is not a layer is reported with its own files.
                continue;
            }
            // Counted before the verdict, so includes within one layer are part of the total.
            ++includes;
            if (target == folder || own->second.uses.count(target)) continue;
            const std::string where = shown + ":" + std::to_string(number) + ": #include \"" + path + "\"";
            // If util has rank 0 and files rank 1, an include of files from util points up.
            // Otherwise the target is lower but missing from the layer's line. Equal ranks do not
            // get here, as the same folder was accepted above.
            if (it->second.rank > own->second.rank)
                problems.push_back(where + " points up: layer '" + target + "' is above '" + folder + "'");
            else
                problems.push_back(where + ": layer '" + folder + "' does not use '" + target + "'");
        }
    }

    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    // Problems in the list itself and in the sources are gathered together, so one run shows them
    // all before it fails.
    if (!problems.empty()) {
        std::printf("layer_lint: %zu problem(s)\n", problems.size());
        return 1;
    }
    std::printf("layer_lint: %zu files, %zu includes between layers, every one points down\n", files.size(),
                includes);
    return 0;
}
