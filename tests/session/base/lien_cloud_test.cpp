/*
 * Checks how the folders for purchases, invoices, quotes and clients are worked out from the
 * fiscal year's settings and the user's own link row, then placed under the documents root. Tests
 * change the year and the links in memory, store them with Enregistre, and only then call Base,
 * which opens the base on its first use and returns the same one afterwards. They also cover
 * folders that cannot be made or that leave the root, and the source folder kept on the link row.
 */
#include "session/base/lien_cloud.h"

#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/files/disk_file_provider.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/verif_droit.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::session {
namespace {

using data::TSQLExercices;
using data::TSQLLienCloud;
using foundation::EncodeDate;

constexpr const char* kBase = "membres";
constexpr const char* kSuid = "2C0FFEE000000001";
constexpr data::TID kExercice = 2024;

// A local member base opened on the fiscal year 2024 of its one sector, and the user's
// documents root.
class LienCloud : public ::testing::Test {
protected:
    // Relies on the temporary folder being declared before the provider: members are built in
    // declaration order, so the path exists when it is read.
    LienCloud() : documents_(documentsDossier_.str())
    {
        server::RegisterServerLayer();
        session_.Protocol = data::TProtocol::SynopseLocal;
        // The session needs its folder before RealBaseName is asked for the path, so that the rows
        // are stored in the very base that TBase opens later.
        session_.SetCheminBase(folder_.str());
        session_.User = "rose";
        seed_ = ardela::testing::CreateMemberBase(session_.RealBaseName(kBase), kBase);
        ardela::testing::AddUser(*seed_, "rose", kSuid);
        secteur_ = ardela::testing::AddSector(*seed_, "Secteur 1");
        ardela::testing::AddRights(*seed_, secteur_,
                                   {.Fichier = {TDroitFichier::dfLecture, TDroitFichier::dfEdition}}, kSuid);
        // The dates give the year its number, 2024, which has to agree with kExercice: the links
        // and the opened context both refer to the year by that constant.
        annee_.InitDefaut(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        seed_->Add(annee_, true, true);
    }
    ~LienCloud() override
    {
        base_.reset();
        data::testing::ResetProcessState();
    }

    // Opened on first use, which leaves a test time to store its settings. Later calls return the
    // same open base, so what changes between them is seen by that one object.
    TBase& Base()
    {
        if (!base_) {
            base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
            base_->ContexteUtilisateur().SetMembreAssistance({});
            base_->MetAJourContexteAndCo(kExercice, secteur_, false, nullptr);
        }
        return *base_;
    }
    // The record is only kept in memory until it is stored. Each one sits behind its own pointer,
    // so a reference returned earlier stays valid when another link is added and the vector grows.
    TSQLLienCloud& Lien(const std::string& suid = kSuid)
    {
        auto lien = std::make_unique<TSQLLienCloud>();
        lien->SUIDUtilisateur = suid;
        lien->IDExercice = {kExercice};
        lien->IDSecteur = {secteur_};
        liens_.push_back(std::move(lien));
        return *liens_.back();
    }
    // Meant to run once per test, after the changes: a second call would add the same links again.
    void Enregistre()
    {
        seed_->Update(annee_);
        for (auto& lien : liens_) {
            seed_->Add(*lien);
        }
    }
    // Joins the texts as they are, so the root has to end with a separator, and a trailing slash
    // in the argument is part of the value compared.
    std::string Sous(const std::string& relatif) const { return documents_.Root() + relatif; }

    ardela::testing::TempFolder folder_;
    ardela::testing::TempFolder documentsDossier_;
    foundation::TDiskFileProvider documents_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    data::TID secteur_ = 0;
    TSQLExercices annee_;
    std::vector<std::unique_ptr<TSQLLienCloud>> liens_;
    std::unique_ptr<TBase> base_;
};

TEST_F(LienCloud, TheYearsDefaultFoldersAreNoFolders)
{
    Enregistre();
    ardela::testing::ScriptedInteraction interaction;
    // All four getters have the same signature, so one loop covers them. With nothing set for the
    // year, each gives an empty path rather than the documents root itself.
    for (const auto racine : {getAchatRacine, getFactureRacine, getDevisRacine, getClientRacine}) {
        EXPECT_EQ(racine(Base(), documents_), "");
    }
    EXPECT_FALSE(isInitRacines(Base(), documents_));
    EXPECT_TRUE(interaction.asked().empty());
}

TEST_F(LienCloud, TheUsersLinkRowOverridesTheYearUnderTheDocumentsRoot)
{
    annee_.AchatRacine = "\\Achats";
    annee_.FactureRacine = "D:\\Compta\\Factures";
    annee_.DevisRacine = "\\Devis";
    annee_.ClientRacine = "\\Clients";
    TSQLLienCloud& lien = Lien();
    // Wins over the year's D:\Compta\Factures. The drive is dropped, the backslashes are turned
    // and a slash is added at the end, which gives Rose/Factures/ under the root.
    lien.CheminFacture = "C:\\Rose\\Factures";
    lien.ClientRacine = "\\Rose\\Clients";
    // Belongs to another user for the same year and sector, so it must neither change a path nor
    // have its folder made.
    Lien("AUTRE").CheminPiece = "\\Autre";
    Enregistre();

    ardela::testing::ScriptedInteraction interaction;
    EXPECT_EQ(getAchatRacine(Base(), documents_), Sous("Achats/"));
    EXPECT_EQ(getFactureRacine(Base(), documents_), Sous("Rose/Factures/"));
    EXPECT_EQ(getDevisRacine(Base(), documents_), Sous("Devis/"));
    EXPECT_EQ(getClientRacine(Base(), documents_), Sous("Rose/Clients/"));
    // Nothing in the test makes this folder, so asking for the path is what created it.
    EXPECT_TRUE(std::filesystem::is_directory(Sous("Rose/Factures")));
    EXPECT_FALSE(std::filesystem::exists(Sous("Autre")));
    EXPECT_TRUE(isInitRacines(Base(), documents_));
    EXPECT_TRUE(interaction.asked().empty());
}

TEST_F(LienCloud, AFolderThatCannotBeMadeIsShownForPurchasesAndRaisedOtherwise)
{
    // An ordinary file takes the name, so a folder of that name cannot be made.
    std::ofstream(Sous("Occupe")) << "un fichier";
    annee_.AchatRacine = "\\Occupe";
    annee_.FactureRacine = "\\Occupe";
    Enregistre();

    ardela::testing::ScriptedInteraction interaction;
    // For purchases the user is shown a message quoting the setting as stored, and the path still
    // comes back, without its final slash. The invoice getter raises on the same setting.
    EXPECT_EQ(getAchatRacine(Base(), documents_), Sous("Occupe"));
    ASSERT_EQ(interaction.asked().size(), 1u);
    EXPECT_EQ(interaction.asked()[0].text,
              "Le repertoire \\Occupe utilisé par cette fonctionnalité n'est pas correct.\r"
              "Veuillez le corriger dans le menu Paramètres de l'application web ArDeLa.");
    EXPECT_THROW(getFactureRacine(Base(), documents_), foundation::EQDFileProvider);
    EXPECT_THROW(isInitRacines(Base(), documents_), foundation::EQDFileProvider);
}

TEST_F(LienCloud, AFolderLeavingTheDocumentsRootIsRefused)
{
    annee_.AchatRacine = "..\\..\\Dehors";
    Enregistre();
    // The two steps up would lead outside the root, and here even the purchases getter raises
    // instead of showing a message.
    EXPECT_THROW(getAchatRacine(Base(), documents_), foundation::EQDFileProvider);
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(documents_.Root()).parent_path().parent_path() / "Dehors"));
}

