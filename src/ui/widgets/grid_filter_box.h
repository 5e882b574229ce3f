#pragma once

#include <QWidget>

#include <deque>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QToolButton;

namespace ardela::ui {

class TGridViewFilter;

// The bar that shows the view's filter: a check box that switches it on and off, its text, the
// button that clears it, the button that opens the filter builder, and the ten filters used
// last. Shown while the view has a filter.
class TGridFilterBox : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kRecentCount = 10;

    // `clearAction` is the grid's action that clears the filter.
    TGridFilterBox(QAction* clearAction, QWidget* parent = nullptr);

    // Shows that filter; an active one goes first in the recent list.
    void Follow(const TGridViewFilter& filter);

    QCheckBox* ActiveCheck() const { return active_; }
    QLabel* FilterText() const { return text_; }
    QToolButton* ClearButton() const { return clear_; }
    QToolButton* CustomizeButton() const { return customize_; }
    QToolButton* RecentButton() const { return recentButton_; }
    // Filter texts, the last used first.
    const std::deque<std::string>& Recent() const { return recent_; }

signals:
    void ActiveToggled(bool active);
    void CustomizeRequested();
    void RecentChosen(const std::string& filterText);

private:
    void NoteRecent(const std::string& text);
    void RebuildRecentMenu();

    QCheckBox* active_ = nullptr;
    QLabel* text_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* customize_ = nullptr;
    QToolButton* recentButton_ = nullptr;
    std::deque<std::string> recent_;
};

} // namespace ardela::ui
