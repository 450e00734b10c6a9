#include "ui/model_chooser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <memory>

#include "ui/dialogs.h"
#include "ui/model_fields.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

namespace tollvane {

ModelChooser::ModelChooser(PageContext& context, Dialog* dialog, ModelChooserSetup setup)
    : QWidget(nullptr), context_(context), dialog_(dialog), setup_(std::move(setup)) {
    setObjectName(u8("model_chooser"));
    paint(this, qcolor(CARD));
}

ModelChooser* ModelChooser::build(PageContext& context, const ModelChooserSetup& setup) {
    const DialogFrame frame =
        make_dialog(context, tr("更換模型"), tr("更換 Codex 使用的模型"), qs(chooser_note(setup)));
    frame.win->setObjectName(u8("model_dialog"));
    auto* chooser = new ModelChooser(context, frame.win, setup);
    chooser->setParent(frame.body);
    column(frame.body, 0, 0, 0, 0)->addWidget(chooser);

    const FontSet& fonts = context.fonts();
    auto* grid = new QGridLayout(chooser);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    auto label = [&](const QString& text, int r) {
        QLabel* l = plain_label(chooser, text, fonts.f_label, qcolor(CARD), qcolor(SUB));
        l->setContentsMargins(0, 5, 12, 5);
        grid->addWidget(l, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
    };
    label(ModelChooser::tr("模型"), 0);
    chooser->model_ = model_combo(chooser, fonts.f_body, 30, setup.typed_ids);
    chooser->model_->setObjectName(u8("chooser_model"));
    set_choices(chooser->model_, setup.choices, setup.model);
    grid->addWidget(pad(chooser->model_, 0, 5, 0, 5), 0, 1);
    label(ModelChooser::tr("推理強度"), 1);
    chooser->effort_ = model_combo(chooser, fonts.f_body, 30, false);
    chooser->effort_->setObjectName(u8("chooser_effort"));
    set_choices(chooser->effort_, setup.efforts, setup.effort_value);
    grid->addWidget(pad(chooser->effort_, 0, 5, 0, 5), 1, 1);
    link_effort(chooser->model_, chooser->effort_, setup.catalog);

    const auto [default_model, default_effort] = default_choice(setup);
    FlatButton* defaults =
        make_button(chooser, ModelChooser::tr("用預設：%1 / %2").arg(qs(default_model), qs(default_effort)),
                    [chooser] { chooser->use_default(); }, fonts.f_small, {.padx = 10, .pady = 4});
    defaults->setObjectName(u8("chooser_default"));
    grid->addWidget(pad(defaults, 0, 8, 0, 0), 2, 1, Qt::AlignLeft);

    auto* bar_box = row(frame.bar, 0, 0, 0, 0);
    bar_box->addStretch(1);
    Dialog* win = frame.win;
    FlatButton* cancel = make_button(
        frame.bar, tr("取消"), [win] { win->reject(); }, fonts.f_body);
    cancel->setObjectName(u8("chooser_cancel"));
    FlatButton* ok = make_button(frame.bar, tr("套用"), [chooser] { chooser->apply(); }, fonts.f_bold,
                                 {.primary = true, .padx = 20});
    ok->setObjectName(u8("chooser_apply"));
    bar_box->addWidget(cancel);
    bar_box->addSpacing(8);
    bar_box->addWidget(ok);
    return chooser;
}

void ModelChooser::change_model(PageContext& context) {
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(context.session());
    if (!setup) return;
    ModelChooser* chooser = build(context, *setup);
    // Owns the dialog until this function returns, and the chooser inside it goes at the same
    // time.
    const std::unique_ptr<Dialog> owner(chooser->dialog());
    owner->exec();
}

// The model must be set before the effort. Its change runs the link, which refills the effort
// list; set the other way round, the default effort could be missing from the old list or be
// replaced by the link.
void ModelChooser::use_default() {
    const auto [default_model, default_effort] = default_choice(setup_);
    if (model_->isEditable()) {
        model_->setEditText(qs(default_model));
    } else {
        // In a box that is not editable this selects the matching entry and changes nothing when
        // there is none.
        model_->setCurrentText(qs(default_model));
    }
    effort_->setCurrentText(qs(default_effort));
}

// Closing is left to the callback, so the dialog stays open with its choices if apply_model_choice
// does not call it.
void ModelChooser::apply() {
    Dialog* win = dialog_;
    apply_model_choice(context_.session(), setup_, model_->currentText().toStdString(),
                       effort_->currentText().toStdString(), [win] { win->accept(); });
}

}  // namespace tollvane
