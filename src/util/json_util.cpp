#include "util/json_util.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "util/i18n.h"

namespace tollvane {
namespace {

using object_t = ordered_json::object_t;
using array_t = ordered_json::array_t;

// An object this small is searched directly; a larger one gets a hash index of its keys.
constexpr size_t INDEX_FROM = 16;

// Positions of an object's members by the hash of their names: open addressing in a table at most half
// full. The names stay in the object only, so the index allocates no node and copies no name per member,
// and a slot takes eight bytes: the position (a 4 MB text has far fewer than 2^32 members) and the high
// half of the hash, which spares comparing names that only share a slot.
class KeyIndex {
public:
    bool empty() const { return used_ == 0; }

    std::optional<size_t> find(const object_t& members, const std::string& k, size_t hash) const {
        if (slots_.empty()) return std::nullopt;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position_1 == 0) return std::nullopt;
            const size_t position = slot.position_1 - 1;
            if (slot.tag == tag_of(hash) && name_at(members, position) == k) return position;
        }
    }

    // Files the member at `position` (its name hashing to `hash`); the table grows from `members`.
    void add(const object_t& members, size_t hash, size_t position) {
        if ((used_ + 1) * 2 > slots_.size()) {
            slots_.assign(std::max<size_t>(4 * INDEX_FROM, 2 * slots_.size()), Slot{});
            for (size_t i = 0; i < used_; ++i) place(hash_of(name_at(members, i)), i);
        }
        place(hash, position);
        ++used_;
    }

    // The hash this index files a name under: the library's string hash, spread so that both halves
    // depend on all of it.
    static size_t hash_of(const std::string& k) {
        uint64_t h = std::hash<std::string>{}(k);
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<size_t>(h ^ (h >> 31));
    }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t position_1 = 0;  // the member's position + 1; 0 for an empty slot
    };

    static uint32_t tag_of(size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }

    static const std::string& name_at(const object_t& members, size_t position) {
        return members.begin()[static_cast<std::ptrdiff_t>(position)].first;
    }

    void place(size_t hash, size_t position) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].position_1 != 0) i = (i + 1) & mask;
        slots_[i] = {tag_of(hash), static_cast<uint32_t>(position + 1)};
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;  // members filed: those at positions 0 to used_ - 1
};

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
        size_t hash = 0;
        if (const std::optional<size_t> at = find(frame, members, k, hash)) {
            slot_ = &members.begin()[static_cast<std::ptrdiff_t>(*at)].second;
            return true;
        }
        members.emplace_back(std::move(k), nullptr);
        if (!frame.index.empty()) frame.index.add(members, hash, members.size() - 1);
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
        KeyIndex index;  // filled once the object reaches INDEX_FROM
    };

    // `hash` is set to the key's hash once the object is indexed.
    static std::optional<size_t> find(Frame& frame, const object_t& members, const std::string& k, size_t& hash) {
        if (members.size() < INDEX_FROM) {
            for (size_t i = 0; i < members.size(); ++i)
                if (members.begin()[static_cast<std::ptrdiff_t>(i)].first == k) return i;
            return std::nullopt;
        }
        if (frame.index.empty())
            for (size_t i = 0; i < members.size(); ++i)
                frame.index.add(members, KeyIndex::hash_of(members.begin()[static_cast<std::ptrdiff_t>(i)].first), i);
        hash = KeyIndex::hash_of(k);
        return frame.index.find(members, k, hash);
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
        return arg(tv_tr("util", "（第 %1 行第 %2 欄）"), {std::to_string(line), std::to_string(column)});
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
