#include "store/store.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <utility>

#include "environment/app_paths.h"
#include "files/atomic_write.h"
#include "files/file_stamp.h"
#include "platform/platform.h"
#include "secrets/secrets.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

const char* const READ_ONLY_SAVE_ERROR = TV_NOOP("store", "設定檔這次開啟時讀不到，為了不蓋掉它，不會存檔");
const char* const RENAME_FAILED = TV_NOOP("store", "（改名失敗，原檔保留不動）");

std::string unreadable_message(const std::string& kind) {
    return arg(tv_tr("store", "設定檔暫時讀不到（%1），這次開啟不會存任何變更。請關掉程式後再開一次。"), {kind});
}

std::string damaged_message(const std::string& kind, const std::string& where) {
    return arg(tv_tr("store", "設定檔損毀，讀不出來（%1）。原檔已另存為 %2，這次改用全新設定。"), {kind, where});
}

std::string damaged_left_message(const std::string& kind) {
    return arg(tv_tr("store", "設定檔損毀，讀不出來（%1）。"), {kind});
}

// Null when either level is missing, so the router getters need a single test before they fall
// back.
const ordered_json* router_member(const ordered_json& data, std::string_view name) {
    const ordered_json* router = json_member(data, "router");
    return router ? json_member(*router, name) : nullptr;
}

// "endpoints" is absent here, and load() takes that absence as the sign to fill in
// DEFAULT_ENDPOINTS.
ordered_json default_document() {
    ordered_json doc = ordered_json::object();
    doc["codex_home"] = "";
    doc["qervo_key"] = "";
    doc["openai_key"] = "";
    doc["chatgpt_accounts"] = ordered_json::object();
    doc["models"] = ordered_json::object();
    return doc;
}

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (const std::tm* t = std::localtime(&now)) local = *t;
    char buf[64];
    // strftime returns 0 when the result does not fit, which gives an empty string; the formats
    // used in this file need fewer than 20 characters.
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

// Entries of another type are skipped and a missing or non-array list counts as empty, so a
// hand-edited file cannot make the callers throw.
std::vector<std::string> string_entries(const ordered_json* list) {
    std::vector<std::string> out;
    if (!list || !list->is_array()) return out;
    for (const ordered_json& entry : *list) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
    return out;
}

// The text under `name` in "models", or `fallback` when it is absent or empty.
std::string models_entry(const ordered_json& data, std::string_view name, std::string_view fallback) {
    const ordered_json* models = json_member(data, "models");
    const std::string model = models ? string_member(*models, name) : std::string();
    return model.empty() ? std::string(fallback) : model;
}

// Also true for empty text, so load() treats a file of zero bytes as damaged and not as a new one.
bool only_ascii_space(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// A record this Windows user can use: not one whose encrypted login only its owner can read.
bool usable_account(const ordered_json& record) {
    if (!record.is_object()) return false;
    const std::string enc = string_member(record, "auth_enc");
    // A record without "auth_enc" passes here; account_auth then looks for an unencrypted "auth"
    // member instead.
    return enc.empty() || !unprotect_secret(enc).empty();
}

// Applied only on the way to disk. `last_text_` holds the form with plain line feeds, so the
// comparison in save() does not depend on the platform.
std::string native_line_ends(const std::string& text) { return platform::is_windows() ? crlf_line_ends(text) : text; }

void remove_quietly(const fs::path& file) noexcept {
    try {
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone is still found
        // and removed.
        if (fs::exists(fs::symlink_status(file, ec))) platform::remove_file(file);
    } catch (...) {
        // The failure that brought us here is the one worth reporting.
    }
}

}  // namespace

Store::Store(const Env& env) : Store(store_dir(env) / path_from_utf8(STORE_FILE_NAME), machine_id(env)) {}

Store::Store(fs::path file, std::string machine, Access access)
    : path(std::move(file)), data(default_document()), machine_(std::move(machine)), access_(access) {
    // A file that cannot be read or parsed is reported in `load_error`, and the object goes on
    // with defaults, so callers should look there after construction.
    load();
}