TEST_F(LienCloud, TheSourceFolderIsReadAndChangedOnTheUsersLinkRowOnly)
{
    Enregistre();
    // Without a link row for the user there is nowhere to keep the folder: the change is dropped
    // without an error and no row is made for it.
    setCheminSourcePiece(Base(), "\\Scans");
    EXPECT_EQ(getCheminSourcePiece(Base()), "");
    EXPECT_TRUE(seed_->RetrieveList(TSQLLienCloud::StaticClass(), "", {}).empty());

    Lien().CheminSourcePiece = "\\Ancien";
    Lien("AUTRE").CheminSourcePiece = "\\Autre";
    // Only the links are added, as the year was stored above. The base is already open by now, so
    // finding the old folder next shows that the row is read at the time of the call.
    for (std::size_t i = 0; i < liens_.size(); ++i) {
        seed_->Add(*liens_[i]);
    }
    EXPECT_EQ(getCheminSourcePiece(Base()), "\\Ancien");
    setCheminSourcePiece(Base(), "\\Scans");
    EXPECT_EQ(getCheminSourcePiece(Base()), "\\Scans");
    TSQLLienCloud autre;
    // The other user's row shares the year and the sector, so its unchanged folder shows that the
    // update was limited to the current user.
    ASSERT_TRUE(seed_->Retrieve("SUIDUtilisateur=?", {foundation::Value("AUTRE")}, autre));
    EXPECT_EQ(autre.CheminSourcePiece, "\\Autre");
}

} // namespace
} // namespace ardela::session
