#pragma once

// The tool's only persistent memory: profiles.json. Every change is written through at once; a save
// never throws and leaves its failure in `save_error`, so a key the user just typed is never lost
// without a sign. Used on the user-interface thread only.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codex/mode.h"
#include "endpoints/endpoints.h"
#include "environment/env.h"
#include "files/file_stamp.h"
#include "util/json_util.h"

namespace tollvane {

// Option flags and the defaults their readers pass to get_flag.
inline constexpr std::string_view FLAG_SAVER = "saver";
inline constexpr std::string_view FLAG_ENV_INJECT = "env_inject";
inline constexpr std::string_view FLAG_CHECK_UPDATE = "check_update";
inline constexpr std::string_view FLAG_CLOSE_TO_TRAY = "close_to_tray";
inline constexpr bool FLAG_SAVER_DEFAULT = true;
inline constexpr bool FLAG_ENV_INJECT_DEFAULT = true;
inline constexpr bool FLAG_CHECK_UPDATE_DEFAULT = true;
inline constexpr bool FLAG_CLOSE_TO_TRAY_DEFAULT = false;

// How many fingerprints of exposed environment values are remembered.
inline constexpr std::size_t MAX_ENV_INJECTED = 24;

// The local router's port when the store names none: fixed, so that Codex's provider table keeps
// pointing at it; below every system's range of ephemeral ports.
inline constexpr int ROUTER_DEFAULT_PORT = 24771;

// How long the router waits for a relay's first byte before it tries the next endpoint in the queue,
// and its breaker: after so many failures in a row an endpoint is left out for so many seconds.
inline constexpr int ROUTER_FIRST_BYTE_SECONDS_DEFAULT = 60;
inline constexpr int ROUTER_BREAKER_FAILURES_DEFAULT = 3;
inline constexpr int ROUTER_BREAKER_SECONDS_DEFAULT = 30;

// Seen slots: the OpenAI-key mode, and one per endpoint.
inline constexpr std::string_view SLOT_OPENAI = "openai";
inline std::string endpoint_slot(std::string_view id) { return "ep:" + std::string(id); }

class Store {
public:
    // A store opened only to be read never writes: a damaged file stays where it is (load_error says
    // what is wrong), a file from another machine is not rewritten, and save() refuses.
    enum class Access { read_write, read_only };

    // Over store_dir(env) / "profiles.json" for the machine identity of `env`.
    explicit Store(const Env& env = Env::system());
    // Over an explicit file and machine identity; nothing else of the system is asked.
    Store(std::filesystem::path file, std::string machine, Access access = Access::read_write);

    // Reads the file; a damaged one is moved aside, an unreadable one makes the store read-only.
    void load();
    // Writes the document when it differs from the file's last known text. Never throws. Inside a
    // SaveBatch it only notes that a write is due.
    void save();

    // While one lives, the setters change the document and leave the file alone; the last one to end
    // saves once. An operation that records several things writes (and forces to the disk) once. A
    // caller that reads save_error must do so after the batch ended.
    class SaveBatch {
    public:
        explicit SaveBatch(Store& store) : store_(store) { ++store_.batch_depth_; }
        ~SaveBatch() {
            if (--store_.batch_depth_ == 0 && store_.save_due_) {
                store_.save_due_ = false;
                store_.save();
            }
        }
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        Store& store_;
    };
    // Another program (the command line, a second window) wrote the file since this store last read or
    // wrote it: reads it again, so that the next save does not put back what that program replaced.
    // Returns whether it did.
    bool reload_if_changed();

    // The key stored under "{kind}_key" (used with "openai"); empty when absent or unreadable.
    std::string get_key(std::string_view kind) const;
    void set_key(std::string_view kind, std::string_view key);

    // Copies of the records that are objects, in list order.
    EndpointList endpoint_list() const;
    // The first record with this id.
    std::optional<Endpoint> endpoint(std::string_view id) const;
    // Stores `list` as the endpoint records. Entries of the list that are not records stay at their
    // places.
    void save_endpoints(const EndpointList& list);

    // First 16 lower-case hex digits of SHA-256 of the key's bytes; empty for an empty key. Pure.
    static std::string key_fingerprint(std::string_view key);

    std::optional<std::string> config_seen(std::string_view slot) const;
    void mark_config_seen(std::string_view slot, std::string_view text);
    bool auth_changed(std::string_view slot, std::string_view key) const;
    void mark_auth_seen(std::string_view slot, std::string_view key);

    std::string endpoint_key(std::string_view id) const;
    void set_endpoint_key(std::string_view id, std::string_view key);
    // Removes every record with this id, its key and its old per-endpoint model entries.
    void forget_endpoint(std::string_view id);

