#pragma once

// The 本機路由 card's failover queue and the router's health of each endpoint. The queue's buttons are
// the router card's workflows (switching/router_card.h); the table is the health file the running
// router writes beside the store, read again every second while the panel is shown.

#include <QWidget>

#include <filesystem>
#include <set>
#include <string>

class QComboBox;
class QLabel;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace tollvane {

class PageContext;

class RouterQueuePanel : public QWidget {
    Q_OBJECT
public:
    RouterQueuePanel(PageContext& context, QWidget* parent);

    // The queue's rows and the endpoints that may join it, from the store.
    void refresh_queue();
    // The health table from the file, when it changed or a pause is counting down; `at_once`: whether the
    // router still runs is asked at once, else only now and then while the file stays the same.
    void refresh_health(bool at_once);

private:
    PageContext& context_;
    QLabel* hint_ = nullptr;  // when a request moves on to the next endpoint
    QWidget* rows_ = nullptr;
    QVBoxLayout* rows_box_ = nullptr;
    QComboBox* addable_ = nullptr;
    QTableWidget* health_ = nullptr;
    QLabel* no_health_ = nullptr;  // in the table's place while there is nothing to show
    QTimer* timer_ = nullptr;
    std::string shown_queue_;  // the queue and addable list last shown, to rebuild only on a change
    std::string file_text_;    // the file's text last read
    std::string health_text_;  // the text last shown: the file's while a router runs, else none
    int ticks_ = 0;
    bool counting_down_ = false;     // a row says "暫停中（還有 N 秒）"
    std::set<std::string> refused_;  // keys the mode cards show as refused
};

}  // namespace tollvane
