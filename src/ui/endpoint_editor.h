#pragma once

#include <QWidget>

#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/model_catalog.h"
#include "util/json_util.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tollvane {

class Dialog;
class FlatButton;
class PageContext;

// The endpoint editor: the modal dialog in which the user adds an endpoint from a template or edits
// one, enters its key and fetches its model list. This widget is the dialog's content; what "儲存"
// stores is decided in switching/endpoint_edit.
class EndpointEditor : public QWidget {
    Q_OBJECT
public:
    // Opens the editor on `record` and returns when it is closed.
    static void edit_endpoint(PageContext& context, const Endpoint& record, bool is_new = false,
                              const std::string& template_key = {});
    // Builds the dialog without showing it; the caller owns dialog().
    static EndpointEditor* build(PageContext& context, const Endpoint& record, bool is_new,
                                 const std::string& template_key);

    Dialog* dialog() const { return dialog_; }

    // Fills the fields from a template and repaints the picker.
    void pick_template(const std::string& key);
    // "設定…": a new pending key through the masked prompt.
    void enter_key();
    // "儲存".
    void save();
    // "更新清單": fetches the endpoint's model list in the background.
    void fetch_models_for();

    std::string pending_key() const { return pending_key_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EndpointEditor(PageContext& context, Dialog* dialog, Endpoint record, bool is_new);
    // The template picker of a new endpoint.
    void build_template_row(QWidget* body, const std::string& template_key);
    void build_fields(QWidget* body);

    PageContext& context_;
    Dialog* dialog_;
    Endpoint record_;  // as opened
    bool is_new_;
    ModelCatalog catalog_;
    std::string pending_key_;
    std::string key_page_;
    std::vector<std::pair<std::string, FlatButton*>> template_buttons_;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QComboBox* wire_ = nullptr;
    QComboBox* model_ = nullptr;
    QComboBox* effort_ = nullptr;
    QLineEdit* usage_ = nullptr;
    QCheckBox* auth_box_ = nullptr;
    QLabel* key_label_ = nullptr;
    QLabel* template_note_ = nullptr;
    QLabel* template_link_ = nullptr;
};

}  // namespace tollvane
