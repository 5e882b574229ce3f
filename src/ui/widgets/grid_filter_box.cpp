/*
 * Mirrors a view filter in a bar and passes the user's wishes on through signals and the given
 * clear action, without changing the filter itself. Follow brings the check box, text and
 * visibility in line with the filter; the text of an active filter also enters the recent list,
 * from which the menu is rebuilt. The owner has to call Follow after a filter change, as nothing
 * here watches the filter.
 */
#include "ui/widgets/grid_filter_box.h"

#include "ui/widgets/grid_view_filter.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace ardela::ui {

TGridFilterBox::TGridFilterBox(QAction* clearAction, QWidget* parent) : QWidget(parent)
{
    setObjectName("FilterBox");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    customize_ = new QToolButton(this);
    customize_->setObjectName("FilterBoxCustomize");
    customize_->setText(QStringLiteral("Personnaliser..."));
    layout->addWidget(customize_);
    clear_ = new QToolButton(this);
    clear_->setObjectName("FilterBoxClear");
    clear_->setDefaultAction(clearAction);
    layout->addWidget(clear_);
    active_ = new QCheckBox(this);
    active_->setObjectName("FilterBoxActive");
    layout->addWidget(active_);
    text_ = new QLabel(this);
    text_->setObjectName("FilterBoxText");
    // Plain text keeps a filter text with markup-like characters from being rendered as rich text.
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(text_, 1);
    recentButton_ = new QToolButton(this);
    recentButton_->setObjectName("FilterBoxRecent");
    recentButton_->setPopupMode(QToolButton::InstantPopup);
    recentButton_->setMenu(new QMenu(recentButton_));
    layout->addWidget(recentButton_);
    connect(active_, &QCheckBox::toggled, this, &TGridFilterBox::ActiveToggled);
    connect(customize_, &QToolButton::clicked, this, &TGridFilterBox::CustomizeRequested);
    RebuildRecentMenu();
    hide();
}

void TGridFilterBox::Follow(const TGridViewFilter& filter)
{
    const std::string text = filter.Text();
    {
        // Without the blocker, setChecked would emit ActiveToggled as if the user had clicked.
        const QSignalBlocker blocker(active_);
        active_->setChecked(filter.Active());
    }
    text_->setText(QString::fromStdString(text));
    setVisible(!filter.IsEmpty());
    if (filter.Active()) {
        NoteRecent(text);
    }
}

void TGridFilterBox::NoteRecent(const std::string& text)
{
    // Removing the text first moves a repeat to the front instead of listing it twice: A, B, C
    // becomes C, A, B when C is used. A call adds at most one entry, so one pop keeps the limit.
    std::erase(recent_, text);
    recent_.push_front(text);
    if (recent_.size() > kRecentCount) {
        recent_.pop_back();
    }
    RebuildRecentMenu();
}

void TGridFilterBox::RebuildRecentMenu()
{
    QMenu* menu = recentButton_->menu();
    // A choice in this menu lands here: its item goes later, not under its own signal.
    for (QAction* item : menu->actions()) {
        menu->removeAction(item);
        item->deleteLater();
    }
    for (const std::string& text : recent_) {
        // Filter texts hold '&' as data, not as a shortcut mark.
        QAction* item = menu->addAction(QString::fromStdString(text).replace('&', QStringLiteral("&&")));
        // The text is captured by copy, as recent_ may be reordered while the signal is handled.
        connect(item, &QAction::triggered, this, [this, text] { emit RecentChosen(text); });
    }
    recentButton_->setEnabled(!recent_.empty());
}

} // namespace ardela::ui
