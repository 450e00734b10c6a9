#include "codex/codex_state.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "codex/toml_doc.h"
#include "endpoints/web_addresses.h"
#include "environment/text_file.h"
#include "platform/platform.h"
#include "secrets/secrets.h"
#include "util/base64.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/strings.h"
#include "util/toml_read.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;
namespace chrono = std::chrono;

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Seconds of 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the moments a token expiry can name.
constexpr std::int64_t FIRST_DATE_SECONDS = -62135596800;
constexpr std::int64_t LAST_DATE_SECONDS = 253402300799;

// Gives nullopt for a claim that is absent, not a number or outside the two dates above, so the
// caller simply shows no expiry.
std::optional<chrono::sys_seconds> expiry_from_claim(const ordered_json* exp) {
    if (!exp || !exp->is_number()) return std::nullopt;
    // The JSON library stores a parsed non-negative integer as unsigned, so an ordinary expiry
    // takes the floating-point path below and this branch gets the negative ones. The path below
    // also copes with unsigned values too large for int64.
    if (exp->is_number_integer() && !exp->is_number_unsigned()) {
        const std::int64_t v = exp->get<std::int64_t>();
        if (v < FIRST_DATE_SECONDS || v > LAST_DATE_SECONDS) return std::nullopt;
        return chrono::sys_seconds(chrono::seconds(v));
    }
    // Fractions round down: 1700000000.9 becomes 1700000000. Both date limits are small enough for
    // a double to hold exactly.
    const double seconds = std::floor(exp->get<double>());
    // Must come before the cast, since converting a double that does not fit into an integer is
    // undefined behaviour.
    if (!std::isfinite(seconds) || seconds < static_cast<double>(FIRST_DATE_SECONDS) ||
        seconds > static_cast<double>(LAST_DATE_SECONDS))
        return std::nullopt;
    return chrono::sys_seconds(chrono::seconds(static_cast<std::int64_t>(seconds)));
}

// "%Y-%m-%d %H:%M" in the computer's time zone; in UTC where the C library cannot convert the moment.
std::string local_minutes(chrono::sys_seconds when) {
    const std::time_t t = static_cast<std::time_t>(when.time_since_epoch().count());
    // The UI thread is the only caller of the C library's shared conversion buffer.
    if (const std::tm* local = std::localtime(&t)) {
        char buf[64];
        // strftime returns 0 when it cannot fill the buffer; the UTC text below is then used.
        if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", local) > 0) return buf;
    }
    // floor, not truncation, so that moments before 1970 land on the right day: -1 second is
    // 1969-12-31 23:59.
    const chrono::sys_days day = chrono::floor<chrono::days>(when);
    const chrono::year_month_day ymd(day);
    const chrono::hh_mm_ss<chrono::seconds> hms(when - day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
    return buf;
}

std::string expiry_text(chrono::sys_seconds expires, chrono::system_clock::time_point now) {
    const double now_seconds = chrono::duration<double>(now.time_since_epoch()).count();
    const double hours = (static_cast<double>(expires.time_since_epoch().count()) - now_seconds) / 3600.0;
    std::string left;
    if (hours > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", hours);
        left = arg(tv_tr("codex", "剩 %1 小時"), {buf});
    } else {
        left = tv_tr("codex", "已過期，Codex 會自動更新");
    }
    return arg(tv_tr("codex", "%1（%2）"), {local_minutes(expires), left});
}

}  // namespace

std::string mode_label(Mode mode) {
    for (const auto& [id, label] : MODE_LABEL)
        if (id == mode) return tv_tr("codex", label);
    return tv_tr("codex", MODE_LABEL[0].second);
}

ConfigFileRead decode_config_bytes(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return {"", false, tv_tr("codex", "檔案是 UTF-16 編碼，Codex 與本工具都需要 UTF-8")};
    const bool bom = bytes.starts_with(UTF8_BOM);
    const std::string_view body = bom ? bytes.substr(UTF8_BOM.size()) : bytes;
    if (const std::optional<size_t> offset = utf8_error_offset(body))
        return {"", false,
                arg(tv_tr("codex", "檔案不是 UTF-8 編碼（第 %1 個位元組讀不懂），請另存成 UTF-8"),
                    {std::to_string(*offset)})};
    return {std::string(body), bom, ""};
}

ConfigFileRead read_config_file(const fs::path& path) {
    std::string bytes;
    try {
        bytes = read_bytes(path);
    } catch (const std::exception& e) {
        return {"", false, arg(tv_tr("codex", "讀取失敗 %1"), {error_text(e)})};
    }
    return decode_config_bytes(bytes);
}

