/*
 * Compares a pasted key with the slot it is meant for and words the warning. An endpoint slot
 * objects only to a key shaped like OpenAI's, while the OpenAI slot runs three tests in turn and
 * gives the first warning that applies. An empty result means no objection, which is also the
 * answer for an empty key.
 */
#include "switching/key_check.h"

#include "endpoints/endpoints.h"
#include "endpoints/web_addresses.h"
#include "secrets/secrets.h"
#include "store/store.h"
#include "util/i18n.h"

namespace tollvane {

namespace {

constexpr std::string_view PROJECT_KEY_PREFIX = OPENAI_KEY_PREFIXES[0];
// The last warning quotes this prefix to the user, so reordering the prefix list stops the build
// instead of silently changing that text.
static_assert(PROJECT_KEY_PREFIX == "sk-proj-");

}  // namespace

std::string key_mismatch(std::string_view key, bool for_openai, std::string_view endpoint_name, const Store& store) {
    if (key.empty()) return {};
    const std::string host(OPENAI_API_HOST);
    if (!for_openai) {
        if (!looks_like_openai_key(key)) return {};
        return arg(tv_tr("switching", "這看起來是 OpenAI 官方的 Key，不是「%1」的 Key。\n\n"
                                      "填在這裡的話，你的 OpenAI Key 會被送去這個節點的網址。"),
                   {endpoint_name});
    }
    // An exact match with a stored endpoint key is tried before the tests of the key's shape,
    // because it can name the endpoint the key belongs to.
    for (const Endpoint& record : store.endpoint_list()) {
        const std::string& id = record.id;
        if (id.empty() || store.endpoint_key(id) != key) continue;
        return arg(tv_tr("switching", "這把 Key 已經存成節點「%1」的 Key 了。\n\n"
                                      "「OpenAI 官方 API」是直接連 %2，用節點的 Key 一定會失敗。"),
                   {record.name, host});
    }
    if (looks_like_node_key(key))
        return tv_tr("switching", "這看起來是中轉站（BrisoltAPI）發的 Key，不是 OpenAI 官方的 "
                                  "Key。\n\n要用它請按「否」，回去點那個節點的卡片輸入。");
    if (!looks_like_openai_key(key))
        return arg(tv_tr("switching", "這裡要填的是 OpenAI 官方（%1）的 Key，現在都是 %2 開頭。\n\n"
                                      "你貼的這把看起來不是。如果它是 Qervo 或 BrisoltAPI 的 "
                                      "Key，請按「否」，回去點那張節點卡片輸入 "
                                      "—— 填在這裡的話，Codex 會拿它去打 OpenAI 官方，全部都會失敗。"),
                   {host, PROJECT_KEY_PREFIX});
    return {};
}

std::string key_ok_question(std::string_view warning) {
    return arg(tv_tr("switching", "%1\n\n仍要用這把 Key 嗎？"), {warning});
}

}  // namespace tollvane