// Every piece of state that depends on the file is reset first, so a reload gives the same result
// as a fresh construction. References and pointers into `data` taken before the call are invalid
// afterwards.
void Store::load() {
    load_error.clear();
    foreign_from.clear();
    unreadable_endpoints.clear();
    // Worked out anew on each load: a lock set by an earlier failed read is lifted once the file
    // can be read again, unless the store was opened read-only.
    read_only_ = access_ == Access::read_only;
    last_text_.reset();
    data = default_document();

    std::optional<std::string> bytes;
    // Before the read: a write that lands in between makes the next look reload once more, never less.
    seen_ = stamp_of(path);
    try {
        // A missing file is the normal first start: `bytes` stays empty, the defaults stand and
        // saving remains allowed.
        bytes = platform::read_file(path);
    } catch (const FileNotFoundError&) {
    } catch (const std::exception& e) {
        // The file exists but its content is unknown. Saving now would replace the user's settings
        // with defaults.
        read_only_ = true;
        load_error = unreadable_message(error_kind(e));
    }

    if (bytes) {
        std::string text = std::move(*bytes);
        strip_utf8_bom(text);
        std::string damage;
        ordered_json parsed;
        // Tested before the parser sees the text, so blank and wrongly encoded files each get
        // their own kind in the message.
        if (only_ascii_space(text)) {
            damage = "JSONDecodeError";
        } else if (!is_valid_utf8(text)) {
            damage = "UnicodeDecodeError";
        } else {
            try {
                parsed = parse_json(text);
                // Valid JSON of another shape, such as a bare list, has no members to read and is
                // handled as damage too.
                if (!parsed.is_object()) damage = "ValueError";
            } catch (const std::exception& e) {
                damage = error_kind(e);
            }
        }

        if (damage.empty()) {
            // Whole top-level members replace the defaults, with no deeper merging. Names this
            // code does not know are kept as well, so a later save writes them back.
            for (auto it = parsed.begin(); it != parsed.end(); ++it) data[it.key()] = std::move(it.value());
            // Set only for a document that parsed. After damage it stays empty, so the next
            // permitted save does write.
            last_text_ = normalize_newlines(text);
        } else if (access_ == Access::read_only) {
            // A read-only store must not touch the disk, so the damaged file is reported but not
            // renamed.
            load_error = damaged_left_message(damage);
        } else {
            move_damaged_aside(damage);
        }
    }

    for (const char* name : {"chatgpt_accounts", "models", "endpoint_keys"}) {
        // Fills in missing members only. One that is present with the wrong type stays until
        // object_member replaces it on the first write.
        if (!data.contains(name)) data[name] = ordered_json::object();
    }

    // This is still the stored form, scheme word included, so it can be moved to "endpoint_keys"
    // without being decrypted.
    const std::string old_key = string_member(data, "qervo_key");
    const ordered_json* endpoints_value = json_member(data, "endpoints");
    // A missing list is rebuilt from the defaults, but an empty array is a valid choice and is
    // left empty.
    if (!endpoints_value || !endpoints_value->is_array()) {
        ordered_json list = ordered_json::array();
        for (const Endpoint& record : DEFAULT_ENDPOINTS()) list.push_back(record.to_json());
        data["endpoints"] = std::move(list);
        if (!old_key.empty()) object_member("endpoint_keys")[std::string(DEFAULT_ENDPOINT_ID)] = old_key;
        // Looked up only after "endpoints" was assigned: adding a member to an ordered_json object
        // can move the others and leave an earlier pointer dangling.
        const ordered_json* models = json_member(data, "models");
        ordered_json& list_value = data["endpoints"];
        if (models && !list_value.empty()) {
            // The model and effort kept under "qervo_api" go to the first default endpoint, so the
            // user's choice survives the change of layout.
            if (const std::string model = string_member(*models, "qervo_api"); !model.empty())
                list_value[0]["model"] = model;
            if (const std::string effort = string_member(*models, "qervo_api_effort"); !effort.empty())
                list_value[0]["effort"] = effort;
        }
    } else if (!old_key.empty()) {
        // A file that has endpoints yet still carries the old key: keep the key rather than lose it
        // when the member is emptied below.
        const ordered_json* keys = json_member(data, "endpoint_keys");
        // A key already stored for the default endpoint wins over the old one.
        if (!keys || string_member(*keys, DEFAULT_ENDPOINT_ID).empty())
            object_member("endpoint_keys")[std::string(DEFAULT_ENDPOINT_ID)] = old_key;
    }
    // Without this, the old key would come back on the next load after the user had cleared or
    // forgotten that endpoint.
    if (!old_key.empty()) data["qervo_key"] = "";

    const ordered_json* managed = json_member(data, "managed_providers");
    // Built only when the list is missing, from the providers of endpoints not marked "adopted".
    // The set drops duplicates and also sorts the names.
    if (!managed || !managed->is_array()) {
        std::set<std::string> providers;
        for (const ordered_json& record : endpoints()) {
            if (!record.is_object() || endpoint_flag(record, "adopted", false)) continue;
            if (std::string provider = endpoint_text(record, "provider"); !provider.empty())
                providers.insert(std::move(provider));
        }
        data["managed_providers"] = ordered_json(std::vector<std::string>(providers.begin(), providers.end()));
    }

    const ordered_json& entries = endpoints();
    // Entries that are not objects stay in the document and only their positions are noted;
    // save_endpoints puts them back when it rewrites the list.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].is_object()) unreadable_endpoints.push_back(i);

    for (ordered_json& record : endpoints()) {
        if (!record.is_object()) continue;
        const ordered_json* wire = json_member(record, "wire_api");
        // The type is tested before get_ref, which throws on a mismatch. A missing or unknown
        // value becomes the first entry of WIRE_APIS, so later code finds a known one.
        if (!wire || !wire->is_string() || !is_wire_api(wire->get_ref<const std::string&>()))
            record["wire_api"] = std::string(WIRE_APIS[0]);
    }

    const std::string stored_machine = string_member(data, "machine");
    // Letter case is ignored, so "DESK-1" and "desk-1" are one machine. A file with no machine
    // name is not foreign.
    const bool foreign = !stored_machine.empty() && to_lower_ascii(stored_machine) != to_lower_ascii(machine_);
    if (foreign) {
        foreign_from = stored_machine;
        if (const std::string home = string_member(data, "codex_home"); !home.empty()) {
            std::error_code ec;
            // The folder is kept when the same path exists here too, and cleared only when it does
            // not.
            if (!fs::is_directory(path_from_utf8(home), ec)) data["codex_home"] = "";
        }
        // These three record what was seen or set on the other machine. With them gone,
        // config_seen gives nothing and auth_changed reports a change for any non-empty key.
        data.erase("auth_seen");
        data.erase("config_seen");
        data.erase("env_injected");
    }
    data["machine"] = machine_;
    // Saved at once so that the next load finds this machine's name and does not repeat the
    // cleanup. Other changes made while loading reach the file with the next save.
    if (foreign && access_ == Access::read_write) save();
}

