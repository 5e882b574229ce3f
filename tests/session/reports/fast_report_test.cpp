// The report module over a local member base: templates loaded from a disk store, a
// master-detail report laid out on its pages with its totals, the filtering of its queries
// (direct, or through the pre-filter that can stop the run) and its exports.
#include "session/reports/fast_report.h"

#include "data/audit/sql_piste_audit.h"
#include "data/datasets/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "foundation/files/disk_file_provider.h"
#include "server/services/service_registry.h"
#include "session/base/base.h"
#include "session/base/member_base_session.h"
#include "session/reports/report_base.h"
#include "session/reports/report_renderer.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session {
namespace {

using ::testing::ElementsAre;

constexpr const char* kBase = "membres";

// Keeps what it was asked to show or write.
class RenduEnregistreur : public IReportRenderer {
public:
    RenduEnregistreur() { InstallReportRenderer(this); }
    ~RenduEnregistreur() override { InstallReportRenderer(nullptr); }
    RenduEnregistreur(const RenduEnregistreur&) = delete;
    RenduEnregistreur& operator=(const RenduEnregistreur&) = delete;

    void Preview(const PreparedReport& Report) override { apercus.push_back(Report); }
    bool ExportPdf(const PreparedReport& Report, const std::string& FileName) override
    {
        pdf.emplace_back(FileName, Report.Pages.size());
        return true;
    }

    std::vector<PreparedReport> apercus;
    std::vector<std::pair<std::string, std::size_t>> pdf;
};

// Answers as the test says and keeps what the report gave it.
class PreFiltreScripte : public IPreFiltreEtat {
public:
    PreFiltreScripte() { InstallPreFiltreEtat(this); }
    ~PreFiltreScripte() override { InstallPreFiltreEtat(nullptr); }
    PreFiltreScripte(const PreFiltreScripte&) = delete;
    PreFiltreScripte& operator=(const PreFiltreScripte&) = delete;

    bool FilterWizard(TBase* Base, data::TQDMemoryTable& DataSet, bool, const std::string& FamilleFiltre,
                      data::TFilterSQLType, std::string& WhereClause, std::string& OrderClause,
                      std::string& FilterName) override
    {
        familles.push_back(FamilleFiltre);
        lignesVues.push_back(DataSet.RecordCount());
        base = Base;
        WhereClause = where;
        OrderClause = order;
        FilterName = "Choisi";
        return accepte;
    }

    bool accepte = true;
    std::string where;
    std::string order;
    std::vector<std::string> familles;
    std::vector<int> lignesVues;
    TBase* base = nullptr;
};

// Three invoices of two clients; the second invoice has 12 lines of 0,10 and one of 1 234,56.
class FastReportTest : public ::testing::Test {
protected:
    FastReportTest()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({"clé de test"});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, "clé de test", folder_, standin_, session_);
        seed_ = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela(kBase));
        seed_->CreateMissingTables();
        data::TSQLUtilisateurBase user;
        user.LogonName = session_.User;
        user.SUID = "2C0FFEE000000001";
        seed_->Add(user);
        data::TSQLSecteur secteur;
        secteur.Nom = "Unique";
        seed_->Add(secteur);
        data::TSQLExercices exercice;
        exercice.DebutExercice = foundation::EncodeDate(2024, 1, 1);
        exercice.FinExercice = foundation::EncodeDate(2024, 12, 31);
        seed_->Add(exercice);
        seed_->Execute("CREATE TABLE Facture (ID INTEGER PRIMARY KEY, Numero INTEGER, Client TEXT)");
        seed_->Execute("CREATE TABLE LigneFacture (ID INTEGER PRIMARY KEY, Facture INTEGER, Libelle TEXT, "
                       "Montant REAL)");
        seed_->Execute("INSERT INTO Facture VALUES (1, 101, 'Durand'), (2, 102, 'Durand'), (3, 103, 'Martin')");
        seed_->Execute("INSERT INTO LigneFacture (Facture, Libelle, Montant) VALUES (1, 'Cotisation', 25.5), "
                       "(1, 'Don', 19.99), (3, 'Repas', 7.25)");
        for (int i = 0; i < 12; ++i) {
            seed_->Execute("INSERT INTO LigneFacture (Facture, Libelle, Montant) VALUES (2, 'Timbre', 0.1)");
        }
        seed_->Execute("INSERT INTO LigneFacture (Facture, Libelle, Montant) VALUES (2, 'Orgue', 1234.56)");
        std::filesystem::create_directories(folder_.path() / "Etats");
        disque_ = std::make_unique<foundation::TDiskFileProvider>((folder_.path() / "Etats").string());
    }
    ~FastReportTest() override
    {
        base_.reset();
        data::testing::ResetProcessState();
    }

    TBase& Ouvre()
    {
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);
        base_->OuvreBase();
        return *base_;
    }
    void Ecrit(const std::string& nom, const std::string& texte)
    {
        std::ofstream(folder_.path() / "Etats" / nom, std::ios::binary) << texte;
    }
    // The texts of each page, top to bottom.
    static std::vector<std::vector<std::string>> Textes(const PreparedReport& report)
    {
        std::vector<std::vector<std::string>> pages;
        for (const ReportPage& page : report.Pages) {
            pages.emplace_back();
            for (const ReportObject& o : page.Objects) {
                if (o.Kind == ReportObjectKind::Text) {
                    pages.back().push_back(o.Content);
                }
            }
        }
        return pages;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<TBase> base_;
    std::unique_ptr<foundation::TDiskFileProvider> disque_;
};

