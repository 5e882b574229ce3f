/*
 * Maps the rights a user holds in a sector to table columns, and resets, fills or merges the four
 * sets of rights in memory before the record is filtered on write.
 */
#include "data/model/sql_droits_secteur.h"

#include "data/model/records_member_base.h"
#include "data/stores/util_synopse.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLDroitsSecteur)
{
    using C = TSQLDroitsSecteur;
    c.Add("SUIDUtilisateurBase", &C::SUIDUtilisateurBase);
    c.Add("Secteur", &C::Secteur);
    c.Add("DroitsFichier", &C::DroitsFichier);
    c.Add("DroitsCompta", &C::DroitsCompta);
    c.Add("DroitsAdmin", &C::DroitsAdmin);
    c.Add("DroitsSpecifique", &C::DroitsSpecifique);
    c.Add("version", &C::version);
}

// Drops the sector along with the rights but keeps SUIDUtilisateurBase and version, so the sector
// must be set again before reuse.
void TSQLDroitsSecteur::Clear()
{
    DroitsFichier = {};
    DroitsCompta = {};
    DroitsAdmin = {};
    DroitsSpecifique = {};
    Secteur = {};
}

void TSQLDroitsSecteur::InitToutDroit()
{
    DroitsFichier = TDroitsFichier::All();
    DroitsCompta = TDroitsCompta::All();
    DroitsAdmin = TDroitsAdmin::All();
    DroitsSpecifique = TDroitsSpecifique::All();
}

// A union per set: rights are gained, never removed, and this record keeps its own user and
// sector.
void TSQLDroitsSecteur::AddDroits(const TSQLDroitsSecteur& other)
{
    DroitsFichier = DroitsFichier | other.DroitsFichier;
    DroitsCompta = DroitsCompta | other.DroitsCompta;
    DroitsAdmin = DroitsAdmin | other.DroitsAdmin;
    DroitsSpecifique = DroitsSpecifique | other.DroitsSpecifique;
}

void TSQLDroitsSecteur::ComputeFieldsBeforeWrite(TSQLRest& rest)
{
    // Runs first so that the filters below work on the values the base class leaves.
    TSQLArDeLaRecord::ComputeFieldsBeforeWrite(rest);
    std::string erreur;
    FiltreValideRecord(*this, true, erreur);
}

} // namespace ardela::data
