// The list frame of an open base: which columns the user's rights hide, the recorded purpose
// of an export (a cancelled purpose writes and records nothing), the origin written in the
// audit trail and the filter bar.
#include "ui/lists/cadre_grille_ardela.h"

#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_session.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "session/base/base.h"
#include "session/reference/reference_tables.h"
#include "testing/data/sample_people.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/liste_sur_base.h"

#include <QComboBox>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Champs = std::vector<std::string>;

TEST(CadreGrilleArDeLa, AccountingColumnsAreHiddenFromUsersWhoMayNotConsultTheAccounts)
{
    // The boolean is what makes a column eligible for hiding, since CerfaNote carries false and
    // stays in every case despite its prefix. The other names probe the prefix test: CERFAMontant
    // and cerfaDate both match whatever their case, while CERF is one letter short of it and so
    // follows the same rule as Montant.
    const std::vector<TChampGrille> champs = {
        {"Nom", "Nom", false},          {"Montant", "Montant", true},
        {"CERFAMontant", "Reçu", true}, {"cerfaDate", "Date reçu", true},
        {"CERF", "Trop court", true},   {"CerfaNote", "Note", false},
    };
    struct Case {
        bool consulterCompta;
        bool voirEstDonateur;
        Champs caches;
    };
    // The right to consult the accounts wins over the other one and hides nothing. Without it,
    // seeing donors spares just the CERFA fields: with false and true, Montant and CERF go while
    // CERFAMontant and cerfaDate stay. The expected lists keep the order of the input, because
    // ElementsAreArray compares position by position.
    const Case cases[] = {
        {true, false, {}},
        {true, true, {}},
        {false, true, {"Montant", "CERF"}},
        {false, false, {"Montant", "CERFAMontant", "cerfaDate", "CERF"}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(ChampsCachesParDroits(champs, c.consulterCompta, c.voirEstDonateur),
                    ElementsAreArray(c.caches))
            << "compta " << c.consulterCompta << " donateurs " << c.voirEstDonateur;
    }
}

TEST(CadreGrilleArDeLa, TheAuditOriginNamesTheGridKindWithoutItsPrefix)
{
    // The origin is the enumerator's own name less its leading gc, set between quotes. The odd
    // capitals of LoGMessageGeneration must come through unchanged, so renaming an enumerator
    // changes the text written in the audit trail.
    const std::pair<TGrilleConfiguration, const char*> cases[] = {
        {TGrilleConfiguration::gcPersonne, "Cadre \"Personne\""},
        {TGrilleConfiguration::gcNone, "Cadre \"None\""},
        {TGrilleConfiguration::gcLoGMessageGeneration, "Cadre \"LoGMessageGeneration\""},
        {TGrilleConfiguration::gcMailingContact, "Cadre \"MailingContact\""},
    };
    for (const auto& [configuration, origine] : cases) {
        EXPECT_EQ(OrigineExport(configuration), origine);
    }
}

// Runs the export on a bare grid with no base behind it: the records land in a vector instead of
// an audit table. The grid receives a raw pointer to the people table, so people_ is declared
// before grid_ and is destroyed after it.
class ExportSuivi : public ::testing::Test {
protected:
    ExportSuivi()
    {
        grid_.SetChampsInitiaux("ID,Nom");
        grid_.SetDataset(people_.get());
        // This filter is what reduces the sample to the rows with identifiers 1, 4 and 5, which
        // the recorded IdLignes must match. Changing the pattern or the sample people changes that
        // expectation.
        grid_.AddFilterLike(true, "Nom", "Du%");
    }

    // The result has an empty state besides true and false: nullopt means the purpose was
    // cancelled, which a caller must tell apart from an export that ran. The comparisons below
    // therefore go against the optional itself and not its truth value.
    std::optional<bool> Exporte(const std::string& fichier)
    {
        return ExporteAvecSuivi(grid_, "VuePersonne", {"rose@exemple.fr", "SUID-ROSE"}, fichier, ".csv",
                                [this](const std::string& json) { enregistres_.push_back(json); });
    }

    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    std::unique_ptr<data::TQDMemoryTable> people_ = ardela::testing::SamplePeople();
    TCadreGrilleQuantumGrid grid_;
    std::vector<std::string> enregistres_;
};

TEST_F(ExportSuivi, ACancelledPurposeExportsNothingAndRecordsNothing)
{
    const std::string fichier = (folder_.path() / "liste.csv").string();
    // A queued nullopt plays the user cancelling the input box, whereas a queued string is an
    // answer. It has to be queued before the export starts, because the question is asked during
    // the call.
    interaction_.QueueInput(std::nullopt);
    EXPECT_EQ(Exporte(fichier), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fichier));
    EXPECT_TRUE(enregistres_.empty());
    // The count is asserted and not merely expected, since reading the first element of an empty
    // list would be undefined behaviour.
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].text, "Indiquez la finalité de cet export.");
}

