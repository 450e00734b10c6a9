// The update check's place in the window: the banner above the tabs and the Settings page's "版本" card.
// What the check decides lives in UpdateChecker.

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "environment/constants.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace tollvane {

void App::check_update_bg(bool manual) { updater().check_update_bg(manual); }

void App::update_checked(const std::string& version, const std::string& url, const std::string& error, bool manual) {
    updater().update_checked(version, url, error, manual);
}

void App::open_update_page() { updater().open_update_page(); }

void App::dismiss_update() { updater().dismiss_update(); }

void App::autoupd_toggled() { updater().autoupd_toggled(autoupd_var != nullptr && autoupd_var->isChecked()); }

void App::show_update_banner(const std::string& message) {
    update_msg->setText(qs(message));
    update_bar->show();
}

void App::hide_update_banner() { update_bar->hide(); }

void App::_build_version_card(QWidget* page) {
    Card card = _card(page, u8("版本"), fonts());
    card.frame->setObjectName(u8("version_card"));
    FlatButton* check = tk_button(card.head, u8("檢查更新"), [this] { check_update_bg(true); }, fonts().f_small,
                                  {.padx = 13, .pady = 5});
    check->setObjectName(u8("check_update"));
    pack_right(card.head, check);

    auto* body = new QVBoxLayout(card.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    QLabel* version =
        plain_label(card.body, u8("目前版本 v") + qs(APP_VERSION), fonts().f_bold, qcolor(CARD), qcolor(TXT));
    version->setObjectName(u8("current_version"));
    body->addWidget(version);

    body->addSpacing(8);
    autoupd_var = _check_box(card.body, u8("啟動時檢查有沒有新版本"), fonts().f_body);
    autoupd_var->setObjectName(u8("autoupd_var"));
    autoupd_var->setChecked(store().get_flag(FLAG_CHECK_UPDATE, FLAG_CHECK_UPDATE_DEFAULT));
    body->addWidget(autoupd_var, 0, Qt::AlignLeft);
    // clicked, not toggled: only the user's click stores the flag.
    connect(autoupd_var, &QCheckBox::clicked, this, [this] { autoupd_toggled(); });

    body->addSpacing(9);
    QLabel* note = plain_label(card.body,
                               u8("只會連到 ") + qs(UPDATE_PAGE) +
                                   u8(" 讀取下載連結的檔名來比對版本，不會上傳任何東西，也不會自動下載或安裝。\n"
                                      "有新版時上面會出現提示條，按「前往下載頁」自己下載新的壓縮檔。"),
                               fonts().f_label, qcolor(CARD), qcolor(MUTED));
    note->setObjectName(u8("version_note"));
    note->setWordWrap(true);
    note->setMaximumWidth(740);
    body->addWidget(note);
}

}  // namespace tollvane
