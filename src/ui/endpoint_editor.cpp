#include "ui/endpoint_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QEvent>

#include <functional>
#include <memory>

#include "net_qt/http.h"
#include "secrets/secrets.h"
#include "switching/endpoint_edit.h"
#include "ui/background.h"
#include "ui/dialogs.h"
#include "ui/model_fields.h"
#include "ui/page_context.h"
#include "ui/widgets.h"
#include "util/json_text.h"

namespace tollvane {
namespace {

QLineEdit* text_field(QWidget* parent, const QFont& font, const std::string& value) {
    auto* field = new QLineEdit(qs(value), parent);
    field->setFont(font);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 4px; }")
                             .arg(QLatin1String(CARD), QLatin1String(TXT), QLatin1String(BORDER)));
    // With digits 8 pixels wide this gives 34 * 8 + 10 = 282 pixels. It is a minimum, so the
    // stretching grid column can still widen the field.
    field->setMinimumWidth(34 * QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) + 10);
    field->setCursorPosition(0);  // a long address shows its beginning
    return field;
}

QWidget* card_widget(QWidget* parent) {
    auto* w = new QWidget(parent);
    paint(w, qcolor(CARD));
    return w;
}

}  // namespace

// The widget starts without a parent; build() moves it into the dialog's body. The body below must
// read record_, since the parameter record has already been moved from.
EndpointEditor::EndpointEditor(PageContext& context, Dialog* dialog, Endpoint record, bool is_new)
    : QWidget(nullptr), context_(context), dialog_(dialog), record_(std::move(record)), is_new_(is_new) {
    setObjectName(u8("endpoint_editor"));
    paint(this, qcolor(CARD));
    // One snapshot of the catalog serves the whole life of the dialog: the initial form, the model
    // choices and the effort lists all come from it, so they agree with each other.
    catalog_ = editor_catalog(context.session());
    // Starts with the key the store returns for this id, so a save without a visit to the key
    // prompt hands the same value on instead of an empty one.
    pending_key_ = context.store().endpoint_key(record_.id);
}

EndpointEditor* EndpointEditor::build(PageContext& context, const Endpoint& record, bool is_new,
                                      const std::string& template_key) {
    const DialogFrame frame = make_dialog(
        context, is_new ? tr("新增節點") : tr("編輯節點"), tr("呼叫節點設定"),
        is_new ? tr("先選一個範本，再貼上 API Key 就好。") : tr("填名稱和網址就好，其他保持預設通常就能用。"));
    frame.win->setObjectName(u8("endpoint_dialog"));
    auto* editor = new EndpointEditor(context, frame.win, record, is_new);
    auto* body_box = column(frame.body, 0, 0, 0, 0);
    editor->setParent(frame.body);
    body_box->addWidget(editor);

    auto* box = column(editor, 0, 0, 0, 0);
    if (is_new) {
        auto* picker = card_widget(editor);
        picker->setObjectName(u8("template_row"));
        box->addWidget(picker);
        box->addSpacing(14);
        editor->build_template_row(picker, template_key);
    }
    auto* fields = card_widget(editor);
    box->addWidget(fields);
    editor->build_fields(fields);
    // The picker fills the fields it owns; the fields exist only now.
    if (is_new) editor->pick_template(template_key.empty() ? std::string("blank") : template_key);

    auto* bar_box = row(frame.bar, 0, 0, 0, 0);
    bar_box->addStretch(1);
    Dialog* win = frame.win;
    FlatButton* cancel = make_button(
        frame.bar, tr("取消"), [win] { win->reject(); }, context.fonts().f_body);
    cancel->setObjectName(u8("editor_cancel"));
    FlatButton* save = make_button(frame.bar, tr("儲存"), [editor] { editor->save(); }, context.fonts().f_bold,
                                   {.primary = true, .padx = 20});
    save->setObjectName(u8("editor_save"));
    bar_box->addWidget(cancel);
    bar_box->addSpacing(8);
    bar_box->addWidget(save);
    return editor;
}

