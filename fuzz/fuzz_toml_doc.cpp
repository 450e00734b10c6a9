// TomlDoc on arbitrary text with an arbitrary sequence of edits.
//
// Input layout: the document's text, then the operation bytes, then one byte giving how many
// operation bytes precede it. Checks: nothing crashes or hangs, an untouched document gives its text
// back, the records always tile the lines, and after the edits the document reads back from its own
// text into the same lines and records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "codex/toml_doc.h"

namespace {

using tollvane::TomlDoc;
using tollvane::TomlPath;
using tollvane::TomlValue;

class Ops {
public:
    Ops(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

const char* const KEYS[] = {"model",
                            "model_provider",
                            "model_providers",
                            "custom",
                            "node1",
                            "set",
                            "shell_environment_policy",
                            "a",
                            "b",
                            "x.y",
                            "it's",
                            "",
                            " ",
                            "k\"q",
                            "[",
                            "#",
                            "C:\\a",
                            "\xe7\xaf\x80",
                            "t\tab",
                            "nl\n"};
constexpr size_t KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);

std::string key(Ops& ops) { return KEYS[ops.next() % KEY_COUNT]; }

TomlPath path(Ops& ops, const TomlDoc& doc) {
    const uint8_t b = ops.next();
    if ((b & 0x80) && doc.tables().size() > 1) return doc.tables()[1 + b % (doc.tables().size() - 1)].path;
    TomlPath p;
    for (size_t n = 1 + b % 3; n > 0; --n) p.push_back(key(ops));
    return p;
}

TomlValue value(Ops& ops) {
    switch (ops.next() % 4) {
        case 0:
            return (ops.next() & 1) != 0;
        case 1: {
            std::int64_t v = 0;
            for (int i = 0; i < 8; ++i) v = static_cast<std::int64_t>(static_cast<uint64_t>(v) << 8 | ops.next());
            return v;
        }
        case 2: {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | ops.next();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        default:
            return key(ops) + "\x01\x7f\"\\\r";
    }
}

void check(bool ok) {
    if (!ok) std::abort();
}

void check_records(const TomlDoc& doc) {
    const auto& t = doc.tables();
    const auto& lines = doc.lines();
    check(!t.empty() && t.front().start == 0 && t.front().path.empty() && t.back().end == lines.size());
    for (size_t i = 1; i < t.size(); ++i) check(t[i - 1].end == t[i].start && t[i].start < t[i].end);
    // One line end per line, at its end. A last line that ended with a lone CR got the document's
    // line end added after it, so "\r\r\n" may end a line too (never valid TOML anyway).
    for (const auto& line : lines) {
        std::string_view body(line);
        if (body.ends_with("\r\n")) {
            body.remove_suffix(2);
        } else {
            check(body.ends_with('\n') || body.ends_with('\r'));
            body.remove_suffix(1);
        }
        if (body.ends_with('\r')) body.remove_suffix(1);
        check(body.find_first_of("\r\n") == std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t op_count = 0;
    if (size > 0) {
        op_count = data[size - 1];
        size -= 1;
        if (op_count > size) op_count = size;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size - op_count);
    Ops ops(data + size - op_count, op_count);

    TomlDoc doc(text);
    const std::string out = doc.text();
    check(out == text || (!text.ends_with('\n') && out == std::string(text) + doc.nl()));
    check_records(doc);

    while (ops.more()) {
        switch (ops.next() % 12) {
            case 0: {
                // Arguments in a set order: the same input must run the same edits with every compiler.
                const std::string k = key(ops);
                doc.set_root_key(k, value(ops));
                break;
            }
            case 1:
                doc.remove_root_key(key(ops));
                break;
            case 2: {
                const TomlPath p = path(ops, doc);
                doc.set_table(p, {{key(ops), value(ops)}, {key(ops), value(ops)}});
                break;
            }
            case 3: {
                const TomlPath p = path(ops, doc);
                doc.remove_table(p, (ops.next() & 1) != 0);
                break;
            }
            case 4: {
                const TomlPath p = path(ops, doc);
                doc.update_table(p, {{key(ops), value(ops)}, {key(ops), value(ops)}});
                break;
            }
            case 5: {
                const TomlPath p = path(ops, doc);
                const std::string k = key(ops);
                doc.set_table_key(p, k, value(ops));
                break;
            }
            case 6: {
                const TomlPath p = path(ops, doc);
                doc.remove_table_key(p, key(ops));
                break;
            }
            case 7:
                (void)doc.defined_without_header(path(ops, doc));
                break;
            case 8:
                (void)doc.values();
                break;
            case 9: {
                const size_t n = doc.lines().size() + 1;
                const size_t first = ops.next() % n, last = ops.next() % n;
                if (const auto span = doc.value_span(first, last, key(ops)))
                    check(span->first >= first && span->first < span->end && span->end <= last);
                break;
            }
            case 10: {
                const auto& t = doc.tables();
                if (t.size() > 1) {
                    const auto& table = t[1 + ops.next() % (t.size() - 1)];
                    const size_t cut = doc.content_end(table);
                    check(cut > table.start && cut <= table.end);
                }
                break;
            }
            default: {
                const TomlPath p = path(ops, doc);
                if (const auto table = doc.find_table(p)) check(table->path == p && table->start < doc.lines().size());
                break;
            }
        }
        check_records(doc);
    }

    // Lone CR line ends next to written ones read back differently ("\r" then "\n" is one CR LF).
    for (const auto& line : doc.lines()) {
        const std::string_view body = std::string_view(line).substr(0, line.size() - (line.ends_with("\r\n") ? 2 : 0));
        if (body.find('\r') != std::string_view::npos) return 0;
    }
    // A U+FEFF that came to stand first reads back as a byte-order mark.
    if (!doc.bom() && !doc.lines().empty() && doc.lines().front().starts_with("\xEF\xBB\xBF")) return 0;
    const TomlDoc again(doc.text());
    check(again.lines() == doc.lines());
    check(again.tables().size() == doc.tables().size());
    for (size_t i = 0; i < doc.tables().size(); ++i) {
        const auto &a = again.tables()[i], &b = doc.tables()[i];
        check(a.path == b.path && a.start == b.start && a.end == b.end && a.array == b.array);
    }
    return 0;
}
