#pragma once

#include "accounting/saisie/gere_multiligne.h"
#include "accounting/saisie/gere_saisie.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/money.h"
#include "session/ecrans/controleur_ecran.h"

#include <memory>
#include <optional>
#include <string>

namespace ardela::session {
class SuiviSaisie;
}

namespace ardela::accounting {

// The multi-line edit screen opened on an entry that belongs to no multi-line entry.
class EMultiLigneEditException : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The facts the enabling of the edit screen's actions reads.
struct FaitsMultiligneEdit {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool EditerCompta = false;
    bool Cloturee = false;        // the multi-line entry is closed
    bool EnteteModifiable = true; // the multi-line entry is a draft
    bool Vide = true;
    bool EnSaisie = false;
    bool Verrouille = true;
    foundation::TStatusSaisie Status = foundation::TStatusSaisie::statusBrouillard; // of the line
    foundation::TMultiLigneType Type = foundation::TMultiLigneType::MultiLigneClassique;
};

struct ActionsMultiligneEdit {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler", "Ajoute/Recherche une personne au fichier"
    bool Effacer = false;
    bool Restaurer = false;
    bool Deverouiller = false;
    bool Inverser = false;
    bool ValidationComptable = false;
    bool AVerifier = false;
};

// The buttons of the VAT lines.
enum class BoutonTVA { FranceAchat, FranceVente, Europe, Monde };

// The three fields of the HT / VAT / TTC converter; the one to compute is left at zero.
struct ConversionTVA {
    foundation::Money HT;
    foundation::Money Taux; // in percent
    foundation::Money TTC;
};

// The edit screen of one multi-line entry without its display: the lines through the entry
// engine switched to the entry, the counterpart of the kinds that have one, the save cycle of a
// line, the enabling of the actions, the totals and the tools that write lines in one step.
class ControleurMultiligneEdit : public session::ControleurEcran {
public:
    static constexpr const char* kIntrouvable = "Impossible de trouver la saisie correspondante.";
    static constexpr const char* kSansTresorerie =
        "Vous devez saisir le mode de paiement avant de créer une nouvelle ligne";
    static constexpr const char* kAvertissementPointee =
        "La multligne est pointée, si vous continuez le rapprochement bancaire sera invalide et devra être "
        "vérifié\n\nVoulez-vous continuer ?";
    static constexpr const char* kRefusRestauration =
        "Il est impossible de restaurer une saisie d'une multiligne possédant le statut \"Supprimée\".\r\n"
        "Veuillez d'abord restaurer la multiligne avant d'y apporter des modifications.";
    static constexpr const char* kQuestionValidationComptable =
        "Attention, cette action est irréversible et empêchera toute future modification de cette saisie. "
        "Êtes-vous sûr de vouloir continuer ?";
    static constexpr const char* kRefusTypeTVA =
        "Cette opération n'est pas possible sur ce type de multi-lignes\r1) Quitter le mode d'édition par le "
        "bouton \"QUITTER\" pour revenir à l'écran \"Multi-Lignes\"\r2) Transformer la multi-lignes en "
        "débit/crédit par le menu \"Action\\Convertir en Débit/Crédit\"\r3) Re-Editer la multi-ligne et "
        "renouvellez l'opération";
    static constexpr const char* kSecteurReserveANouveaux =
        "Ce menu n'est possible possible que les balances d'ouverture";
    static constexpr const char* kQuestionSecteurLigne = "Sur quel secteur voulez-vous l'attribuer ?";
    static constexpr const char* kMemeSecteur =
        "Cette ligne est déjà sur le secteur voulu. Aucun changement ne va être apporté.";
    static constexpr const char* kValidezAvantInversion = "Validez votre saisie avant de vouloir l'inverser";

    // On multi-line entry Multiligne, or on the one of entry Saisie when it is 0.
    ControleurMultiligneEdit(session::IBaseComptable& Base, TID Multiligne, TID Saisie);
    ~ControleurMultiligneEdit() override;

