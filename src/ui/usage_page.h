#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/usage_service.h"

class QLabel;

namespace tollvane {

class Bar;
class PageContext;

// The "用量" tab: one card with the usage report of an endpoint, its remaining-quota bar and a button
// that shows the raw reply. What is asked and when lives in UsageService; this page only shows it.
class UsagePage : public QWidget, public UsageView {
    Q_OBJECT
public:
    // Builds the card into `page` (the window's "usage" page frame). `raw_reply` gives the last reply's
    // text for "原始 JSON…".
    UsagePage(PageContext& context, QWidget* page, std::function<std::string()> raw_reply);

    // The card's "查詢" button.
    void fetch_usage();
    // A window with the last reply's JSON text; each call opens another.
    QWidget* show_raw_usage();

    // UsageView
    void show_usage_message(const std::string& text) override;
    void show_usage_report(const std::vector<UsageRow>& rows, const std::optional<UsageBarValue>& bar) override;
    void redraw_badges() override;

private:
    void build_card(QWidget* page);
    void clear_box();

    PageContext& context_;
    std::function<std::string()> raw_reply_;
    QWidget* usage_box_ = nullptr;  // the card's content area
    Bar* usage_bar_ = nullptr;
    QLabel* usage_note_ = nullptr;
};

}  // namespace tollvane
