#include "app/qt_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <iostream>
#include <memory>

#include "app/qt_single_instance.h"
#include "app/single_instance.h"
#include "app/startup_mark.h"
#include "cli/cli_args.h"
#include "environment/app_paths.h"
#include "environment/constants.h"
#include "environment/language.h"
#include "platform/platform.h"
#include "ui/app.h"
#include "ui/application.h"
#include "util/errors.h"
#include "util/i18n.h"

namespace tollvane {
namespace {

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
                              QString::fromStdString(tv_tr("app", "程式發生未預期錯誤：\n\n") + text));
    } catch (...) {
        std::cerr << text << std::endl;
    }
}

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

}  // namespace

std::string toolkit_description() { return "Qt " + std::string(qVersion()) + " (built with " QT_VERSION_STR ")"; }

int run_window_program(int& argc, char** argv) {
    const std::vector<std::string> args = platform::command_line_args(argc, argv);
    const std::string language = cli::language_option({args.begin() + 1, args.end()}).value_or("");
    // The window reads the store's 「語言」 as well; the note below comes before any store is opened.
    set_language(program_language(language, ""));
    const QString already_open = QString::fromStdString(tv_tr("app", "工具已經開著了，請到工作列上找它。"));
    if (!tollvane::acquire_single_instance()) {
        if (!tollvane::focus_existing_window()) {
            try {
                QApplication app(argc, argv);
                // A window kept in the tray is hidden, and no search for windows finds it: the running
                // instance is asked through its socket instead.
                bool raised = false;
                try {
                    raised = LocalSingleInstance(store_dir()).ask_running_to_raise(2000);
                } catch (...) {
                }
                if (!raised) QMessageBox::information(nullptr, QString::fromUtf8(APP_NAME), already_open);
            } catch (...) {
            }
        }
        return 0;
    }
    // A lock in the store folder, and a socket on which a later start asks for the window. Off Windows
    // they are the single-instance rule; on Windows the mutex is, and the socket reaches a hidden window.
    std::unique_ptr<tollvane::LocalSingleInstance> local;
    try {
        local = std::make_unique<tollvane::LocalSingleInstance>(tollvane::store_dir());
    } catch (...) {
        // No store folder to lock: the rule cannot be enforced, and the start is not refused.
    }
    if (local && !local->acquire()) {
        if (tollvane::platform::is_windows()) {
            // The mutex is ours: whatever holds the lock is not a running window to hand over to.
            local.reset();
        } else {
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
    return code;
}

}  // namespace tollvane
