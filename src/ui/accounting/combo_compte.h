#pragma once

#include "accounting/saisie/gestion_saisie_dm.h"

#include <QComboBox>

#include <string>

namespace ardela::ui {

// The account lookup of an entry field: the visible rows of its list, number and label in the
// order the menu sorts by, the field's account chosen; a choice is written to the field.
class TComboCompte : public QComboBox, public accounting::IControleCompte {
    Q_OBJECT

public:
    TComboCompte(data::TQDCustomDataSet& Entrees, std::string Champ, data::TQDCustomDataSet& Liste,
                 std::string ChampListe, std::string ChampIntitule = "Intitule", QWidget* parent = nullptr);

    bool Enabled() const override { return isEnabled(); }
    void SetEnabled(bool value) override { setEnabled(value); }
    data::TQDCustomDataSet* DataSet() const override { return &entrees_; }
    std::string Champ() const override { return champ_; }
    data::TQDCustomDataSet* Liste() const override { return &liste_; }
    std::string ChampListe() const override { return champListe_; }
    void AfficheColonne(int colonne) override;
    void Redessine() override;

private:
    void Choisi(int index);

    data::TQDCustomDataSet& entrees_;
    std::string champ_;
    data::TQDCustomDataSet& liste_;
    std::string champListe_;
    std::string champIntitule_;
    int colonne_ = 0;
};

} // namespace ardela::ui
