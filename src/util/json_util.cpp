#include "util/json_util.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tollvane {
namespace {

using object_t = ordered_json::object_t;
using array_t = ordered_json::array_t;

// An object this small is searched directly; a larger one gets a hash index of its keys.
constexpr size_t INDEX_FROM = 16;

// Builds the document the way the library's own reader does, except that an object finds an earlier
// key through a hash index instead of ordered_map's linear search: without it a large object (a
// profiles.json or auth.json a user or a tool inflated) costs quadratic time. A repeated key keeps its
// first position and takes the last value, as with the library's reader.
class Builder final : public nlohmann::json_sax<ordered_json> {
public:
    ordered_json root;
    std::string error;  // where and why the text is not JSON; never quotes the text itself

    explicit Builder(std::string_view text) : text_(text) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(ordered_json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(ordered_json::object()); }
    bool start_array(std::size_t) override { return open(ordered_json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        Frame& frame = stack_.back();
        object_t& members = frame.value->get_ref<object_t&>();
        if (const std::optional<size_t> at = find(frame, members, k)) {
            slot_ = &members.begin()[static_cast<std::ptrdiff_t>(*at)].second;
            return true;
        }
        members.emplace_back(std::move(k), nullptr);
        if (!frame.index.empty()) frame.index.emplace(members.back().first, members.size() - 1);
        slot_ = &members.back().second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& ex) override {
        error = describe(ex, last_token) + where(position);
        return false;
    }

private:
    struct Frame {
        ordered_json* value;
        std::unordered_map<std::string, size_t> index;  // filled once the object reaches INDEX_FROM
    };

    static std::optional<size_t> find(Frame& frame, const object_t& members, const std::string& k) {
        if (members.size() < INDEX_FROM) {
            for (size_t i = 0; i < members.size(); ++i)
                if (members.begin()[static_cast<std::ptrdiff_t>(i)].first == k) return i;
            return std::nullopt;
        }
        if (frame.index.empty())
            for (size_t i = 0; i < members.size(); ++i)
                frame.index.emplace(members.begin()[static_cast<std::ptrdiff_t>(i)].first, i);
        const auto it = frame.index.find(k);
        return it == frame.index.end() ? std::nullopt : std::optional<size_t>(it->second);
    }

    // Places a value where the parser is: the root, the next array element, or the member just keyed.
    // Containers stay where they are while they fill: only the innermost open one grows.
    template <typename V>
    ordered_json* place(V&& v) {
        if (stack_.empty()) {
            root = std::forward<V>(v);
            return &root;
        }
        ordered_json* parent = stack_.back().value;
        if (parent->is_array()) {
            array_t& items = parent->get_ref<array_t&>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        *slot_ = std::forward<V>(v);
        return slot_;
    }

    template <typename V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }

    bool open(ordered_json container) {
        stack_.push_back({place(std::move(container)), {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    // The reader's description without the text it stopped at ("last read: '…'"): that text can be a
    // key that lost its closing quote or holds a line break.
    static std::string describe(const nlohmann::detail::exception& ex, const std::string& last_token) {
        if (ex.id == 406) return "number overflow";  // its message quotes the number
        std::string text = ex.what();
        const size_t start = text.find("syntax error");
        if (start == std::string::npos) return "invalid JSON";
        text.erase(0, start);
        const std::string quoted = "; last read: '" + last_token + "'";
        if (const size_t at = text.find(quoted); at != std::string::npos)
            text.erase(at, quoted.size());
        else if (const size_t cut = text.find("; last read:"); cut != std::string::npos)
            text.erase(cut);
        return text;
    }

    // "（第 {line} 行第 {column} 欄）" of the character the reader stopped at (the last one it read);
    // columns count characters, not bytes.
    std::string where(std::size_t position) const {
        const size_t at = std::min(position, text_.size()) - (position > 0 && !text_.empty() ? 1 : 0);
        size_t line = 1;
        size_t line_start = 0;
        for (size_t i = 0; i < at; ++i)
            if (text_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        size_t column = 1;
        for (size_t i = line_start; i < at; ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0u) != 0x80u) ++column;
        return "（第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 欄）";
    }

    std::string_view text_;
    std::vector<Frame> stack_;
    ordered_json* slot_ = nullptr;
};

}  // namespace

ordered_json parse_json(std::string_view text) {
    Builder builder(text);
    if (!ordered_json::sax_parse(text.begin(), text.end(), &builder)) throw JSONDecodeError(builder.error);
    return std::move(builder.root);
}

std::string json_kind_name(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::object:
            return "object";
        case ordered_json::value_t::array:
            return "array";
        case ordered_json::value_t::string:
            return "string";
        case ordered_json::value_t::boolean:
            return "boolean";
        case ordered_json::value_t::null:
            return "null";
        default:
            return "number";
    }
}

}  // namespace tollvane
