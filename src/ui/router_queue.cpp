#include "ui/router_queue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>
#include <exception>

#include "platform/platform.h"
#include "router/health.h"
#include "router/route_log.h"
#include "store/store.h"
#include "switching/router_card.h"
#include "switching/session.h"
#include "ui/page_context.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tollvane {

namespace {

constexpr int HEALTH_POLL_MS = 1000;
constexpr int LOCK_CHECK_TICKS = 10;  // with an unchanged file, whether the router still runs

}  // namespace

RouterQueuePanel::RouterQueuePanel(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    const FontSet& fonts = context_.fonts();
    paint(this, qcolor(CARD));
    auto* body = column(this, 0, 0, 0, 0);

    body->addWidget(plain_label(this, tr("備援佇列"), fonts.f_bold, qcolor(CARD), qcolor(TXT)));
    body->addSpacing(4);
    hint_ = wrap_label(this, QString(), 740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    hint_->setObjectName(u8("router_queue_hint"));
    body->addWidget(hint_);
    body->addSpacing(6);

    rows_ = new QWidget(this);
    paint(rows_, qcolor(CARD));
    rows_box_ = column(rows_, 0, 0, 0, 0, 4);
    rows_->setObjectName(u8("router_queue"));
    body->addWidget(rows_);

    body->addSpacing(6);
    auto* adder = new QWidget(this);
    paint(adder, qcolor(CARD));
    auto* adder_row = row(adder, 0, 0, 0, 0, 8);
    addable_ = new QComboBox(adder);
    addable_->setObjectName(u8("router_queue_addable"));
    addable_->setFont(fonts.f_body);
    addable_->setMinimumContentsLength(18);
    adder_row->addWidget(addable_);
    FlatButton* add = make_button(adder, tr("加入佇列"),
                                  [this] {
                                      const QString id = addable_->currentData().toString();
                                      if (!id.isEmpty()) queue_add(context_.session(), id.toStdString());
                                      refresh_queue();
                                  },
                                  fonts.f_small, {.padx = 13, .pady = 5});
    add->setObjectName(u8("router_queue_add"));
    adder_row->addWidget(add);
    adder_row->addStretch(1);
    body->addWidget(adder);

    body->addSpacing(12);
    body->addWidget(plain_label(this, tr("各節點狀況"), fonts.f_bold, qcolor(CARD), qcolor(TXT)));
    body->addSpacing(4);
    health_ = new QTableWidget(0, 5, this);
    health_->setObjectName(u8("router_health"));
    health_->setHorizontalHeaderLabels({tr("節點"), tr("狀態"), tr("次數"), tr("回應"), tr("最後錯誤")});
    health_->verticalHeader()->setVisible(false);
    health_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    health_->setSelectionMode(QAbstractItemView::NoSelection);
    health_->setFocusPolicy(Qt::NoFocus);
    health_->setFont(fonts.f_label);
    health_->horizontalHeader()->setStretchLastSection(true);
    health_->setMinimumHeight(120);
    body->addWidget(health_);
    no_health_ = plain_label(this, tr("路由執行後，這裡會列出每個節點的要求次數、成功與失敗。"), fonts.f_label,
                             qcolor(CARD), qcolor(MUTED));
    no_health_->setObjectName(u8("router_health_none"));
    body->addWidget(no_health_);
    health_->hide();  // until a running router's file has rows

    timer_ = new QTimer(this);
    timer_->setInterval(HEALTH_POLL_MS);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh_health(false);
    });
    timer_->start();
    refresh_queue();
    refresh_health(true);
}