// A reload throws away changes in `data` that were not saved, and invalidates references obtained
// from endpoints().
bool Store::reload_if_changed() {
    if (stamp_of(path) == seen_) return false;
    load();
    return true;
}

void Store::move_damaged_aside(const std::string& kind) {
    const std::string aside_name = path_to_utf8(path.filename()) + ".corrupt-" + local_time_text("%Y%m%d-%H%M%S");
    const fs::path aside = path.parent_path() / path_from_utf8(aside_name);
    std::string where;
    try {
        // Never replace a damaged file kept earlier.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) throw FileExistsError("'" + native_path_text(aside) + "'");
        platform::replace_file(path, aside);
        where = aside_name;
    } catch (...) {
        where = tv_tr("store", RENAME_FAILED);
        // The damaged file is still where the store writes; keep it for the user.
        read_only_ = true;
    }
    load_error = damaged_message(kind, where);
}

void Store::save() {
    if (batch_depth_ > 0) {
        save_due_ = true;
        return;
    }
    if (read_only_) {
        save_error = tv_tr("store", READ_ONLY_SAVE_ERROR);
        return;
    }
    try {
        const std::string text = data.dump(2, ' ', false, ordered_json::error_handler_t::replace);
        if (last_text_ && *last_text_ == text) {
            // The file already holds exactly this document.
            save_error.clear();
            return;
        }
        if (const fs::path folder = path.parent_path(); !folder.empty()) fs::create_directories(folder);
        fs::path tmp = path;
        tmp.replace_extension(".tmp");
        try {
            // Owner-only from creation: the document may hold "plain:" secrets.
            platform::write_file(tmp, native_line_ends(text), /*flush_to_disk=*/true, /*owner_only=*/true);
        } catch (...) {
            remove_quietly(tmp);
            throw;
        }
        replace_with_retry(tmp, path);
        seen_ = stamp_of(path);
        last_text_ = text;
        save_error.clear();
    } catch (const std::exception& e) {
        save_error = error_text(e);
    } catch (...) {
        save_error = error_text(std::current_exception());
    }
}

