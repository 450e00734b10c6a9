/*
 * Pins down how TomlDoc edits TOML as a list of text lines, so that untouched lines, comments and
 * line ends survive, and how toml_key and toml_value write keys and values that parse back
 * unchanged. Most tests walk an array of cases under SCOPED_TRACE, so a failure names its case.
 * The tests build on one another: line splitting, then the scanner state carried from line to
 * line, then header records and value spans, then the edits that rely on them. Edit cases go
 * through run_edits, which compares the whole text and checks the records against a fresh parse.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "codex/toml_doc.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

using Edit = std::function<void(TomlDoc&)>;

// Skips record 0, the root section, which has no header line of its own. For the others, start is
// the index of the header line, so a document without headers gives an empty list.
std::vector<size_t> header_lines(const TomlDoc& doc) {
    std::vector<size_t> out;
    for (size_t i = 1; i < doc.tables().size(); ++i) out.push_back(doc.tables()[i].start);
    return out;
}

// The text may differ from the input in one way: an unfinished last line is completed. "a = 1\r\nb
// = 2" gains "\r\n" because the document already uses it. "a = 1\r" holds no CRLF pair, so nl() is
// "\n", and adding that turns the lone CR into "\r\n". A CR in the middle still ends a line by
// itself. The mark is kept apart in bom() and never shows up in lines().
TEST(TomlDoc, KeepsTextLineEndsAndMark) {
    struct Case {
        const char* name;
        std::string input;
        std::string text;
        std::vector<std::string> lines;
        std::string nl;
        bool bom;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"empty", "", "", {}, "\n", false},
        {"no final line end", "a = 1", "a = 1\n", {"a = 1\n"}, "\n", false},
        {"mixed ends",
         "a = 1\r\nb = 2\rc = 3\n",
         "a = 1\r\nb = 2\rc = 3\n",
         {"a = 1\r\n", "b = 2\r", "c = 3\n"},
         "\r\n",
         false},
        {"crlf without final end", "a = 1\r\nb = 2", "a = 1\r\nb = 2\r\n", {"a = 1\r\n", "b = 2\r\n"}, "\r\n", false},
        {"final lone cr", "a = 1\r", "a = 1\r\n", {"a = 1\r\n"}, "\n", false},
        {"mark", mark + "a = 1\n", mark + "a = 1\n", {"a = 1\n"}, "\n", true},
        {"mark alone", mark, mark, {}, "\n", true},
        {"other separators stay inside a line",
         "a = \"\x0b\x0c\xc2\x85\xe2\x80\xa8\"\n",
         "a = \"\x0b\x0c\xc2\x85\xe2\x80\xa8\"\n",
         {"a = \"\x0b\x0c\xc2\x85\xe2\x80\xa8\"\n"},
         "\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TomlDoc doc(c.input);
        EXPECT_EQ(doc.text(), c.text);
        EXPECT_EQ(doc.lines(), c.lines);
        EXPECT_EQ(doc.nl(), c.nl);
        EXPECT_EQ(doc.bom(), c.bom);
        // None of these inputs has a header, so the root record stands alone and must cover all
        // lines: 3 for the mixed ends, 0 for an empty document or a mark alone.
        ASSERT_EQ(doc.tables().size(), 1u);
        EXPECT_EQ(doc.root().end, c.lines.size());
    }
}

TEST(TomlDoc, FindsHeadersOnlyAtTopLevel) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<size_t> headers;
    };
    const Case cases[] = {
        {"plain, array and commented headers", "[a]\n[[b]]\n  [ c . d ]  # note\n[e]#x\n", {0, 1, 2, 3}},
        // "[[x] ]" first reads as "[[" with key "x]" and "]": the counts differ, so it is no header.
        {"bracket counts differ", "[[a]\n[a]]\n[a] x\n[]]\n[[x] ]\n", {}},
        {"value lines", "a = [1]\nb = \"[x]\"\n", {}},
        {"nested array inside a multi-line array", "args = [\n[1, 2],\n  [\"x\"]\n]\n[t]\n", {4}},
        {"inline table over lines", "t = {\n[x] = 1 }\n[u]\n", {2}},
        {"basic triple quote", "s = \"\"\"\n[not]\n\"\"\"\n[t]\n", {3}},
        {"literal triple quote", "s = '''\n[not]\n'''\n[t]\n", {3}},
        {"escaped quote in a basic triple quote", "s = \"\"\"a\\\"\"\"\n[not]\n\"\"\"\n[t]\n", {3}},
        {"closing with five quotes", "s = \"\"\"\n\"\"\"\"\"\n[t]\n", {2}},
        {"bracket in a comment or string", "a = 1 # [\nb = \"[\"\nc = '['\n[t]\n", {3}},
        {"escaped quote in a string", "a = \"\\\"[\"\n[t]\n", {1}},
        {"unclosed bracket hides the rest", "a = [\n[t]\n", {}},
        {"closing brackets never go below zero", "a = ]]]\n[t]\n", {1}},
        {"hash inside quoted header", "[\"hash#tag\"]\n", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TomlDoc doc(c.input);
        EXPECT_EQ(header_lines(doc), c.headers);
        // The records tile the document.
        const auto& t = doc.tables();
        EXPECT_EQ(t.front().start, 0u);
        for (size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i - 1].end, t[i].start);
        EXPECT_EQ(t.back().end, doc.lines().size());
    }
}

TEST(TomlDoc, HeaderPathsAndArrayFlag) {
    const TomlDoc doc(
        "[ \"a.b\" . c ]\n[projects.'C:\\a\\b']\n[[skills.config]]\n[\"a\\\"b\\n\".' x ']\n[a. .b]\n[ [a] ]\n");
    const auto& t = doc.tables();
    // Root plus six headers. This is an ASSERT because the lines below index up to t[6], which
    // would read past the end if a header were missed.
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[1].path, (TomlPath{"a.b", "c"}));
    EXPECT_EQ(t[2].path, (TomlPath{"projects", "C:\\a\\b"}));
    EXPECT_FALSE(t[2].array);
    EXPECT_EQ(t[3].path, (TomlPath{"skills", "config"}));
    EXPECT_TRUE(t[3].array);
    // Escapes are translated; blanks inside quotes stay; an empty bare part is dropped.
    EXPECT_EQ(t[4].path, (TomlPath{"a\"b\n", " x "}));
    EXPECT_EQ(t[5].path, (TomlPath{"a", "b"}));
    // The blank between the brackets makes this a single-bracket header whose key text is "[a]",
    // so the array flag stays off. Without the blank, "[[a]]" would be an array entry with path a.
    EXPECT_EQ(t[6].path, (TomlPath{"[a]"}));
    EXPECT_FALSE(t[6].array);
}

// A quoted part is the key a TOML reader sees, blanks and emptiness included: `[p." relay"]` is not
// `[p.relay]`, `[p."rel\u0061y"]` is.
TEST(TomlDoc, QuotedKeyPartsReadAsTomlReadsThem) {
    const std::pair<const char*, TomlPath> cases[] = {
        {"model_providers.\" relay\"", {"model_providers", " relay"}},
        {"model_providers . ' old ' ", {"model_providers", " old "}},
        {" a . b ", {"a", "b"}},
        {"\"\"", {""}},
        {"a.\"\".b", {"a", "", "b"}},
        {"'\u3000x'", {"\u3000x"}},
        {"a.'b.c'.\"d\"", {"a", "b.c", "d"}},
        {"\"trailing\\", {"trailing\\"}},
        {"p.\"rel\\u0061y\"", {"p", "relay"}},
        {"p.\"\\u0020relay\"", {"p", " relay"}},
        {"\"\\trelay\"", {"\trelay"}},
        {"\"\\U0001F600\\\\\\\"\\b\\f\\r\"", {"\U0001F600\\\"\b\f\r"}},
        {"'a\\tb'", {"a\\tb"}},          // a literal string has no escapes
        {"\"\\uD800\\q\"", {"uD800q"}},  // not TOML: the character after the backslash
    };
    for (const auto& [text, path] : cases) EXPECT_EQ(TomlDoc::split_key_path(text), path) << text;
}

// Feeds single lines with a given start state, so each carry-over rule can be checked without
// building a document. Depth counts square brackets and braces together.
TEST(TomlDoc, ScannerCarriesDepthAndTripleQuotes) {
    using T = TomlScanState::Triple;
    struct Case {
        std::string line;
        TomlScanState in;
        TomlScanState out;
    };
    // Take "[ \"\"\" ] ''' " entered at depth 1 inside a basic triple quote: the first bracket is
    // string text, the quotes close the string, "]" brings depth to 0, and ''' opens a literal
    // one, giving {0, literal}. A backslash escapes a quote in basic strings but not in literal
    // ones, so x\''' does close. A one-line string left open ends with its line and carries
    // nothing over.
    const Case cases[] = {
        {"a = [1, {b = [\n", {}, {3, T::none}},
        {"]]}]]\n", {2, T::none}, {0, T::none}},
        {"s = \"\"\"abc\n", {}, {0, T::basic}},
        {"abc\"\"\" + [\n", {0, T::basic}, {1, T::none}},
        {"x''' [\n", {1, T::literal}, {2, T::none}},
        {"abc\\\"\"\" [\n", {0, T::basic}, {0, T::basic}},
        {"x\\''' [\n", {0, T::literal}, {1, T::none}},
        {"[ \"\"\" ] ''' \n", {1, T::basic}, {0, T::literal}},
        {"a = \"[\\\"[\" # [\n", {}, {}},
        {"a = '\\' [\n", {}, {1, T::none}},
        {"a = \"unclosed [\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TomlDoc::scan_state(c.line, c.in), c.out);
    }
}

TEST(TomlDoc, ValueSpans) {
    const TomlDoc doc(
        "model_provider = \"p\"\nmodel.x = 1\n  'model'   = [\n  1,\n  { a = [\n2] },\n]\nafter = 1\n"
        "t = { model = 1 }\n\"q\" = 2\nopen = [\n1,\n");
    struct Case {
        std::string key;
        size_t first, last;
        std::optional<TomlSpan> span;
    };
    // 12 lines here. The "open" array never closes, so its span runs to this limit, {10, 12}. With
    // a limit of 4, the model array is cut to {2, 4} in the same way.
    const size_t n = doc.lines().size();
    const Case cases[] = {
        {"model", 0, n, TomlSpan{2, 7}}, {"after", 0, n, TomlSpan{7, 8}},          {"a", 0, n, std::nullopt},
        {"q", 0, n, TomlSpan{9, 10}},    {"open", 0, n, TomlSpan{10, 12}},         {"model", 0, 4, TomlSpan{2, 4}},
        {"model", 3, n, std::nullopt},   {"model_provider", 0, n, TomlSpan{0, 1}}, {"m.*", 0, n, std::nullopt},
    };
    // Keys match whole and by their unquoted name: "model" skips model_provider and the dotted
    // model.x, and does not look inside the inline table t. "m.*" finds nothing, so the key is not
    // used as a pattern.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " from " + std::to_string(c.first));
        EXPECT_EQ(doc.value_span(c.first, c.last, c.key), c.span);
    }
}

struct EditCase {
    const char* name;
    std::string input;
    Edit edit;
    std::string expected;
};

// Gives each case its own document, applies the edit once and compares the full text, so damage to
// lines outside the edited part fails too. Edits may carry their own EXPECT calls for return
// values.
void run_edits(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TomlDoc doc(c.input);
        c.edit(doc);
        EXPECT_EQ(doc.text(), c.expected);
        // Records are rebuilt after every change.
        EXPECT_EQ(header_lines(doc), header_lines(TomlDoc(doc.text())));
    }
}

TEST(TomlDoc, SetAndRemoveRootKey) {
    const auto set_model = [](TomlDoc& d) { d.set_root_key("model", std::string("x")); };
    const std::string mark = "\xEF\xBB\xBF";
    // An existing key is replaced where it stands, over its whole span and including a comment on
    // its line. A new key goes after the last non-blank line of the root section, so blank lines
    // before the first header stay below it. A comment counts as non-blank, which puts the key
    // between "# tables" and [t]. If the section is all blank, the key goes to the very top.
    run_edits({
        {"empty document", "", set_model, "model = \"x\"\n"},
        {"replaces in place", "a = 1\nmodel = \"old\" # c\nb = 2\n", set_model, "a = 1\nmodel = \"x\"\nb = 2\n"},
        {"quoted key", "'model' = 1\n", set_model, "model = \"x\"\n"},
        {"similar keys are other keys", "model_provider = \"p\"\nmodel.a = 1\n", set_model,
         "model_provider = \"p\"\nmodel.a = 1\nmodel = \"x\"\n"},
        {"multi-line array becomes one line", "args = [\n  \"a\",\n  \"b\",\n]\nz = 1 # keep\n",
         [](TomlDoc& d) { d.set_root_key("args", std::int64_t{1}); }, "args = 1\nz = 1 # keep\n"},
        {"before trailing blank lines", "a = 1\n\n\n[t]\nmodel = 2\n", set_model,
         "a = 1\nmodel = \"x\"\n\n\n[t]\nmodel = 2\n"},
        {"after a comment above the first header", "a = 1\n\n# tables\n[t]\n", set_model,
         "a = 1\n\n# tables\nmodel = \"x\"\n[t]\n"},
        {"blank root section", "\n\n[t]\n", set_model, "model = \"x\"\n\n\n[t]\n"},
        {"only in the root section", "[t]\nmodel = 1\n", set_model, "model = \"x\"\n[t]\nmodel = 1\n"},
        {"crlf document", "a = 1\r\n[t]\r\n", set_model, "a = 1\r\nmodel = \"x\"\r\n[t]\r\n"},
        {"lf document", "a = 1\n", set_model, "a = 1\nmodel = \"x\"\n"},
        {"mark stays in front", mark + "a = 1", set_model, mark + "a = 1\nmodel = \"x\"\n"},
        {"not fooled by a string", "s = \"\"\"\nmodel = 1\n\"\"\"\n", set_model,
         "s = \"\"\"\nmodel = 1\n\"\"\"\nmodel = \"x\"\n"},
        {"a key that is not bare is quoted, not written raw", "'a b' = 1\n",
         [](TomlDoc& d) {
             // The search compares the unquoted key, so 'a b' is replaced rather than added a
             // second time.
             d.set_root_key("a b", std::int64_t{2});
             // A raw line feed in the key would split the line in two; the quoted form writes it
             // as \n.
             d.set_root_key("c\nd", true);
         },
         "'a b' = 2\n\"c\\nd\" = true\n"},
        {"remove", "model = [\n1,\n]\nmodel_provider = \"p\"\n[t]\nmodel = 1\n",
         [](TomlDoc& d) { EXPECT_TRUE(d.remove_root_key("model")); }, "model_provider = \"p\"\n[t]\nmodel = 1\n"},
        {"remove absent", "model_provider = \"p\"\n[t]\nmodel = 1\n",
         [](TomlDoc& d) { EXPECT_FALSE(d.remove_root_key("model")); }, "model_provider = \"p\"\n[t]\nmodel = 1\n"},
    });
}

TEST(TomlDoc, SetAndRemoveTables) {
    // By the tiling of records, "# about b" lies within the range of [a], although it introduces
    // [b]. Removing or replacing [a] must therefore stop short of it.
    const std::string commented = "[a]\nk = 1\n\n# about b\n\n[b]\nx = 1\n";
    const TomlValues n1 = {{"n", std::int64_t{1}}};
    // A kept comment needs a following table: "# end" after the last table is deleted with it. A
    // written block ends with an empty line and gets one in front unless it starts the document or
    // already follows one. A new table goes ahead of the first header, while a replaced one keeps
    // its place and loses its old keys.
    run_edits({
        {"remove keeps the comment introducing the next table", commented,
         [](TomlDoc& d) { EXPECT_TRUE(d.remove_table({"a"})); }, "# about b\n\n[b]\nx = 1\n"},
        {"replace keeps it too", commented, [&](TomlDoc& d) { d.set_table({"a"}, n1); },
         "[a]\nn = 1\n\n# about b\n\n[b]\nx = 1\n"},
        {"an empty line goes in front of a kept comment", "r = 1\n[a]\nk = 1\n# about b\n[b]\n",
         [](TomlDoc& d) { d.remove_table({"a"}); }, "r = 1\n\n# about b\n[b]\n"},
        {"trailing blank lines go with the table", "[a]\nk = 1\n\n\n[b]\n", [](TomlDoc& d) { d.remove_table({"a"}); },
         "[b]\n"},
        {"comments of the last table go with it", "[a]\nk = 1\n[b]\nx = 1\n\n# end\n",
         [](TomlDoc& d) { d.remove_table({"b"}); }, "[a]\nk = 1\n"},
        {"a table holding only a comment leaves it to the next one", "[a]\n# mine\n[b]\n",
         [](TomlDoc& d) { d.remove_table({"a"}); }, "# mine\n[b]\n"},
        {"provider and its sub-table wherever it stands",
         "model = \"m\"\n[model_providers.p]\nname = \"P\"\n[other]\nz = 1\n[model_providers.p.http_headers]\n"
         "X = \"1\"\n[model_providers.pq]\n",
         [](TomlDoc& d) {
             // Paths are compared part by part, so http_headers under p goes too, even with
             // [other] in between, while model_providers.pq stays although its text starts the
             // same way. The second call finds nothing left and returns false without changing the
             // text.
             EXPECT_TRUE(d.remove_table({"model_providers", "p"}));
             EXPECT_FALSE(d.remove_table({"model_providers", "p"}));
         },
         "model = \"m\"\n[other]\nz = 1\n[model_providers.pq]\n"},
        {"sub-table alone, no exact table", "[x.y]\na = 1\n[x.y.z]\n[w]\n",
         [](TomlDoc& d) { EXPECT_TRUE(d.remove_table({"x"})); }, "[w]\n"},
        {"without children", "[p]\n[p.h]\nX = 1\n", [](TomlDoc& d) { EXPECT_TRUE(d.remove_table({"p"}, false)); },
         "[p.h]\nX = 1\n"},
        {"every duplicate and array entry", "[[a]]\nx = 1\n[b]\n[[a]]\nx = 2\n",
         [](TomlDoc& d) { EXPECT_TRUE(d.remove_table({"a"})); }, "[b]\n"},
        {"absent", "[a]\n", [](TomlDoc& d) { EXPECT_FALSE(d.remove_table({"b"})); }, "[a]\n"},
        {"new table between root keys and the first header",
         "model = \"m\"\n[projects.'C:\\x']\ntrust_level = \"trusted\"\n",
         [](TomlDoc& d) {
             // The dot belongs to the name, so the part has to be quoted; a bare my.p would name a
             // table p inside my.
             d.set_table({"model_providers", "my.p"}, {{"name", "P"}, {"requires_openai_auth", true}});
         },
         "model = \"m\"\n\n[model_providers.'my.p']\nname = \"P\"\nrequires_openai_auth = true\n\n"
         "[projects.'C:\\x']\ntrust_level = \"trusted\"\n"},
        {"new table after a blank line", "a = 1\n\n[t]\n", [&](TomlDoc& d) { d.set_table({"n"}, n1); },
         "a = 1\n\n[n]\nn = 1\n\n[t]\n"},
        {"new table in a document without headers", "a = 1", [&](TomlDoc& d) { d.set_table({"n"}, n1); },
         "a = 1\n\n[n]\nn = 1\n\n"},
        {"new table in an empty document", "", [&](TomlDoc& d) { d.set_table({"n"}, n1); }, "[n]\nn = 1\n\n"},
        {"replace drops old keys of the last table", "[a]\nold = 1\n# c\n", [&](TomlDoc& d) { d.set_table({"a"}, n1); },
         "[a]\nn = 1\n\n"},
        {"crlf block", "a = 1\r\n", [&](TomlDoc& d) { d.set_table({"n"}, n1); }, "a = 1\r\n\r\n[n]\r\nn = 1\r\n\r\n"},
    });
}

TEST(TomlDoc, TableKeys) {
    // Keys in a table follow the same placement rule as root keys, with the header line as the
    // lowest bound: in a table of blank lines the new key lands directly below the header.
    run_edits({
        {"new key after the last non-blank line, past a comment above the next header", "[t]\na = 1\n\n# next\n[u]\n",
         [](TomlDoc& d) { d.set_table_key({"t"}, "b", std::int64_t{2}); }, "[t]\na = 1\n\n# next\nb = 2\n[u]\n"},
        {"blank table gets it below the header", "[t]\n\n\n[u]\n",
         [](TomlDoc& d) { d.set_table_key({"t"}, "b", std::int64_t{2}); }, "[t]\nb = 2\n\n\n[u]\n"},
        {"replaces a quoted key, keeps the rest", "[t]\n\"b\" = [\n1]\nc = 3\n",
         [](TomlDoc& d) { d.set_table_key({"t"}, "b", std::int64_t{2}); }, "[t]\nb = 2\nc = 3\n"},
        {"key needing quotes", "[t]\n'x.y' = 1\n", [](TomlDoc& d) { d.set_table_key({"t"}, "x.y", false); },
         "[t]\n'x.y' = false\n"},
        {"missing table is written whole", "a = 1\n",
         [](TomlDoc& d) {
             d.set_table_key({"shell_environment_policy", "set"}, "OPENAI_API_KEY", "k");
         },
         "a = 1\n\n[shell_environment_policy.set]\nOPENAI_API_KEY = \"k\"\n\n"},
        {"update keeps user keys and comments",
         "[model_providers.custom]\nname = \"old\"\n# mine\nenv_key = \"K\"\n\n[x]\n",
         [](TomlDoc& d) {
             // Unlike set_table, this merges. name is replaced in place, env_key and the comment
             // stay, and the two new keys are added in the given order after env_key, ahead of the
             // blank line before [x].
             d.update_table({"model_providers", "custom"},
                            {{"name", "Qervo"}, {"base_url", "https://x/v1"}, {"requires_openai_auth", true}});
         },
         "[model_providers.custom]\nname = \"Qervo\"\n# mine\nenv_key = \"K\"\nbase_url = \"https://x/v1\"\n"
         "requires_openai_auth = true\n\n[x]\n"},
        {"update of a missing table", "",
         [](TomlDoc& d) {
             d.update_table({"p"}, {{"a", std::int64_t{1}}, {"b", 0.5}});
         },
         "[p]\na = 1\nb = 0.5\n\n"},
        {"remove key", "[t]\na = 1\nb = {\nx = 1 }\nc = 3\n",
         [](TomlDoc& d) {
             // The value of b spans two lines and both must go, or "x = 1 }" would be left behind
             // as broken TOML. A repeated removal and one from a missing table return false and
             // leave the text alone.
             EXPECT_TRUE(d.remove_table_key({"t"}, "b"));
             EXPECT_FALSE(d.remove_table_key({"t"}, "b"));
             EXPECT_FALSE(d.remove_table_key({"u"}, "a"));
         },
         "[t]\na = 1\nc = 3\n"},
    });
}

// True means the path already exists as a table through an inline table or dotted keys, with no
// header for it or below it. TOML forbids defining such a table again, so adding a header for it
// would make the document invalid. Sub-table headers alone give false, since [model_providers] may
// still be added next to [model_providers.x].
TEST(TomlDoc, DefinedWithoutHeader) {
    const TomlPath set_path = {"shell_environment_policy", "set"};
    struct Case {
        const char* name;
        std::string input;
        TomlPath path;
        bool expected;
    };
    const Case cases[] = {
        {"inline table", "[shell_environment_policy]\nset = { CI = \"1\" }\n", set_path, true},
        {"dotted root key", "shell_environment_policy.set.CI = \"1\"\n", set_path, true},
        {"header", "[shell_environment_policy.set]\nCI = \"1\"\n", set_path, false},
        {"sub-table header", "[shell_environment_policy.set.x]\n", set_path, false},
        {"absent", "[shell_environment_policy]\nx = 1\n", set_path, false},
        {"not a table on the way", "shell_environment_policy = 1\n", set_path, false},
        {"only sub-table headers", "[model_providers.x]\n[model_providers.y]\n", {"model_providers"}, false},
        {"inline providers", "model_providers = { x = { name = \"x\" } }\n", {"model_providers"}, true},
        {"not valid TOML", "set = { CI = \"1\" }\nset = 2\n", {"set"}, false},
    };
    // In the last case the duplicate key makes the document unreadable, so the answer is false
    // although a line does define set inline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TomlDoc(c.input).defined_without_header(c.path), c.expected);
    }
}

TEST(TomlDoc, ValuesParseOrGiveEmptyObject) {
    // Covers the mark and CRLF line ends together: neither may reach the parsed keys or values.
    const auto v = TomlDoc("\xEF\xBB\xBFmodel = \"m\"\r\n[t]\r\nx = 1\r\n").values();
    EXPECT_EQ(v["model"], "m");
    EXPECT_EQ(v["t"]["x"], 1);
    // A document that does not parse gives the same empty object as an empty one, so the result
    // alone cannot tell a caller which of the two it was.
    EXPECT_EQ(TomlDoc("a = \n").values(), nlohmann::ordered_json::object());
    EXPECT_EQ(TomlDoc("").values(), nlohmann::ordered_json::object());
    // Found by fuzzing: U+FEEF where the reader expects white space once led it into undefined
    // behaviour (caught by the sanitizer build).
    const TomlDoc fuzzed(std::string("\xef\xbb\xaf\x00]\r\nb = [\r\n  \r\n]", 19));
    // The first three bytes differ from the mark in the last one, AF instead of BF, so they stay
    // part of the text. The length of 19 is passed because the input holds a NUL, at which a plain
    // C string would end.
    EXPECT_FALSE(fuzzed.bom());
    EXPECT_EQ(fuzzed.values(), nlohmann::ordered_json::object());
    EXPECT_FALSE(fuzzed.defined_without_header({"b"}));
}

TEST(TomlKey, BareOrQuotedAndReadsBack) {
    struct Case {
        std::string key;
        std::string expected;
    };
    // The simplest form that can hold the key is chosen: bare for ASCII letters, digits, "-" and
    // "_", then single quotes, then double quotes with escapes. Single quotes have no escapes, so
    // an apostrophe, a line feed or \x01 forces the last form; a tab or a backslash does not.
    const Case cases[] = {
        {"node1", "node1"},
        {"A-z_09", "A-z_09"},
        {"my.provider", "'my.provider'"},
        {"", "''"},
        {"C:\\a b", "'C:\\a b'"},
        {"tab\tkey", "'tab\tkey'"},
        {"it's", "\"it's\""},
        {"it's \"x\" \\", "\"it's \\\"x\\\" \\\\\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"nul\x01", "\"nul\\u0001\""},
        {"\xe7\xaf\x80\xe9\xbb\x9e", "'\xe7\xaf\x80\xe9\xbb\x9e'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(toml_key(c.key), c.expected);
        const auto parsed = parse_toml(toml_key(c.key) + " = 1\n");
        // An unquoted my.provider would also give one entry, but under the key "my", so the name
        // is compared as well as the count.
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed.begin().key(), c.key);
    }
}

TEST(TomlValue, WritesValidTomlThatReadsBack) {
    struct Case {
        TomlValue value;
        std::string expected;
    };
    // A whole double gets ".0", as in "123456789.0", because without it TOML would read an
    // integer. "1e+300" needs none, since the exponent already marks a float.
    const Case cases[] = {
        {true, "true"},
        {false, "false"},
        {std::int64_t{272000}, "272000"},
        {std::int64_t{-5}, "-5"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {1e-7, "1e-07"},
        {123456789.0, "123456789.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::string("x"), "\"x\""},
        {std::string("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\""},
        {std::string("\x01\x1f\x7f\n\r\t"), "\"\\u0001\\u001f\\u007f\\n\\r\\t\""},
        {std::string("\xe7\xaf\x80\xe9\xbb\x9e \xf0\x9f\x98\x80"), "\"\xe7\xaf\x80\xe9\xbb\x9e \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(toml_value(c.value), c.expected);
        const auto parsed = parse_toml("v = " + toml_value(c.value) + "\n")["v"];
        // The check goes by the type held in the variant. NaN is unequal even to itself, so it
        // needs isnan.
        if (const auto* d = std::get_if<double>(&c.value)) {
            if (std::isnan(*d)) {
                EXPECT_TRUE(std::isnan(parsed.get<double>()));
            } else {
                EXPECT_EQ(parsed.get<double>(), *d);
                // -0.0 == 0.0 holds, so a lost minus sign would pass the comparison above; the
                // sign bit is checked separately.
                EXPECT_EQ(std::signbit(parsed.get<double>()), std::signbit(*d));
            }
        } else if (const auto* s = std::get_if<std::string>(&c.value)) {
            EXPECT_EQ(parsed, *s);
        } else if (const auto* i = std::get_if<std::int64_t>(&c.value)) {
            EXPECT_EQ(parsed, *i);
        } else {
            EXPECT_EQ(parsed, std::get<bool>(c.value));
        }
    }
    // Every double reads back as itself.
    for (const double d : {DBL_MAX, DBL_MIN, 5e-324, 1.0 / 3, 2.5e15, 1e16, 9007199254740993.0, 100000.0}) {
        SCOPED_TRACE(d);
        // Covers the edges of the range, such as 5e-324, the smallest positive double, and 1.0 /
        // 3, which needs many digits. Printing with too few digits would read back as a
        // neighbouring value, so the comparison is exact.
        EXPECT_EQ(parse_toml("v = " + toml_value(d) + "\n")["v"].get<double>(), d);
    }
}

}  // namespace
}  // namespace tollvane
