#include "ui/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "environment/constants.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "util/paths.h"

namespace tollvane {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Standard buttons carry the words a Traditional Chinese Windows shows on its own boxes; the texts
// of the program refer to them (「確定」, 「取消」).
void name_buttons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, const char*> names[] = {
        {QMessageBox::Ok, QT_TRANSLATE_NOOP("tollvane::QtHost", "確定")},
        {QMessageBox::Cancel, QT_TRANSLATE_NOOP("tollvane::QtHost", "取消")},
        {QMessageBox::Yes, QT_TRANSLATE_NOOP("tollvane::QtHost", "是")},
        {QMessageBox::No, QT_TRANSLATE_NOOP("tollvane::QtHost", "否")}};
    for (const auto& [which, text] : names) {
        if (QAbstractButton* b = box.button(which)) b->setText(QCoreApplication::translate("tollvane::QtHost", text));
    }
}

QMessageBox::StandardButton run_box(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, QString::fromUtf8(APP_NAME), q(text), buttons, parent);
    // Qt would otherwise guess the format, and a message containing something like <b> could be
    // drawn as markup instead of literally.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    // The constructor has already created the buttons from `buttons`; renaming has to happen after
    // that and before exec shows them.
    name_buttons(box);
    box.exec();
    // Escape or the close button counts as the box's escape button: Cancel, No, or a lone OK. The
    // callers compare with Yes or OK, so a dismissed question reads as refusal.
    return box.standardButton(box.clickedButton());
}

}  // namespace

QWidget* QtHost::box_parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return &app_;
}

void QtHost::log(const std::string& message) { app_.log(q(message)); }

void QtHost::info(const std::string& text) {
    run_box(box_parent(), QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtHost::warning(const std::string& text) {
    run_box(box_parent(), QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtHost::error(const std::string& text) {
    run_box(box_parent(), QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtHost::ask_yes_no(const std::string& text, YesNoStyle style) {
    const auto icon = style.warning_icon ? QMessageBox::Warning : QMessageBox::Question;
    // The default button is the one Enter presses, so default_no makes a hasty Enter decline.
    const auto def = style.default_no ? QMessageBox::No : QMessageBox::Yes;
    return run_box(box_parent(), icon, text, QMessageBox::Yes | QMessageBox::No, def) == QMessageBox::Yes;
}

bool QtHost::ask_ok_cancel(const std::string& text) {
    return run_box(box_parent(), QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}

std::optional<std::string> QtHost::ask_secret(const std::string& prompt, const std::string& initial) {
    QInputDialog dialog(box_parent());
    dialog.setWindowTitle(QString::fromUtf8(APP_NAME));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(q(prompt));
    dialog.setTextValue(q(initial));
    dialog.setOkButtonText(QCoreApplication::translate("tollvane::QtHost", "確定"));
    dialog.setCancelButtonText(QCoreApplication::translate("tollvane::QtHost", "取消"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::filesystem::path> QtHost::choose_folder(const std::string& title,
                                                           const std::filesystem::path& start) {
    // Paths cross into Qt as UTF-8 in both directions, so folder names outside the system code
    // page survive. A cancelled chooser returns an empty string, which becomes nullopt.
    const QString chosen =
        QFileDialog::getExistingDirectory(box_parent(), q(title), q(path_to_utf8(start)), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return path_from_utf8(chosen.toStdString());
}

std::optional<std::string> QtHost::choose_account(const ordered_json& accounts) {
    // The namespace must be spelled out: inside the class the plain name finds this one-argument
    // method and hides the free function.
    return tollvane::choose_account(app_, accounts);
}

void QtHost::set_busy(bool busy) { app_.set_busy(busy); }
void QtHost::refresh() { app_.refresh(); }
void QtHost::open_url(const std::string& url) { app_.open_url(q(url)); }

}  // namespace tollvane
