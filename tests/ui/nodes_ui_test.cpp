// The Qt side of the accounts-and-nodes page, the endpoint editor and the model chooser: the template
// picker's buttons and colours, the effort list following the model, Escape, the page's rows and their
// buttons.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "codex/codex_state.h"
#include "endpoints/web_addresses.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/endpoint_editor.h"
#include "ui/model_chooser.h"
#include "ui/nodes_page.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"
#include "ui/widgets.h"
#include "util/json_util.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using test::ModalAnswerer;

using test::back_color;
using test::text_color;

// A field of an editor or a chooser, by object name.
template <typename T>
T* part(QWidget* parent, const char* name) {
    return test::child<T>(*parent, QString::fromUtf8(name));
}

QStringList items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

class NodesUiTest : public test::WindowTest {
protected:
    // An editor dialog shown without its own event loop; deleted with the test.
    EndpointEditor* editor_for(const Endpoint& record, bool is_new, const std::string& template_key) {
        EndpointEditor* editor = EndpointEditor::build(app, record, is_new, template_key);
        dialogs.emplace_back(editor->dialog());
        editor->dialog()->show();
        return editor;
    }
    FlatButton* template_button(EndpointEditor* editor, const char* key) {
        return editor->dialog()->findChild<FlatButton*>(QStringLiteral("template_") + QString::fromUtf8(key));
    }
    QWidget* ep_box() { return test::child(*nodes_page(), QStringLiteral("ep_box")); }
    QStringList row_titles() {
        QStringList out;
        // Rows replaced by a rebuild are detached at once; new ones are shown from the event loop.
        for (QLabel* l : ep_box()->findChildren<QLabel*>(QStringLiteral("entity_title"))) out << l->text();
        return out;
    }

    std::vector<std::unique_ptr<Dialog>> dialogs;
};

// ---------------------------------------------------------------- template picker

TEST_F(NodesUiTest, PickerPreselectsQervoAndPaintsThePickedTemplate) {
    app.store().save_endpoints({});
    EndpointEditor* editor = editor_for(
        Endpoint::from_json({{"id", "node1"}, {"name", "Qervo API 節點"}, {"base_url", std::string(QERVO_BASE_URL)}}),
        true, "qervo");

    FlatButton* qervo = template_button(editor, "qervo");
    FlatButton* blank = template_button(editor, "blank");
    ASSERT_TRUE(qervo && blank);
    EXPECT_EQ(qervo->text(), QStringLiteral("Qervo API"));
    EXPECT_EQ(qervo->rest(), qcolor(ACCENT));
    EXPECT_EQ(qervo->fg(), qcolor(PRIMARY_FG));
    EXPECT_EQ(qervo->hover(), qcolor(PRIMARY_HOVER));
    EXPECT_EQ(blank->rest(), qcolor(BTN));
    EXPECT_EQ(blank->text(), QStringLiteral("其他"));
    EXPECT_EQ(part<QLineEdit>(editor, "ep_name")->text(), QStringLiteral("Qervo API 節點"));
    EXPECT_EQ(part<QLineEdit>(editor, "ep_usage")->text(), QStringLiteral("/me/usage"));
    EXPECT_TRUE(part<QLabel>(editor, "template_link")->isVisible());
    EXPECT_EQ(part<QLabel>(editor, "template_note")->text(),
              QStringLiteral("Qervo的中轉站，用學校發的 Key，可以查剩餘額度。"));
    EXPECT_EQ(editor->dialog()->windowTitle(), QStringLiteral("新增節點"));

    blank->click();
    EXPECT_EQ(part<QLineEdit>(editor, "ep_name")->text(), QString());
    EXPECT_EQ(part<QLineEdit>(editor, "ep_url")->text(), QStringLiteral("https://"));
    EXPECT_EQ(part<QLineEdit>(editor, "ep_usage")->text(), QString());
    EXPECT_FALSE(part<QLabel>(editor, "template_link")->isVisible());
    EXPECT_EQ(blank->rest(), qcolor(ACCENT));
    EXPECT_EQ(qervo->rest(), qcolor(BTN));
    EXPECT_EQ(qervo->hover(), qcolor(BTN_HOVER));
    // The hover rule uses the new pair.
    test::send_enter(blank);
    EXPECT_EQ(blank->bg(), qcolor(PRIMARY_HOVER));
    test::send_leave(blank);
    EXPECT_EQ(blank->bg(), qcolor(ACCENT));
}

