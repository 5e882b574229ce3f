#pragma once

#include "members/groupes/dm_groupe.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTableView;

namespace ardela::ui {

class TGridDataSetModel;

// The tab "Groupes" of the person screen: the person's inscriptions with their group, a new
// inscription, its edit and its deletion (refused while the person has presences in the group).
class TOngletGroupes : public QWidget {
    Q_OBJECT
public:
    TOngletGroupes(session::IBaseComptable& Base, QWidget* parent);
    ~TOngletGroupes() override;
    TOngletGroupes(const TOngletGroupes&) = delete;
    TOngletGroupes& operator=(const TOngletGroupes&) = delete;

    // The person shown (0 for none or a new one) and whether the screen is locked.
    void Suit(data::TID Personne, bool Verrouille);
    members::TDMGroupe& Module() const { return *module_; }
    data::TID InscriptionCourante() const;

    // Runs a handler; the screen shows its failure and refreshes.
    std::function<void(const char*, const std::function<void()>&)> Action;

    QTableView* SDBGrilleInscription = nullptr;
    QPushButton* BNouvelle = nullptr;
    QPushButton* BEditer = nullptr;
    QPushButton* BSupprimer = nullptr;

    // The inscription dialog in that mode, then the list read again.
    void Inscription(bool Nouvelle);
    void Supprime();

private:
    void Recharge();
    void ActiveBoutons();

    std::unique_ptr<members::TDMGroupe> module_;
    TGridDataSetModel* modele_ = nullptr;
    data::TID personne_ = 0;
    bool verrouille_ = true;
};

} // namespace ardela::ui