// For writers only: it creates the member, or replaces one of the wrong type and loses its old
// value. Creating one can move the other members of `data`, so take pointers into them afterwards.
ordered_json& Store::object_member(std::string_view name) {
    ordered_json& member = data[std::string(name)];
    if (!member.is_object()) member = ordered_json::object();
    return member;
}

// The list counterpart of object_member, with the same effect on `data`.
ordered_json& Store::array_member(std::string_view name) {
    ordered_json& member = data[std::string(name)];
    if (!member.is_array()) member = ordered_json::array();
    return member;
}

// `kind` is the member name without its ending: "openai" reads "openai_key". A key that cannot be
// decrypted here looks the same as no key.
std::string Store::get_key(std::string_view kind) const {
    return unprotect_secret(string_member(data, std::string(kind) + "_key"));
}

void Store::set_key(std::string_view kind, std::string_view key) {
    // Clearing a key leaves the member in place with empty text, which get_key reads as none.
    data[std::string(kind) + "_key"] = key.empty() ? std::string() : protect_secret(key);
    save();
}

ordered_json& Store::endpoints() {
    const auto it = data.find("endpoints");
    if (it != data.end() && it->is_array()) return *it;
    // Without a usable list the caller gets an empty array outside the document. It is emptied on
    // each such call, and what is added to it is not saved.
    detached_endpoints_ = ordered_json::array();
    return detached_endpoints_;
}

const ordered_json& Store::endpoints() const {
    static const ordered_json empty = ordered_json::array();
    const auto it = data.find("endpoints");
    return it != data.end() && it->is_array() ? *it : empty;
}

EndpointList Store::endpoint_list() const {
    EndpointList out;
    for (const ordered_json& record : endpoints()) {
        // Skipped entries shift the rest, so an index into this list need not match one into
        // endpoints().
        if (record.is_object()) out.push_back(Endpoint::from_json(record));
    }
    return out;
}

std::optional<Endpoint> Store::endpoint(std::string_view id) const {
    for (const ordered_json& record : endpoints()) {
        if (record.is_object() && endpoint_has_id(record, id)) return Endpoint::from_json(record);
    }
    return std::nullopt;
}

void Store::save_endpoints(const EndpointList& list) {
    // The tool cannot tell what such an entry is for, so it stays where the user put it.
    std::vector<std::pair<std::size_t, ordered_json>> kept;
    const ordered_json& current = endpoints();
    // Copied before "endpoints" is overwritten below, together with the position each entry held.
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!current[i].is_object()) kept.emplace_back(i, current[i]);
    ordered_json records = ordered_json::array();
    for (const Endpoint& record : list) records.push_back(record.to_json());
    for (auto& [place, entry] : kept) {
        // Entries go back in ascending order, so each one lands at its old index. With a shorter
        // list the position is cut to the end: [A, 7, B] saved as just [A] becomes [A, 7].
        const auto at = static_cast<std::ptrdiff_t>(std::min(place, records.size()));
        records.insert(records.begin() + at, std::move(entry));
    }
    data["endpoints"] = std::move(records);
    save();
}

// The first 8 bytes of the SHA-256 digest as 16 hex digits, so the document can tell whether a key
// changed without holding it. An empty key gives an empty fingerprint, the same as nothing
// recorded.
std::string Store::key_fingerprint(std::string_view key) {
    if (key.empty()) return {};
    static const char HEX[] = "0123456789abcdef";
    const std::string digest = platform::sha256(key);
    std::string out;
    for (size_t i = 0; i < digest.size() && out.size() < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0f];
    }
    return out;
}

std::optional<std::string> Store::config_seen(std::string_view slot) const {
    const ordered_json* seen = json_member(data, "config_seen");
    const ordered_json* entry = seen ? json_member(*seen, slot) : nullptr;
    // No value means the slot was not marked; an empty string means it was marked with empty text.
    if (!entry || !entry->is_string()) return std::nullopt;
    return entry->get<std::string>();
}

