#include "app/window_loader.h"

#include <cstring>

#include "environment/app_paths.h"
#include "environment/constants.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {
const WindowLibrary* loaded = nullptr;
}  // namespace

fs::path window_library_path() {
    return platform::executable_path().parent_path() /
           (std::string("tollvane_window") + (platform::is_windows() ? ".dll" : ".so"));
}

const WindowLibrary& load_window_library(const fs::path& path) {
    if (loaded) return *loaded;
    // An installed copy has Qt beside it and looks nowhere else; a build tree finds Qt through PATH.
    const platform::Library library = platform::load_library(
        path, is_packaged() ? platform::Dependencies::own_folder : platform::Dependencies::then_path);
    const auto entry = reinterpret_cast<WindowLibraryEntry>(platform::library_symbol(library, WINDOW_LIBRARY_ENTRY));
    if (!entry) throw OSError(arg(tv_tr("app", "「%1」不是 Tollvane 的視窗元件"), {native_path_text(path)}));
    const WindowLibrary* table = entry();
    // A copy left from another version would call into a different layout of this table.
    if (!table || table->abi != WINDOW_LIBRARY_ABI || table->size != sizeof(WindowLibrary) || !table->version ||
        std::strcmp(table->version, APP_VERSION) != 0) {
        const std::string version = table && table->version ? table->version : "?";
        throw OSError(arg(tv_tr("app", "「%1」屬於另一版的 Tollvane（%2），這個程式是 %3"),
                          {native_path_text(path), version, APP_VERSION}));
    }
    table->set_language(language());
    loaded = table;
    return *loaded;
}

bool window_library_loaded() { return loaded != nullptr; }

std::string window_library_problem(const std::exception& e) {
    return tv_tr("app", "視窗元件載入失敗，請重新安裝 Tollvane：\n\n") + error_text(e);
}

}  // namespace tollvane
