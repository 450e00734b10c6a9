#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/qt_single_instance.h"
#include "app/selftest.h"
#include "app/single_instance.h"
#include "app/startup_mark.h"
#include "cli/cli_args.h"
#include "cli/commands.h"
#include "environment/app_paths.h"
#include "environment/constants.h"
#include "environment/language.h"
#include "net_qt/http.h"
#include "platform/platform.h"
#include "router/qt_relay.h"
#include "ui/app.h"
#include "ui/application.h"
#include "util/errors.h"
#include "util/i18n.h"

namespace {

using tollvane::APP_NAME;

tollvane::RuntimeInfo runtime_info() {
    tollvane::RuntimeInfo info;
    info.packaged = tollvane::is_packaged();
    info.runtime =
        "Qt " + std::string(qVersion()) + " (built with " QT_VERSION_STR "), " + tollvane::build_description();
    return info;
}

// Qt 6 declares per-monitor DPI awareness (v2) itself when QApplication is created, which includes the
// system-level awareness the program needs; calling SetProcessDpiAwareness first would lock the process
// into the older mode and Qt would then scale against it. So the program's DPI policy is set through
// Qt, before QApplication exists: fractional scale factors pass through unrounded, so 125 % and 150 %
// screens get sharp text at the size the system expects.
void enable_dpi() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void show_fatal(const std::exception& e) {
    const std::string text = tollvane::error_text(e);
    try {
        QMessageBox::critical(nullptr, QString::fromUtf8(APP_NAME),
                              QString::fromStdString(tollvane::tv_tr("app", "程式發生未預期錯誤：\n\n") + text));
    } catch (...) {
        std::cerr << text << std::endl;
    }
}

// Ends the process once everything is saved and the application object is gone. Qt's own exit code
// waits for the host-name lookups of its pool, and a lookup stuck on a resolver that never answers
// would keep a closed program (and its single-instance lock) alive indefinitely.
[[noreturn]] void leave(int code) { tollvane::platform::end_process(code); }

int run_window(int& argc, char** argv, tollvane::LocalSingleInstance* local, const std::string& language) {
    try {
        // Catches what escapes an event handler and hands it to the window's error report.
        tollvane::Application app(argc, argv);
        try {
            tollvane::AppOptions options;
            options.router_program = tollvane::platform::executable_path();
            options.language = language;
            tollvane::App window(nullptr, options);
            tollvane::StartupMark::watch(&window);
            window.show();
            if (local) local->serve([&window] { window.show_window(); });
            return app.exec();
        } catch (const std::exception& e) {
            show_fatal(e);
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << tollvane::error_text(e) << std::endl;
        return 1;
    }
}

// A command runs without a window and without the single-instance rule: it may run beside an open
// window, and the switch lock keeps the two from changing Codex's files at the same time. Only the
// network request of `add` and the router's relay side need Qt, so only they create the core
// application object.
int run_command_line(int& argc, char** argv, const std::vector<std::string>& args) {
    tollvane::platform::attach_parent_console();
    tollvane::cli::SystemTerminal terminal;
    std::unique_ptr<QCoreApplication> qt;
    const auto need_qt = [&] {
        if (!QCoreApplication::instance()) qt = std::make_unique<QCoreApplication>(argc, argv);
    };
    tollvane::cli::Services services{terminal, [&](const std::string& url, const std::string& key, double timeout) {
                                         need_qt();
                                         return tollvane::http_get_json(url, key, timeout);
                                     }};
    services.make_relay = [&]() -> std::unique_ptr<tollvane::router::Relay> {
        need_qt();
        return std::make_unique<tollvane::router::QtRelay>();
    };
    return tollvane::cli::run({args.begin() + 1, args.end()}, services);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = tollvane::platform::command_line_args(argc, argv);
    if (args.size() > 1 && tollvane::cli::is_command_line({args.begin() + 1, args.end()}))
        leave(run_command_line(argc, argv, args));

    if (auto out = tollvane::selftest_path_from_args(args)) {
        try {
            tollvane::selftest(*out, runtime_info());
            return 0;
        } catch (const std::exception& e) {
            std::cerr << tollvane::error_text(e) << std::endl;
            return 1;
        }
    }

    const std::string language = tollvane::cli::language_option({args.begin() + 1, args.end()}).value_or("");
    // The window reads the store's 「語言」 as well; the note below comes before any store is opened.
    tollvane::set_language(tollvane::program_language(language, ""));
    const QString already_open = QString::fromStdString(tollvane::tv_tr("app", "工具已經開著了，請到工作列上找它。"));
    if (!tollvane::acquire_single_instance()) {
        if (!tollvane::focus_existing_window()) {
            try {
                QApplication app(argc, argv);
                QMessageBox::information(nullptr, QString::fromUtf8(APP_NAME), already_open);
            } catch (...) {
            }
        }
        return 0;
    }
    // Without the Windows mutex: a lock in the store folder, and a socket to raise the running window.
    std::unique_ptr<tollvane::LocalSingleInstance> local;
    if (!tollvane::platform::is_windows()) {
        try {
            local = std::make_unique<tollvane::LocalSingleInstance>(tollvane::store_dir());
        } catch (...) {
            // No store folder to lock: the rule cannot be enforced, and the start is not refused.
        }
        if (local && !local->acquire()) {
            enable_dpi();
            try {
                QApplication app(argc, argv);
                if (!local->ask_running_to_raise(5000))
                    QMessageBox::information(nullptr, QString::fromUtf8(APP_NAME), already_open);
            } catch (...) {
            }
            return 0;
        }
    }

    enable_dpi();
    const int code = run_window(argc, argv, local.get(), language);
    local.reset();
    leave(code);
}
