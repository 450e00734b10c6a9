// TomlDoc against real documents: the toml-test corpus and real Codex config.toml files from the shared
// test data. Every failing document is reported in one message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "codex/toml_doc.h"
#include "support/temp_dir.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Tests compare raw bytes, so the mark is handled here explicitly and is not stripped on reading.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Documents where a header's key text, split by the editor's rules, is not the key the TOML reader
// sees, so checks that address a table by its record path land elsewhere. A listed document that
// passes is reported too, so the list stays true.
const std::map<std::string, std::string> KNOWN_FAILURES = {};

// Removes one mark at most; parse_leaves uses it so that the reader gets plain TOML.
std::string without_bom(const std::string& text) { return text.starts_with(BOM) ? text.substr(BOM.size()) : text; }

// Strips "\r\n" as well as "\n", because the header texts in the corpus list have no line end
// while the document's lines do.
std::string without_line_end(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string path_text(const TomlPath& path) { return "[" + join(path, ".") + "]"; }

// Scalars of a parsed document by location; a location part is "k:" and an object key or "i:" and an
// array position. Empty tables are left out: removing a sub-table may leave its parent empty or absent.
using Leaves = std::map<std::vector<std::string>, std::string>;

// Walks the value depth first, with at as a shared stack that is pushed and popped around each
// child. For a = [{b = 1}] it stores the location k:a, i:0, k:b with the text 1.
void collect(const json& v, std::vector<std::string>& at, Leaves& out) {
    // An empty array is kept as a leaf with the text [], whereas an empty object falls through
    // both branches and leaves no trace.
    if (v.is_object() || (v.is_array() && !v.empty())) {
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            at.push_back(v.is_object() ? "k:" + it.key() : "i:" + std::to_string(i));
            collect(*it, at, out);
            at.pop_back();
        }
    } else if (!v.is_object()) {
        // Values are stored as JSON text, so "1" and 1 stay different. The replace handler keeps
        // dump from throwing on a string with invalid UTF-8.
        out.emplace(at, v.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

// Drops array positions, so k:a, i:0, k:b becomes a.b. That makes a leaf comparable to a header
// path, which is the same for each element of an array of tables.
TomlPath keys_of(const std::vector<std::string>& at) {
    TomlPath keys;
    for (const auto& part : at)
        if (part.starts_with("k:")) keys.push_back(part.substr(2));
    return keys;
}

// The parsed scalars, or the reader's error.
std::variant<Leaves, std::string> parse_leaves(const std::string& text) {
    try {
        const json doc = parse_toml(without_bom(text));
        Leaves leaves;
        std::vector<std::string> at;
        collect(doc, at, leaves);
        return leaves;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// Returns the first difference found, or an empty string if both sides match. Lost and changed
// values are looked for before gained ones.
std::string describe_difference(const Leaves& got, const Leaves& expected) {
    for (const auto& [at, value] : expected) {
        const auto it = got.find(at);
        if (it == got.end()) return "lost " + join(at, "/") + " = " + value;
        if (it->second != value) return join(at, "/") + " became " + it->second + " (was " + value + ")";
    }
    for (const auto& [at, value] : got)
        if (!expected.count(at)) return "gained " + join(at, "/") + " = " + value;
    return "";
}

// Runs the checks on one document at a time and collects failures instead of asserting, so a bad
// document does not hide the ones after it. A test fills seen and documents itself and calls
// report at the end.
class Checker {
public:
    std::vector<std::string> failures;  // "document: what"
    int documents = 0;

    // (a) an untouched document comes back byte for byte (a final line end may be added);
    // (a2) the table records are exactly the header lines the corpus lists.
    void text_and_headers(const std::string& name, const std::string& text, const json* expected_headers) {
        const TomlDoc doc(text);
        const std::string out = doc.text();
        // The only change allowed is one added line end, in the document's own style, and only if
        // the text had none at its end.
        if (out != text && !(!text.ends_with('\n') && out == text + doc.nl())) fail(name, "text changed untouched");
        if (!expected_headers) return;
        std::vector<std::pair<size_t, std::string>> want, got;
        for (const auto& h : *expected_headers)
            want.emplace_back(h["line"].get<size_t>(), h["text"].get<std::string>());
        // Record 0 covers the lines before the first header and has no header line, so the
        // comparison starts at 1.
        for (size_t i = 1; i < doc.tables().size(); ++i) {
            const size_t start = doc.tables()[i].start;
            // Records count lines from 0, the corpus list from 1.
            got.emplace_back(start + 1, without_line_end(doc.lines()[start]));
        }
        if (got != want) {
            std::string detail = "headers at lines";
            for (const auto& g : got) detail += " " + std::to_string(g.first);
            detail += ", expected";
            for (const auto& w : want) detail += " " + std::to_string(w.first);
            fail(name, detail);
        }
    }

    // (b) edits leave a document that still parses, with every value they were not told to touch
    // unchanged.
    void edits(const std::string& name, const std::string& text) {
        // The original must parse first: without its values there is nothing to compare an edited
        // document with.
        const auto parsed = parse_leaves(text);
        if (!std::holds_alternative<Leaves>(parsed)) {
            fail(name, "the TOML reader rejects the original: " + std::get<std::string>(parsed));
            return;
        }
        const Leaves& before = std::get<Leaves>(parsed);
        // Used only to list the table paths; each edit below works on a document of its own.
        const TomlDoc original(text);

        {
            Leaves expected = before;
            // Leaves hold JSON text, so the expected string includes its quotes.
            expected[{"k:tollvane_probe_key"}] = "\"v\"";
            check_edit(
                name, "set_root_key new", text, [](TomlDoc& d) { d.set_root_key("tollvane_probe_key", "v"); },
                [&](const Leaves& after) { return describe_difference(after, expected); });
        }
        {
            Leaves expected = before;
            expected[{"k:tollvane_probe_table", "k:k"}] = "1";
            check_edit(
                name, "set_table new", text,
                [](TomlDoc& d) {
                    d.set_table({"tollvane_probe_table"}, {{"k", std::int64_t{1}}});
                },
                [&](const Leaves& after) { return describe_difference(after, expected); });
        }
        // An existing root key set to a new value, as the switch does with `model`.
        std::set<std::string> root_keys;
        for (const auto& [at, value] : before) {
            const TomlPath keys = keys_of(at);
            // Array positions are dropped, so a root array of plain values counts as one key too.
            // Comparing with toml_key leaves out the keys it would write differently, such as
            // those that need quotes.
            if (keys.size() == 1 && toml_key(keys[0]) == keys[0]) root_keys.insert(keys[0]);
        }
        for (const auto& key : root_keys) {
            Leaves expected;
            // Compares the first location part and not the whole location: if the old value was an
            // array, all its elements have to disappear with it.
            for (const auto& [at, value] : before)
                if (at.front() != "k:" + key) expected.emplace(at, value);
            expected[{"k:" + key}] = "\"probe\"";
            check_edit(
                name, "set_root_key " + key, text, [&](TomlDoc& d) { d.set_root_key(key, "probe"); },
                [&](const Leaves& after) { return describe_difference(after, expected); });
        }

        std::set<TomlPath> paths;
        // A set, because each element of an array of tables adds the same path again.
        for (size_t i = 1; i < original.tables().size(); ++i) paths.insert(original.tables()[i].path);
        for (const auto& path : paths) {
            check_edit(
                name, "remove_table " + path_text(path), text, [&](TomlDoc& d) { d.remove_table(path); },
                [&](const Leaves& after) -> std::string {
                    // Only leaves outside the removed path must survive. A leaf at or under it may
                    // go or stay, but if it stays its value has to be the old one.
                    Leaves kept;
                    for (const auto& [at, value] : before) {
                        const TomlPath keys = keys_of(at);
                        // The size test comes first, since std::equal would otherwise read past
                        // the end of a shorter key list. For path a the leaf a.b is below; ab.c is
                        // not.
                        const bool below =
                            keys.size() >= path.size() && std::equal(path.begin(), path.end(), keys.begin());
                        if (!below) kept.emplace(at, value);
                    }
                    // Nothing else may go, nothing may change or appear.
                    for (const auto& [at, value] : after) {
                        const auto it = before.find(at);
                        if (it == before.end() || it->second != value)
                            return "changed or gained " + join(at, "/") + " = " + value;
                    }
                    for (const auto& [at, value] : kept)
                        if (!after.count(at)) return "lost " + join(at, "/");
                    return "";
                });
            check_edit(
                name, "set_table_key " + path_text(path), text,
                [&](TomlDoc& d) { d.set_table_key(path, "tollvane_probe_key", true); },
                [&](const Leaves& after) -> std::string {
                    TomlPath want = path;
                    want.push_back("tollvane_probe_key");
                    int added = 0;
                    // The location of the new key is compared without array positions, so in an
                    // array of tables any element may receive it, but exactly one has to.
                    for (const auto& [at, value] : after) {
                        const auto it = before.find(at);
                        if (it != before.end()) {
                            if (it->second != value) return join(at, "/") + " changed";
                        } else if (keys_of(at) == want && value == "true") {
                            ++added;
                        } else {
                            return "gained " + join(at, "/") + " = " + value;
                        }
                    }
                    if (added != 1) return "the new key is not in the table";
                    // Every leaf counted here is either an unchanged old one or the single new
                    // one, so a size of before + 1 proves that no old leaf is missing.
                    return after.size() == before.size() + 1 ? "" : "lost values";
                });
        }
    }

    // Invalid or unusual documents: edits never throw and keep the records tiling the lines.
    void survives(const std::string& name, const std::string& text) {
        try {
            // The same document takes all the edits in turn, so each one works on the records the
            // previous one left behind. The edited text is not parsed again, because the input may
            // have been invalid from the start.
            TomlDoc doc(text);
            const std::string out = doc.text();
            if (out != text && !(!text.ends_with('\n') && out == text + doc.nl())) fail(name, "text changed untouched");
            (void)doc.values();
            (void)doc.defined_without_header({"a", "b"});
            // Uses the first header's path, or an invented table if the document has no header,
            // which makes the edits cover both cases.
            const TomlPath first = doc.tables().size() > 1 ? doc.tables()[1].path : TomlPath{"a"};
            doc.set_table_key(first, "k", "v");
            doc.update_table(first, {{"k2", std::int64_t{1}}, {"k", 2.5}});
            doc.remove_table_key(first, "k");
            doc.set_root_key("probe", 1.5);
            doc.remove_root_key("probe");
            doc.set_table({"new", "t"}, {{"x", true}});
            doc.remove_table(first);
            // Asks for the parent of new.t, which this sequence did not create as a table of its
            // own.
            doc.remove_table({"new"});
            const auto& t = doc.tables();
            bool tiles = t.front().start == 0 && t.back().end == doc.lines().size();
            for (size_t i = 1; i < t.size(); ++i) tiles = tiles && t[i - 1].end == t[i].start;
            if (!tiles) fail(name, "records do not tile the lines after edits");
        } catch (const std::exception& e) {
            fail(name, std::string("threw ") + e.what());
        }
    }

    void fail(const std::string& name, const std::string& what) { failures.push_back(name + ": " + what); }

    // Compares failures with the known list; the message lists every unexpected result.
    std::string unexpected() const {
        std::string out;
        std::set<std::string> failed_docs;
        for (const auto& f : failures) {
            // The document name ends at the first ": ", the separator that fail puts in; a name
            // containing it would be cut short.
            const std::string doc = f.substr(0, f.find(": "));
            failed_docs.insert(doc);
            if (!KNOWN_FAILURES.count(doc)) out += "  " + f + "\n";
        }
        // A listed document counts as passing only if this run opened it, so an entry for one
        // corpus is not reported while the other is tested.
        for (const auto& [doc, reason] : KNOWN_FAILURES)
            if (!failed_docs.count(doc) && seen.count(doc)) out += "  " + doc + ": listed as failing but passes\n";
        return out;
    }

    // Names of the documents opened by the current test, filled by the test itself.
    std::set<std::string> seen;

private:
    // Applies one edit to a fresh copy of the text, so edits cannot influence each other, and
    // parses the result before verify compares the leaves. verify returns the problem, or an empty
    // string if there is none.
    template <typename Edit, typename Verify>
    void check_edit(const std::string& name, const std::string& what, const std::string& text, Edit edit,
                    Verify verify) {
        TomlDoc doc(text);
        edit(doc);
        const auto after = parse_leaves(doc.text());
        if (!std::holds_alternative<Leaves>(after)) {
            fail(name, what + " made it invalid: " + std::get<std::string>(after));
            return;
        }
        const std::string problem = verify(std::get<Leaves>(after));
        if (!problem.empty()) fail(name, what + ": " + problem);
    }
};

std::vector<fs::path> toml_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".toml") out.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the failure list the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

std::string relative_name(const fs::path& file, const fs::path& base) {
    std::string name = path_to_utf8(file.lexically_relative(base));
    // header-lines.json is looked up by this name and uses forward slashes, so Windows separators
    // are converted.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// An empty path means that the data is not there, and the calling tests then skip instead of
// failing.
fs::path corpus_dir(const std::string& sub) {
    const fs::path root = test::testdata_dir();
    if (root.empty() || !fs::is_directory(root / path_from_utf8(sub))) return {};
    return root / path_from_utf8(sub);
}

// The counts cover all failures, known ones included, but only unexpected results fail the test.
void report(const Checker& checker) {
    const std::string unexpected = checker.unexpected();
    EXPECT_TRUE(unexpected.empty()) << checker.failures.size() << " failure(s) over " << checker.documents
                                    << " documents, unexpected ones:\n"
                                    << unexpected;
}

TEST(TomlDocCorpus, TomlTestValidDocuments) {
    const fs::path dir = corpus_dir("toml-test");
    if (dir.empty()) GTEST_SKIP() << "toml-test corpus not found (set TOLLVANE_TESTDATA)";
    const json headers = parse_json(test::read_file(dir / "header-lines.json"));
    Checker checker;
    std::vector<fs::path> files = toml_files(dir / "valid");
    // These two lie outside the valid folder and are added by name, so that documents with a byte
    // order mark go through the same checks.
    for (const char* bom_file : {"valid-1.1/utf8-bom-01.toml", "valid-1.1/utf8-bom-02.toml"})
        files.push_back(dir / path_from_utf8(bom_file));
    for (const auto& file : files) {
        const std::string name = relative_name(file, dir);
        const std::string text = test::read_file(file);
        checker.seen.insert(name);
        ++checker.documents;
        const auto it = headers.find(name);
        if (it == headers.end()) {
            // Recorded as a failure and skipped, since without an entry there are no header lines
            // to compare.
            checker.fail(name, "missing from header-lines.json");
            continue;
        }
        checker.text_and_headers(name, text, &(*it)["headers"]);
        checker.edits(name, text);
    }
    // A lower limit, so that an incomplete corpus cannot pass by having little to check.
    EXPECT_GE(checker.documents, 255);
    report(checker);
}

TEST(TomlDocCorpus, ByteOrderMarkRoundTrip) {
    const fs::path dir = corpus_dir("toml-test");
    if (dir.empty()) GTEST_SKIP() << "toml-test corpus not found (set TOLLVANE_TESTDATA)";
    for (const char* file : {"valid-1.1/utf8-bom-01.toml", "valid-1.1/utf8-bom-02.toml"}) {
        SCOPED_TRACE(file);
        const std::string text = test::read_file(dir / path_from_utf8(file));
        // Makes sure the mark is still in the file; if it had been lost, the checks below would
        // test nothing.
        ASSERT_TRUE(text.starts_with(BOM));
        TomlDoc doc(text);
        EXPECT_TRUE(doc.bom());
        // A root key has to go in before the first header, close to the start of the file, where
        // it could end up ahead of the mark.
        doc.set_root_key("model", "m");
        const std::string out = doc.text();
        EXPECT_TRUE(out.starts_with(BOM));
        // The mark must be written once: doubled, the second one would become part of the TOML
        // text.
        EXPECT_FALSE(out.substr(BOM.size()).starts_with(BOM));
        EXPECT_EQ(parse_toml(out.substr(BOM.size()))["model"], "m");
    }
}

TEST(TomlDocCorpus, TomlTestInvalidDocumentsNeverBreakTheEditor) {
    const fs::path dir = corpus_dir("toml-test");
    if (dir.empty()) GTEST_SKIP() << "toml-test corpus not found (set TOLLVANE_TESTDATA)";
    Checker checker;
    // Only survives is run here, because the other checks need a document the reader accepts or a
    // list of its headers.
    for (const auto& file : toml_files(dir / "invalid")) {
        ++checker.documents;
        checker.survives(relative_name(file, dir), test::read_file(file));
    }
    EXPECT_GE(checker.documents, 500);
    report(checker);
}

TEST(TomlDocCorpus, CodexConfigs) {
    const fs::path dir = corpus_dir("codex-configs");
    if (dir.empty()) GTEST_SKIP() << "Codex config files not found (set TOLLVANE_TESTDATA)";
    const json headers = parse_json(test::read_file(dir / "header-lines.json"));
    Checker checker;
    for (const auto& file : toml_files(dir)) {
        const std::string name = relative_name(file, dir);
        const std::string text = test::read_file(file);
        checker.seen.insert(name);
        ++checker.documents;
        // Run before the name is examined, so that the invalid samples get this check too.
        checker.survives(name, text);
        // These samples are not meant to parse, so the header and value comparisons do not apply
        // to them.
        if (name.ends_with(".invalid.toml")) continue;
        const auto it = headers.find(name);
        if (it == headers.end()) {
            checker.fail(name, "missing from header-lines.json");
            continue;
        }
        checker.text_and_headers(name, text, &(*it)["headers"]);
        checker.edits(name, text);
    }
    EXPECT_GE(checker.documents, 60);
    report(checker);
}

}  // namespace
}  // namespace tollvane
