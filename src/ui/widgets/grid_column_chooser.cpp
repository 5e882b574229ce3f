/*
 * Lets the user tick and drag columns in a list, working on a copy of the columns it is given.
 * Each list item carries its index into columns_, so Result can find the column again after rows
 * were moved and build a new set from the list. The caller's own columns are not touched; it has
 * to take them from Result.
 */
#include "ui/widgets/grid_column_chooser.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace ardela::ui {

TGridColumnChooser::TGridColumnChooser(const TGridColumns& columns, QWidget* parent)
    : QDialog(parent), columns_(columns)
{
    setWindowTitle(QStringLiteral("Paramêtrage de la grille"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].InCustomization) {
            continue;
        }
        auto* item = new QListWidgetItem(QString::fromStdString(columns_[i].Caption), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(columns_[i].Visible ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TGridColumns TGridColumnChooser::Result() const
{
    // The offered columns take the places of the offered ones, in the list's order.
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].InCustomization) {
            places.push_back(i);
        }
    }
    TGridColumns result = columns_;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        TGridColumn column = columns_[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
        column.Visible = item->checkState() == Qt::Checked;
        // For columns A, B, C with B not offered, places is {0, 2}; dragging C above A gives C, B,
        // A.
        result[places[static_cast<std::size_t>(row)]] = std::move(column);
    }
    return result;
}

} // namespace ardela::ui