    TGereMultiligne& Multiligne() const { return *gm_; }
    TGereSaisie& Gere() const { return *gs_; }
    data::TQDTable& Table() const { return gs_->TableSaisie(); }
    TID Numero() const { return numero_; }
    foundation::TMultiLigneType Type() const { return type_; }
    // Receipts, expenses, slips, invoices and quotes are entered against one counterpart line;
    // the classic kinds and the opening balance as free debit and credit lines.
    static bool AvecContrePartie(foundation::TMultiLigneType Type);
    bool ContrePartieVerrouillee() const { return contrePartieVerrouillee_; }

    void Connect(TID Saisie);
    // Question 103 unless forced; a visit that changed something asks the server for the
    // multi-line's ledger lines once. False when the screen stays.
    bool DeConnect(bool Forcee);

    // The classic kinds' tabs: 0 the debit lines, 1 the credit lines.
    void ChoisitOnglet(int Onglet);
    int Onglet() const;

    bool Nouveau();
    TID Valider();
    bool Supprimer();
    bool Restaurer();
    bool Deverouiller();
    bool ValidationComptable();
    bool AVerifier();

    // The counterpart's account and free information.
    std::string CompteContrePartie() const;
    bool ChangeContrePartie(const std::string& Compte, const std::string& Libre);

    static ActionsMultiligneEdit CalculeActions(const FaitsMultiligneEdit& Faits);
    FaitsMultiligneEdit Faits() const;
    ActionsMultiligneEdit Actions() const { return CalculeActions(Faits()); }

    bool BoutonRestaurer() const;
    bool AVerifierAffiche() const;
    std::string TexteStatusLigne() const;
    std::string TexteSecteur() const;
    std::string TexteStatusEntete() const;
    // "Débit :", "Crédit :" and "Différence :" (empty when balanced).
    std::string TexteDebit() const;
    std::string TexteCredit() const;
    std::string TexteDifference() const;
    bool Desequilibre() const;

    // The VAT of a base at a rate in percent, to the cent, halves to the even cent.
    static foundation::Money MontantTVA(foundation::Money Base, foundation::Money TauxPourcent);
    // The VAT line(s) of that button at that rate; false with its refusal shown when nothing is
    // added.
    bool GenereTVA(BoutonTVA Bouton, foundation::Money TauxPourcent);
    static std::string CaptionTVA(BoutonTVA Bouton, const std::string& Credit, const std::string& Debit);
    std::string CaptionTVA(BoutonTVA Bouton) const;
    // Fills the field left at zero; none when two are at zero. A rate of -100 % raises.
    static std::optional<ConversionTVA> Convertit(const ConversionTVA& Valeurs);

    // Moves the current line of an opening balance to the sector the person picks (through
    // Demande), after the question naming both sectors.
    bool ChangeSecteurLigneCourante(const DemandeSecteur& Demande);
    bool InverseLigneCourante();
    bool InverseToutesLignes();

    std::string FiltreEcritures() const;
    bool MessagesVisibles() const;
    std::string FiltreMessages() const;

    bool EnSaisie() const override;
    bool EnInsertion() const override;
    bool Modifie() const override { return modifieLigne_; }
    bool Valide() override { return Valider() > 0; }
    void Annule() override;
    // A save of this visit asks for the ledger lines when the screen is left.
    bool AModifier() const { return modifiee_; }

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override;

private:
    TID IDCourant() const;
    bool Pointee() const;
    // The question before a line or counterpart change of a reconciled entry.
    bool GardePointee(bool ContrePartie);
    void RecalculeTotaux();

    TID numero_ = 0;
    foundation::TMultiLigneType type_ = foundation::TMultiLigneType::MultiLigneClassique;
    std::unique_ptr<TGereMultiligne> gm_;
    std::unique_ptr<TGereSaisie> gs_;
    std::unique_ptr<session::SuiviSaisie> suivi_;
    bool contrePartieVerrouillee_ = false;
    bool demandeDeverouillage_ = false;
    bool modifiee_ = false;
    bool modifieLigne_ = false;
};

} // namespace ardela::accounting
