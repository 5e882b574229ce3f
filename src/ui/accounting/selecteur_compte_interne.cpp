/*
 * Ties a combo of internal accounts to the keeper that limits its list to one official account,
 * both working on the same table of links. Each public call hands the keeper the official account
 * first, then has it act, then repaints.
 */
#include "ui/accounting/selecteur_compte_interne.h"

#include "data/connection/qd_memory_table.h"
#include "ui/accounting/combo_compte.h"

#include <QLabel>

namespace ardela::ui {

SelecteurCompteInterne::SelecteurCompteInterne(session::IBaseComptable& Base,
                                               std::shared_ptr<data::TQDMemoryTable> Liens,
                                               data::TQDCustomDataSet& Entrees, const std::string& Champ,
                                               QLabel* Label, QWidget* parent)
    : liens_(std::move(Liens)), gere_(Base), label_(Label)
{
    // Liens has been moved from here, so the combo and the keeper both get the table through
    // liens_.
    combo_ = new TComboCompte(Entrees, Champ, *liens_, "Numero", "Intitule", parent);
    gere_.SetTablePosteInterne(liens_);
    gere_.SetCompteInterne(combo_);
}

SelecteurCompteInterne::~SelecteurCompteInterne() = default;

void SelecteurCompteInterne::Positionne(const std::string& CompteOfficiel)
{
    gere_.SetCompteOfficiel(CompteOfficiel);
    gere_.Enable();
    Affiche();
}

void SelecteurCompteInterne::CompteOfficielQuitte(const std::string& CompteOfficiel)
{
    gere_.SetCompteOfficiel(CompteOfficiel);
    gere_.Update();
    Affiche();
}

void SelecteurCompteInterne::Affiche()
{
    if (label_ != nullptr) {
        // Copies the combo's state, so it must run after the keeper's call.
        label_->setEnabled(combo_->isEnabled());
    }
    combo_->Redessine();
}

} // namespace ardela::ui
