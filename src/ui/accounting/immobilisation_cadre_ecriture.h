#pragma once

// The entries frame of the fixed-assets and loans windows: the tree of assets and components,
// or of loans and their repayments of the fiscal year, the figures of the selected node and the
// buttons that post or erase its entries.

#include "accounting/immobilisations/arbre_ecriture.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::foundation {
class TProgress;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreEcriture : public QWidget {
    Q_OBJECT

public:
    // WherePrincipal: the asset or loan shown, all of them when none.
    TCadreEcriture(QWidget* Aowner, std::optional<std::int32_t> WherePrincipal, session::IBaseComptable& Base,
                   accounting::TTypeCadreEcriture Typecadre);
    ~TCadreEcriture() override;

    void ConstruitArbre();
    accounting::NoeudEcriture* NoeudCourant() const;
    accounting::NoeudEcriture& NoeudRacine() const { return *racine_; }
    void Selectionne(const accounting::NoeudEcriture& Noeud);

    // The bank account of an entry; by default the user chooses among the bank accounts.
    accounting::TChoixBanque ChoixBanque;
    // The owning window's action list, re-evaluated after each action.
    std::function<void()> FActionList;
    // Asks the main window to show a multi-line entry; the "Aller" buttons stay off without it.
    std::function<void(std::int64_t NumeroMultiligne)> VoirMultiligne;

    QTreeWidget* Arbre = nullptr;
    QLabel* Details = nullptr;
    QListWidget* Audit = nullptr;

    QPushButton* BoutonPasserAmortissement = nullptr;
    QPushButton* BoutonEffacerAmortissement = nullptr;
    QPushButton* BoutonPasserAmortissements = nullptr;
    QPushButton* BoutonEffacerAmortissements = nullptr;
    QPushButton* BoutonPasserAchats = nullptr;
    QPushButton* BoutonEffacerAchats = nullptr;

    QPushButton* BoutonEnregistrementInitial = nullptr;
    QPushButton* BoutonEffacerInitial = nullptr;
    QPushButton* BoutonGenererRemboursement = nullptr;
    QPushButton* BoutonEffacerRemboursement = nullptr;
    QPushButton* BoutonGenererRemboursements = nullptr;
    QPushButton* BoutonEffacerRemboursements = nullptr;
    QPushButton* BoutonIgnore = nullptr;
    QPushButton* BoutonAllerComposante = nullptr;
    QPushButton* BoutonAllerRemboursement = nullptr;
    QPushButton* BoutonAllerInitial = nullptr;

private:
    void AjouteItem(accounting::NoeudEcriture& Noeud, QTreeWidgetItem* Parent);
    // The icons of the tree as the nodes' checks left them.
    void AfficheIcones();
    void AfficheNoeud();
    void AfficheImmo(accounting::NoeudEcriture& Noeud);
    void AfficheEmprunt(accounting::NoeudEcriture& Noeud);
    // Runs the action on the selected node, then shows it again and re-evaluates the actions.
    void Agit(const std::function<void(accounting::NoeudEcriture&)>& Action);
    // A batch over the assets, under a progress window for all of them.
    void Lot(accounting::NoeudEcriture& Noeud,
             int (*Action)(session::IBaseComptable&, accounting::NoeudEcriture&, foundation::TProgress*));
    std::optional<std::string> ChoisitBanque();
    // Shows the multi-line entry of that number, through VoirMultiligne.
    void Aller(const std::string& NumeroEcriture);

    session::IBaseComptable& fBase;
    accounting::TTypeCadreEcriture fTypecadre;
    std::optional<std::int32_t> fWherePrincipal;
    std::unique_ptr<accounting::NoeudEcriture> racine_;
    std::map<QTreeWidgetItem*, accounting::NoeudEcriture*> noeuds_;
};

} // namespace ardela::ui
