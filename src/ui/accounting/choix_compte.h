#pragma once

#include "data/datasets/qd_custom_dataset.h"

#include <QDialog>
#include <QString>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace ardela::ui {

// "Choix": a plain drop-down of the accounts of the caller's dataset (numero and intitule),
// under the caller's text.
class TChoixCompte : public QDialog {
    Q_OBJECT
public:
    explicit TChoixCompte(QWidget* parent = nullptr);

    // False at once when the dataset has no row; otherwise the dataset's current account comes
    // preselected and "Ok" writes the number chosen into Compte. The dataset stays on its row.
    static bool Execute(data::TQDCustomDataSet& DataSet, const std::string& Texte, std::string& Compte);

    // One item per row of the dataset, the current row's selected; its position is put back.
    void Remplit(data::TQDCustomDataSet& DataSet);
    // The number of the account selected.
    std::string CompteChoisi() const;

    QLabel* Label1 = nullptr;
    QComboBox* ListeComptes = nullptr;
    QPushButton* Ok = nullptr;
};

} // namespace ardela::ui
