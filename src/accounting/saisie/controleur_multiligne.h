#pragma once

#include "accounting/saisie/gere_multiligne.h"
#include "foundation/core/ardela_consts.h"
#include "session/ecrans/controleur_ecran.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ardela::session {
class SuiviSaisie;
}

namespace ardela::accounting {

// The facts the enabling of the multi-line list's actions reads.
struct FaitsMultiligne {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool EditerCompta = false;
    bool BaseCloturee = false;
    bool Vide = true;
    bool EnSaisie = false;
    bool Verrouille = true;
    foundation::TStatusSaisie Status = foundation::TStatusSaisie::statusBrouillard;
};

struct ActionsMultiligne {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler"
    bool Deverouiller = false;
    bool Effacer = false;
    bool Restaurer = false;
    bool Imprimer = false;
    bool Ranger = false;
    bool ValidationComptable = false;
    bool Editer = false;
    bool AVerifier = false;
    bool Copier = false; // and "Exporter"
    bool Importer = false;
};

// The buttons of the inter-exercise period.
enum class PeriodeRegul { TrimestreAvant, TrimestreApres, Semestre, Annuel };

// The list of multi-line entries without its display: the engine over the headers of the year,
// the creation of every kind, the header's save with its counterpart, its life cycle, the
// enabling of its actions and the texts its labels show. The view binds its editors to the
// engine's header table.
class ControleurMultiligne : public session::ControleurEcran {
public:
    static constexpr const char* kQuestionDeverrouillage =
        "Voulez-vous déverrouiller cette ligne comptable ?";
    static constexpr const char* kQuestionValidationComptable =
        "Attention, cette action est irréversible et empêchera toute future modification de cette "
        "Multiligne ou de ses saisies. Êtes-vous sûr de vouloir continuer ?";
    static constexpr const char* kQuestionAutomatique =
        "La multi-ligne contient les saisies créées automatiquement.\r\n"
        "Etes-vous sûr de vouloir modifier ces informations ?";
    static constexpr const char* kRefusSuppression =
        "La multi-ligne contient des saisies non supprimables, vous ne pouvez pas la supprimer.";
    static constexpr const char* kRefusAutomatique =
        "La multi-ligne a été créée automatiquement, vous ne pouvez pas la déverrouiller.";
    static constexpr const char* kRefusRecuFiscal =
        "Vous ne pouvez pas déverrouiller cette multi-ligne car "
        "des saisies ont été utilisées dans un reçu fiscal édité.";
    static constexpr const char* kAvertissementPointee =
        "Cette multi-ligne a été pointée, si vous continuez le rapprochement bancaire sera invalide et "
        "devra être vérifié\n\nVoulez-vous continuer ?";
    static constexpr const char* kQuestionGenerationForcee =
        "Attention, cette action FORCE la génération de la multi-ligne courante \rÊtes-vous sûr de vouloir "
        "continuer ?";
    static constexpr const char* kReserveAssistance =
        "Cette action est réservée aux membres de l'assistance.";
    static constexpr const char* kRefusPremierExercice =
        "La Reprise des à nouveaux n'est pas possible pour le premier exercice d'une Base web\rsi necessaire "
        "contactez l'assistance";
    static constexpr const char* kRefusSecteur =
        "La Reprise des à nouveaux doit être faite sur le secteur principal (Secteur 1 / \"Tous secteurs\") "
        "après avoir généré l'exercice antérieur complet sur le même secteur.";
    static constexpr const char* kANouveauxFaits = "La multiligne des A nouveaux à bien été mise à jour";
    static constexpr const char* kQuestionAllEcritures =
        "En décochant cette case, vous risquez de perdre des informations de pointages.\r"
        "Souhaitez-vous réellement continuer ?";

    // The person's choice of a kind among those offered, with the current label; none when
    // cancelled.
    using ChoixType = std::function<std::optional<foundation::TMultiLigneType>(
        const std::string& Libelle, foundation::TMultiLigneTypeOption Offerts)>;

    explicit ControleurMultiligne(session::IBaseComptable& Base);
    ~ControleurMultiligne() override;

    TGereMultiligne& Gere() const { return *gere_; }
    data::TQDTable& Table() const { return gere_->TableMultiLigne(); }

    void Connect();
    bool DeConnect(bool Forcee);

    // The kinds a new entry may take: a duplicate only of a live entry that is not the opening
    // balance, the opening balance only while the year has none.
    static foundation::TMultiLigneTypeOption KindsOfferts(bool LigneCourante,
                                                          foundation::TMultiLigneType Type,
                                                          foundation::TStatusSaisie Status,
                                                          bool ExisteANouveau);
    foundation::TMultiLigneTypeOption KindsOfferts();

    bool Nouveau(const DemandeSecteur& Demande, const ChoixType& Choix);
    // Saves the header, with the counterpart of an invoice or quote and the lines of a duplicate
    // in the same transaction; the entry's number, 0 when it stays in edit.
    TID Valider();
    // The number of the entry that "Valider" has just created; the view opens the edit screen.
    std::function<void(TID Numero)> OnNouvelleEntree;
    bool Supprimer();
    bool Restaurer();
    bool Deverouiller();
    bool ValidationComptable();
    bool AVerifier();
    // The support staff's forced server generation of the current entry; the right is asked of
    // the server again when it runs.
    bool GenerationForcee();
    // "Ouvrir": the piece file of the current entry, its opening written to the audit trail;
    // empty, nothing written, when the entry has none.
    std::string OuvrePiece();
    static constexpr const char* kAuditOuverturePiece = "Visualisation/Impression de la piéce";
    // The question before "Générer toutes les écritures" is unticked on a stored entry: false
    // keeps it ticked.
    bool ConfirmeAllEcritures(bool Coche);
    // The question before the donation form and nature of every row change.
    bool ModifieFormeNatureDon(const std::function<bool(int& Forme, int& Nature)>& Choix);

    static ActionsMultiligne CalculeActions(const FaitsMultiligne& Faits);
    FaitsMultiligne Faits() const;
    ActionsMultiligne Actions() const { return CalculeActions(Faits()); }

    bool Courant() const;
    bool BoutonRestaurer() const;
    bool AVerifierAffiche() const;
    std::string CaptionAVerifier() const;
    bool Desequilibre() const;
    // "Status: …" and "Multi-lignes "…"", with the counterpart of a receipt or an expense.
    std::string TexteDescription();
    std::string TexteInformations() const;
    // The kinds whose "Générer toutes les écritures" may be changed.
    static bool AllEcrituresModifiable(foundation::TMultiLigneType Type);

    static std::pair<foundation::TDateTime, foundation::TDateTime> Periode(foundation::TDateTime Operation,
                                                                           PeriodeRegul Bouton);
    static std::string TexteDuree(const foundation::Value& Debut, const foundation::Value& Fin);

    std::string FiltreEcritures() const;
    bool MessagesVisibles() const;
    std::string FiltreMessages() const;

    bool EnSaisie() const override;
    bool EnInsertion() const override;
    bool Modifie() const override { return modifie_; }
    bool Valide() override { return Valider() > 0; }
    void Annule() override;

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override;

private:
    TID IDCourant() const;
    // Question 143 or 144 on a changed field of a stored or duplicated entry: whether its value
    // goes to the lines; Cancel aborts.
    bool Propage(const char* Champ, int Question) const;

    std::unique_ptr<TGereMultiligne> gere_;
    std::unique_ptr<session::SuiviSaisie> suivi_;
    bool demandeDeverouillage_ = false;
    bool modifie_ = false;
    TID duplication_ = -1;
    std::string ancienLibelle_;
};

} // namespace ardela::accounting
