#pragma once

#include <QComboBox>
#include <QString>

#include <string>
#include <vector>

#include "endpoints/model_catalog.h"

class QFont;
class QWidget;

namespace tollvane {

// A themed drop-down `chars` characters wide; `editable` lets the user type any text.
QComboBox* model_combo(QWidget* parent, const QFont& font, int chars, bool editable);

// Replaces the choices and shows `current` (typed into an editable box when it is not a choice).
void set_choices(QComboBox* combo, const std::vector<std::string>& choices, const std::string& current);

// Ties the effort drop-down to the model field: whenever the model text changes, the efforts become
// those of the trimmed model and the effort the one that fits it.
void link_effort(QComboBox* model, QComboBox* effort, const ModelCatalog& catalog);

}  // namespace tollvane
