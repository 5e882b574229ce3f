#pragma once

#include "accounting/saisie/gere_saisie.h"
#include "foundation/core/ardela_consts.h"
#include "session/aide/gestion_aide.h"
#include "session/ecrans/controleur_ecran.h"

#include <memory>
#include <string>

namespace ardela::session {
class SuiviSaisie;
}

namespace ardela::accounting {

// What the receipt, expense and transfer screen knows of each kind.
struct TOperationData {
    session::TypeEcranAide Aide;
    const char* PrefixeFichier;
    const char* SuffixeGrille;
    const char* NomAffiche;
};

// The facts the enabling of the screen's actions reads.
struct FaitsRecetteDepense {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool ExerciceCloture = false;
    bool Vide = true;
    bool EnSaisie = false;
    bool Verrouille = true;
    foundation::TStatusSaisie Status = foundation::TStatusSaisie::statusBrouillard;
};

struct ActionsRecetteDepense {
    bool Nouveau = false;
    bool Effacer = false;
    bool Restaurer = false;
    bool Deverouiller = false;
    bool Valider = false; // and "Annuler"
    bool AjoutePersonne = false;
    bool ValidationComptable = false;
    bool AVerifier = false;
};

// The receipt, expense and transfer screen without its display: the entry engine of its kind,
// the save cycle, the life-cycle actions of a row, their enabling, the texts its labels show and
// the filters of its audit tab. The view binds its editors to the engine's entry table.
class ControleurRecetteDepense : public session::ControleurEcran {
public:
    static constexpr const char* kQuestionDeverrouillage =
        "Voulez-vous déverrouiller cette ligne comptable ?";
    static constexpr const char* kQuestionValidationComptable =
        "Attention, cette action est irréversible et empêchera toute future modification de cette "
        "saisie. Êtes-vous sûr de vouloir continuer ?";

    // The user's chart copies, then the engine of the kind; a kind outside 1..4 raises
    // "Valeur TypeUtilisation incorrect(kind)".
    ControleurRecetteDepense(session::IBaseComptable& Base, foundation::TTypeOperation TypeUtilisation);
    ~ControleurRecetteDepense() override;

    static const TOperationData& Donnees(foundation::TTypeOperation Kind);
    // The screen settings' name: "recette", "depense", "virement"; empty for kind 3.
    static std::string NomEcranParametrage(foundation::TTypeOperation Kind);

    foundation::TTypeOperation TypeUtilisation() const { return type_; }
    TGereSaisie& Gere() const { return *gere_; }
    data::TQDTable& Table() const { return gere_->TableSaisie(); }

    // The unlock setting, lock mode, connected, and a move to the last row.
    void Connect();
    // Question 103 unless forced; false when the screen stays.
    bool DeConnect(bool Forcee);

    // The actions; each answers whether it did its work.
    bool Nouveau(const DemandeSecteur& Demande);
    // The row's ID, 0 when it stays in edit.
    TID Valider();
    bool Supprimer();
    bool Restaurer();
    bool Deverouiller();
    bool AVerifier();
    bool ValidationComptable();

    // A disabled amount control saves a zero amount without question 122.
    bool MontantSansQuestion = false;
    bool DemandeDeverouillage() const { return demandeDeverouillage_; }

    static ActionsRecetteDepense CalculeActions(const FaitsRecetteDepense& Faits);
    FaitsRecetteDepense Faits() const;
    ActionsRecetteDepense Actions() const { return CalculeActions(Faits()); }

    // What the labels show for the current row.
    std::string TexteStatus() const;
    std::string TexteSecteur() const;
    bool AVerifierAffiche() const;
    std::string CaptionAVerifier() const;
    // "Restaurer" on the erase button for a deleted row.
    bool BoutonRestaurer() const;

    // The audit tab of the current row: its ledger lines ("1=2" for none), whether it has
    // generation messages and their filter.
    std::string FiltreEcritures() const;
    bool MessagesVisibles() const;
    std::string FiltreMessages() const;

    // The label and information lists in the base's file store.
    std::string FichierIntitules() const;
    std::string FichierInfoCompl() const;

    // The row's scanned piece, empty when none is filed.
    std::string PieceCourante();
    void RangerPiece();

    bool EnSaisie() const override;
    bool EnInsertion() const override;
    bool Modifie() const override { return modifie_; }
    bool Valide() override { return Valider() > 0; }
    void Annule() override;

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override;

private:
    TID IDCourant() const;

    foundation::TTypeOperation type_;
    std::unique_ptr<TGereSaisie> gere_;
    std::unique_ptr<session::SuiviSaisie> suivi_;
    bool demandeDeverouillage_ = false;
    bool modifie_ = false;
};

} // namespace ardela::accounting
