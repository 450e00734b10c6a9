#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "net/usage_service.h"

class QLabel;

namespace tollvane {

class App;
class Bar;

// The "用量" tab: one card with the usage report of an endpoint, its remaining-quota bar and a button
// that shows the raw reply. What is asked and when lives in UsageService; this page only shows it.
class UsagePage : public QWidget, public UsageView {
    Q_OBJECT
public:
    // Builds the card into `page` (the "usage" page frame of `app`).
    UsagePage(App& app, QWidget* page);

    QWidget* usage_box = nullptr;  // the card's content area
    Bar* usage_bar = nullptr;
    QLabel* usage_note = nullptr;

    // The card's "查詢" button.
    void fetch_usage();
    // A window with the last reply's JSON text; each call opens another.
    QWidget* show_raw_usage();

    // UsageView
    void show_usage_message(const std::string& text) override;
    void show_usage_report(const std::vector<UsageRow>& rows, const std::optional<UsageBarValue>& bar) override;
    void redraw_badges() override;

private:
    void _build_usage(QWidget* page);
    void clear_box();

    App& app_;
};

}  // namespace tollvane
