/*
 * Answers variable lookups and percent expansion from the map a test fills in, and lets a test
 * make the write probe fail on demand.
 */
#include "support/fake_env.h"

#include "util/errors.h"
#include "util/paths.h"

namespace tollvane::test {

std::optional<std::string> FakeEnv::get(const std::string& name) const {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
}

std::string FakeEnv::expand_vars(const std::string& text) const {
    if (!expand_percent) return text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t a = text.find('%', i);
        // With no opening percent sign b becomes npos as well, so one check covers a missing and
        // an unpaired sign.
        const size_t b = a == std::string::npos ? a : text.find('%', a + 1);
        if (b == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, a - i);
        auto v = get(text.substr(a + 1, b - a - 1));
        // An unknown name keeps its percent signs: with only A=x set, "%A%-%B%" becomes "x-%B%".
        out += v ? *v : text.substr(a, b - a + 1);
        i = b + 1;
    }
    return out;
}

void FakeEnv::write_probe(const std::filesystem::path& file) const {
    if (probe_denied) throw PermissionError("[Errno 13] Permission denied: '" + path_to_utf8(file) + "'", 13);
    Env::write_probe(file);
}

}  // namespace tollvane::test
