#pragma once

#include "accounting/saisie/gestion_saisie_dm.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace ardela::ui {

// The account lookup of an entry field: the visible rows of its list, number and label in the
// order the menu sorts by (and the other columns given), the field's account chosen and kept in
// step with the current row; a choice is written to the field, Delete clears it.
class TComboCompte : public QComboBox, public accounting::IControleCompte, private data::TDataLink {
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
    ~TComboCompte() override;
    TComboCompte(const TComboCompte&) = delete;
    TComboCompte& operator=(const TComboCompte&) = delete;
    // Columns of the list shown after the number and the label ("Prenom", "ville" …).
    void SetAutresColonnes(std::vector<std::string> colonnes);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choisi(int index);
    void Selectionne();
    void ActiveChanged(data::TQDCustomDataSet& dataSet) override;
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override;
    void DataSetDestroyed(data::TQDCustomDataSet& dataSet) override;

    data::TQDCustomDataSet& entrees_;
    std::string champ_;
    data::TQDCustomDataSet& liste_;
    std::string champListe_;
    std::string champIntitule_;
    int colonne_ = 0;
    std::vector<std::string> autres_;
    bool lie_ = true;
};

} // namespace ardela::ui