// Unpacks the part between the first two dots and reads nothing else of the token. Whatever goes
// wrong gives an empty object, so lookups of single claims just find nothing.
ordered_json decode_jwt_payload(std::string_view token) {
    try {
        const size_t first = token.find('.');
        if (first == std::string_view::npos) return ordered_json::object();
        const size_t second = token.find('.', first + 1);
        // Without a second dot, the rest of the token is taken as the payload.
        std::string segment(
            token.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
        // Tokens leave out base64 padding. A segment of 6 characters gets 2 signs; the outer % 4
        // makes a segment of 8 get none instead of 4.
        segment.append((4 - segment.size() % 4) % 4, '=');
        const std::optional<std::string> bytes = base64url_decode_lenient(segment);
        if (!bytes) return ordered_json::object();
        ordered_json claims = parse_json(*bytes);
        return claims.is_object() ? claims : ordered_json::object();
    } catch (...) {
        return ordered_json::object();
    }
}

// Only "auto" depends on the computer. Any other value, including an empty one, means auth.json is
// used.
bool login_outside_auth_json(std::string_view store_setting, bool keyring_available) {
    return store_setting == "keyring" || (store_setting == "auto" && keyring_available);
}

// The two paths are built from the member `home`, as home_dir has been moved from by then; `home`
// must therefore stay declared before them. An endpoint list that is given but empty is kept empty
// and does not bring in the defaults.
CodexState::CodexState(fs::path home_dir, std::optional<EndpointList> endpoint_list)
    : home(std::move(home_dir)),
      endpoints(endpoint_list ? std::move(*endpoint_list) : DEFAULT_ENDPOINTS()),
      auth_path(home / "auth.json"),
      config_path(home / "config.toml"),
      keyring_available(platform::system_keyring_available()) {
    load();
}

bool CodexState::login_in_keyring() const { return login_outside_auth_json(credentials_store, keyring_available); }

// Can be called again to pick up changed files, because each step clears its own results first.
// classify() has to come last.
void CodexState::load() {
    read_auth();
    read_config();
    load_profile_files();
    classify();
}

void CodexState::load_profile_files() {
    try {
        profile_files = read_profile_files(home);
    } catch (const std::exception&) {
        profile_files.clear();  // only shown, never needed for a switch
    }
}

void CodexState::read_auth() {
    auth = ordered_json::object();
    auth_error.clear();
    std::error_code ec;
    if (!fs::exists(auth_path, ec)) return;
    ordered_json value;
    try {
        std::string bytes = read_bytes(auth_path);
        if (bytes.starts_with(UTF8_BOM)) bytes.erase(0, UTF8_BOM.size());
        const std::string text = trim(decode_utf8_strict(bytes));
        if (text.empty()) return;
        value = parse_json(text);
    } catch (const std::exception& e) {
        // The readers' messages do not quote the file; the scrub guards the path and any later reader.
        auth_error = scrub_secrets(error_text(e));
        return;
    }
    if (!value.is_object()) {
        auth_error = arg(tv_tr("codex", "內容不是 JSON 物件（是 %1）"), {json_kind_name(value)});
        return;
    }
    auth = std::move(value);
}

void CodexState::read_config() {
    config = ordered_json::object();
    config_text.clear();
    config_error.clear();
    config_bom = false;
    std::error_code ec;
    if (!fs::exists(config_path, ec)) return;
    ConfigFileRead read = read_config_file(config_path);
    if (!read.error.empty()) {
        config_error = scrub_secrets(read.error);
        return;
    }
    config_text = std::move(read.text);
    config_bom = read.bom;
    try {
        config = parse_toml(config_text);
    } catch (const std::exception& e) {
        config = ordered_json::object();
        config_error = scrub_secrets(arg(tv_tr("codex", "TOML 解析失敗：%1"), {error_message(e)}));
    }
}

std::string router_base_url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/v1"; }

std::optional<int> router_port_in(std::string_view base_url) {
    constexpr std::string_view head = "http://127.0.0.1:";
    if (!base_url.starts_with(head)) return std::nullopt;
    base_url.remove_prefix(head.size());
    if (base_url.ends_with('/')) base_url.remove_suffix(1);
    if (!base_url.ends_with("/v1")) return std::nullopt;
    base_url.remove_suffix(3);
    // Five digits at most keep the sum below from overflowing. A leading zero is refused, so
    // "08080" is not a port; "70000" gets through here and fails the range test.
    if (base_url.empty() || base_url.size() > 5 || base_url.front() == '0') return std::nullopt;
    int port = 0;
    for (const char c : base_url) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// Everything set only on some branches is cleared first; otherwise a second load could show the
// e-mail address or plan of the previous login.
void CodexState::classify() {
    mode = Mode::unknown;
    routed = false;
    routed_port = 0;
    endpoint.reset();
    email.clear();
    plan.clear();
    account_id.clear();
    token_expires.reset();
    base_url.clear();
    wire_api.clear();

    provider_name = member_text(config, "model_provider");
    model = member_text(config, "model");
    effort = member_text(config, "model_reasoning_effort");
    credentials_store = member_text(config, CREDENTIALS_STORE_KEY);

    // An older Codex takes these three from the active profile's table where it sets them.
    const ActiveProfile active = active_profile(config);
    profile = active.name;
    profile_table = active.has_table;
    // Keys the table leaves out keep their root values: root model "a" and effort "high" with a
    // table that sets only model "b" give "b" and "high".
    for (const auto& [key, value] : active.values) {
        if (key == "model_provider") provider_name = value;
        if (key == "model") model = value;
        if (key == "model_reasoning_effort") effort = value;
    }

    // Codex ignores tables under its own provider ids, so their base_url is not where it sends requests.
    const ordered_json* providers = json_member(config, "model_providers");
    if (providers && providers->is_object() && !is_reserved_provider(provider_name)) {
        const ordered_json* table = json_member(*providers, provider_name);
        if (table && table->is_object()) {
            base_url = member_text(*table, "base_url");
            wire_api = member_text(*table, "wire_api");
        }
    }
    // Used only when the provider's own table gave no address.
    if (base_url.empty()) base_url = member_text(config, "openai_base_url");
    // The address alone is not enough: another provider that listens on this computer is not the
    // router. `endpoint` is left empty for a routed state, so detail_lines() has to cope with
    // that.
    if (const std::optional<int> port = router_port_in(base_url);
        port && provider_name == ROUTER_PROVIDER && config_error.empty()) {
        routed = true;
        routed_port = *port;
    }

    std::string login = member_text(auth, "auth_mode");
    const ordered_json* tokens_member = json_member(auth, "tokens");
    // A null `tokens` is treated like an absent one.
    const ordered_json tokens = tokens_member && !tokens_member->is_null() ? *tokens_member : ordered_json::object();
    const bool has_id_token = tokens.is_object() && !member_text(tokens, "id_token").empty();
    api_key = member_text(auth, "OPENAI_API_KEY");
    // Without auth_mode the login is inferred from what the file holds, and a key comes before a
    // token: a file with both counts as "apikey".
    if (login.empty()) {
        if (!api_key.empty())
            login = "apikey";
        else if (has_id_token)
            login = "chatgpt";
    }

    // auth_mode "apikey" without a key is not key mode; it ends in the last branch as unknown.
    const bool key_mode = login == "apikey" && !api_key.empty();
    // The order of these branches matters. The router comes first because it overrides any login,
    // and an unreadable config.toml comes before the address tests, which would otherwise take the
    // empty base_url for the default.
    if (routed) {
        mode = Mode::endpoint;  // the router holds the key; a login left in auth.json is not used
    } else if (login == "chatgpt" && has_id_token) {
        mode = Mode::chatgpt;
        // The mode is already settled here. A token that cannot be decoded only leaves the e-mail
        // address, plan and expiry empty; account_id comes from auth.json itself.
        const ordered_json claims = decode_jwt_payload(member_text(tokens, "id_token"));
        email = member_text(claims, "email");
        if (const ordered_json* ns = json_member(claims, OPENAI_AUTH_CLAIM); ns && ns->is_object())
            plan = member_text(*ns, "chatgpt_plan_type");
        account_id = member_text(tokens, "account_id");
        token_expires = expiry_from_claim(json_member(claims, "exp"));
    } else if (key_mode && !config_error.empty()) {
        mode = Mode::unknown;  // the key is there, but where it goes cannot be told
    } else if (key_mode && (endpoint = match_endpoint(endpoints, base_url))) {
        // The condition stores its match in `endpoint`; without a match it stays empty and the
        // next branches decide.
        mode = Mode::endpoint;
    } else if (key_mode && !base_url.empty() && !contains(base_url, OPENAI_API_HOST)) {
        mode = Mode::other_api;
    } else if (key_mode) {
        mode = Mode::openai_api;  // no base URL means Codex's default, OpenAI itself
    } else if (login.empty()) {
        mode = Mode::logged_out;
    } else {
        // A login that is named but not backed up, such as "chatgpt" without an id_token, or a
        // name not handled above.
        mode = Mode::unknown;
    }
}

DetailLines CodexState::detail_lines(chrono::system_clock::time_point now) const {
    DetailLines rows;
    if (mode == Mode::chatgpt) {
        rows.emplace_back(tv_tr("codex", "登入帳號"), email.empty() ? tv_tr("codex", "（無法從 token 取得）") : email);
        if (!plan.empty()) rows.emplace_back(tv_tr("codex", "方案"), plan);
        if (token_expires) rows.emplace_back(tv_tr("codex", "Token 到期"), expiry_text(*token_expires, now));
    } else if (routed) {
        rows.emplace_back(tv_tr("codex", "本機路由"),
                          arg(tv_tr("codex", "%1（Key 由路由加上，不寫進 Codex 的設定檔）"), {base_url}));
        rows.emplace_back(tv_tr("codex", "轉送到"), endpoint ? endpoint->title() + " → " + endpoint->base_url
                                                             : tv_tr("codex", "（設定檔裡沒有指定節點）"));
    } else if (mode == Mode::openai_api || mode == Mode::endpoint || mode == Mode::other_api) {
        rows.emplace_back("API Key", mask_key(api_key));
        rows.emplace_back(tv_tr("codex", "呼叫節點"),
                          base_url.empty() ? arg(tv_tr("codex", "%1（預設）"), {OPENAI_OFFICIAL_URL}) : base_url);
        if (!provider_name.empty())
            rows.emplace_back("provider", wire_api.empty()
                                              ? provider_name
                                              : arg(tv_tr("codex", "%1（wire_api=%2）"), {provider_name, wire_api}));
    } else if (mode == Mode::logged_out) {
        rows.emplace_back(tv_tr("codex", "說明"), tv_tr("codex", "auth.json 不存在或沒有登入資料"));
    }
    // The router sets each request's model to its endpoint's, whatever config.toml says.
    const std::string& shown_model = routed && endpoint && !endpoint->model.empty() ? endpoint->model : model;
    const std::string& shown_effort = routed && endpoint && !endpoint->model.empty() ? endpoint->effort : effort;
    if (!shown_model.empty())
        rows.emplace_back(tv_tr("codex", "模型"), shown_effort.empty()
                                                      ? shown_model
                                                      : arg(tv_tr("codex", "%1／%2"), {shown_model, shown_effort}));
    if (!profile.empty()) {
        const std::string header = "[profiles." + toml_key(profile) + "]";
        std::vector<std::string> keys;
        for (const auto& [key, value] : active_profile(config).values) keys.push_back(key);
        rows.emplace_back("profile", !profile_table ? profile
                                     : keys.empty()
                                         ? arg(tv_tr("codex", "%1（%2 沒有設定模型或 provider）"), {profile, header})
                                         : arg(tv_tr("codex", "%1（%2 設定了 %3）"),
                                               {profile, header, join(keys, tv_tr("codex", "、"))}));
        const std::string file = profile + ".config.toml";
        if (profile_table)
            rows.emplace_back(tv_tr("codex", "profile 問題"),
                              arg(tv_tr("codex",
                                        "config.toml 最上層有 profile = \"%1\"：新版 Codex 遇到它會無法啟動。"
                                        "請把 %2 的設定移到 %3，刪掉這一行，改用 codex --profile %1 啟動。"),
                                  {profile, header, file}));
        else
            rows.emplace_back(tv_tr("codex", "profile 問題"),
                              arg(tv_tr("codex",
                                        "config.toml 最上層的 profile = \"%1\" 找不到 %2：舊版 Codex 會因此無法啟動，"
                                        "新版 Codex 也不接受這一行。請刪掉它，需要 profile 的話放在 %3，"
                                        "用 codex --profile %1 啟動。"),
                                  {profile, header, file}));
    }
    for (const ProfileFile& file : profile_files) {
        std::vector<std::string> parts;
        for (const auto& [key, value] : file.values) parts.push_back(key + " = " + value);
        const std::string name =
            file.file_name.substr(0, file.file_name.size() - std::string_view(".config.toml").size());
        rows.emplace_back(tv_tr("codex", "profile 檔案"),
                          arg(tv_tr("codex", "%1：%2（用 --profile %3 啟動時會蓋過切換的設定）"),
                              {file.file_name, join(parts, tv_tr("codex", "、")), name}));
    }
    if (!credentials_store.empty()) {
        std::string where;
        if (credentials_store == "file")
            where = tv_tr("codex", "（登入資料在 auth.json）");
        else if (login_in_keyring())
            where = tv_tr("codex", "（登入資料在系統的憑證儲存區，Codex 不讀 auth.json）");
        else if (credentials_store == "auto")
            where = tv_tr("codex", "（這台電腦沒有系統的憑證儲存區，登入資料在 auth.json）");
        rows.emplace_back(tv_tr("codex", "登入資料存放"), credentials_store + where);
    }
    if (!auth_error.empty()) rows.emplace_back(tv_tr("codex", "auth.json 錯誤"), auth_error);
    if (!config_error.empty()) rows.emplace_back(tv_tr("codex", "config.toml 錯誤"), config_error);
    // Every value comes from Codex's files; a key pasted into a URL or a model name stays hidden.
    for (auto& row : rows) row.second = scrub_secrets(row.second);
    return rows;
}

}  // namespace tollvane
