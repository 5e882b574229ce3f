/*
 * Keeps the staff table's mapping and answers whether a mail address belongs to the support team.
 * SetReglages stores one process-wide set of settings, which the membership test reads. That test
 * first compares the address with the configured domain locally, and asks the central server only
 * for an address that passes.
 */
#include "session/services/record_proprietaire.h"

#include "data/stores/sql_rest_http.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <algorithm>

namespace ardela::session {

ARDELA_DEFINE_PERSISTENT(TSQLProprietaire)
{
    using C = TSQLProprietaire;
    c.Add("Nom", &C::Nom);
    c.Add("Prenom", &C::Prenom);
    c.Add("Courriel", &C::Courriel);
    c.Add("Signature", &C::Signature);
    c.Add("IsArchive", &C::IsArchive);
    c.Add("IsMembreAssistance", &C::IsMembreAssistance);
    c.Add("IsMembreDeveloppeur", &C::IsMembreDeveloppeur);
}

namespace {

TReglagesAssistance& ReglagesCourants()
{
    static TReglagesAssistance reglages;
    return reglages;
}

} // namespace

void TSQLProprietaire::SetReglages(TReglagesAssistance reglages)
{
    // The domain is folded to lower case once here, because the membership test compares it with a
    // lower-cased address.
    reglages.domaineCourriel = foundation::Minuscule(std::move(reglages.domaineCourriel));
    ReglagesCourants() = std::move(reglages);
}

const TReglagesAssistance& TSQLProprietaire::Reglages()
{
    return ReglagesCourants();
}

std::shared_ptr<const data::TSQLModel> TSQLProprietaire::Model()
{
    // Built at the first call, then shared by the clients that each membership test creates.
    static const auto model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{&TSQLProprietaire::StaticClass()}, "ticket");
    return model;
}

bool TSQLProprietaire::_IsMembreAssistance(const std::string& Courriel)
{
    const TReglagesAssistance& reglages = Reglages();
    const std::string courriel = foundation::Minuscule(Courriel);
    // With the domain "maker.fr" the suffix is "@maker.fr", 9 characters. An address of 9
    // characters or fewer has nothing before the "@" and is refused.
    const std::string suffixe = "@" + reglages.domaineCourriel;
    // the whole domain, at the end: "x@domain.evil" and "x@evil-domain" are outsiders
    if (reglages.domaineCourriel.empty() || courriel.size() <= suffixe.size() ||
        !courriel.ends_with(suffixe)) {
        return false;
    }
    data::TSQLRestHttp client(Model(), reglages.hote, reglages.port, true);
    if (!client.SynchronizeServerTime()) {
        throw foundation::Error("Erreur: ServerTimeStampSynchronize en connectant Pelix.");
    }
    // bound and compared as a whole: a "%" or "_" of the address matches nothing else
    TSQLProprietaire staff;
    if (!client.Retrieve("Courriel=?", {courriel}, staff)) {
        return false;
    }
    // A staff row alone is not enough: an archived member, or one outside the support team, gets
    // false.
    return !staff.IsArchive && staff.IsMembreAssistance;
}

data::TID TSQLProprietaire::GetIDFromPrenom(data::TSQLRest& Rest, const std::string& Prenom)
{
    TSQLProprietaire staff;
    if (Rest.Retrieve("Prenom=?", {Prenom}, staff)) {
        return staff.ID;
    }
    TSQLProprietaire added;
    // Only the first name is filled; the other fields of the new row keep their defaults.
    added.Prenom = Prenom;
    return Rest.Add(added);
}

} // namespace ardela::session
