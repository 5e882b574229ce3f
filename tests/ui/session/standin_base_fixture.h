#pragma once

// A small member base served by a stand-in, for the tests of the program's windows that need a
// base of their own rather than the demonstration base.

#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/login/base_manager.h"
#include "session/login/server_list.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/setting_base.h"
#include "standin_server.h"
#include "standin_users.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <tuple>

namespace ardela::ui::login_steps {

// A stand-in whose directory lets one user use the base "paroisse" ("Paroisse du Lys") of her
// structure, beside a base of another structure; the base has the sectors 1 and "Nord", the
// fiscal year 2024, its type 1, every right for her on both sectors; the server has its
// reference base.
class ParoisseSurStandin {
public:
    static constexpr const char* kCle = "clé de signature des essais";
    static constexpr const char* kTitre = "Paroisse du Lys";

    ParoisseSurStandin(const std::string& logon, const std::string& password)
    {
        data::SetSignatureSettings({kCle});
        std::ofstream(folder.path() / "standin.json") << nlohmann::json{{"SignatureKey", kCle}}.dump();
        standin::StandinUsers(folder.path()).Add(logon, password);
        {
            data::TSQLRestLocal annuaire((folder.path() / "root.s3db").string(),
                                         data::CreateDirectoryModel("root"));
            annuaire.CreateMissingTables();
            data::TSQLStructure structure;
            structure.Nom = "Paroisse";
            annuaire.Add(structure);
            data::TSQLGroupe groupe;
            groupe.IDStructure.value = structure.ID;
            annuaire.Add(groupe);
            data::TSQLUtilisateur utilisateur;
            utilisateur.LogonName = logon;
            utilisateur.IsActive = true;
            utilisateur.DateDernierChangementMdp = foundation::Now();
            annuaire.Add(utilisateur);
            suid = utilisateur.SUID;
            data::TSQLUtilisateur_groupe membre;
            membre.IDUtilisateur.value = utilisateur.ID;
            membre.IDGroupe.value = groupe.ID;
            annuaire.Add(membre);
            for (const auto& [titre, dbName, idStructure] : {std::tuple{kTitre, "paroisse", structure.ID},
                                                             std::tuple{"Autre", "autre", data::TID(99)}}) {
                data::TSQLBase base;
                base.IDStructure.value = idStructure;
                base.Titre = titre;
                base.DBName = dbName;
                annuaire.Add(base);
            }
        }
        const auto paroisse =
            ardela::testing::CreateMemberBase((folder.path() / "paroisse.s3db").string(), "paroisse");
        auto& base = *paroisse;
        data::TSQLSecteur::InitializeTable(base);
        ardela::testing::AddUser(base, logon, suid);
        const data::TID nord = ardela::testing::AddSector(base, "Nord");
        for (const data::TID secteur : {data::TID(1), nord}) {
            data::TSQLDroitsSecteur droits;
            droits.SUIDUtilisateurBase = suid;
            droits.Secteur.value = secteur;
            droits.InitToutDroit();
            base.Add(droits);
        }
        exercice = ardela::testing::AddDefaultFiscalYear(base, 2024);
        data::THmacSignatureService signer(kCle);
        data::TSQLConfig::SetValeur(base, signer, "Base.TypeBase", 0, 0, "", "",
                                    foundation::Value(std::int64_t{1}));
        // the server's reference base, made here on the main thread: made by the stand-in on
        // first use, its progress window would be driven from the server's thread
        session::CreeBaseParametrage((folder.path() / "BP.s3db").string(),
                                     session::DossierDonneesReference());
        port = server.Start();
    }
    ~ParoisseSurStandin()
    {
        // the directory's link goes first: the server would wait for it
        session::LibereGestionnaires();
        server.Stop();
    }
    ParoisseSurStandin(const ParoisseSurStandin&) = delete;
    ParoisseSurStandin& operator=(const ParoisseSurStandin&) = delete;

    // A server list in that file whose last server is the stand-in, with the logon, and its
    // password when one is given.
    void EcritListe(const std::string& fichier, const std::string& logon,
                    const std::string& password = {}) const
    {
        session::TServerList list;
        auto& login = list.Add("Stand-in", "http://127.0.0.1:" + std::to_string(port)).AddLogins(logon);
        login.Password = password;
        list.LastServer = "Stand-in";
        list.SaveToJSON(fichier);
    }

    ardela::testing::TempFolder folder;
    standin::StandinServer server{folder.path()};
    std::string suid;
    data::TID exercice = 0;
    int port = 0;
};

} // namespace ardela::ui::login_steps
