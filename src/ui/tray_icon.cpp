#include "ui/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#include "environment/constants.h"
#include "router/route_log.h"
#include "store/store.h"
#include "switching/session.h"
#include "switching/tray_menu.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

namespace tollvane {

TrayIcon::TrayIcon(PageContext& context, Commands commands, QWidget* window)
    : QObject(window), context_(context), commands_(std::move(commands)) {
    setObjectName(u8("tray"));
    menu_ = new QMenu(window);
    menu_->setObjectName(u8("tray_menu"));
    // The router runs on its own: what the menu says of it is looked up each time it opens.
    connect(menu_, &QMenu::aboutToShow, this, [this] { rebuild(); });
    rebuild();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;

    QIcon picture = QApplication::windowIcon();
    if (picture.isNull()) picture = window->style()->standardIcon(QStyle::SP_ComputerIcon);
    icon_ = new QSystemTrayIcon(picture, this);
    icon_->setObjectName(u8("tray_icon"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) commands_.show_window();
    });
    rebuild();
    icon_->show();
}

void TrayIcon::rebuild() {
    Session& session = context_.session();
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const TrayMenu menu =
        tray_menu(context_.store(), state, router::router_running(context_.store().path), commands_.busy());
    if (icon_) icon_->setToolTip(qs(menu.tooltip));
    // A pick runs after the menu has closed (see pick), so its actions are no longer in use here.
    menu_->clear();
    for (const TrayItem& item : menu.items) {
        if (item.separator_before) menu_->addSeparator();
        QAction* action = menu_->addAction(qs(item.text));
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        if (item.action != TrayAction::none) connect(action, &QAction::triggered, this, [this, item] { pick(item); });
    }
}

void TrayIcon::pick(const TrayItem& item) {
    // The workflow runs once the menu is gone, and over the window, which its questions and boxes need.
    context_.after(0, "tray_pick", [this, item] {
        switch (item.action) {
            case TrayAction::quit:
                commands_.quit();
                return;
            case TrayAction::none:
                return;
            default:
                break;
        }
        commands_.show_window();
        // The state may have changed since the menu was built (a switch, a dialog).
        if (item.action == TrayAction::open_window || commands_.busy()) return;
        run_tray_pick(context_.session(), item);
    });
}

void TrayIcon::tell_hidden() {
    if (!icon_ || told_hidden_) return;
    told_hidden_ = true;
    icon_->showMessage(qs(APP_NAME), tr("視窗收到系統匣了，程式還在執行。按這個圖示可以再打開視窗。"),
                       QSystemTrayIcon::Information, 5000);
}

}  // namespace tollvane
