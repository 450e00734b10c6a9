/*
 * Provides the drop-downs shared by the model dialogs, with refills that send at most one change
 * signal, on which the tie between model and effort relies.
 */
#include "ui/model_fields.h"

#include <QFontMetrics>
#include <QLineEdit>

#include "switching/model_change.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tollvane {

QComboBox* model_combo(QWidget* parent, const QFont& font, int chars, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setFont(font);
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    style_combo(combo);
    combo->setMinimumWidth(chars * QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) + 30);
    return combo;
}

// If current is not among the choices, an editable box shows it as typed text, while a fixed one
// stays on its first entry.
void set_choices(QComboBox* combo, const std::vector<std::string>& choices, const std::string& current) {
    const QString before = combo->currentText();
    {
        // Clearing and refilling would pass through texts that are none of the user's; only the end
        // result is announced.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const std::string& choice : choices) combo->addItem(qs(choice));
        const int at = combo->findText(qs(current));
        if (at >= 0) {
            combo->setCurrentIndex(at);
        } else if (combo->isEditable()) {
            combo->setEditText(qs(current));
        }
    }
    // Sent by hand after the blocker is gone. A refill that ends on the text it started with stays
    // silent, so linked boxes are not recomputed for nothing.
    if (combo->currentText() != before) emit combo->currentTextChanged(combo->currentText());
}

// The catalog is copied into the handler, so the caller's object may go away. The connection ends
// when either box is destroyed.
void link_effort(QComboBox* model, QComboBox* effort, const ModelCatalog& catalog) {
    QObject::connect(model, &QComboBox::currentTextChanged, effort, [effort, catalog](const QString& text) {
        const auto [efforts, value] = linked_effort(catalog, text.toStdString(), effort->currentText().toStdString());
        set_choices(effort, efforts, value);
    });
}

}  // namespace tollvane
