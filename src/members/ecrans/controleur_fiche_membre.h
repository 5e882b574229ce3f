#pragma once

// The person and family screens without their display: the list of the rows of the user's
// sectors, the row being typed into (the table is only the editing buffer: every write goes
// through the person or family object, never through the table), the life-cycle actions and
// their enabling, the lock, and the texts copied to the clipboard.

#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "members/gestion/gere_famille.h"
#include "members/gestion/gere_personne.h"
#include "session/ecrans/controleur_ecran.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::members {

// The facts the enabling of a person's or family's actions reads.
struct FaitsFiche {
    bool Ajout = false;
    bool Edition = false;
    bool Suppression = false;
    bool Verrouille = true;
    bool EnSaisie = false;
    bool Ligne = false; // the list is on a row
    bool Archive = false;
};

struct ActionsFiche {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler"
    bool Archiver = false;
    bool Effacer = false;
    // Shown enabled only when the object will do it: the engine's right (deletion) with the
    // screen's (edition and addition).
    bool Restaurer = false;
};

ActionsFiche CalculeActionsFiche(const FaitsFiche& Faits);

// The facts of a tab of the person's acts or links, whose rows have their own edit.
struct FaitsOnglet {
    bool Ajout = false;
    bool Suppression = false;
    bool Verrouille = true;
    bool EnSaisie = false; // a row of the tab is being typed
    bool Lignes = false;   // the person has at least one row
};

struct ActionsOnglet {
    bool Nouveau = false;
    bool Valider = false; // and "Annuler", which the shared button shows meanwhile
    bool Effacer = false; // "Effacer" or "Supprimer"
};

ActionsOnglet CalculeActionsOnglet(const FaitsOnglet& Faits);

// The lock of a person's detail: a user who may not edit, or a forgotten person.
bool VerrouillePersonne(bool Edition, bool DroitOubli);

// One labelled or plain value of a clipboard copy; `FinLigne` closes the line.
struct ElementCopie {
    std::string Libelle;
    std::string Valeur;
    bool FinLigne = false;
};
// The lines: values joined by one blank, each trimmed, the empty ones left out; a labelled
// value is written "label : value"; an end of line adds the line when it is not empty.
std::vector<std::string> LignesCopie(const std::vector<ElementCopie>& Elements);
// The base types whose families are organisations.
bool TypeBaseOrganisation(int TypeBase);
// A person's main data; the family's e-mail stands for a missing own one.
std::vector<std::string> CopiePersonne(const data::TSQLPersonne& Personne, const std::string& EmailFamille,
                                       int TypeBase);
// A family's main data, then with `Personnes` each person's after an empty line, indented.
std::vector<std::string> CopieFamille(const data::TSQLFamille& Famille,
                                      const std::vector<data::TSQLPersonne>* Personnes);

// What the person and family screens share: the table of the user's rows, the edit cycle on it
// and the move of the list to a row.
class ControleurFiche : public session::ControleurEcran {
public:
    static constexpr const char* kRefusEcritureDirecte = "Une fiche s'enregistre par son bouton Valider";

    ControleurFiche(session::IBaseComptable& Base, const foundation::ClassDescriptor& Classe);
    ~ControleurFiche() override;

    data::TQDTable& Table() const { return *table_; }
    TID IDCourant() const;
    FaitsFiche Faits() const;
    ActionsFiche Actions() const { return CalculeActionsFiche(Faits()); }

    bool EnSaisie() const override;
    bool EnInsertion() const override;
    bool Modifie() const override { return modifie_; }
    bool Valide() override { return Valider() > 0; }
    void Annule() override;