void Store::mark_config_seen(std::string_view slot, std::string_view text) {
    object_member("config_seen")[std::string(slot)] = std::string(text);
    save();
}

bool Store::auth_changed(std::string_view slot, std::string_view key) const {
    const ordered_json* seen = json_member(data, "auth_seen");
    const std::string stored = seen ? string_member(*seen, slot) : std::string();
    // With no key now and none recorded, both sides are empty and nothing counts as changed.
    return key_fingerprint(key) != stored;
}

void Store::mark_auth_seen(std::string_view slot, std::string_view key) {
    object_member("auth_seen")[std::string(slot)] = key_fingerprint(key);
    save();
}

std::string Store::endpoint_key(std::string_view id) const {
    const ordered_json* keys = json_member(data, "endpoint_keys");
    return keys ? unprotect_secret(string_member(*keys, id)) : std::string();
}

void Store::set_endpoint_key(std::string_view id, std::string_view key) {
    object_member("endpoint_keys")[std::string(id)] = key.empty() ? std::string() : protect_secret(key);
    save();
}

// Removes the record, its key and its two "models" entries, then saves once. The provider name
// stays in "managed_providers".
void Store::forget_endpoint(std::string_view id) {
    const auto it = data.find("endpoints");
    if (it != data.end() && it->is_array()) {
        ordered_json kept = ordered_json::array();
        for (ordered_json& record : *it) {
            if (!endpoint_has_id(record, id)) kept.push_back(std::move(record));
        }
        *it = std::move(kept);
    }
    const std::string name(id);
    // Uses find and not object_member, so forgetting an endpoint does not create members that were
    // absent.
    if (const auto keys = data.find("endpoint_keys"); keys != data.end() && keys->is_object()) keys->erase(name);
    if (const auto models = data.find("models"); models != data.end() && models->is_object()) {
        models->erase(name);
        models->erase(name + "_effort");
    }
    save();
}

ordered_json Store::accounts() const {
    ordered_json out = ordered_json::object();
    const ordered_json* all = json_member(data, "chatgpt_accounts");
    if (!all) return out;
    for (auto it = all->begin(); it != all->end(); ++it) {
        // Only the returned copy is filtered. A login this user cannot decrypt stays in `data`,
        // and later saves keep it for its owner.
        if (usable_account(it.value())) out[it.key()] = it.value();
    }
    return out;
}

ordered_json Store::account_auth(std::string_view email) const {
    const ordered_json* all = json_member(data, "chatgpt_accounts");
    const ordered_json* record = all ? json_member(*all, email) : nullptr;
    if (!record || !usable_account(*record)) return ordered_json::object();
    // The encrypted login takes precedence; the unencrypted "auth" member is read only when
    // "auth_enc" is empty.
    if (const std::string enc = string_member(*record, "auth_enc"); !enc.empty()) {
        try {
            ordered_json snapshot = parse_json(unprotect_secret(enc));
            // Decrypted text that is not a JSON object is treated like a missing login, so callers
            // can rely on getting an object.
            return snapshot.is_object() ? snapshot : ordered_json::object();
        } catch (const std::exception&) {
            return ordered_json::object();
        }
    }
    const ordered_json* plain = json_member(*record, "auth");
    return plain && plain->is_object() ? *plain : ordered_json::object();
}