// Invoices, their lines bound to the invoice's number, grouped by client; a page holds the
// header, five 10 mm bands and the footer.
const char* const kFactures = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Factures">
  <Page Width="210" Height="100" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10"/>
  <DataSets>
    <Query Name="Facture" ShowFilterDialog="1" NomEtat="Facture" CanExport="1">
      <SQL>SELECT ID, Numero, Client FROM Facture</SQL>
    </Query>
    <Query Name="Ligne" Master="Facture">
      <SQL>SELECT Libelle, Montant FROM LigneFacture WHERE Facture = :ID ORDER BY ID</SQL>
      <Parameter Name="ID" Field="ID"/>
    </Query>
  </DataSets>
  <Variables><Variable Name="Titre" Value="Factures"/></Variables>
  <Bands>
    <ReportTitle Height="10"><Text Width="190" Height="10">[Titre]</Text></ReportTitle>
    <PageHeader Height="10"><Text Width="190" Height="10">En-tête</Text></PageHeader>
    <GroupHeader Height="10" Condition="Client"><Text Width="190" Height="10">Client [Facture."Client"]</Text></GroupHeader>
    <MasterData Height="10" DataSet="Facture"><Text Width="190" Height="10">Facture [Facture."Numero"]</Text></MasterData>
    <DetailData Height="5" DataSet="Ligne">
      <Text Width="100" Height="5">[Ligne."Libelle"]</Text>
      <Text Left="100" Width="90" Height="5" DisplayFormatKind="Numeric" DisplayFormat="# ##0.00">[Ligne."Montant"]</Text>
    </DetailData>
    <MasterFooter Height="5"><Text Width="190" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">Total [SUM(Ligne."Montant")]</Text></MasterFooter>
    <GroupFooter Height="5"><Text Width="190" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">Client [SUM(Ligne."Montant")]</Text></GroupFooter>
    <ReportSummary Height="5"><Text Width="190" Height="5" DisplayFormatKind="Numeric" DisplayFormat="0.00">Général [SUM(Ligne."Montant")]</Text></ReportSummary>
    <PageFooter Height="10"><Text Width="190" Height="10">Page [Page#] / [TotalPages#]</Text></PageFooter>
  </Bands>
</Report>
)";

TEST_F(FastReportTest, AMasterDetailReportFillsItsPagesWithItsTotalsToTheCent)
{
    TBase& base = Ouvre();
    const RenduEnregistreur rendu;
    TReportBase& report = base.Report();
    Ecrit("Factures.fr3", kFactures);
    report.SetFilter("ID IN (1, 2, 3)");
    report.PreviewFromFileProvider(disque_.get(), disque_.get(), true, "Factures.fr3");
    ASSERT_EQ(rendu.apercus.size(), 1u);
    const auto pages = Textes(rendu.apercus.front());
    // 50 mm of body between the header and the footer of the first page, 60 on the others; a
    // band that does not fit goes to the next page
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_THAT(pages[0], ElementsAre("Factures", "En-tête", "Client Durand", "Facture 101", "Cotisation", " 25,50",
                                      "Don", " 19,99", "Total 45,49", "Facture 102", "Timbre", " 0,10",
                                      "Page 1 / 3"));
    std::vector<std::string> deuxieme{"En-tête"};
    for (int i = 0; i < 11; ++i) {
        deuxieme.insert(deuxieme.end(), {"Timbre", " 0,10"});
    }
    deuxieme.insert(deuxieme.end(), {"Orgue", "1 234,56", "Page 2 / 3"});
    EXPECT_EQ(pages[1], deuxieme);
    EXPECT_THAT(pages[2], ElementsAre("En-tête", "Total 1235,76", "Client 1281,25", "Client Martin", "Facture 103",
                                      "Repas", " 7,25", "Total 7,25", "Client 7,25", "Général 1288,50",
                                      "Page 3 / 3"));
    // "# ##0.00" writes its blank as it stands, before small amounts too
    // each band's objects stand below the one before, inside the margins
    const ReportPage& premiere = rendu.apercus.front().Pages[0];
    EXPECT_DOUBLE_EQ(premiere.Height, 100);
    EXPECT_DOUBLE_EQ(premiere.Objects[0].Top, 10);
    EXPECT_DOUBLE_EQ(premiere.Objects[3].Top, 40) << "the first invoice, below title, header and group";
    EXPECT_DOUBLE_EQ(premiere.Objects.back().Top, 80) << "the footer at the foot of the page";
    EXPECT_DOUBLE_EQ(premiere.Objects[5].Left, 110);
}

} // namespace
} // namespace ardela::session