    // The row saved through the object, the list read again on it; 0 when it stays in edit.
    TID Valider();
    // Question 103 unless forced; false when the screen stays.
    bool DeConnect(bool Forcee);
    // The list read again from the base, on the row of that ID when it is there.
    void Recharge(TID ID);
    // A new row in the table, when the rights and the state let one be added.
    bool Nouveau();
    // Each answers whether it did its work.
    virtual bool Archiver() = 0;
    virtual bool Effacer() = 0;
    virtual bool Restaurer() = 0;

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override;
    // The object's save of the record; its ID, 0 when the user cancelled.
    virtual TID Enregistre(data::TSQLTableWithPerso& Fiche) = 0;
    virtual std::unique_ptr<data::TSQLTableWithPerso> NouvelleFiche() const = 0;
    virtual bool Verrouillee() const = 0;
    // The current row as the base holds it, with what was typed in the table over it.
    std::unique_ptr<data::TSQLTableWithPerso> FicheCourante() const;
    // A new row in the table, with the values of the object's new record.
    void AjouteLigne();
    TContexteMembres Contexte() const;

private:
    class Suivi;
    const foundation::ClassDescriptor& classe_;
    std::shared_ptr<data::TQDTable> table_;
    std::unique_ptr<Suivi> suivi_;
    bool modifie_ = false;
};

class ControleurPersonne : public ControleurFiche {
public:
    // The question on the label of a family made for a new person, when the reference base's
    // setting "PersonneMessage" does not give it.
    static constexpr const char* kCaptionIntituleFamille = "Nouvelle famille";
    static constexpr const char* kQuestionIntituleFamille = "Intitulé de la famille de cette personne :";

    explicit ControleurPersonne(session::IBaseComptable& Base);
    ~ControleurPersonne() override;

    TGerePersonne& GP() { return *gp_; }
    // The families offered to a person ("ID", "Intitule"), read again after each save.
    data::TQDCustomDataSet& TableFamilleLookup() const { return *familles_; }

    // A new person in the family of the current one.
    bool NouveauMembre();
    bool Archiver() override;
    bool Effacer() override;
    bool Restaurer() override;
    // The family's coordinates into the person being edited.
    void RecopieAdresseFamille();
    std::vector<std::string> Copie() const;
    data::TSQLPersonne Courante() const;

protected:
    TID Enregistre(data::TSQLTableWithPerso& Fiche) override;
    std::unique_ptr<data::TSQLTableWithPerso> NouvelleFiche() const override;
    bool Verrouillee() const override;

private:
    std::unique_ptr<TGerePersonne> gp_;
    std::unique_ptr<data::TQDVue> familles_;
};

class ControleurFamille : public ControleurFiche {
public:
    static constexpr const char* kSirenManquant =
        "Vous devez renseigner le siren de cette fiche\rcar vous avez coché qu'il s'agit d'une "
        "association ou d'une entreprise";

    // The size of the column "sousdossiercompta".
    static constexpr std::size_t kTailleSousDossierCompta = 50;

    explicit ControleurFamille(session::IBaseComptable& Base);
    ~ControleurFamille() override;

    // The persons of the current family, following it.
    data::TQDTable& VuePersonne() const { return *personnes_; }
    bool Archiver() override;
    bool Effacer() override;
    bool Restaurer() override;
    // The persons' "A supprimer" made the family's, after the question, when the box was
    // clicked since the last move.
    bool FCocheASupprimer = false;
    std::vector<std::string> Copie(bool Complet) const;
    data::TSQLFamille Courante() const;
    // "Pas de personne", "Une personne", "n personnes", then " dans la famille" or
    // " dans l'organisation".
    static std::string CaptionPersonnes(int Nombre, int TypeBase);
    // A folder chosen under the customers' root, as the family keeps it: relative to the root,
    // '/' between its parts. Raises for the root itself, a folder outside it, or one too long
    // for the column.
    static std::string SousDossierCompta(const std::string& Racine, const std::string& Choisi);
    // Asks the folder of the family's accounting pieces under the root and writes it.
    void ChoisitSousDossierCompta(const std::string& Racine);

protected:
    TID Enregistre(data::TSQLTableWithPerso& Fiche) override;
    std::unique_ptr<data::TSQLTableWithPerso> NouvelleFiche() const override;
    bool Verrouillee() const override;

private:
    std::unique_ptr<TGereFamille> gf_;
    std::shared_ptr<data::TQDTable> personnes_;
};

} // namespace ardela::members
