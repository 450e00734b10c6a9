#include "ui/nodes_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "codex/codex_state.h"
#include "maintenance/cleanup.h"
#include "maintenance/open_folders.h"
#include "maintenance/secret_scan.h"
#include "switching/endpoint_edit.h"
#include "switching/nodes.h"
#include "switching/session.h"
#include "ui/endpoint_editor.h"
#include "ui/misc_card.h"
#include "ui/page_context.h"
#include "ui/widgets.h"
#include "util/i18n.h"

namespace tollvane {
NodesPage::NodesPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(u8("nodes_page"));
    paint(this, qcolor(BG));
    QVBoxLayout* cards = column(this, 0, 0, 0, 0);

    auto* holder = new QWidget(this);
    paint(holder, qcolor(BG));
    cards->addWidget(holder);
    Card card = make_card(holder, tr("帳號與節點"), context.fonts());
    card.frame->setObjectName(u8("nodes_card"));
    FlatButton* add = make_button(card.head, tr("新增節點"), [this] { add_endpoint(); }, context.fonts().f_small,
                                  {.primary = true, .padx = 13, .pady = 5});
    add->setObjectName(u8("add_endpoint_btn"));
    add_right(card.head, add);

    auto* body = column(card.body, 0, 0, 0, 0);
    QLabel* caption = plain_label(card.body, tr("工具記住的每個帳號與節點都列在這裡，刪除會一併清掉它的 Key。"),
                                  context.fonts().f_label, qcolor(CARD), qcolor(SUB));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addWidget(caption);
    body->addSpacing(10);
    ep_box_ = new QWidget(card.body);
    ep_box_->setObjectName(u8("ep_box"));
    paint(ep_box_, qcolor(CARD));
    column(ep_box_, 0, 0, 0, 0);
    body->addWidget(ep_box_);

    misc_card_ = new MiscCard(
        this, context.fonts(), [this](const std::string& id) { clean_one(id); }, [this] { open_backups(); });
    cards->addWidget(misc_card_);
}

QWidget* NodesPage::add_entity_row(QWidget* parent, const QString& title,
                                   std::optional<std::pair<QColor, QColor>> badge, const std::vector<RowLine>& lines,
                                   const std::vector<RowButton>& buttons) {
    const FontSet& fonts = context_.fonts();
    auto* outer = new QWidget(parent);
    outer->setObjectName(u8("entity_row"));
    paint(outer, qcolor(CARD));
    auto* outer_box = column(outer, 0, 3, 0, 3);
    auto* border = new QFrame(outer);
    paint(border, qcolor(BORDER));
    auto* border_box = column(border, 1, 1, 1, 1);
    outer_box->addWidget(border);
    auto* inside = new QFrame(border);
    paint(inside, qcolor(CARD));
    border_box->addWidget(inside);
    auto* line_box = row(inside, 0, 0, 12, 0);

    auto* left = new QWidget(inside);
    paint(left, qcolor(CARD));
    auto* left_box = column(left, 12, 8, 12, 8);
    auto* head = new QWidget(left);
    paint(head, qcolor(CARD));
    auto* head_box = row(head, 0, 0, 0, 0);
    QLabel* name = plain_label(head, title, fonts.f_bold, qcolor(CARD), qcolor(TXT));
    name->setObjectName(u8("entity_title"));
    head_box->addWidget(name);
    if (badge) {
        head_box->addSpacing(8);
        QLabel* mark = plain_label(head, tr(" 使用中 "), fonts.f_label, badge->second, badge->first);
        mark->setObjectName(u8("entity_badge"));
        head_box->addWidget(mark, 0, Qt::AlignVCenter);
    }
    head_box->addStretch(1);
    left_box->addWidget(head);
    for (const RowLine& line : lines) {
        QLabel* label = plain_label(left, line.text, line.mono ? fonts.f_mono_s : fonts.f_label, qcolor(CARD),
                                    qcolor(line.mono ? SUB : MUTED));
        label->setObjectName(line.mono ? u8("entity_mono") : u8("entity_line"));
        label->setWordWrap(true);
        if (line.mono) left_box->addSpacing(2);
        left_box->addWidget(label);
    }
    line_box->addWidget(left, 1);

    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RowButton& b = buttons[i];
        FlatButton* button =
            make_button(inside, b.caption, b.command, fonts.f_small, {.primary = b.primary, .padx = 10, .pady = 4});
        button->setObjectName(u8("entity_btn"));
        if (i > 0) line_box->addSpacing(6);
        line_box->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (QBoxLayout* box = qobject_cast<QBoxLayout*>(parent->layout())) box->addWidget(outer);
    return outer;
}