TEST_F(ExportSuivi, AnExportRecordsItsPurposeTheVisibleColumnsAndTheShownRows)
{
    const std::string fichier = (folder_.path() / "liste.csv").string();
    interaction_.QueueInput(std::string("Campagne de dons"));
    EXPECT_EQ(Exporte(fichier), true);
    EXPECT_TRUE(std::filesystem::exists(fichier));
    ASSERT_EQ(enregistres_.size(), 1U);
    // The recorded text is an envelope. The outer NomTable names the kind of record, and Valeur
    // holds the record itself, whose own NomTable is the exported view. Mixing up the two levels
    // would compare PistageExportDonnee with VuePersonne.
    const auto suivi = nlohmann::json::parse(enregistres_[0]);
    EXPECT_EQ(suivi["NomTable"], "PistageExportDonnee");
    const auto& json = suivi["Valeur"];
    EXPECT_EQ(json["Exporteur"], "rose@exemple.fr");
    EXPECT_EQ(json["SUIDExporteur"], "SUID-ROSE");
    EXPECT_EQ(json["NomTable"], "VuePersonne");
    EXPECT_EQ(json["NomColonnes"], "ID,Nom");
    EXPECT_EQ(json["IdLignes"], "1,4,5") << "only the rows the filter shows";
    EXPECT_EQ(json["Finalite"], "Campagne de dons");
    EXPECT_EQ(json["NomFichier"], fichier);
    EXPECT_EQ(json["Extension"], ".csv");
    // The date depends on the clock, so the test requires only that it is filled in.
    EXPECT_FALSE(json["DateExport"].get<std::string>().empty());
}

TEST(CadreGrilleArDeLa, TheBarListsTheOpeningFirstAndEitherItOrTheThinBarShows)
{
    ardela::testing::ScriptedInteraction interaction;
    // The frame is built without a base, so the list has nothing to offer but its opening entry.
    // That entry has a caption but gives an empty filter name, and asking for an unknown default
    // leaves it selected.
    TCadreGrilleArDeLaCustom frame(nullptr, nullptr);
    frame.InitListeFiltre();
    ASSERT_EQ(frame.ChangeFiltrage->count(), 1);
    EXPECT_EQ(frame.ChangeFiltrage->itemText(0).toStdString(), "Pas de filtre sélectionné");
    EXPECT_EQ(frame.GetFilterName(), "");
    frame.SetFilterDefaut("Inconnu");
    EXPECT_EQ(frame.ChangeFiltrage->currentIndex(), 0);

    // With the opening entry selected there is no filter to delete, so the click ends in a message
    // asking for a choice.
    frame.cxButton1->click();
    ASSERT_EQ(interaction.asked().size(), 1U);
    EXPECT_EQ(interaction.asked()[0].text, "Selectionnez le filtre à effacer");

    // Qt reports a child as visible only once its window is shown, so without this call the
    // visibility checks below would fail whatever the buttons do. The two buttons then swap the
    // full bar and the thin one, so that one of them is always there to bring the other back.
    frame.show();
    EXPECT_TRUE(frame.PanelFiltre->isVisible());
    EXPECT_FALSE(frame.ButtonFlipFlop2->isVisible());
    frame.ButtonFlipFlop1->click();
    EXPECT_FALSE(frame.PanelFiltre->isVisible());
    EXPECT_TRUE(frame.ButtonFlipFlop2->isVisible());
    frame.ButtonFlipFlop2->click();
    EXPECT_TRUE(frame.PanelFiltre->isVisible());
    EXPECT_FALSE(frame.ButtonFlipFlop2->isVisible());
}

