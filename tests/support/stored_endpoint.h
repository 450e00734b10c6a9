#pragma once

#include <string_view>

#include "endpoints/endpoints.h"
#include "store/store.h"
#include "util/json_text.h"

namespace tollvane {

// The first endpoint record with this id as profiles.json will hold it, for checks of what is written;
// null when there is none.
inline const ordered_json* stored_endpoint(const Store& store, std::string_view id) {
    const ordered_json* list = json_member(store.data, "endpoints");
    if (!list || !list->is_array()) return nullptr;
    for (const ordered_json& record : *list)
        if (endpoint_has_id(record, id)) return &record;
    return nullptr;
}

}  // namespace tollvane