void NodesPage::rebuild_endpoint_list() {
    for (QWidget* old : ep_box_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A row whose button led here may still be handling the click: detach it now, delete it later.
        old->hide();
        ep_box_->layout()->removeWidget(old);
        old->setParent(nullptr);
        old->deleteLater();
    }
    Session& session = context_.session();
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const std::vector<EntityRow> rows = entity_rows(
        context_.store(), state, [&session](const Endpoint& record) { return session.view().quota_for(record); });
    for (const EntityRow& entity : rows) {
        std::optional<std::pair<QColor, QColor>> badge;
        if (entity.badge_mode) {
            const ModeColor colors = mode_color(*entity.badge_mode);
            badge = std::make_pair(qcolor(colors.text), qcolor(colors.tint));
        }
        std::vector<RowLine> lines;
        for (const EntityLine& line : entity.lines) lines.push_back({qs(line.text), line.mono});
        std::vector<RowButton> buttons;
        for (const EntityButton& b : entity.buttons) {
            std::function<void()> command;
            switch (b.action) {
                case EntityAction::forget_account:
                    command = [this, email = b.arg] { forget_account(email); };
                    break;
                case EntityAction::remember_current_account:
                    command = [this] { remember_current_account(); };
                    break;
                case EntityAction::forget_openai_key:
                    command = [this] { forget_openai_key(); };
                    break;
                case EntityAction::edit_endpoint:
                    command = [this, id = b.arg] {
                        if (const std::optional<Endpoint> record = context_.store().endpoint(id)) {
                            edit_endpoint(*record);
                        }
                    };
                    break;
                case EntityAction::delete_endpoint:
                    command = [this, id = b.arg] { delete_endpoint(id); };
                    break;
            }
            // Run from the event loop, not inside the click: the editor's refresh rebuilds this list, and the
            // row holding the button must not go while its click is still being handled.
            buttons.push_back(
                {qs(b.caption),
                 [this, what = b.caption, command = std::move(command)] { context_.after(0, what, command); },
                 b.primary});
        }
        add_entity_row(ep_box_, qs(entity.title), badge, lines, buttons);
    }
    if (rows.empty()) {
        QLabel* none = plain_label(ep_box_, qs(tv_tr("switching", NO_ENTITIES)), context_.fonts().f_label,
                                   qcolor(CARD), qcolor(MUTED));
        none->setObjectName(u8("no_entities"));
        ep_box_->layout()->addWidget(none);
    }
    rebuild_misc_list();
}

// The namespace has to be spelled out: inside the class the plain name finds this member and hides
// the free function. The same holds for the other wrappers below that share a name with theirs.
void NodesPage::forget_account(const std::string& email) { tollvane::forget_account(context_.session(), email); }

void NodesPage::remember_current_account() { tollvane::remember_current_account(context_.session()); }

void NodesPage::forget_openai_key() { tollvane::forget_openai_key(context_.session()); }

// The start data supplies both a prepared record and the template to select first; the editor then
// fills its fields from that template.
void NodesPage::add_endpoint() {
    const EditorStart start = new_endpoint_start(context_.store());
    edit_endpoint(start.record, true, start.template_key);
}

// Returns when the dialog is closed, so a caller is held up for as long as the user edits.
void NodesPage::edit_endpoint(const Endpoint& record, bool is_new, const std::string& template_key) {
    EndpointEditor::edit_endpoint(context_, record, is_new, template_key);
}

void NodesPage::delete_endpoint(const std::string& id) { tollvane::delete_endpoint(context_.session(), id); }

// ---------------------------------------------------------------- "其他資料"

void NodesPage::rebuild_misc_list() {
    Session& session = context_.session();
    // Without a home there is nothing to scan, so the rows are removed instead of being left over
    // from an earlier one.
    if (!session.home) {
        misc_card_->clear();
        return;
    }
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const Mode mode = state ? state->mode : Mode::unknown;
    // Without a state both colours stay invalid default values and the mode is unknown; the card
    // uses them only for rows that carry a badge.
    QColor fg, bg;
    if (state) {
        const ModeColor colors = mode_color(mode);
        fg = qcolor(colors.text);
        bg = qcolor(colors.tint);
    }
    // The scan runs anew on each call, so the rows show what is found now and not a remembered
    // result.
    misc_card_->rebuild(misc_rows(scan_secrets(*session.home), mode), fg, bg);
}

void NodesPage::clean_one(const std::string& id) { tollvane::clean_one(context_.session(), id); }

void NodesPage::open_backups() { tollvane::open_backups(context_.session()); }

}  // namespace tollvane