void EndpointEditor::edit_endpoint(PageContext& context, const Endpoint& record, bool is_new,
                                   const std::string& template_key) {
    EndpointEditor* editor = build(context, record, is_new, template_key);
    // The dialog is deleted when this function returns, whether it was accepted or rejected. The
    // editor sits inside it, so the editor pointer must not outlive this scope either.
    const std::unique_ptr<Dialog> owner(editor->dialog());
    owner->exec();
}

void EndpointEditor::build_fields(QWidget* body) {
    const FontSet& fonts = context_.fonts();
    const EndpointForm form = form_of(record_, catalog_);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    int r = 0;
    auto label = [&](const QString& text, int top = 4) {
        QLabel* l = plain_label(body, text, fonts.f_label, qcolor(CARD), qcolor(SUB));
        l->setContentsMargins(0, top, 12, 4);
        grid->addWidget(l, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto field = [&](QWidget* w, int top = 4) {
        grid->addWidget(pad(w, 0, top, 0, 4), r, 1);
        ++r;
    };
    auto hint = [&](const QString& text) {
        QLabel* h = plain_label(body, text, fonts.f_label, qcolor(CARD), qcolor(MUTED));
        h->setObjectName(u8("field_hint"));
        grid->addWidget(h, r, 1);
        ++r;
    };

    label(tr("名稱"));
    name_ = text_field(body, fonts.f_body, form.name);
    name_->setObjectName(u8("ep_name"));
    field(name_);
    hint(tr("顯示在切換按鈕上"));

    label(tr("呼叫網址"));
    url_ = text_field(body, fonts.f_body, form.base_url);
    url_->setObjectName(u8("ep_url"));
    field(url_);
    hint(tr("到 /v1 為止，結尾不用斜線"));

    label(tr("API 格式"));
    wire_ = model_combo(body, fonts.f_body, 32, false);
    wire_->setObjectName(u8("ep_wire"));
    std::vector<std::string> wires(WIRE_APIS.begin(), WIRE_APIS.end());
    set_choices(wire_, wires, form.wire_api);
    field(pad(wire_, 0, 0, 0, 0));
    grid->itemAtPosition(r - 1, 1)->widget()->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    label(tr("模型"));
    auto* model_row = card_widget(body);
    auto* model_box = row(model_row, 0, 0, 0, 0);
    model_ = model_combo(model_row, fonts.f_body, 24, true);
    model_->setObjectName(u8("ep_model"));
    model_box->addWidget(model_);
    model_box->addSpacing(6);
    FlatButton* fetch =
        make_button(model_row, tr("更新清單"), [this] { fetch_models_for(); }, fonts.f_small, {.padx = 10, .pady = 4});
    fetch->setObjectName(u8("fetch_models_btn"));
    model_box->addWidget(fetch, 0, Qt::AlignVCenter);
    model_box->addStretch(1);
    field(model_row);

    label(tr("推理強度"));
    effort_ = model_combo(body, fonts.f_body, 32, false);
    effort_->setObjectName(u8("ep_effort"));
    set_choices(effort_, efforts_for(catalog_, form.model), form.effort);
    auto* effort_row = card_widget(body);
    auto* effort_box = row(effort_row, 0, 0, 0, 0);
    effort_box->addWidget(effort_);
    effort_box->addStretch(1);
    effort_->setParent(effort_row);
    field(effort_row);
    set_choices(model_, editor_model_choices(context_.store(), catalog_, form.model), form.model);
    link_effort(model_, effort_, catalog_);

    label(tr("用量查詢"));
    usage_ = text_field(body, fonts.f_body, form.usage_path);
    usage_->setObjectName(u8("ep_usage"));
    field(usage_);
    hint(tr("例如 /me/usage，留空代表這個節點沒有"));

    auth_box_ = make_check_box(body, tr("需要 API Key 認證（一般都要勾）"), fonts.f_body);
    auth_box_->setObjectName(u8("ep_auth"));
    auth_box_->setChecked(form.requires_openai_auth);
    field(auth_box_, 6);

    label(tr("API Key"), 14);
    auto* key_row = card_widget(body);
    auto* key_box = row(key_row, 0, 0, 0, 0);
    key_label_ = plain_label(key_row, qs(mask_key(pending_key_)), fonts.f_mono_s, qcolor(CARD), qcolor(TXT));
    key_label_->setObjectName(u8("ep_key"));
    key_box->addWidget(key_label_, 0, Qt::AlignVCenter);
    key_box->addSpacing(10);
    FlatButton* set_key =
        make_button(key_row, tr("設定…"), [this] { enter_key(); }, fonts.f_small, {.padx = 10, .pady = 4});
    set_key->setObjectName(u8("ep_set_key"));
    key_box->addWidget(set_key, 0, Qt::AlignVCenter);
    key_box->addStretch(1);
    field(key_row, 14);

    QLabel* provider =
        plain_label(body, qs(provider_line(context_.store(), record_)), fonts.f_label, qcolor(CARD), qcolor(MUTED));
    provider->setObjectName(u8("ep_provider"));
    grid->addWidget(pad(provider, 0, 10, 0, 0), r, 1);
}

void EndpointEditor::build_template_row(QWidget* body, const std::string& template_key) {
    const FontSet& fonts = context_.fonts();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    QLabel* caption = plain_label(body, tr("範本"), fonts.f_label, qcolor(CARD), qcolor(SUB));
    caption->setContentsMargins(0, 4, 12, 4);
    grid->addWidget(caption, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* right = card_widget(body);
    auto* right_box = column(right, 0, 0, 0, 0);
    auto* buttons = card_widget(right);
    auto* buttons_box = row(buttons, 0, 0, 0, 0);
    const EndpointList endpoints = context_.store().endpoint_list();
    for (const NodeTemplate& tmpl : NODE_TEMPLATES()) {
        const bool taken = template_taken(tmpl, endpoints).has_value();
        const QString text = qs(tmpl.label) + (taken ? tr("（已加入）") : QString());
        FlatButton* button = make_button(buttons, text, [this, key = tmpl.key] { pick_template(key); }, fonts.f_small,
                                         {.padx = 10, .pady = 4});
        button->setObjectName(u8("template_") + qs(tmpl.key));
        button->setEnabled(!taken);
        if (!template_buttons_.empty()) buttons_box->addSpacing(6);
        buttons_box->addWidget(button);
        template_buttons_.emplace_back(tmpl.key, button);
    }
    buttons_box->addStretch(1);
    right_box->addWidget(buttons);

    template_note_ = plain_label(right, QString(), fonts.f_label, qcolor(CARD), qcolor(MUTED));
    template_note_->setObjectName(u8("template_note"));
    template_note_->setWordWrap(true);
    template_note_->setFixedWidth(460);
    template_note_->setContentsMargins(0, 7, 0, 0);
    right_box->addWidget(template_note_);

    QFont link_font = fonts.f_small;
    link_font.setUnderline(true);
    template_link_ = plain_label(right, tr("到這裡取得 Key →"), link_font, qcolor(CARD), qcolor(ACCENT));
    template_link_->setObjectName(u8("template_link"));
    template_link_->setCursor(Qt::PointingHandCursor);
    template_link_->setContentsMargins(0, 4, 0, 0);
    template_link_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    template_link_->installEventFilter(this);
    right_box->addWidget(template_link_, 0, Qt::AlignLeft);
    grid->addWidget(right, 0, 1);
    (void)template_key;  // picked once the fields exist
}

// Gives the link label its behaviour: a press of a mouse button opens key_page_, and entering or
// leaving swaps the text colour. The events are passed on to the base class and not swallowed, so
// the label still handles them itself.
bool EndpointEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == template_link_) {
        if (event->type() == QEvent::MouseButtonPress && !key_page_.empty()) context_.open_url(qs(key_page_));
        if (event->type() == QEvent::Enter) paint(template_link_, qcolor(CARD), qcolor(PRIMARY_HOVER));
        if (event->type() == QEvent::Leave) paint(template_link_, qcolor(CARD), qcolor(ACCENT));
    }
    return QWidget::eventFilter(watched, event);
}

// Overwrites the field texts with those of the template, including anything the user has typed,
// but leaves pending_key_ and record_ alone. It needs an editor built with is_new, because
// template_note_ and template_link_ are null otherwise.
void EndpointEditor::pick_template(const std::string& key) {
    const NodeTemplate& tmpl = node_template(key);
    const EndpointForm form = template_form(tmpl);
    name_->setText(qs(form.name));
    url_->setText(qs(form.base_url));
    usage_->setText(qs(form.usage_path));
    // setText leaves the cursor at the end, which would scroll a long address to its tail.
    for (QLineEdit* field : {name_, url_, usage_}) field->setCursorPosition(0);
    wire_->setCurrentText(qs(form.wire_api));
    model_->setEditText(qs(form.model));                                                    // the link runs first...
    // Changing the model text runs the link at once, so effort_ already lists the efforts of the
    // new model here. If the template's effort is not among them, the value chosen by the link
    // stays.
    if (effort_->findText(qs(form.effort)) >= 0) effort_->setCurrentText(qs(form.effort));  // ...then the effort
    auth_box_->setChecked(form.requires_openai_auth);

    template_note_->setText(qs(tmpl.note));
    // Kept as a member because the click arrives later, in eventFilter(). Without a page the link
    // is hidden.
    key_page_ = tmpl.key_page;
    template_link_->setVisible(!key_page_.empty());

    for (const auto& [button_key, button] : template_buttons_) {
        if (!button->isEnabled()) continue;  // a taken template keeps its look
        if (button_key == tmpl.key) {
            button->set_colors(qcolor(ACCENT), qcolor(PRIMARY_HOVER), qcolor(PRIMARY_FG));
        } else {
            button->set_colors(qcolor(BTN), qcolor(BTN_HOVER), qcolor(TXT));
        }
    }
}

// The prompt gets the name as it is typed now, which may differ from the one in record_. A result
// replaces pending_key_ and the masked label; no result leaves both as they were.
void EndpointEditor::enter_key() {
    const std::optional<std::string> key = enter_endpoint_key(context_.session(), record_, name_->text().toStdString());
    // Done before the result is checked, so the editor returns to the front after a cancelled
    // prompt as well.
    dialog_->activateWindow();
    dialog_->raise();
    if (!key) return;
    pending_key_ = *key;
    key_label_->setText(qs(mask_key(pending_key_)));
}

// Collects the widgets' texts as they are, without trimming or checking, and passes them on with
// the record as it was opened. The dialog is closed by the callback alone: if save_endpoint does
// not call it, the form stays open with its contents.
void EndpointEditor::save() {
    EndpointForm form;
    form.name = name_->text().toStdString();
    form.base_url = url_->text().toStdString();
    form.wire_api = wire_->currentText().toStdString();
    form.model = model_->currentText().toStdString();
    form.effort = effort_->currentText().toStdString();
    form.usage_path = usage_->text().toStdString();
    form.requires_openai_auth = auth_box_->isChecked();
    Dialog* win = dialog_;
    save_endpoint(context_.session(), record_, form, pending_key_, [win] { win->accept(); });
}

// Uses the address and key from the form and not the stored ones, so a list can be fetched before
// the endpoint is saved. Without a request nothing is started.
void EndpointEditor::fetch_models_for() {
    Session& session = context_.session();
    const std::optional<ModelFetchRequest> request =
        model_fetch_request(session, record_, url_->text().toStdString(), pending_key_);
    if (!request) return;
    // The reply may arrive after the editor is deleted, so its handler captures no this. The
    // QPointer turns null with the drop-down, and the context pointer is used only after that
    // check.
    QPointer<QComboBox> combo = model_;
    PageContext* context = &context_;
    const std::string name_text = request->name;
    // The request gets plain copies; the reply comes back to the user-interface thread, and only while the
    // dialog's drop-down still exists: a reply for a closed dialog is dropped, its list not stored.
    run_in_background<JsonFetch>(
        model_, [request = *request] { return http_get_json(request.url, request.key, MODEL_LIST_TIMEOUT); },
        [combo, context, name_text](JsonFetch reply) {
            // Gone, or hidden by "儲存" while the save's own boxes still run the event loop.
            if (!combo || !combo->isVisible()) return;
            // The current text is read when the reply arrives, not when the button was clicked, so
            // a model typed in the meantime is the one that counts.
            const std::optional<ModelFetchUpdate> update = model_fetch_done(
                context->session(), name_text, reply.value, reply.error, combo->currentText().toStdString());
            if (update) set_choices(combo, update->choices, update->current);
        });
}

}  // namespace tollvane
