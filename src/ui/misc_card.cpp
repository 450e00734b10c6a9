#include "ui/misc_card.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/widgets.h"

namespace tollvane {

MiscCard::MiscCard(QWidget* parent, const FontSet& fonts, std::function<void(const std::string&)> clean_one,
                   std::function<void()> open_backups)
    : QWidget(parent), fonts_(fonts), clean_one_(std::move(clean_one)) {
    setObjectName(u8("misc_card"));
    Card card = make_card(this, tr("其他資料"), fonts);
    FlatButton* backups_button =
        make_button(card.head, tr("備份資料夾"), std::move(open_backups), fonts.f_small, {.padx = 11, .pady = 5});
    backups_button->setObjectName(u8("misc_backups_button"));
    add_right(card.head, backups_button);
    misc_box_ = card.body;
    misc_box_->setObjectName(u8("misc_box"));
    column(misc_box_, 0, 0, 0, 0);
}

void MiscCard::clear() {
    // The button whose click led here may be among the rows: detach now, delete later.
    for (QWidget* child : misc_box_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden first, because a widget without a parent counts as a window of its own.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void MiscCard::rebuild(const std::vector<MiscRow>& rows, const QColor& badge_fg, const QColor& badge_bg) {
    clear();
    auto* box = static_cast<QVBoxLayout*>(misc_box_->layout());
    // The title column is 18 characters wide; a longer title widens it for every row, so that no
    // title runs into its detail.
    const QFontMetrics metrics(fonts_.f_label);
    int title_width = metrics.horizontalAdvance(QLatin1Char('0')) * 18;
    for (const MiscRow& r : rows) title_width = std::max(title_width, metrics.horizontalAdvance(qs(r.title)) + 12);
    bool first = true;
    for (const MiscRow& r : rows) {
        auto* item = new QWidget(misc_box_);
        item->setObjectName(u8("misc_row_") + qs(r.id));
        paint(item, qcolor(CARD));
        auto* item_box = column(item, 0, first ? 0 : 3, 0, 0);
        first = false;

        auto* line = new QWidget(item);
        paint(line, qcolor(CARD));
        auto* line_box = row(line, 0, 0, 0, 0);
        QLabel* title = plain_label(line, qs(r.title), fonts_.f_label, qcolor(CARD), qcolor(r.found ? TXT : MUTED));
        title->setObjectName(u8("misc_title"));
        title->setFixedWidth(title_width);
        line_box->addWidget(title);
        QLabel* detail = plain_label(line, qs(r.detail), fonts_.f_label, qcolor(CARD), qcolor(r.found ? SUB : MUTED));
        detail->setObjectName(u8("misc_detail"));
        line_box->addWidget(detail);
        if (r.badge) {
            QLabel* badge = plain_label(line, tr(" 使用中 "), fonts_.f_small, badge_bg, badge_fg);
            badge->setObjectName(u8("misc_badge"));
            line_box->addSpacing(8);
            line_box->addWidget(badge, 0, Qt::AlignVCenter);
        }
        line_box->addStretch(1);
        if (r.found) {
            const std::string id = r.id;
            FlatButton* clean =
                make_button(line, tr("清除"), [this, id] { clean_one_(id); }, fonts_.f_small, {.padx = 10, .pady = 3});
            clean->setObjectName(u8("misc_clean"));
            line_box->addWidget(clean, 0, Qt::AlignVCenter);
        }
        item_box->addWidget(line);

        if (r.found) {
            QLabel* explanation = wrap_label(item, qs(r.explanation), 760, fonts_.f_small, qcolor(CARD), qcolor(MUTED));
            explanation->setObjectName(u8("misc_explanation"));
            explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            item_box->addWidget(explanation, 0, Qt::AlignLeft);
        }
        box->addWidget(item);
    }
}

}  // namespace tollvane
