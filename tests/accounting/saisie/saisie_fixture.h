#pragma once

// A member base of either kind with its user, one sector, the fiscal year 2024 closed up to
// 31 March, a chart and one person, opened on 2024.
#include "accounting/moteur_de_test.h"
#include "accounting/saisie/choisir_un_compte.h"
#include "accounting/saisie/gere_saisie.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/records_reference.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::accounting::testing {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

constexpr const char* kBase = "membres";
constexpr const char* kCle = "clé de test";
constexpr const char* kSuid = ardela::testing::kTestSuid;

// A person at the account picker: answers the account of that number (none: cancels) and keeps
// the numbers each call offered, in their order.
class ChoixCompteScripte : public IChoisirUnCompte {
public:
    std::optional<TCompteChoisi> ChoisiUnCompte(session::IBaseComptable& /*ABase*/,
                                                data::TQDCustomDataSet& Source) override
    {
        auto& offerts = Offerts.emplace_back();
        std::optional<TCompteChoisi> choix;
        const auto marque = Source.GetBookmark();
        for (Source.First(); !Source.Eof(); Source.Next()) {
            offerts.push_back(Source.FieldValue("Numero").ToText());
            if (Reponse && offerts.back() == *Reponse) {
                choix = TCompteChoisi{offerts.back(), Source.FieldValue("Intitule").ToTextOr("")};
            }
        }
        Source.GotoBookmark(marque);
        return choix;
    }

    std::optional<std::string> Reponse;
    std::vector<std::vector<std::string>> Offerts;
};

// A member base with its user, one sector, the fiscal year 2024 closed up to 31 March, a chart
// (receipts 706, donations 754 giving tax receipts, dues 756 nominative, bank 512, cash 530)
// and one person; opened on 2024. Over HTTP the stand-in's handlers write the ledger lines of simple
// entries.
class Saisies : public ::testing::Test {
protected:
    explicit Saisies(bool http = false, std::int64_t typeBase = -1)
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        moteur_->achats = folder_.str() + "/Achats/";
        session::TBase::SetMoteurComptable(moteur_);
        std::string chemin;
        if (http) {
            standin_ = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(kBase));
            std::ofstream(standin_->folder.path() / "standin.json")
                << nlohmann::json{{"SignatureKey", kCle}}.dump();
            session_.Protocol = data::TProtocol::SynopseHTTP;
            session_.HostName = "127.0.0.1";
            session_.Port = standin_->port;
            session_.User = "alice";
            session_.Password = "secret";
            chemin = (standin_->folder.path() / (std::string(kBase) + ".s3db")).string();
        } else {
            session_.Protocol = data::TProtocol::SynopseLocal;
            session_.SetCheminBase(folder_.str());
            session_.User = "rose";
            chemin = session_.RealBaseName(kBase);
        }
        seed_ = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela(kBase));
        seed_->CreateMissingTables();
        // what the entries need of the server: reading, adding and changing them; their documents
        // print the clients' families, which the file right reads
        ardela::testing::AddMemberBaseUser(
            *seed_, session_.User,
            {.Fichier = {data::TDroitFichier::dfLecture},
             .Compta = {data::TDroitCompta::dcLecture, data::TDroitCompta::dcAjout,
                        data::TDroitCompta::dcEdition}});
        ardela::testing::AddDefaultFiscalYear(*seed_, 2024, [](data::TSQLExercices& exercice) {
            exercice.DateFinPeriodeCloture = EncodeDate(2024, 3, 31);
        });
        Compte("706000");
        Compte("754000", false, true);
        Compte("756000", true);
        Compte("512000");
        Compte("530000");
        if (typeBase >= 0) {
            data::TSQLConfig config;
            config.Name = "Base.TypeBase";
            config.ValueData.Document() = typeBase;
            seed_->Add(config);
        }
        data::TSQLPersonne personne;
        personne.Nom = "Martin";
        personne.Prenom = "Anne";
        personne.Infocompte = "ancienne";
        personne_ = seed_->Add(personne);
        base_ = std::make_unique<session::TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(2024, 1, false, nullptr);
        base_->ChargeInfo();
    }
    ~Saisies() override
    {
        base_.reset();
        standin_.reset();
        session::TBase::SetMoteurComptable(nullptr);
        data::testing::ResetProcessState();
    }

    void Compte(const std::string& numero, bool nominatif = false, bool cerfa = false)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        compte.Nominatif = nominatif;
        compte.Cerfa = cerfa;
        seed_->Add(compte);
    }
    // A new receipt of the engine's kind, valid as it stands: the caller spoils it.
    void Recette(TGereSaisie& gere, const std::string& compte = "706000")
    {
        gere.InitNouvelleSaisie(nullptr, 0, true);
        auto& table = gere.TableSaisie();
        table.SetFieldValue("Libelle", Value("Quête"));
        table.SetFieldValue("CodeArticle", Value(compte));
        table.SetFieldValue("ModePaiement", Value("512000"));
        table.SetFieldValue("DateOperation", Value(foundation::EncodeDateTime(2024, 5, 2, 10, 30, 0, 0)));
        table.SetFieldValue("Montant", Value(Money::FromCents(1250)));
    }
    std::int64_t Nombre(const std::string& sql) { return seed_->OneFieldValue(sql)->ToInt64(); }
    // An internal account that the reference base links to an official one for the base's type.
    void LienInterne(const std::string& officiel, const std::string& interne, const std::string& intitule)
    {
        auto& reference = *base_->ConnexionBaseParametrage().RestClient();
        session::TSQLLienCompteInterne lien;
        lien.NumeroPlanOfficiel = officiel;
        lien.NumeroPlanInterne = interne;
        lien.IdTypeBase = base_->TypeBaseNum();
        reference.Add(lien);
        session::TSQLPlanInterne compte;
        compte.Numero = interne;
        compte.Intitule = intitule;
        reference.Add(compte);
    }

    ardela::testing::TempFolder folder_;
    std::shared_ptr<MoteurDeTest> moteur_ = std::make_shared<MoteurDeTest>();
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<session::TBase> base_;
    data::TID personne_ = 0;
    ardela::testing::ScriptedInteraction interaction_;
};

} // namespace ardela::accounting::testing
