/*
 * Turns bytes into Base64 text and back, in the standard and the URL-safe alphabet. Both encoders
 * share encode(), which writes padding; both decoders look up 6-bit values in tables built at
 * compile time and feed them to a BitSink. They differ on bad input: the strict one rejects the
 * text, the lenient one skips characters it does not know and fails on an incomplete last group.
 */
#include "util/base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tollvane {
namespace {

constexpr std::string_view STANDARD = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view URL_SAFE = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Real values run from 0 to 63, so 0xFF cannot be mistaken for one.
constexpr std::uint8_t NOT_IN_ALPHABET = 0xFF;

constexpr std::array<std::uint8_t, 256> reverse_table(std::string_view alphabet) {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = NOT_IN_ALPHABET;
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto STANDARD_VALUES = reverse_table(STANDARD);
constexpr auto URL_SAFE_VALUES = reverse_table(URL_SAFE);

std::string encode(std::string_view bytes, std::string_view alphabet) {
    std::string out;
    // A started group of three bytes costs four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte needs two characters: "M" becomes "TQ==". Two bytes need three: "Ma" becomes
    // "TWE=".
    if (rest == 1) {
        const std::uint32_t v = byte(i) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Collects 6-bit values into bytes.
class BitSink {
public:
    void push(std::uint8_t value) {
        acc_ = (acc_ << 6) | value;
        bits_ += 6;
        // At most 6 bits wait here between pushes, so a push completes at most one byte. Bits
        // still waiting at the end are dropped.
        if (bits_ >= 8) {
            bits_ -= 8;
            out_ += static_cast<char>((acc_ >> bits_) & 0xFF);
        }
        ++count_;
    }
    // Position inside the current group of four characters.
    int quad_pos() const { return static_cast<int>(count_ % 4); }
    std::string take() { return std::move(out_); }

private:
    std::uint32_t acc_ = 0;
    int bits_ = 0;
    size_t count_ = 0;
    std::string out_;
};

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, STANDARD); }
std::string base64url_encode(std::string_view bytes) { return encode(bytes, URL_SAFE); }

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pads = 0;
    while (pads < text.size() && pads < 2 && text[text.size() - 1 - pads] == '=') ++pads;
    // No more than two = are cut off; a further one stays in the data and fails the table lookup.
    const std::string_view data = text.substr(0, text.size() - pads);
    // "x===" and a lone group of padding are not Base64.
    if (pads > 0 && data.size() % 4 < 2) return std::nullopt;
    BitSink sink;
    for (char c : data) {
        const std::uint8_t v = STANDARD_VALUES[static_cast<unsigned char>(c)];
        if (v == NOT_IN_ALPHABET) return std::nullopt;
        sink.push(v);
    }
    return sink.take();
}

std::optional<std::string> base64url_decode_lenient(std::string_view text) {
    BitSink sink;
    int pads = 0;
    for (char c : text) {
        if (c == '=') {
            // Padding only counts after at least two data characters of a group.
            if (sink.quad_pos() >= 2 && sink.quad_pos() + ++pads >= 4) return sink.take();
            continue;
        }
        const std::uint8_t v = URL_SAFE_VALUES[static_cast<unsigned char>(c)];
        if (v == NOT_IN_ALPHABET) continue;
        pads = 0;
        sink.push(v);
    }
    // An unpadded tail is refused: "TQ" gives nullopt, while "TQ==" gives "M". There the second =
    // makes 2 + 2 = 4 and ends the decoding, so text after it is ignored.
    if (sink.quad_pos() != 0) return std::nullopt;
    return sink.take();
}

}  // namespace tollvane