TEST_F(NodesUiTest, TakenTemplateIsMarkedAndCannotBePicked) {
    // The default endpoint uses the Qervo address.
    EndpointEditor* editor = editor_for(Endpoint::from_json({{"id", "node1"}}), true, "blank");
    FlatButton* qervo = template_button(editor, "qervo");
    ASSERT_TRUE(qervo);
    EXPECT_EQ(qervo->text(), QStringLiteral("Qervo API（已加入）"));
    EXPECT_FALSE(qervo->isEnabled());
    EXPECT_EQ(qervo->rest(), qcolor(BTN));
    test::send_enter(qervo);
    EXPECT_EQ(qervo->bg(), qcolor(BTN));  // a disabled button keeps its colour
    qervo->click();
    EXPECT_EQ(part<QLineEdit>(editor, "ep_url")->text(), QStringLiteral("https://"));
    EXPECT_EQ(template_button(editor, "blank")->rest(), qcolor(ACCENT));
}

// ---------------------------------------------------------------- effort follows the model

TEST_F(NodesUiTest, EffortListFollowsTheModelInEditorAndChooser) {
    EndpointEditor* editor = editor_for(*app.store().endpoint("qervo"), false, {});
    EXPECT_EQ(editor->dialog()->windowTitle(), QStringLiteral("編輯節點"));
    QComboBox* model = part<QComboBox>(editor, "ep_model");
    QComboBox* effort = part<QComboBox>(editor, "ep_effort");
    EXPECT_EQ(model->currentText(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(items(effort), (QStringList{u8("low"), u8("medium"), u8("high"), u8("xhigh"), u8("max")}));
    effort->setCurrentText(QStringLiteral("max"));

    model->setEditText(QStringLiteral("gpt-5.6-sol"));  // typing
    EXPECT_TRUE(items(effort).contains(QStringLiteral("ultra")));
    EXPECT_EQ(effort->currentText(), QStringLiteral("max"));
    model->setEditText(QStringLiteral(" my-own-model "));
    EXPECT_EQ(items(effort), (QStringList{u8("low"), u8("medium"), u8("high"), u8("xhigh")}));
    EXPECT_EQ(effort->currentText(), QStringLiteral("high"));

    test::write_api_key(codex, "sk-relay-0123456789abcdef");
    test::write_codex_file(codex, "config.toml",
                           test::provider_config("custom", local_qervo(), "gpt-6-astra", "ultra"));
    open_home();
    std::optional<ModelChooserSetup> setup = model_chooser_setup(app.session());
    ASSERT_TRUE(setup);
    ModelChooser* chooser = ModelChooser::build(app, *setup);
    dialogs.emplace_back(chooser->dialog());
    QComboBox* chooser_model = part<QComboBox>(chooser, "chooser_model");
    QComboBox* chooser_effort = part<QComboBox>(chooser, "chooser_effort");
    EXPECT_TRUE(chooser_model->isEditable());
    EXPECT_EQ(chooser_effort->currentText(), QStringLiteral("ultra"));
    chooser_model->setCurrentText(QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(chooser_effort->currentText(), QStringLiteral("high"));
    chooser->findChild<FlatButton*>(QStringLiteral("chooser_default"))->click();
    EXPECT_EQ(chooser_model->currentText(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(chooser->findChild<FlatButton*>(QStringLiteral("chooser_default"))->text(),
              QStringLiteral("用預設：gpt-5.6-luna / high"));
}

TEST_F(NodesUiTest, ChooserInChatGptModeOffersOnlyCodexsList) {
    test::write_chatgpt_login(codex, "amy@example.com", "plus");
    open_home();
    std::optional<ModelChooserSetup> setup = model_chooser_setup(app.session());
    ASSERT_TRUE(setup);
    ModelChooser* chooser = ModelChooser::build(app, *setup);
    dialogs.emplace_back(chooser->dialog());
    EXPECT_FALSE(part<QComboBox>(chooser, "chooser_model")->isEditable());
    EXPECT_EQ(chooser->dialog()->windowTitle(), QStringLiteral("更換模型"));
}

// ---------------------------------------------------------------- Escape and saving

TEST_F(NodesUiTest, EscapeClosesTheEditorWithoutSaving) {
    const std::string before = app.store().data.dump();
    bool escaped = false;
    ModalAnswerer answerer([&](QDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("ep_name"));
        name->setText(QStringLiteral("changed"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(name, &press);
        escaped = !dialog->isVisible();
        if (!escaped) dialog->reject();
    });
    nodes_page()->edit_endpoint(*app.store().endpoint("qervo"));
    EXPECT_TRUE(escaped);
    EXPECT_EQ(app.store().data.dump(), before);
}

TEST_F(NodesUiTest, SaveWithABadNameKeepsTheDialogAndItsInput) {
    app.store().save_endpoints({});
    EndpointEditor* editor = editor_for(Endpoint::from_json({{"id", "node1"}}), true, "blank");
    part<QLineEdit>(editor, "ep_url")->setText(QStringLiteral("https://relay.example.net/v1"));
    QString box_text;
    {
        ModalAnswerer answer([&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) box_text = box->text();
            dialog->accept();
        });
        editor->dialog()->findChild<FlatButton*>(QStringLiteral("editor_save"))->click();
    }
    EXPECT_EQ(box_text, QStringLiteral("名稱不能空白。"));
    EXPECT_TRUE(editor->dialog()->isVisible());
    EXPECT_EQ(part<QLineEdit>(editor, "ep_url")->text(), QStringLiteral("https://relay.example.net/v1"));
    EXPECT_TRUE(app.store().endpoint_list().empty());

    part<QLineEdit>(editor, "ep_name")->setText(QStringLiteral("Relay"));
    editor->dialog()->findChild<FlatButton*>(QStringLiteral("editor_save"))->click();
    EXPECT_FALSE(editor->dialog()->isVisible());
    ASSERT_EQ(app.store().endpoint_list().size(), 1u);
    EXPECT_EQ(app.store().endpoint_list()[0].name, "Relay");
}

// ---------------------------------------------------------------- the page

TEST_F(NodesUiTest, PageListsRowsAndItsButtonsAct) {
    test::write_api_key(codex, "sk-relay-0123456789abcdef");
    test::write_codex_file(codex, "config.toml",
                           test::provider_config("custom", local_qervo(), "gpt-5.6-luna", "high"));
    app.store().save_account("amy@example.com", test::chatgpt_auth("amy@example.com", "plus"), "plus");
    open_home();
    app.show_tab(QStringLiteral("nodes"));
    EXPECT_EQ(row_titles(), (QStringList{u8("amy@example.com"), u8("Qervo API 節點")}));
    QList<QLabel*> badges = ep_box()->findChildren<QLabel*>(QStringLiteral("entity_badge"));
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges[0]->text(), QStringLiteral(" 使用中 "));
    EXPECT_EQ(back_color(badges[0]), QColor(QStringLiteral("#f0e7fe")));
    EXPECT_EQ(text_color(badges[0]), QColor(QStringLiteral("#6521cc")));

    // "編輯" on the endpoint row, saved unchanged: the list is rebuilt under the open dialog.
    {
        ModalAnswerer save([](QDialog* dialog) {
            if (auto* b = dialog->findChild<FlatButton*>(QStringLiteral("editor_save"))) {
                // Later, from the event loop: the saving opens a box of its own, which this answerer's
                // timer could not answer from inside its own call.
                QTimer::singleShot(0, b, [b] { b->click(); });
            } else {
                dialog->accept();  // the re-apply's closing box
            }
        });
        QList<FlatButton*> edit = ep_box()->findChildren<FlatButton*>(QStringLiteral("entity_btn"));
        ASSERT_EQ(edit.size(), 3);
        edit[1]->click();
        ASSERT_TRUE(test::process_until([&] { return save.count() > 0 && !QApplication::activeModalWidget(); }));
        test::process_until([&] { return test::log_text(app).contains(u8("已儲存節點「Qervo API 節點」")); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows replaced meanwhile
        EXPECT_EQ(row_titles(), (QStringList{u8("amy@example.com"), u8("Qervo API 節點")}));
        EXPECT_TRUE(test::log_text(app).contains(u8("已儲存節點「Qervo API 節點」")));
    }

    // "刪除" on the account row, confirmed.
    ModalAnswerer yes([](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) box->button(QMessageBox::Yes)->click();
    });
    QList<FlatButton*> buttons = ep_box()->findChildren<FlatButton*>(QStringLiteral("entity_btn"));
    ASSERT_EQ(buttons.size(), 3);
    buttons[0]->click();
    // The row buttons act from the event loop; a loaded machine may need more than one turn.
    test::process_until([&] { return row_titles() == QStringList{u8("Qervo API 節點")}; }, 5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row_titles(), (QStringList{u8("Qervo API 節點")}));

    // "刪除" on the endpoint row leaves an empty list.
    buttons = ep_box()->findChildren<FlatButton*>(QStringLiteral("entity_btn"));
    for (FlatButton* b : buttons)
        if (b->text() == QStringLiteral("刪除")) b->click();
    test::process_until([&] { return row_titles().isEmpty(); }, 5000);
    EXPECT_EQ(row_titles(), QStringList());
    QLabel* none = ep_box()->findChild<QLabel*>(QStringLiteral("no_entities"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("還沒有記住任何帳號或節點。"));
    EXPECT_EQ(test::child<QLabel>(*switch_page(), QStringLiteral("pill"))->text(),
              QStringLiteral("API Key（未登記的節點）"));
}

// ---------------------------------------------------------------- model list from a loopback server

struct FetchCase {
    const char* label;
    test::HttpReply reply;
    QString model_before;
    QString model_after;
    QString box;  // the box shown, empty for none
    bool stored;  // the list reached the store
};

TEST_F(NodesUiTest, UpdateListAsksTheEndpointAndShowsWhatCameBack) {
    const std::string list = R"({"data":[{"id":"gpt-lab"},{"id":"text-embedding-3-large"},{"id":"gpt-5-codex"}]})";
    const FetchCase cases[] = {
        {"keeps the current model", test::HttpReply::json(list), u8("gpt-lab"), u8("gpt-lab"), {}, true},
        {"replaces it by the preferred model",
         test::HttpReply::json(list),
         u8("my-model"),
         u8("gpt-5-codex"),
         {},
         true},
        {"empty list", test::HttpReply::json(R"({"data":[{"id":"whisper-1"}]})"), u8("my-model"), u8("my-model"),
         u8("伺服器沒有回傳可用於 Codex 的模型。"), false},
        {"401 with its hint", test::HttpReply::make(401, "Unauthorized", R"({"error":"bad key"})"), u8("my-model"),
         u8("my-model"),
         u8("查詢失敗：\nHTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。\n{\"error\":\"bad "
            "key\"}"),
         false},
        {"not JSON", test::HttpReply::make(200, "OK", "<html>hi</html>", "text/html"), u8("my-model"), u8("my-model"),
         u8("查詢失敗：\n伺服器回應不是合法 JSON。"), false},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.label);
        app.store().data["model_list"] = ordered_json::array();
        test::LoopbackServer server([&](const test::HttpRequest&) { return c.reply; });
        const Endpoint record =
            Endpoint::from_json({{"id", "node9"}, {"name", "Lab"}, {"base_url", server.url("/v1/")}});
        app.store().set_endpoint_key("node9", "sk-lab-0123456789abcdef");
        EndpointEditor* editor = editor_for(record, false, {});
        part<QComboBox>(editor, "ep_model")->setEditText(c.model_before);
        QString box;
        ModalAnswerer answer([&](QDialog* dialog) {
            // Only the boxes: the editor itself is modal too, and closing it drops the reply.
            if (auto* b = qobject_cast<QMessageBox*>(dialog)) {
                box = b->text();
                b->accept();
            }
        });
        const int logged_before = static_cast<int>(test::log_text(app).count(u8("提供 2 個可用模型")));

        editor->dialog()->findChild<FlatButton*>(QStringLiteral("fetch_models_btn"))->click();
        test::process_until(
            [&] { return !box.isEmpty() || test::log_text(app).count(u8("提供 2 個可用模型")) > logged_before; }, 5000);

        EXPECT_EQ(box, c.box);
        EXPECT_EQ(part<QComboBox>(editor, "ep_model")->currentText(), c.model_after);
        EXPECT_EQ(app.store().get_model_list().empty(), !c.stored);
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(server.requests()[0].target, "/v1/models");
        EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-lab-0123456789abcdef");
        if (c.stored) {
            EXPECT_EQ(app.store().get_model_list(), (std::vector<std::string>{"gpt-5-codex", "gpt-lab"}));
            EXPECT_TRUE(items(part<QComboBox>(editor, "ep_model")).contains(u8("gpt-lab")));
        }
    }
    EXPECT_TRUE(test::log_text(app).contains(u8("模型清單查詢失敗：HTTP 401 Unauthorized。")));
}

TEST_F(NodesUiTest, UpdateListSendsTheStoredKeyToATypedServerOnlyAfterAYes) {
    const std::string key = "sk-lab-0123456789abcdef";
    auto models = [](const test::HttpRequest&) { return test::HttpReply::json(R"({"data":[{"id":"gpt-lab"}]})"); };
    test::LoopbackServer saved(models);
    test::LoopbackServer typed(models);
    app.store().data["model_list"] = ordered_json::array();
    app.store().set_endpoint_key("node9", key);
    EndpointEditor* editor =
        editor_for(Endpoint::from_json({{"id", "node9"}, {"name", "Lab"}, {"base_url", saved.url("/v1")}}), false, {});
    part<QLineEdit>(editor, "ep_url")->setText(QString::fromStdString(typed.url("/v1")));
    const QString server = QStringLiteral("127.0.0.1:") + QString::number(typed.port());

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QString question;
        ModalAnswerer answer([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) return;
            question = box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        editor->dialog()->findChild<FlatButton*>(QStringLiteral("fetch_models_btn"))->click();
        EXPECT_TRUE(question.startsWith(u8("「呼叫網址」欄指向 http://") + server + u8("，")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(u8("送到 ") + server + u8(" 查詢模型清單嗎？"))) << question.toStdString();
        // The request is started, and logged, before the click returns.
        EXPECT_EQ(test::log_text(app).contains(u8("查詢「Lab」提供的模型清單中")), yes);
        if (yes) {
            ASSERT_TRUE(test::process_until([&] { return app.store().get_model_list().size() == 1; }, 5000));
        }
    }
    EXPECT_EQ(saved.request_count(), 0u);
    ASSERT_EQ(typed.request_count(), 1u);
    EXPECT_EQ(typed.requests()[0].header("authorization"), "Bearer " + key);
}

TEST_F(NodesUiTest, ReplyAfterTheDialogClosedIsDropped) {
    std::atomic<bool> asked{false};
    test::LoopbackServer server([&](const test::HttpRequest&) {
        asked = true;
        test::HttpReply reply = test::HttpReply::json(R"({"data":[{"id":"gpt-late"}]})");
        reply.delay_ms = 300;
        return reply;
    });
    app.store().set_endpoint_key("node9", "sk-lab-0123456789abcdef");
    // Destroyed, or only hidden: "儲存" hides the dialog while the save's own boxes still run the event loop.
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "hidden");
        asked = false;
        EndpointEditor* editor = editor_for(
            Endpoint::from_json({{"id", "node9"}, {"name", "Lab"}, {"base_url", server.url("/v1")}}), false, {});
        editor->dialog()->findChild<FlatButton*>(QStringLiteral("fetch_models_btn"))->click();
        ASSERT_TRUE(test::process_until([&] { return asked.load(); }, 3000));
        if (destroyed) {
            dialogs.clear();
        } else {
            editor->dialog()->accept();
        }
        test::process_until([] { return false; }, 800);
        EXPECT_TRUE(app.store().get_model_list().empty());
        EXPECT_FALSE(test::log_text(app).contains(u8("可用模型")));
    }
}

}  // namespace
}  // namespace tollvane
