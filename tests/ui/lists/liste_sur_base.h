#pragma once
// An open local base for the lists of the screens: one user, one sector, one fiscal year, the
// rights the test grants, the labels of some fields (by default three of "Personne"), and a
// memory table of persons to show.
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/platform/program_folders.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/reference_tables.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ardela::ui::testing {

// The label of a field in the reference base's table formats.
struct FormatChamp {
    const char* NomTable;
    const char* FieldName;
    const char* DisplayLabel;
    bool Comptable = false;
};

class ListeSurBase : public ::testing::Test {
protected:
    static constexpr const char* kSUID = ardela::testing::kTestSuid;

    // The formats are read when the base opens, so they are given here.
    explicit ListeSurBase(const std::vector<FormatChamp>& formats = {{"Personne", "ID", "Numéro"},
                                                                     {"Personne", "nom", "Nom"},
                                                                     {"Personne", "Prenom", "Prénom"}})
    {
        foundation::InitialiseDossiersProgramme();
        server::RegisterServerLayer();
        data::SetSignatureSettings({"clé de test"});
        session_.Protocol = data::TProtocol::SynopseLocal;
        session_.SetCheminBase(folder_.str());
        session_.User = "rose";
        seed_ = std::make_unique<data::TSQLRestLocal>(session_.RealBaseName("membres"),
                                                      data::CreateModelArdela("membres"));
        seed_->CreateMissingTables();
        ardela::testing::AddMemberBaseUser(*seed_, session_.User,
                                           {.Fichier = {data::TDroitFichier::dfLecture}});
        ardela::testing::AddFiscalYear(*seed_, 2024);
        base_ = std::make_unique<session::TBase>("membres", "Paroisse du Lys", session_);
        for (const FormatChamp& champ : formats) {
            data::TSQLTableFormat format;
            format.NomTable = champ.NomTable;
            format.FieldName = champ.FieldName;
            format.DisplayLabel = champ.DisplayLabel;
            format.Comptable = champ.Comptable;
            base_->RestBaseParametrage().Add(format);
        }
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);

        // Dupont archived, Martin deleted, Durand neither
        for (const auto& [champ, type] : std::vector<std::pair<const char*, data::TFieldType>>{
                 {"ID", data::TFieldType::ftInteger},
                 {"nom", data::TFieldType::ftString},
                 {"Prenom", data::TFieldType::ftString},
                 {"Archive", data::TFieldType::ftBoolean},
                 {"Status", data::TFieldType::ftInteger},
                 {"Pointer", data::TFieldType::ftBoolean}}) {
            personnes_.AddFieldDef(champ, type, 40);
        }
        personnes_.Open();
        for (const auto& [id, nom, archive, status] : std::vector<std::tuple<int, const char*, bool, int>>{
                 {7, "Dupont", true, 0}, {8, "Martin", false, 1}, {9, "Durand", false, 0}}) {
            personnes_.Append();
            personnes_.SetCell(0, id);
            personnes_.SetCell(1, nom);
            personnes_.SetCell(2, "Anne");
            personnes_.SetCell(3, archive);
            personnes_.SetCell(4, status);
            personnes_.SetCell(5, id == 9);
            personnes_.Post();
        }
    }
    ~ListeSurBase() override
    {
        base_.reset();
        data::SetSignatureSettings({});
        ardela::testing::ResetProcessState();
    }

    // Replaces the user's rights in the sector and has the context read them again.
    void Accorde(data::TDroitsFichier fichier, data::TDroitsCompta compta = {}, data::TDroitsAdmin admin = {})
    {
        ardela::testing::ChangeRights(*seed_, *base_, [&](data::TSQLDroitsSecteur& droits) {
            droits.DroitsFichier = fichier;
            droits.DroitsCompta = compta;
            droits.DroitsAdmin = admin;
        });
    }

    // the user's data (its report folders among them) in a folder of the test's own
    ardela::testing::TempFolder home_;
    ardela::testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<session::TBase> base_;
    data::TQDMemoryTable personnes_;
};

} // namespace ardela::ui::testing