void Store::save_account(std::string_view email, const ordered_json& snapshot, std::string_view plan) {
    if (email.empty() || !snapshot.is_object()) return;
    ordered_json record = ordered_json::object();
    // The snapshot is written as compact JSON and protected as one string. The record is built
    // from scratch, so an unencrypted "auth" from an earlier record does not survive.
    record["auth_enc"] = protect_secret(snapshot.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    record["plan"] = std::string(plan);
    record["saved_at"] = local_time_text("%Y-%m-%d %H:%M:%S");
    object_member("chatgpt_accounts")[std::string(email)] = std::move(record);
    save();
}

void Store::forget_account(std::string_view email) {
    if (const auto all = data.find("chatgpt_accounts"); all != data.end() && all->is_object())
        all->erase(std::string(email));
    // The address is listed once, however often it is forgotten. save_account does not consult
    // this list; remember_account takes the address off again.
    if (!is_forgotten(email)) array_member("forgotten_accounts").push_back(std::string(email));
    save();
}

bool Store::is_forgotten(std::string_view email) const {
    const std::vector<std::string> list = string_entries(json_member(data, "forgotten_accounts"));
    // An exact comparison, so addresses that differ only in letter case are different accounts.
    return std::find(list.begin(), list.end(), email) != list.end();
}

void Store::remember_account(std::string_view email, const ordered_json& snapshot, std::string_view plan) {
    bool removed = false;
    if (const auto list = data.find("forgotten_accounts"); list != data.end() && list->is_array()) {
        ordered_json kept = ordered_json::array();
        for (ordered_json& entry : *list) {
            // Drops every copy of the address, while entries of other types stay in the list.
            if (entry.is_string() && entry.get_ref<const std::string&>() == email)
                removed = true;
            else
                kept.push_back(std::move(entry));
        }
        *list = std::move(kept);
    }
    // When this call has already saved, the save after it finds the text unchanged and does not
    // write twice.
    save_account(email, snapshot, plan);
    // save_account writes nothing for an unusable snapshot; the removal must still reach the file.
    if (removed) save();
}

std::set<std::string> Store::env_fps() const {
    const std::vector<std::string> list = string_entries(json_member(data, "env_injected"));
    return {list.begin(), list.end()};
}

void Store::add_env_values(const std::vector<std::string>& values) {
    std::vector<std::string> fresh;
    for (const std::string& value : values) {
        if (value.empty()) continue;
        // Only fingerprints are stored, not the values themselves. A value given twice in one call
        // is added once.
        std::string fp = key_fingerprint(value);
        if (std::find(fresh.begin(), fresh.end(), fp) == fresh.end()) fresh.push_back(std::move(fp));
    }
    ordered_json& list = array_member("env_injected");
    ordered_json kept = ordered_json::array();
    for (ordered_json& entry : list) {
        // A fingerprint that is already listed is taken out here and added again at the end, which
        // keeps the list in order of last use: [a, b, c] plus a gives [b, c, a].
        const bool moved = entry.is_string() &&
                           std::find(fresh.begin(), fresh.end(), entry.get_ref<const std::string&>()) != fresh.end();
        if (!moved) kept.push_back(std::move(entry));
    }
    for (std::string& fp : fresh) kept.push_back(std::move(fp));
    if (kept.size() > MAX_ENV_INJECTED)
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() - MAX_ENV_INJECTED));
    list = std::move(kept);
    save();
}

std::vector<std::string> Store::managed_providers() const {
    return string_entries(json_member(data, "managed_providers"));
}

void Store::add_managed_provider(std::string_view provider) {
    if (provider.empty()) return;
    const std::vector<std::string> listed = managed_providers();
    // A name already listed returns before save(), so repeated calls cost no write.
    if (std::find(listed.begin(), listed.end(), provider) != listed.end()) return;
    array_member("managed_providers").push_back(std::string(provider));
    save();
}

std::string Store::get_model(Mode mode, std::string_view fallback) const {
    return models_entry(data, mode_name(mode), fallback);
}

std::string Store::get_effort(Mode mode, std::string_view fallback) const {
    // The effort sits beside the model under the same name plus "_effort"; set_model has to build
    // the same name.
    return models_entry(data, std::string(mode_name(mode)) + "_effort", fallback);
}

void Store::set_model(Mode mode, std::string_view model, std::string_view effort) {
    // An empty argument means "leave as it is", so a model can be changed without losing its
    // effort. This method cannot clear a stored value.
    if (!model.empty() || !effort.empty()) {
        const std::string name(mode_name(mode));
        ordered_json& models = object_member("models");
        if (!model.empty()) models[name] = std::string(model);
        if (!effort.empty()) models[name + "_effort"] = std::string(effort);
    }
    save();
}

bool Store::get_flag(std::string_view name, bool fallback) const {
    const ordered_json* flags = json_member(data, "flags");
    const ordered_json* value = flags ? json_member(*flags, name) : nullptr;
    // An explicit null counts as not set and gives the fallback.
    if (!value || value->is_null()) return fallback;
    return json_truthy(*value);
}

