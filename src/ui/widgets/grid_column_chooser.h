#pragma once

#include "ui/widgets/grid_column.h"

#include <QDialog>

class QListWidget;

namespace ardela::ui {

// The grid's column customization: the columns that the chooser offers, ticked when shown, in
// display order (dragged to move them). The columns taken out of the chooser keep their place.
class TGridColumnChooser : public QDialog {
    Q_OBJECT

public:
    TGridColumnChooser(const TGridColumns& columns, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // The columns as the user left them.
    TGridColumns Result() const;

private:
    TGridColumns columns_;
    QListWidget* list_ = nullptr;
};

} // namespace ardela::ui