// A local base of the user "rose", who may read files and see donors but neither consult the
// accounts nor export, with the table formats of the view "VueEssai" in its reference base.
class FrameOnBase : public testing::ListeSurBase {
protected:
    // Each row gives the view, the field, its caption and, in fourth place, the accounting flag.
    // The field Secret is in the table but deliberately has no row here, which lets a test see
    // what happens to a field without a format.
    FrameOnBase()
        : ListeSurBase({{"VueEssai", "ID", "Numéro"},
                        {"VueEssai", "Nom", "Nom de famille"},
                        {"VueEssai", "Montant", "Montant donné", true},
                        {"VueEssai", "CERFAMontant", "Reçu fiscal", true}})
    {
        Accorde({data::TDroitFichier::dfLecture, data::TDroitFichier::dfVoirEstDonateur});
        table_ = std::make_unique<data::TQDMemoryTable>();
        for (const char* champ : {"ID", "Nom", "Montant", "CERFAMontant", "Secret"}) {
            // The comparison goes through std::string because two const char pointers would be
            // compared by address and not by content.
            table_->AddFieldDef(champ,
                                champ == std::string("Nom") || champ == std::string("Secret")
                                    ? data::TFieldType::ftString
                                    : data::TFieldType::ftInteger,
                                50);
        }
        table_->Open();
        // Two rows are enough: 7 is Dupont and 8 is Martin. The archive test relies on these
        // identifiers.
        for (int id : {7, 8}) {
            table_->Append();
            table_->SetCell(0, id);
            table_->SetCell(1, id == 7 ? "Dupont" : "Martin");
            table_->Post();
        }
    }

    // Each call builds a new frame over the same table and the same layout name, so a second call
    // acts as the user reopening the screen. The configuration is set before connecting. The table
    // belongs to the fixture and is passed as a raw pointer, so a frame must not outlive the test.
    std::unique_ptr<TCadreGrilleArDeLaCustom> Frame()
    {
        auto frame = std::make_unique<TCadreGrilleArDeLaCustom>(base_.get(), nullptr);
        frame->SetConfiguration(TGrilleConfiguration::gcPersonne);
        frame->InternalConnect("VueEssai", table_.get(), "CadreEssai", true);
        return frame;
    }

    // Tests compare this count before and after an action instead of expecting a fixed number, so
    // rows already in the trail do not matter.
    std::size_t Audits() { return seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).size(); }

    // Returns the captions of either the visible or the hidden columns, in grid order, so
    // ElementsAre on the result also checks the order of the columns.
    static std::vector<std::string> Captions(const TCadreGrilleQuantumGrid& grid, bool visible)
    {
        std::vector<std::string> captions;
        for (const auto& column : grid.CurrentColumns()) {
            if (column.Visible == visible) {
                captions.push_back(column.Caption);
            }
        }
        return captions;
    }

    static std::vector<std::string> Items(const QComboBox& combo)
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo.count(); ++i) {
            items.push_back(combo.itemText(i).toStdString());
        }
        return items;
    }

    std::unique_ptr<data::TQDMemoryTable> table_;
};

