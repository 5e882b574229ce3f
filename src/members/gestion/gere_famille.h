#pragma once

// The rules of a family: its save, which carries its address to the persons that use it, its
// archive, restore and delete together with all its persons.

#include "members/gestion/gere_personne.h"

#include <utility>

namespace ardela::members {

class TGereFamille {
public:
    // Recomputes the retention status and the member count of every family.
    explicit TGereFamille(TContexteMembres Contexte);

    bool ActiveTestDoublon = true;

    data::TSQLFamille Nouveau() const;
    // Checks, completes and saves the family; an edited family's address goes to the persons
    // that use it. One transaction. Its ID, or 0 when the user cancelled the insert.
    TID Valider(data::TSQLFamille& Famille);
    // Archives the family and all its persons when the user confirms; false when nothing was done.
    bool ArchiveCourant(data::TSQLFamille& Famille);
    void DesarchiveCourant(data::TSQLFamille& Famille);
    // Deletes the family and all its persons with what goes with them; all or nothing.
    bool EffaceCourant(const data::TSQLFamille& Famille);
    // Moves the family and its persons to the sector.
    void ChangeFamilleCouranteDeSecteur(data::TSQLFamille& Famille, TID NewIdSecteur);

    // A family made from column values (the names the table lacks are ignored); 0 when the
    // duplicate question cancelled it.
    static TID AjouteFamille(const TContexteMembres& Contexte, const TValeursChamps& Champ,
                             bool aActiveTestDoublon);
    static bool ExisteCerfaNonValide(data::TSQLRest& Rest, TID ID);
    static void MetAjour_NombreMembre(data::TQDConnection& Connection);
    // Deletes the family row with its error-log entries and its receipts of no number, each
    // recorded; its numbered receipts are kept without it. The caller holds the transaction.
    static void EffaceFamille(const TContexteMembres& Contexte, const data::TSQLFamille& Famille);

private:
    // The instance that adds one family from code: no whole-base recompute.
    struct TAjoutSeul {};
    TGereFamille(TContexteMembres Contexte, TAjoutSeul) : contexte_(std::move(Contexte)) {}
    // The family and all its persons archived or restored together, or none.
    void EcritArchive(data::TSQLFamille& Famille, bool Archive);

    TContexteMembres contexte_;
};

} // namespace ardela::members
