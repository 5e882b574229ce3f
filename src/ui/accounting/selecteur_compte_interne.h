#pragma once

#include "accounting/saisie/gestion_saisie_dm.h"

#include <memory>
#include <string>

class QLabel;
class QWidget;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

class TComboCompte;

// The internal-account lookup of an account field of the fixed-assets and loans windows: it
// offers the internal accounts that the table of links gives for the official account, kept in
// step by the keeper when the official account's lookup is left.
class SelecteurCompteInterne {
public:
    // `Liens`: the links between official and internal accounts ("Numero", "Intitule",
    // "NumeroPlanOfficiel"), of this selector alone since it filters them; `Champ`: the
    // internal-account field of the row that `Entrees` holds.
    SelecteurCompteInterne(session::IBaseComptable& Base, std::shared_ptr<data::TQDMemoryTable> Liens,
                           data::TQDCustomDataSet& Entrees, const std::string& Champ, QLabel* Label,
                           QWidget* parent);
    ~SelecteurCompteInterne();
    SelecteurCompteInterne(const SelecteurCompteInterne&) = delete;
    SelecteurCompteInterne& operator=(const SelecteurCompteInterne&) = delete;

    // Owned by its parent widget.
    TComboCompte* Combo() const { return combo_; }
    accounting::TGereCompteInterne& Gere() { return gere_; }
    data::TQDMemoryTable& Liens() const { return *liens_; }

    // A row is shown: the internal accounts of its official account are offered, the row's
    // value untouched.
    void Positionne(const std::string& CompteOfficiel);
    // The official account's lookup was left while the row is edited: the internal account
    // follows it (the one link taken, a value no longer offered cleared).
    void CompteOfficielQuitte(const std::string& CompteOfficiel);

private:
    void Affiche();

    std::shared_ptr<data::TQDMemoryTable> liens_;
    accounting::TGereCompteInterne gere_;
    TComboCompte* combo_ = nullptr;
    QLabel* label_ = nullptr;
};

} // namespace ardela::ui
