#include "server/dispatch/server_store.h"

#include "server/registry/connectee.h"
#include "session/services/record_a_traiter.h"

namespace ardela::server {

ARDELA_DEFINE_PERSISTENT(TSQLTentativeConnexion)
{
    c.Add("LogonName", &TSQLTentativeConnexion::LogonName);
    c.Add("Nombre", &TSQLTentativeConnexion::Nombre);
    c.Add("Derniere", &TSQLTentativeConnexion::Derniere);
}

ARDELA_DEFINE_PERSISTENT(TSQLIdentifiant)
{
    c.Add("LogonName", &TSQLIdentifiant::LogonName);
    c.Add("Verificateur", &TSQLIdentifiant::Verificateur);
}

ARDELA_DEFINE_PERSISTENT(TSQLCodeSecours)
{
    c.Add("LogonName", &TSQLCodeSecours::LogonName);
    c.Add("Verificateur", &TSQLCodeSecours::Verificateur);
}

ARDELA_DEFINE_PERSISTENT(TSQLLogMajArDeLa)
{
    c.Add("SUIDClient", &TSQLLogMajArDeLa::SUIDClient);
    c.Add("Value", &TSQLLogMajArDeLa::Value);
}

ARDELA_DEFINE_PERSISTENT(TSQLStatEnvoiMailing)
{
    c.Add("Envoye", &TSQLStatEnvoiMailing::Envoye);
    c.Add("SUIDBase", &TSQLStatEnvoiMailing::SUIDBase);
    c.Add("Domaine", &TSQLStatEnvoiMailing::Domaine);
    c.Add("IDMailingContact", &TSQLStatEnvoiMailing::IDMailingContact);
    c.Add("DureeAttente", &TSQLStatEnvoiMailing::DureeAttente);
}

ARDELA_DEFINE_PERSISTENT(TSQLProprietaireMail)
{
    c.Add("Racine", &TSQLProprietaireMail::Racine);
    c.Add("NomTable", &TSQLProprietaireMail::NomTable);
    c.Add("IDLigne", &TSQLProprietaireMail::IDLigne);
    c.Add("Proprietaire", &TSQLProprietaireMail::Proprietaire);
}

std::unique_ptr<data::TSQLRestLocal> OuvreStoreServeur(const std::filesystem::path& dossier)
{
    static const auto model = std::make_shared<const data::TSQLModel>(
        std::vector<const data::ClassDescriptor*>{
            &session::TSQLATraiter::StaticClass(), &session::TSQLReponseQuestion::StaticClass(),
            &TSQLLogMajArDeLa::StaticClass(), &TSQLTentativeConnexion::StaticClass(),
            &TSQLConnectee::StaticClass(), &TSQLIdentifiant::StaticClass(),
            &TSQLProprietaireMail::StaticClass(), &TSQLCodeSecours::StaticClass(),
            &TSQLStatEnvoiMailing::StaticClass()},
        "root");
    const auto folder = dossier / "Serveur";
    std::filesystem::create_directories(folder);
    auto store = std::make_unique<data::TSQLRestLocal>((folder / "Serveur.s3db").string(), model);
    store->CreateMissingTables();
    return store;
}

} // namespace ardela::server
