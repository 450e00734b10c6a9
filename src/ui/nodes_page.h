#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "endpoints/endpoints.h"

class QVBoxLayout;

namespace tollvane {

class PageContext;

// The "帳號與節點" tab: the card of everything the tool remembers (accounts, the OpenAI key, endpoints),
// one row each with its buttons, and the place of the "其他資料" card, which its own widget fills.
class NodesPage : public QWidget {
    Q_OBJECT
public:
    NodesPage(PageContext& context, QWidget* parent);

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
    QWidget* _entity_row(QWidget* parent, const QString& title, std::optional<std::pair<QColor, QColor>> badge,
                         const std::vector<RowLine>& lines, const std::vector<RowButton>& buttons);

    // Rebuilds the list from the store and the current state, then the other-data card's list.
    void rebuild_endpoint_list();

    // Puts the "其他資料" card in its place under the list card; `rebuild_misc_list` runs after every
    // rebuild of the list.
    void set_misc_card(QWidget* card, std::function<void()> rebuild_misc_list);

    void forget_account(const std::string& email);
    void remember_current_account();
    void forget_openai_key();
    // "新增節點", "編輯" and "刪除".
    void add_endpoint();
    void edit_endpoint(const Endpoint& record, bool is_new = false, const std::string& template_key = {});
    void delete_endpoint(const std::string& id);

    QWidget* ep_box = nullptr;  // the entity list

private:
    PageContext& context_;
    QVBoxLayout* cards_ = nullptr;
    QWidget* misc_card_ = nullptr;
    std::function<void()> rebuild_misc_list_;
};

}  // namespace tollvane