void RouterQueuePanel::refresh_queue() {
    const RouterQueueState state = router_queue_state(context_.store());
    hint_->setText(qs(state.hint));
    std::string key;
    for (const QueueEntry& entry : state.entries) key += entry.id + "\n" + entry.title + "\n";
    key += "|";
    for (const auto& [id, title] : state.addable) key += id + "\n" + title + "\n";
    if (key == shown_queue_) return;
    shown_queue_ = key;

    while (QLayoutItem* item = rows_box_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const FontSet& fonts = context_.fonts();
    const ButtonOptions small{.padx = 10, .pady = 3};
    if (state.entries.empty()) {
        rows_box_->addWidget(
            plain_label(rows_, tr("佇列是空的：請加入要轉送的節點。"), fonts.f_label, qcolor(CARD), qcolor(MUTED)));
    }
    int place = 0;
    for (const QueueEntry& entry : state.entries) {
        auto* line = new QWidget(rows_);
        line->setObjectName(u8("router_queue_row"));
        paint(line, qcolor(CARD));
        auto* line_row = row(line, 0, 0, 0, 0, 6);
        ++place;
        const QString title =
            place == 1 ? tr("%1. %2（優先）").arg(place).arg(qs(entry.title)) : tr("%1. %2").arg(place).arg(qs(entry.title));
        QLabel* name = plain_label(line, title, fonts.f_body, qcolor(CARD), qcolor(TXT));
        name->setObjectName(u8("router_queue_name"));
        line_row->addWidget(name);
        line_row->addStretch(1);
        const std::string id = entry.id;
        const auto button = [&](const QString& text, const char* object, bool enabled, std::function<void()> act) {
            FlatButton* b = make_button(
                line, text,
                [this, act = std::move(act)] {
                    act();
                    refresh_queue();
                },
                fonts.f_small, small);
            b->setObjectName(u8(object));
            b->setEnabled(enabled);
            line_row->addWidget(b);
        };
        button(tr("上移"), "router_queue_up", entry.can_up, [this, id] { queue_move(context_.session(), id, -1); });
        button(tr("下移"), "router_queue_down", entry.can_down, [this, id] { queue_move(context_.session(), id, 1); });
        button(tr("移除"), "router_queue_remove", entry.can_remove, [this, id] { queue_remove(context_.session(), id); });
        rows_box_->addWidget(line);
    }

    addable_->clear();
    for (const auto& [id, title] : state.addable) addable_->addItem(qs(title), qs(id));
    addable_->setEnabled(!state.addable.empty());
}

void RouterQueuePanel::refresh_health(bool at_once) {
    const std::filesystem::path store_file = context_.store().path;
    std::string file;
    try {
        file = platform::read_file(router::health_path_for(store_file));
    } catch (const std::exception&) {
    }
    // Whether a router runs is asked of its lock, which the window must not hold often: a router that
    // starts in that moment would take it for another router and stop.
    ++ticks_;
    if (!at_once && file == file_text_ && !counting_down_ && ticks_ % LOCK_CHECK_TICKS != 0) return;
    file_text_ = file;
    const std::string text = router::router_running(store_file) ? file : std::string();
    if (text == health_text_ && !counting_down_) return;
    health_text_ = text;
    const std::time_t now = std::time(nullptr);
    const std::vector<router::HealthRow> rows = router::parse_health(text, now);
    health_->setRowCount(static_cast<int>(rows.size()));
    health_->setVisible(!rows.empty());
    no_health_->setVisible(rows.empty());
    counting_down_ = false;
    std::set<std::string> refused;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const router::HealthRow& row = rows[static_cast<std::size_t>(r)];
        const router::HealthLine line = router::health_line(row, now);
        counting_down_ = counting_down_ || row.state == "open";
        if (row.state == "bad_key") refused.insert(row.id);
        const QString cells[] = {qs(line.name), qs(line.state), qs(line.counts), qs(line.timing), qs(line.last_error)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 1 && line.tone != Tone::muted) item->setForeground(qcolor(tone_color(line.tone)));
            health_->setItem(r, c, item);
        }
    }
    health_->resizeColumnsToContents();
    // The mode cards show a refused key like the quota badge does.
    if (refused != refused_) {
        refused_ = std::move(refused);
        context_.session().view().rebuild_mode_buttons();
    }
}

}  // namespace tollvane
