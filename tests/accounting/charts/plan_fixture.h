/*
 * Shared set-up for the chart tests: a store on disk in a temporary folder, helpers that add rows
 * to it, and a chart server built over that same store. A test first fills the store through the
 * helpers, then calls the server, then reads back the rows of one user and sector. The chart
 * helpers and the read-back both work in the year kExercice, so a row of another year has to be
 * added by hand.
 */
#pragma once

// A member base with its users, sectors and rights, an official and an internal chart of 2024,
// and the chart server over it with a signer.
#include "accounting/charts/gestion_plan_server.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/contexts/contexte_comptable.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ardela::accounting::testing {

constexpr data::TID kExercice = 2024;

class PlanFixture : public ::testing::Test {
protected:
    // The store path comes from folder_, so folder_ must stay declared before rest_: members are
    // built in declaration order, not in the order of this list.
    PlanFixture() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }
    // The body runs before the members are destroyed, so the process state is reset while the
    // server and the store still exist.
    ~PlanFixture() override { data::testing::ResetProcessState(); }

    void Secteurs(int nombre)
    {
        for (int i = 1; i <= nombre; ++i) {
            ardela::testing::AddSector(rest_, "Secteur " + std::to_string(i));
        }
    }
    // A user who may work in the sectors given.
    data::TID Utilisateur(const std::string& logon, const std::vector<data::TID>& secteurs)
    {
        // Rights are attached to this derived text, not to the returned ID, so the user and its
        // rights must be given the same value. An empty sector list gives a user without rights.
        const std::string suid = "SUID-" + logon;
        const data::TID id = ardela::testing::AddUser(rest_, logon, suid);
        for (const data::TID secteur : secteurs) {
            ardela::testing::AddRights(rest_, secteur, {}, suid);
        }
        return id;
    }
    data::TID Compte(const std::string& numero, const std::string& pere, bool terminal, data::TID secteur = 0,
                     const std::string& idSolde = {})
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.Intitule = "Compte " + numero;
        compte.CompteTerminal = terminal;
        compte.Visible = true;
        compte.Secteur.value = secteur;
        // One balance identifier fills both the credit and the debit side; a test that needs them
        // to differ must build the row itself.
        compte.IdSoldeCreditPlus = idSolde;
        compte.IdSoldeDebitPlus = idSolde;
        compte.Exercice.value = kExercice;
        return rest_.Add(compte);
    }
    data::TID CompteInterne(const std::string& numero, const std::string& pere)
    {
        data::TSQLPlanComptableInterne compte;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.Intitule = "Interne " + numero;
        compte.Exercice.value = kExercice;
        return rest_.Add(compte);
    }
    template <class T>
    std::vector<T> Copies(data::TID utilisateur, data::TID secteur)
    {
        // Sorting by Numero makes the result independent of the order of insertion, so tests can
        // compare whole lists. T must be a record with Utilisateur, Secteur, Exercice and Numero
        // columns.
        auto rows = rest_.RetrieveRows<T>(
            "(Utilisateur=?) and (Secteur=?) and (Exercice=?) ORDER BY Numero",
            {foundation::Value(utilisateur), foundation::Value(secteur), foundation::Value(kExercice)});
        return rows;
    }
    template <class T>
    std::vector<std::string> Numeros(data::TID utilisateur, data::TID secteur)
    {
        std::vector<std::string> numeros;
        for (const auto& row : Copies<T>(utilisateur, secteur)) {
            numeros.push_back(row.Numero);
        }
        return numeros;
    }
    std::int64_t Lignes(const std::string& table)
    {
        // Counts the whole table, over all users, sectors and years, unlike Copies. The table name
        // is joined to the text because SQL cannot bind a name as a parameter.
        return rest_.OneFieldValue("SELECT count(*) FROM " + table)->ToInt64();
    }
    TGestionPlanServer& Serveur()
    {
        // Built on the first call and reused afterwards, so a test can finish its rows before the
        // server exists.
        if (!serveur_) {
            serveur_ = std::make_unique<TGestionPlanServer>(rest_, &signer_);
        }
        return *serveur_;
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::THmacSignatureService signer_{"clé de test"};
    // Declared last so that it is destroyed first, before the signer and the store it was given.
    std::unique_ptr<TGestionPlanServer> serveur_;
};

} // namespace ardela::accounting::testing
