#pragma once

#include <QWidget>

#include "switching/model_change.h"

class QComboBox;

namespace tollvane {

class Dialog;
class PageContext;

// The model chooser: changes the model and reasoning effort of the current mode without a switch. This
// widget is the dialog's content; what "套用" writes and remembers is decided in switching/model_change.
class ModelChooser : public QWidget {
    Q_OBJECT
public:
    // "更換模型…": opens the chooser for the current mode (or only says why not) and returns when it is
    // closed.
    static void change_model(PageContext& context);
    // Builds the dialog without showing it; the caller owns dialog().
    static ModelChooser* build(PageContext& context, const ModelChooserSetup& setup);

    Dialog* dialog() const { return dialog_; }
    // "用預設".
    void use_default();
    // "套用".
    void apply();

private:
    ModelChooser(PageContext& context, Dialog* dialog, ModelChooserSetup setup);

    PageContext& context_;
    Dialog* dialog_;
    ModelChooserSetup setup_;
    QComboBox* model_ = nullptr;
    QComboBox* effort_ = nullptr;
};

}  // namespace tollvane