    // E-mail to account record, in file order, without the accounts this user cannot decrypt.
    ordered_json accounts() const;
    // The login snapshot of a usable account; an empty object otherwise.
    ordered_json account_auth(std::string_view email) const;
    void save_account(std::string_view email, const ordered_json& snapshot, std::string_view plan);
    void forget_account(std::string_view email);
    bool is_forgotten(std::string_view email) const;
    void remember_account(std::string_view email, const ordered_json& snapshot, std::string_view plan);

    std::set<std::string> env_fps() const;
    void add_env_values(const std::vector<std::string>& values);

    std::vector<std::string> managed_providers() const;
    void add_managed_provider(std::string_view provider);

    // The model and effort remembered for a mode, under the mode's name in "models".
    std::string get_model(Mode mode, std::string_view fallback = {}) const;
    std::string get_effort(Mode mode, std::string_view fallback = {}) const;
    void set_model(Mode mode, std::string_view model, std::string_view effort);

    bool get_flag(std::string_view name, bool fallback = false) const;
    void set_flag(std::string_view name, bool value);
    // The three settings the user turns on and off, each with its default in one place.
    bool saver_enabled() const { return get_flag(FLAG_SAVER, FLAG_SAVER_DEFAULT); }
    void set_saver_enabled(bool on) { set_flag(FLAG_SAVER, on); }
    bool env_exposure_enabled() const { return get_flag(FLAG_ENV_INJECT, FLAG_ENV_INJECT_DEFAULT); }
    void set_env_exposure_enabled(bool on) { set_flag(FLAG_ENV_INJECT, on); }
    bool update_check_enabled() const { return get_flag(FLAG_CHECK_UPDATE, FLAG_CHECK_UPDATE_DEFAULT); }
    void set_update_check_enabled(bool on) { set_flag(FLAG_CHECK_UPDATE, on); }
    bool close_to_tray() const { return get_flag(FLAG_CLOSE_TO_TRAY, FLAG_CLOSE_TO_TRAY_DEFAULT); }
    void set_close_to_tray(bool on) { set_flag(FLAG_CLOSE_TO_TRAY, on); }

    // The local router's settings, under "router": its port, the token Codex must send it (kept like a
    // key), and the endpoint it forwards to. A port out of range reads as the default.
    int router_port() const;
    void set_router_port(int port);
    std::string router_token() const;
    // The token, made (random, 64 hex digits) and saved when the store has none.
    std::string ensure_router_token();
    std::string routed_endpoint() const;
    void set_routed_endpoint(std::string_view id);
    // The failover queue, the routed endpoint first, each id once ("queue" holds the rest as the user
    // ordered them). Ids of records deleted since are kept: the router skips them.
    std::vector<std::string> router_queue() const;
    // Sets the whole order; its first id becomes the routed endpoint. An empty list leaves only the
    // routed endpoint.
    void set_router_queue(const std::vector<std::string>& ids);
    // Whole seconds under "router"; a value missing or below 1 reads as the default.
    int router_first_byte_seconds() const;
    int router_breaker_failures() const;
    int router_breaker_seconds() const;

    // The 設定 page's 「語言」: "zh", "en", or empty for the system's language.
    std::string language_setting() const;
    void set_language_setting(std::string_view word);

    std::string skipped_update() const;
    void skip_update(std::string_view version);

    void set_model_list(const std::vector<std::string>& ids);
    std::vector<std::string> get_model_list() const;

    bool is_read_only() const { return read_only_; }

    std::filesystem::path path;
    ordered_json data;
    std::string load_error;
    std::string save_error;
    std::string foreign_from;
    // Places (from 0) of the entries of the endpoint list that are not records, found by load. They are
    // left in the file as they are.
    std::vector<std::size_t> unreadable_endpoints;

private:
    void move_damaged_aside(const std::string& kind);
    ordered_json& object_member(std::string_view name);
    ordered_json& array_member(std::string_view name);
    // The endpoint list's entries, non-objects included. When the member is not an array this is an
    // empty list that is not part of the document.
    ordered_json& endpoints();
    const ordered_json& endpoints() const;

    std::string machine_;
    Access access_ = Access::read_write;
    bool read_only_ = false;
    int batch_depth_ = 0;
    bool save_due_ = false;
    // The file's text as last read or written, line ends as LF; nullopt while the file is unknown.
    std::optional<std::string> last_text_;
    FileStamp seen_;  // the file as this store last read or wrote it
    ordered_json detached_endpoints_ = ordered_json::array();
};

}  // namespace tollvane
