/*
 * Opens a real TBase on a temporary member base while a recording engine takes the place of the
 * accounting engine. The fixture prepares the session, then the base with its user and fiscal
 * years, and registers the engine on TBase, where it serves the bases a test opens. A test sets
 * the answers in moteur_, writes rows through seed_ and calls Ouvre, which loads the context and
 * the information, so configuration rows must be there before it. What the base asked is then read
 * from the engine's lists. Teardown closes the bases before it removes what they rely on.
 */
#pragma once

// A local member base with its user, one sector and the fiscal years 2024 and 2025, opened on
// 2024, and an accounting engine that records what the open base asks of it.
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/base/moteur_comptable.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ardela::session::testing {

constexpr const char* kBase = "membres";
constexpr const char* kSuid = "2C0FFEE000000001";

// Answers as the test sets it and keeps what it was asked.
class MoteurEnregistreur : public IMoteurComptable {
public:
    // The answer does not depend on NumCpt: both outputs are overwritten with the preset values at
    // each call. A perso of -1, the initial value, stands for an account without a personal
    // number.
    void DecodeCompteOfficiel(data::TSQLRest&, TContexteComptableCustom&, bool UseRef, std::int64_t& Perso,
                              std::string& Officiel, const std::string& NumCpt) override
    {
        useRef.push_back(UseRef);
        decodes.push_back(NumCpt);
        Officiel = officiel;
        Perso = perso;
    }
    // Records the fiscal year and builds nothing, so the user's charts stay empty until a test
    // adds rows itself.
    void PrepareAllPlans(IBaseComptable&, TContexteComptableCustom& Contexte, bool,
                         foundation::TProgress*) override
    {
        plansPrepares.push_back(Contexte.GetExerciceID());
    }
    // Returns an empty table and not null, so a caller can read it without a special case. The two
    // lists grow together: entry i of balances and entry i of comptable belong to the same call.
    std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(IBaseComptable&,
                                                       const std::string& RacinePlanComptable,
                                                       foundation::TProgress*,
                                                       bool IsUtilisateurComptable) override
    {
        balances.push_back(RacinePlanComptable);
        comptable.push_back(IsUtilisateurComptable);
        return std::make_unique<data::TQDMemoryTable>();
    }
    // Shares champs with GetValuePO, so the list holds the fields of both in the order of the
    // calls.
    foundation::Money GetValuePI(data::TSQLRest&, const std::string& FieldName, TContexteComptableCustom&,
                                 const std::string&) override
    {
        champs.push_back(FieldName);
        return {};
    }
    // Only this method adds to plansOfficiels, so its indexes differ from those of champs once
    // both methods are used. After one GetValuePI and one GetValuePO, champs has two entries and
    // plansOfficiels one, the chart class of the second call.
    foundation::Money GetValuePO(data::TSQLRest&, const std::string& FieldName,
                                 TContexteComptableCustom& Contexte, const std::string&) override
    {
        champs.push_back(FieldName);
        plansOfficiels.push_back(Contexte.PlanComptableOfficiel());
        return {};
    }
    TID EnregistreParam(data::TSQLRest& Rest, foundation::TTypeGeneration, foundation::TGEOption, bool,
                        const std::string&, TID IDUtilisateur, foundation::TDateTime DateFin,
                        foundation::TDateTime DateDebut, int Exercice,
                        foundation::TPeriodeGeneration) override
    {
        // one request per user and fiscal year, as the engine keeps them
        for (const auto& ancienne : Rest.RetrieveList(data::TSQLParametreGeneration::StaticClass(),
                                                      "Utilisateur=?", {IDUtilisateur})) {
            Rest.Delete(data::TSQLParametreGeneration::StaticClass(), ancienne->ID);
        }
        // The dates and the fiscal year are stored as given, while the sector is fixed at 1, the
        // one that Ouvre selects. The request is really written to the database, so the returned
        // ID can be read back.
        data::TSQLParametreGeneration generation;
        generation.Exercice.value = Exercice;
        generation.Utilisateur.value = IDUtilisateur;
        generation.Secteur.value = 1;
        generation.DateDebut = DateDebut;
        generation.DateFin = DateFin;
        generation.MessageComplet = "Données générées";
        return Rest.Add(generation);
    }
    // Answers neWarning whatever the request, so the caller's handling of a warning is what runs.
    // Only the ID is kept.
    foundation::TNiveauErreur Execute(data::TSQLRest&, TID ID, const session::TAttenteGeneration&) override
    {
        executes.push_back(ID);
        return foundation::TNiveauErreur::neWarning;
    }
    // A marker, not SQL: request 7 with the prefix "e." gives "(demande 7 e.)". It can be looked
    // for in a longer clause but cannot be run.
    std::string GetEcritureWhere(data::TSQLRest&, TID ID, const std::string& Prefix) override
    {
        return "(demande " + std::to_string(ID) + " " + Prefix + ")";
    }
    // The model's internal chart is the one account "60", copied for each sector and user.
    void CreateFromBaseParametrage(IBaseComptable&, TID Exercice, const std::vector<TID>& ListeSecteur,
                                   const std::vector<TID>& ListeUtilisateur, data::TSQLBatch& Batch,
                                   foundation::TProgress*) override
    {
        // Recorded before the flag is tested, so the call is seen even when modeleInterne is false
        // and no row is made.
        creations.push_back({Exercice, ListeSecteur, ListeUtilisateur});
        if (!modeleInterne) {
            return;
        }
        data::TSQLPlanComptableInterne plan;
        plan.Numero = "60";
        plan.Intitule = "Achats";
        plan.Exercice.value = Exercice;
        // The rows go into the caller's batch and reach the database only when that batch is sent.
        // Two sectors and three users give one model row and six copies; if either list is empty,
        // only the model row is added.
        Batch.Add(plan);
        for (const TID secteur : ListeSecteur) {
            for (const TID utilisateur : ListeUtilisateur) {
                data::TSQLPlanComptableInterneUser copie;
                copie.Numero = "60";
                copie.Intitule = "Achats";
                copie.Exercice.value = Exercice;
                copie.Secteur.value = secteur;
                copie.Utilisateur.value = utilisateur;
                Batch.Add(copie);
            }
        }
    }
    // Hands out no plan manager, so a test that needs one must use another engine.
    std::unique_ptr<IGestionPlanServerEx> GestionPlanServerEx(IBaseComptable&) override { return nullptr; }
    std::string AddCompte(IBaseComptable&, foundation::TPlanAnalytiques) override { return "1001"; }
    // The folder names are simply appended, so racine must end with a slash. With ".../Pieces/"
    // the invoices go to ".../Pieces/Factures/".
    std::string getFactureRacine(IBaseComptable&) override { return racine + "Factures/"; }
    std::string getAchatRacine(IBaseComptable&) override { return racine + "Achats/"; }
    std::string getDevisRacine(IBaseComptable&) override { return racine + "Devis/"; }
    std::string getClientRacine(IBaseComptable&) override { return racine + "Clients/"; }
    // The source folder is held once for the engine and not per base, since the base argument is
    // ignored. Two bases opened in one test share it.
    std::string getCheminSourcePiece(IBaseComptable&) override { return source; }
    void setCheminSourcePiece(IBaseComptable&, const std::string& Folder) override { source = Folder; }

    std::string officiel;
    std::int64_t perso = -1;
    std::string racine;
    std::string source;
    std::vector<bool> useRef;
    std::vector<std::string> decodes;
    std::vector<TID> plansPrepares;
    std::vector<std::string> balances;
    std::vector<bool> comptable;
    std::vector<std::string> champs;
    // Pointers to class descriptors that the engine does not own; a test compares them by
    // identity.
    std::vector<const foundation::ClassDescriptor*> plansOfficiels;
    std::vector<TID> executes;
    struct Creation {
        TID exercice;
        std::vector<TID> secteurs;
        std::vector<TID> utilisateurs;
    };
    std::vector<Creation> creations;
    // Set it to false before the call to act as a base without an internal chart model.
    bool modeleInterne = true;
};

class BaseComptable : public ::testing::Test {
protected:
    // On the HTTP kind the base is one of the stand-in's, reached as its user "alice".
    explicit BaseComptable(bool http = false)
    {
        server::RegisterServerLayer();
        // The same key text is passed to PrepareSessionMembre below; change the two together.
        data::SetSignatureSettings({"clé de test"});
        // TBase keeps the engine for the whole process, while the fixture holds a second reference
        // to preset answers and read the lists. It is registered before a base can be opened.
        TBase::SetMoteurComptable(moteur_);
        moteur_->racine = folder_.str() + "/Pieces/";
        const std::string chemin =
            testing::PrepareSessionMembre(http, kBase, "clé de test", folder_, standin_, session_);
        // A direct handle on the base's storage. Tests use it to add rows and check them without
        // going through the session.
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        // Needs session_.User, so it must follow PrepareSessionMembre. The user gets the read
        // right in accounting.
        ardela::testing::AddMemberBaseUser(
            *seed_, session_.User, {.Compta = data::TDroitsCompta{data::TDroitCompta::dcLecture}}, kSuid);
        for (const int annee : {2024, 2025}) {
            ardela::testing::AddDefaultFiscalYear(
                *seed_, annee, [](data::TSQLExercices& exercice) { exercice.AchatRacine = "Achats"; });
        }
    }
    ~BaseComptable() override
    {
        bases_.clear();
        standin_.reset();
        // The static reference would otherwise keep this engine in use for the tests that run
        // next.
        TBase::SetMoteurComptable(nullptr);
        data::testing::ResetProcessState();
    }

    // A new open base on the fiscal year 2024 and sector 1, with its information loaded.
    TBase& Ouvre()
    {
        // Each call makes a further base on the same data, and the earlier ones stay open until
        // teardown. The returned reference remains valid when bases_ grows, because the vector
        // moves the pointers and not the bases.
        auto base = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base->ContexteUtilisateur().SetMembreAssistance({});
        base->MetAJourContexteAndCo(2024, 1, false, nullptr);
        base->ChargeInfo();
        bases_.push_back(std::move(base));
        return *bases_.back();
    }
    // Adds a row and replaces none, so a test that changes the type must first delete the old one.
    // Ouvre must come afterwards for the new base to read it.
    void TypeBase(std::int64_t type)
    {
        data::TSQLConfig config;
        config.Name = "Base.TypeBase";
        config.ValueData.Document() = type;
        seed_->Add(config);
    }
    // Writes straight to the chart without looking for an existing row, and returns the new row's
    // ID. Accounts are terminal unless the caller says otherwise.
    TID CompteOfficiel(const std::string& numero, int exercice, bool terminal = true)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = exercice;
        compte.CompteTerminal = terminal;
        return seed_->Add(compte);
    }

    // Declared first and so destroyed last, after seed_ and the other members that may still have
    // files open in the folder.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    std::shared_ptr<MoteurEnregistreur> moteur_ = std::make_shared<MoteurEnregistreur>();
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::vector<std::unique_ptr<TBase>> bases_;
};

} // namespace ardela::session::testing