void Store::set_flag(std::string_view name, bool value) {
    object_member("flags")[std::string(name)] = value;
    save();
}

int Store::router_port() const {
    const ordered_json* port = router_member(data, "port");
    if (!port || !port->is_number_integer()) return ROUTER_DEFAULT_PORT;
    // Read as 64 bits before the range test. Narrowed to 32 bits first, 4294975376 would turn into
    // 8080 and look like a real port.
    const auto value = port->get<std::int64_t>();
    // Port 0 also gives the default. set_router_port stores what it is given, and the range is
    // applied here.
    return value >= 1 && value <= 65535 ? static_cast<int>(value) : ROUTER_DEFAULT_PORT;
}

void Store::set_router_port(int port) {
    object_member("router")["port"] = port;
    save();
}

std::string Store::router_token() const {
    const ordered_json* token = router_member(data, "token");
    return token && token->is_string() ? unprotect_secret(token->get_ref<const std::string&>()) : std::string();
}

std::string Store::ensure_router_token() {
    // An existing token is returned unchanged, so clients already set up with it keep working. One
    // that cannot be decrypted here reads as empty and is replaced.
    if (std::string token = router_token(); !token.empty()) return token;
    static const char HEX[] = "0123456789abcdef";
    std::string token;
    // 32 random bytes become 64 hex digits, two per byte.
    for (const char c : platform::random_bytes(32)) {
        const auto byte = static_cast<unsigned char>(c);
        token += HEX[byte >> 4];
        token += HEX[byte & 0x0f];
    }
    object_member("router")["token"] = protect_secret(token);
    save();
    // The token is returned even when the save failed. It is in `data` by then, so later calls on
    // this object give the same one until a reload.
    return token;
}

std::string Store::routed_endpoint() const {
    const ordered_json* router = json_member(data, "router");
    return router ? endpoint_text(*router, "endpoint") : std::string();
}

void Store::set_routed_endpoint(std::string_view id) {
    object_member("router")["endpoint"] = std::string(id);
    save();
}

std::string Store::language_setting() const { return string_member(data, "language"); }

void Store::set_language_setting(std::string_view word) {
    if (word.empty())
        data.erase("language");
    else
        data["language"] = std::string(word);
    save();
}


std::vector<std::string> Store::router_queue() const {
    std::vector<std::string> order;
    if (std::string first = routed_endpoint(); !first.empty()) order.push_back(std::move(first));
    for (std::string& id : string_entries(router_member(data, "queue")))
        if (!id.empty() && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(std::move(id));
    return order;
}

void Store::set_router_queue(const std::vector<std::string>& ids) {
    ordered_json& router = object_member("router");
    ordered_json list = ordered_json::array();
    for (const std::string& id : ids)
        if (!id.empty() && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    if (!list.empty()) router["endpoint"] = list.front();
    router["queue"] = std::move(list);
    save();
}

namespace {

int positive_seconds(const ordered_json& data, std::string_view name, int fallback) {
    const ordered_json* value = router_member(data, name);
    if (!value || !value->is_number_integer()) return fallback;
    const auto number = value->get<std::int64_t>();
    return number >= 1 && number <= 24 * 3600 ? static_cast<int>(number) : fallback;
}

}  // namespace

int Store::router_first_byte_seconds() const {
    return positive_seconds(data, "first_byte_timeout_s", ROUTER_FIRST_BYTE_SECONDS_DEFAULT);
}

int Store::router_breaker_failures() const {
    return positive_seconds(data, "breaker_failures", ROUTER_BREAKER_FAILURES_DEFAULT);
}

int Store::router_breaker_seconds() const {
    return positive_seconds(data, "breaker_open_s", ROUTER_BREAKER_SECONDS_DEFAULT);
}

std::string Store::skipped_update() const { return string_member(data, "update_skip"); }

void Store::skip_update(std::string_view version) {
    // Holds a single version; skipping another one replaces it.
    data["update_skip"] = std::string(version);
    save();
}

void Store::set_model_list(const std::vector<std::string>& ids) {
    // An empty list is ignored, so the list stored earlier stays available.
    if (ids.empty()) return;
    data["model_list"] = ids;
    save();
}

std::vector<std::string> Store::get_model_list() const { return string_entries(json_member(data, "model_list")); }

}  // namespace tollvane
