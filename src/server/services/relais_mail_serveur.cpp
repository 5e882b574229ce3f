/*
 * Keeps, in the store it is given, one record per mail row that tells who wrote it, and refuses
 * header fields that would break a line. Base root, table name and row ID together find that
 * record, for noting the writer as for testing him later. The header check touches no store and
 * reports a refusal by throwing.
 */
#include "server/services/relais_mail_serveur.h"

#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "session/mail/relais_mail.h"

namespace ardela::server {

namespace {

std::optional<TSQLProprietaireMail> Ligne(data::TSQLRestLocal& store, const std::string& racine,
                                          const std::string& table, data::TID id)
{
    TSQLProprietaireMail ligne;
    if (!store.Retrieve("Racine=? AND NomTable=? AND IDLigne=?",
                        {foundation::Value(racine), foundation::Value(table), foundation::Value(id)},
                        ligne)) {
        return std::nullopt;
    }
    return ligne;
}

} // namespace

void NoteProprietaireMail(data::TSQLRestLocal& store, const std::string& racine, const std::string& table,
                          data::TID id, const std::string& proprietaire)
{
    // A unique index covers the three key columns, so a row ID that comes back must overwrite its
    // record's writer; a second Add would collide.
    if (auto ligne = Ligne(store, racine, table, id)) {
        ligne->Proprietaire = proprietaire;
        store.Update(*ligne, {"Proprietaire"});
        return;
    }
    TSQLProprietaireMail ligne;
    ligne.Racine = racine;
    ligne.NomTable = table;
    ligne.IDLigne = id;
    ligne.Proprietaire = proprietaire;
    store.Add(ligne);
}

bool EstProprietaireMail(data::TSQLRestLocal& store, const std::string& racine, const std::string& table,
                         data::TID id, const std::string& proprietaire)
{
    const auto ligne = Ligne(store, racine, table, id);
    // Without a record the answer is false, even for an empty name.
    return ligne && ligne->Proprietaire == proprietaire;
}

void VerifieEnTeteMail(const std::string& champ, const std::string& valeur)
{
    // A lone CR or LF is enough: "Bonjour\nBcc: x" is refused.
    if (valeur.find_first_of("\r\n") != std::string::npos) {
        throw ERequeteService("Le champ " + champ +
                              " du mail contient un saut de ligne, refusé dans un en-tête");
    }
}

void VerifieEnTetesMail(const session::TSQLMail& mail)
{
    VerifieEnTeteMail("Emetteur", mail.Emetteur);
    VerifieEnTeteMail("Destinataires", mail.Destinataires);
    VerifieEnTeteMail("DestinatairesCC", mail.DestinatairesCC);
    VerifieEnTeteMail("DestinatairesCCB", mail.DestinatairesCCB);
    VerifieEnTeteMail("Titre", mail.Titre);
}

} // namespace ardela::server