TEST_F(FrameOnBase, LabelsComeFromTheTableFormatsAndTheRightsHideTheAccountingColumns)
{
    const auto frame = Frame();
    EXPECT_THAT(Captions(*frame, true), ElementsAre("Numéro", "Nom de famille", "Reçu fiscal"))
        << "CERFA fields stay for a user who may see donors";
    const auto columns = frame->CurrentColumns();
    const auto montant = FindGridColumn(columns, "Montant");
    // The index must be checked before it is used: a negative one cast to size_t would become a
    // huge position outside the vector.
    ASSERT_GE(montant, 0);
    EXPECT_FALSE(columns[static_cast<std::size_t>(montant)].Visible);
    EXPECT_FALSE(columns[static_cast<std::size_t>(montant)].InCustomization) << "nor offered by the chooser";
    const auto secret = FindGridColumn(columns, "Secret");
    ASSERT_GE(secret, 0);
    EXPECT_FALSE(columns[static_cast<std::size_t>(secret)].Visible)
        << "a field without a format row is hidden";

    // Showing every column makes Secret visible, a change that can be recognised later.
    // Disconnecting is what stores the layout, so it must come before the file is read. On
    // reopening, Secret is back among the visible columns while Montant, also forced, is still
    // left out.
    frame->ForceAffichageToutColonne();
    frame->Disconnect();
    std::ostringstream layout;
    EXPECT_TRUE(base_->UserFile().FileToStream("CadreEssai", layout)) << "the layout is the user's";
    EXPECT_FALSE(layout.str().empty());

    const auto rouverte = Frame();
    EXPECT_THAT(Captions(*rouverte, true), ElementsAre("Numéro", "Nom de famille", "Reçu fiscal", "Secret"))
        << "the stored layout comes back, and the rights still hide the accounts";
}

TEST_F(FrameOnBase, TheBarListsTheBaseOnesAndTheUsersOwnAndRefusesASupportSave)
{
    data::TSQLFichierTexte::AddOrUpdateFileContent(*seed_, "/Filtres/VueEssai/Commun", std::string("x"),
                                                   data::TVFormat::tvFiltreGrille);
    // The name rosa differs by one letter from the test's user rose, so an owner matched too
    // loosely would bring De Rosa into the list. The content x is never loaded, as these two
    // filters are only listed.
    data::TSQLFichierTexte::AddOrUpdateFileContent(*seed_, "/USERS/rosa/Filtres/VueEssai/De Rosa",
                                                   std::string("x"), data::TVFormat::tvFiltreGrille);
    auto frame = Frame();
    EXPECT_THAT(Items(*frame->ChangeFiltrage), ElementsAre("Pas de filtre sélectionné", "Commun"));

    // This callback replaces the save dialog: it fills in the place, the type and the name, and
    // returning true confirms. Place 3 is accepted here, while place 1 further down is the one
    // reserved for support.
    frame->AfficheSauve = [](session::IBaseComptable&, int& place, int& type, std::string& nom) {
        place = 3;
        type = 0;
        nom = "Sans secret";
        return true;
    };
    frame->CacheColonne("Nom");
    frame->SauveFiltre();
    EXPECT_THAT(Items(*frame->ChangeFiltrage),
                ElementsAre("Pas de filtre sélectionné", "Commun", "Sans secret"));

    // Nom is still hidden from the save, so every column is shown first. Otherwise the check after
    // choosing the filter would pass even if the filter applied nothing.
    frame->ForceAffichageToutColonne();
    frame->SetFilterDefaut("Sans secret");
    EXPECT_EQ(frame->GetFilterName(), "Sans secret");
    EXPECT_THAT(Captions(*frame, false), ::testing::Contains("Nom de famille")) << "the saved layout applies";
    frame->RechargeOuverture();
    EXPECT_EQ(frame->GetFilterName(), "");
    EXPECT_THAT(Captions(*frame, false), ::testing::Contains("Nom de famille"))
        << "the opening is the configuration current at the last save";

    frame->AfficheSauve = [](session::IBaseComptable&, int& place, int& type, std::string& nom) {
        place = 1;
        type = 0;
        nom = "Officiel";
        return true;
    };
    frame->SauveFiltre();
    EXPECT_EQ(interaction_.asked().back().text,
              "Les configurations proposées par l'assistance ne peuvent être supprimés que par elle");
    // The refusal is checked at both ends: no file was written in the settings base, and the list
    // still holds its three entries, the opening, Commun and Sans secret.
    EXPECT_TRUE(base_->RestBaseParametrage()
                    .RetrieveList(session::TSQLFichierTexteBP::StaticClass(), "NomFichier=?",
                                  {foundation::Value("/Filtres/VueEssai/Officiel")})
                    .empty());
    EXPECT_EQ(frame->ChangeFiltrage->count(), 3);
}

