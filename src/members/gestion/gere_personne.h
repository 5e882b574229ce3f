#pragma once

// The rules of a person: its save with the family made for it, its archive, restore and
// delete with their questions, and the retention status of the persons.

#include "data/model/records_member_base.h"
#include "foundation/core/value.h"
#include "members/gestion/contexte_membres.h"

#include <string>
#include <utility>
#include <vector>

namespace ardela::members {

enum class TGerePersonneSupprime { gpsAnnuler, gpsArchiver, gpsSupprimer };

// A column name and the value to give it.
using TValeursChamps = std::vector<std::pair<std::string, foundation::Value>>;

class EGereMembre : public foundation::Error {
public:
    using Error::Error;
};

class TGerePersonne {
public:
    // Recomputes the retention status of every person.
    explicit TGerePersonne(TContexteMembres Contexte);

    bool PoserQuestionIntituleFamille = true;
    bool ActiveTestDoublon = true;

    // A new person of the current sector, in France, using the family address.
    data::TSQLPersonne Nouveau() const;
    // Checks, completes and saves the person, with a family made for it when it has none; all
    // in one transaction. Answers its ID, or 0 when the user cancelled (nothing written).
    TID Valider(data::TSQLPersonne& Personne);
    TGerePersonneSupprime ArchiveCourant(data::TSQLPersonne& Personne);
    // False when the person's family is archived (the user is told) or the user may not.
    bool DesarchiveCourant(data::TSQLPersonne& Personne);
    // Deletes the person with its acts and links, and its family when it was alone in it and
    // the user agrees; all or nothing.
    TGerePersonneSupprime EffaceCourant(const data::TSQLPersonne& Personne);

    // The person has an entry not yet carried into a tax receipt.
    static bool ExisteCerfaNonValide(data::TSQLRest& Rest, TID ID);
    // 1 for a man's title, 2 for a woman's, -1 otherwise.
    static int Titre2Genre(const std::string& Titre);
    // Gives the columns their values in every person of the where clause, each re-signed and
    // audited.
    static void MetAJour(const TContexteMembres& Contexte, const std::string& Where,
                         const std::vector<foundation::Value>& Parametres, const TValeursChamps& Champ);
    // Deletes a person with its acts, links, inscriptions, presences, error-log entries and the
    // donation rows of no numbered receipt, each recorded; the caller holds the transaction.
    static void EffacePersonne(const TContexteMembres& Contexte, const data::TSQLPersonne& Personne);
    // Deletes the donation rows (lines or receipts) of `Table` whose `Colonne` is `ID`, each
    // recorded; those of a numbered receipt, which must be kept, lose only that reference.
    static void EffaceDons(const TContexteMembres& Contexte, const foundation::ClassDescriptor& Table,
                           const std::string& Colonne, TID ID);
    // Sets or clears the row's archive flag, its modification time and end of retention, and
    // records it.
    static void EcritArchive(const TContexteMembres& Contexte, data::TSQLTableWithPerso& Fiche, bool Archive);
    // The end of retention and status a save gives the row, from the modification time.
    static void DateConservation(const TContexteMembres& Contexte, data::TSQLTableWithPerso& Fiche);

private:
    // Asks the label and makes the family; 0 when the user cancelled.
    TID CreeFamille(data::TSQLPersonne& Personne);
    std::int64_t PersonnesDeLaFamille(TID Famille) const;

    TContexteMembres contexte_;
};

} // namespace ardela::members
