#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tollvane {

// The kinds of value the editor writes; arrays and inline tables are never written.
using TomlValue = std::variant<bool, std::int64_t, double, std::string>;
// Key and value pairs, written in this order.
using TomlValues = std::vector<std::pair<std::string, TomlValue>>;
// The key texts of a table header, outermost first.
using TomlPath = std::vector<std::string>;

// One section of the document: the header line `start` up to, not including, `end`. The root section
// has an empty path and starts at 0.
struct TomlTable {
    TomlPath path;
    size_t start = 0;
    size_t end = 0;
    bool array = false;  // written as [[...]]
};

// What the scanner carries from one line to the next.
struct TomlScanState {
    enum class Triple { none, basic, literal };  // no triple-quoted string, """ open, ''' open
    size_t depth = 0;                            // open [ and { brackets
    Triple triple = Triple::none;

    bool top_level() const { return depth == 0 && triple == Triple::none; }
    bool operator==(const TomlScanState&) const = default;
};

// Lines [first, end) that hold one key's assignment.
struct TomlSpan {
    size_t first = 0;
    size_t end = 0;
    bool operator==(const TomlSpan&) const = default;
};

// config.toml held as lines. Edits touch only the lines of the keys and tables they are told to
// change; every other byte (comments, blank lines, quoting, line ends, the byte-order mark) stays.
// It is not a TOML parser: whether an edited text is still valid TOML is for the caller to check.
// No operation throws for unusual input. Table records are valid only until the next change.
class TomlDoc {
public:
    // The file's text, possibly beginning with U+FEFF.
    explicit TomlDoc(std::string_view text = {});

    std::string text() const;
    // The document parsed as nested objects; an empty object when it does not parse.
    nlohmann::ordered_json values() const;
    // True when the table exists only as an inline table or through dotted keys, so that writing a
    // header for it would define it twice.
    bool defined_without_header(const TomlPath& path) const;
    // The first table after the root whose header path equals `path` ([x] and [[x]] alike).
    std::optional<TomlTable> find_table(const TomlPath& path) const;

    // Callers pass bare keys; any other key is quoted rather than written raw.
    void set_root_key(const std::string& key, const TomlValue& value);
    bool remove_root_key(const std::string& key);
    // Writes the whole table, replacing an existing one with the same path.
    void set_table(const TomlPath& path, const TomlValues& values);
    // Removes every table with this path and, with `with_children`, every table below it.
    bool remove_table(const TomlPath& path, bool with_children = true);
    // Sets the given keys one by one, keeping the table's other keys and comments.
    void update_table(const TomlPath& path, const TomlValues& values);
    void set_table_key(const TomlPath& path, const std::string& key, const TomlValue& value);
    bool remove_table_key(const TomlPath& path, const std::string& key);

    // Each line keeps its own line end; the last one always ends with LF.
    const std::vector<std::string>& lines() const { return lines_; }
    // Line end of every line the editor writes.
    const std::string& nl() const { return nl_; }
    bool bom() const { return bom_; }
    // Sections in file order; the first is the root section.
    const std::vector<TomlTable>& tables() const { return tables_; }
    const TomlTable& root() const { return tables_.front(); }

    // The state after one line: brackets and triple quotes outside strings and comments count; a
    // backslash escapes the next character in a """ string.
    static TomlScanState scan_state(std::string_view line, TomlScanState state);
    // Header key text to key parts as a TOML reader sees them: quotes removed, escapes translated,
    // blanks around bare parts and dots dropped, empty bare parts dropped. A quoted part keeps its
    // blanks, even when it is empty.
    static TomlPath split_key_path(std::string_view key_text);
    // The first top-level assignment of `key` in lines [first, last).
    std::optional<TomlSpan> value_span(size_t first, size_t last, std::string_view key) const;
    // Where the table's own content ends: a comment block right in front of the next header stays
    // with the next section.
    size_t content_end(const TomlTable& table) const;

private:
    void reindex();
    void replace_lines(size_t first, size_t end, std::vector<std::string> new_lines);
    std::string key_line(const std::string& key_text, const TomlValue& value) const;

    std::vector<std::string> lines_;
    std::string nl_ = "\n";
    bool bom_ = false;
    std::vector<TomlTable> tables_;
};

// The key bare when it can be, else quoted so that a TOML reader reads back exactly this key.
std::string toml_key(std::string_view key);
// A boolean, whole number, floating-point number or basic string in TOML form.
std::string toml_value(const TomlValue& value);

}  // namespace tollvane