TEST_F(FrameOnBase, AnExportNeedsTheRightAndACancelledPurposeRecordsNothing)
{
    auto frame = Frame();
    frame->ActionExporter->trigger();
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].kind, ardela::testing::ScriptedInteraction::Kind::Message)
        << "the refusal lists the missing right; no file is asked";

    const auto avant = Audits();
    const std::string fichier = (folder_.path() / "export.csv").string();
    interaction_.QueueInput(std::nullopt);
    // The call returns true for a cancelled purpose as well as for a finished export, so its
    // result cannot tell them apart. The file on disk and the number of audit rows do.
    EXPECT_TRUE(frame->ExportToFile(fichier, ".csv"));
    EXPECT_FALSE(std::filesystem::exists(fichier));
    EXPECT_EQ(Audits(), avant);

    interaction_.QueueInput(std::string("Relance"));
    EXPECT_TRUE(frame->ExportToFile(fichier, ".csv"));
    EXPECT_TRUE(std::filesystem::exists(fichier));
    const auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    // Exactly one row is added for the completed export, counted from before the cancelled
    // attempt, so a row left by either step in excess would show.
    ASSERT_EQ(traces.size(), avant + 1);
}

TEST_F(FrameOnBase, ShowingArchivedRowsNeedsTheRightToSeeArchives)
{
    table_->AddFieldDef("Archive", data::TFieldType::ftBoolean);
    for (const bool archive : {true, false}) { // Dupont archived, Martin not
        table_->Edit();
        table_->SetFieldValue("Archive", foundation::Value(archive));
        table_->Post();
        table_->Next();
    }
    table_->First();
    TCadreGrille_ArDeLaFC frame(base_.get(), nullptr);
    frame.SetConfiguration(TGrilleConfiguration::gcPersonne);
    // The archive option is set before connecting, and the filter is already on the table once
    // Connect returns. It leaves Martin and holds back Dupont.
    frame.SetOptions({TGrilleOption::goArchivage});
    int changes = 0;
    // Counts the notifications so the test can separate a change made by the user from one made by
    // the screen itself.
    frame.OnShowArchiveChange = [&](TCadreGrilleQuantumGrid&) { ++changes; };
    frame.Connect("VueEssai", table_.get(), "CadreEssai", true);
    EXPECT_EQ(table_->Filter(), "((Archive <> 1))");

    frame.ActionShowArchiver->trigger();
    // A refused request must leave everything as it was: the state, the filter on the table and
    // the number of notifications.
    EXPECT_FALSE(frame.ShowArchive());
    EXPECT_EQ(table_->Filter(), "((Archive <> 1))");
    EXPECT_EQ(changes, 0);
    ASSERT_FALSE(interaction_.Dialogs().empty()) << "the check explains the refusal";

    // granted the right, a key among the archives is reached by showing them
    ardela::testing::ChangeRights(*seed_, *base_, [](data::TSQLDroitsSecteur& droits) {
        droits.DroitsFichier.Include(data::TDroitFichier::dfVoirArchive);
    });
    // Gaining the right shows nothing by itself, so one row is still counted. Looking for key 7,
    // which the filter holds back, is what switches the archives on and brings the count to two.
    EXPECT_EQ(frame.RecordFilterCount(), 1);
    EXPECT_TRUE(frame.AllerAIndex(foundation::Value(std::int64_t{7})));
    EXPECT_TRUE(frame.ShowArchive());
    EXPECT_EQ(frame.RecordFilterCount(), 2);
    EXPECT_EQ(changes, 0) << "the screen's showing raises no user event";
}

} // namespace
} // namespace ardela::ui
