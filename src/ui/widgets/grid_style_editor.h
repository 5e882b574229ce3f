#pragma once

#include "ui/widgets/grid_layout_store.h"

#include <QDialog>

#include <map>
#include <string>

class QCheckBox;
class QLineEdit;

namespace ardela::ui {

// The editor of the grid's style sheet: for the content, the header and the selection, the
// background and text colours ("#rrggbb") and bold.
class TGridStyleEditor : public QDialog {
    Q_OBJECT

public:
    explicit TGridStyleEditor(const TGridStyleSheet& sheet, QWidget* parent = nullptr);

    QLineEdit* ColorEdit(const std::string& part) const { return controls_.at(part).color; }
    QLineEdit* TextColorEdit(const std::string& part) const { return controls_.at(part).textColor; }
    QCheckBox* BoldBox(const std::string& part) const { return controls_.at(part).bold; }
    // The sheet as edited: a colour that is not one is left out.
    TGridStyleSheet Result() const;

private:
    struct Controls {
        QLineEdit* color = nullptr;
        QLineEdit* textColor = nullptr;
        QCheckBox* bold = nullptr;
    };
    std::string name_;
    std::map<std::string, Controls> controls_;
};

} // namespace ardela::ui
