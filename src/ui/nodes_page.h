#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "endpoints/endpoints.h"

namespace tollvane {

class MiscCard;
class PageContext;

// The "帳號與節點" tab: the card of everything the tool remembers (accounts, the OpenAI key, endpoints),
// one row each with its buttons, and under it the "其他資料" card, which its own widget draws.
class NodesPage : public QWidget {
    Q_OBJECT
public:
    NodesPage(PageContext& context, QWidget* parent);

    // Rebuilds the list from the store and the current state, then the other-data card's list.
    void rebuild_endpoint_list();

    // Scans the Codex home and redraws the "其他資料" rows; none without a Codex home.
    void rebuild_misc_list();

    void forget_account(const std::string& email);
    void remember_current_account();
    void forget_openai_key();
    // "新增節點", "編輯" and "刪除".
    void add_endpoint();
    void edit_endpoint(const Endpoint& record, bool is_new = false, const std::string& template_key = {});
    void delete_endpoint(const std::string& id);
    // The "其他資料" card's "清除" of one row, and its "備份資料夾".
    void clean_one(const std::string& id);
    void open_backups();

private:
    struct RowLine {
        QString text;
        bool mono = false;
    };
    struct RowButton {
        QString caption;
        std::function<void()> command;
        bool primary = false;
    };
    // One bordered row in `parent`: buttons at the right, the title (with the " 使用中 " badge in
    // `badge` = (text colour, tint) when given) and the lines at the left.
    QWidget* add_entity_row(QWidget* parent, const QString& title, std::optional<std::pair<QColor, QColor>> badge,
                            const std::vector<RowLine>& lines, const std::vector<RowButton>& buttons);

    PageContext& context_;
    QWidget* ep_box_ = nullptr;  // the entity list
    MiscCard* misc_card_ = nullptr;
};

}  // namespace tollvane
