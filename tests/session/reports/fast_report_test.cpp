// The report module over a local member base: templates loaded from a disk store, a
// master-detail report laid out on its pages with its totals, the filtering of its queries
// (direct, or through the pre-filter that can stop the run) and its exports.
#include "session/reports/fast_report.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/disk_file_provider.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reports/report_base.h"
#include "session/reports/report_renderer.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session {
namespace {

using ::testing::ElementsAre;

// The same name goes to PrepareSessionMembre, CreateMemberBase and TBase, so the base a test opens
// is the one the fixture has filled.
constexpr const char* kBase = "membres";

// Keeps what it was asked to show or write.
class RenduEnregistreur : public IReportRenderer {
public:
    // Construction installs this object as the report renderer and destruction installs null, so a
    // test must keep it alive through every preview or PDF export it wants to observe.
    RenduEnregistreur() { InstallReportRenderer(this); }
    ~RenduEnregistreur() override { InstallReportRenderer(nullptr); }
    // Copying is barred because the destructor of a copy would install null while the first object
    // still expects to receive the reports.
    RenduEnregistreur(const RenduEnregistreur&) = delete;
    RenduEnregistreur& operator=(const RenduEnregistreur&) = delete;

    void Preview(const PreparedReport& Report, const std::function<void()>& AvantExport) override
    {
        // The report is stored by value, so its pages can still be checked after a later run has
        // replaced or dropped the prepared one.
        apercus.push_back(Report);
        avantExport = AvantExport;
    }
    bool ExportPdf(const PreparedReport& Report, const std::string& FileName) override
    {
        // Only the name and the page count are kept and no file is written, so the tests look at
        // this list rather than at the disk for PDF exports.
        pdf.emplace_back(FileName, Report.Pages.size());
        return true;
    }

    std::vector<PreparedReport> apercus;
    std::function<void()> avantExport;
    std::vector<std::pair<std::string, std::size_t>> pdf;
};

// Answers as the test says and keeps what the report gave it.
class PreFiltreScripte : public IPreFiltreEtat {
public:
    // Installed and removed by its own lifetime, like the renderer above. A test that creates none
    // runs without a scripted pre-filter.
    PreFiltreScripte() { InstallPreFiltreEtat(this); }
    ~PreFiltreScripte() override { InstallPreFiltreEtat(nullptr); }
    PreFiltreScripte(const PreFiltreScripte&) = delete;
    PreFiltreScripte& operator=(const PreFiltreScripte&) = delete;

    bool FilterWizard(IBaseComptable* Base, data::TQDMemoryTable& DataSet, bool,
                      const std::string& FamilleFiltre, data::TFilterSQLType, std::string& WhereClause,
                      std::string& OrderClause, std::string& FilterName) override
    {
        familles.push_back(FamilleFiltre);
        // The row count is read during the call, which shows whether the data set given to the
        // wizard still carries the restriction of an earlier run.
        lignesVues.push_back(DataSet.RecordCount());
        base = Base;
        // The clauses are filled in even when the answer is a refusal, so with accepte false it is
        // the returned value alone that must stop the run.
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
    IBaseComptable* base = nullptr;
};

// Three invoices of two clients; the second invoice has 12 lines of 0,10 and one of 1 234,56.
class FastReportTest : public ::testing::Test {
protected:
    // Builds the whole setting before any test body: services and signature settings first, then
    // the session, then the member base at the path that PrepareSessionMembre returns. The rows go
    // in through seed_, before TBase opens the base, and the tests later use the same seed_ to
    // read the audit trail.
    FastReportTest()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({"clé de test"});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, "clé de test", folder_, standin_, session_);
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        ardela::testing::AddUser(*seed_, session_.User);
        ardela::testing::AddSector(*seed_);
        ardela::testing::AddFiscalYear(*seed_, 2024);
        // the invoices are multi-line entries of the fiscal year, their lines its entries
        ardela::testing::AddRights(*seed_, 1, {.Compta = data::TDroitsCompta{data::TDroitCompta::dcLecture}});
        // ID runs from 1 to 3 while Numero runs from 101 to 103, so a line bound to the wrong
        // column would find no invoice. Two clients over three rows give one group of two invoices
        // and one of a single invoice.
        seed_->Execute("INSERT INTO Multiligne (ID, Numero, Libelle, Exercice) VALUES (1, 101, 'Durand', 1), "
                       "(2, 102, 'Durand', 1), (3, 103, 'Martin', 1)");
        // Ventilation holds the invoice's ID. These lines give 25.50 + 19.99 = 45.49 for invoice 1
        // and 7.25 for invoice 3.
        seed_->Execute("INSERT INTO Saisie (Ventilation, Libelle, Montant, Exercice) VALUES "
                       "(1, 'Cotisation', 25.5, 1), (1, 'Don', 19.99, 1), (3, 'Repas', 7.25, 1)");
        // Twelve times 0.1 has no exact binary sum, so these rows test the rounding of totals: 12
        // x 0.10 + 1234.56 must print as 1235,76. They also make the invoice long enough to run
        // over a page end.
        for (int i = 0; i < 12; ++i) {
            seed_->Execute(
                "INSERT INTO Saisie (Ventilation, Libelle, Montant, Exercice) VALUES (2, 'Timbre', 0.1, 1)");
        }
        // Inserted after the stamps so that the detail query, which sorts by ID, gives it last. It
        // is also the one amount large enough to need a thousands separator.
        seed_->Execute(
            "INSERT INTO Saisie (Ventilation, Libelle, Montant, Exercice) VALUES (2, 'Orgue', 1234.56, 1)");
        // The disk store is rooted in this subfolder, so templates are named without a path, and
        // exports written directly in folder_ stay apart from them.
        std::filesystem::create_directories(folder_.path() / "Etats");
        disque_ = std::make_unique<foundation::TDiskFileProvider>((folder_.path() / "Etats").string());
    }
    ~FastReportTest() override
    {
        // The base is closed before the process state is reset, so it never outlives what it was
        // opened with. The other members go afterwards in reverse order of declaration, which
        // leaves folder_ until last.
        base_.reset();
        data::testing::ResetProcessState();
    }

    // Opens the seeded base as the session's user. The context is set before OuvreBase, and the
    // reference returned stays valid until the fixture is destroyed or Ouvre is called again.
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
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the method returns. An existing file is overwritten, which lets a test change a
        // template under a loaded report; binary mode keeps the bytes as given.
        std::ofstream(folder_.path() / "Etats" / nom, std::ios::binary) << texte;
    }
    // The texts of each page, top to bottom.
    static std::vector<std::vector<std::string>> Textes(const PreparedReport& report)
    {
        std::vector<std::vector<std::string>> pages;
        for (const ReportPage& page : report.Pages) {
            // The entry is added before the objects are looked at, so a page without text still
            // gives an empty list and the indexes match those of report.Pages.
            pages.emplace_back();
            for (const ReportObject& o : page.Objects) {
                if (o.Kind == ReportObjectKind::Text) {
                    pages.back().push_back(o.Content);
                }
            }
        }
        return pages;
    }

    // Declared first, so it is destroyed last: the base, the stores and the session that work on
    // files in this folder are gone before it is removed.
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
      <SQL>SELECT ID, Numero, Libelle AS Client FROM Multiligne</SQL>
    </Query>
    <Query Name="Ligne" Master="Facture">
      <SQL>SELECT Libelle, Montant FROM Saisie WHERE Ventilation = :ID ORDER BY ID</SQL>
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

// Checks layout and arithmetic together, since the height of each band decides on which page a
// total falls. Invoice 102 is cut by a page end on purpose, so its total must add up lines printed
// on two pages.
TEST_F(FastReportTest, AMasterDetailReportFillsItsPagesWithItsTotalsToTheCent)
{
    TBase& base = Ouvre();
    const RenduEnregistreur rendu;
    TReportBase& report = base.Report();
    Ecrit("Factures.fr3", kFactures);
    // The filter lets all three invoices through, so the expected pages cover every seeded row.
    report.SetFilter("ID IN (1, 2, 3)");
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Factures.fr3"));
    // marked loaded, the file is not read again: the variable set after loading stays
    report.SetReportCharge(true);
    // The template declares this variable as Titre with the value Factures. The title expected on
    // the first page shows that the name is matched without regard to case and that the value set
    // here wins.
    report.SetVariableValue("TITRE", foundation::Value("Relevé"));
    report.PreviewFromFileProvider(disque_.get(), disque_.get(), true, "Factures.fr3");
    ASSERT_EQ(rendu.apercus.size(), 1u);
    const auto pages = Textes(rendu.apercus.front());
    // 50 mm of body between the header and the footer of the first page, 60 on the others; a
    // band that does not fit goes to the next page
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_THAT(pages[0],
                ElementsAre("Relevé", "En-tête", "Client Durand", "Facture 101", "Cotisation", " 25,50",
                            "Don", " 19,99", "Total 45,49", "Facture 102", "Timbre", " 0,10", "Page 1 / 3"));
    // Eleven stamps and the Orgue line at 5 mm each make exactly 60 mm, so the invoice's total no
    // longer fits and opens the third page. The page header is repeated, but neither the title nor
    // the client header is.
    std::vector<std::string> deuxieme{"En-tête"};
    for (int i = 0; i < 11; ++i) {
        deuxieme.insert(deuxieme.end(), {"Timbre", " 0,10"});
    }
    deuxieme.insert(deuxieme.end(), {"Orgue", "1 234,56", "Page 2 / 3"});
    EXPECT_EQ(pages[1], deuxieme);
    // Each level sums its own span: 45.49 + 1235.76 = 1281.25 for Durand, 7.25 for Martin, and
    // 1288.50 for the report. Total and Client restart for Martin, while the general sum runs
    // through both groups.
    EXPECT_THAT(pages[2],
                ElementsAre("En-tête", "Total 1235,76", "Client 1281,25", "Client Martin", "Facture 103",
                            "Repas", " 7,25", "Total 7,25", "Client 7,25", "Général 1288,50", "Page 3 / 3"));
    // "# ##0.00" writes its blank as it stands, before small amounts too
    // each band's objects stand below the one before, inside the margins
    const ReportPage& premiere = rendu.apercus.front().Pages[0];
    // The height is that of the whole sheet, margins included, and object positions are measured
    // from its edge: the title stands at 10, the top margin, and the footer at 100 - 10 - 10 = 80.
    EXPECT_DOUBLE_EQ(premiere.Height, 100);
    EXPECT_DOUBLE_EQ(premiere.Objects[0].Top, 10);
    EXPECT_DOUBLE_EQ(premiere.Objects[3].Top, 40) << "the first invoice, below title, header and group";
    EXPECT_DOUBLE_EQ(premiere.Objects.back().Top, 80) << "the footer at the foot of the page";
    // Object 5 is the amount of the first line. Its Left of 100 in the template is counted from
    // the left margin of 10, hence 110.
    EXPECT_DOUBLE_EQ(premiere.Objects[5].Left, 110);
}

// The texts that a report of only a master band gives on its page.
const char* const kListe = R"(<Report Name="Liste">
  <DataSets>
    <Query Name="Facture" ShowFilterDialog="True" NomEtat="Facture" CanExport="1">
      <SQL>SELECT ID, Numero, Libelle AS Client FROM Multiligne</SQL>
    </Query>
  </DataSets>
  <Bands>
    <MasterData Height="5" DataSet="Facture"><Text Width="50" Height="5">[Facture."Numero"] [Facture."Client"]</Text></MasterData>
  </Bands>
</Report>
)";

// Runs four bad files with and without AbortOnError. An empty file counts as a successful load
// that changes nothing, while an absent, unreadable or malformed one fails, by returning false or
// by raising EAbort according to the flag.
TEST_F(FastReportTest, LoadingFromADiskStoreKeepsTheReportOnAnEmptyFileAndFailsOnAnUnreadableOne)
{
    TBase& base = Ouvre();
    Ecrit("Liste.fr3", kListe);
    Ecrit("Vide.fr3", "");
    Ecrit("Casse.fr3", "<Report><Bands><Inconnue/></Bands></Report>");
    // A folder bearing a template's name: the path exists, yet it cannot be read as a file, which
    // is a different case from an absent one.
    std::filesystem::create_directories(folder_.path() / "Etats" / "Dossier.fr3");
    struct Cas {
        const char* fichier;
        bool charge;
    };
    for (const bool abandon : {false, true}) {
        for (const auto& [fichier, charge] : {Cas{"Vide.fr3", true}, Cas{"Absent.fr3", false},
                                              Cas{"Dossier.fr3", false}, Cas{"Casse.fr3", false}}) {
            TReportBase& report = base.Report();
            // A good template is loaded again in each round, so the checks on the held report and
            // on the template provider do not depend on the round before.
            ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
            bool resultat = false;
            bool abandonne = false;
            try {
                // When this raises, the assignment never takes place and resultat stays false, so
                // the same check on the result serves both values of abandon. The second provider
                // is null here, unlike in the load above, to show that it replaces the former one.
                resultat = report.LoadFromFileProvider(disque_.get(), nullptr, abandon, fichier);
            } catch (const foundation::EAbort&) {
                abandonne = true;
            }
            EXPECT_EQ(resultat, charge) << fichier;
            EXPECT_EQ(abandonne, abandon && !charge) << fichier << " with AbortOnError " << abandon;
            EXPECT_EQ(report.FileProvider(), disque_.get());
            EXPECT_EQ(report.ProviderTemplate(), nullptr);
            // The name follows the last file asked for even when the load fails, whereas the
            // template held is still Liste. The two can therefore differ after a failure.
            EXPECT_EQ(report.ReportName(), fichier);
            EXPECT_EQ(report.Template().Name, "Liste") << fichier << ": the report held before stays";
        }
    }
}

// Follows the loaded mark through its cycle: while set, a load succeeds without touching the disk;
// once cleared, the file is read again and its present content counts.
TEST_F(FastReportTest, AReportMarkedLoadedIsNotReadAgainAndASaveWritesItBack)
{
    TBase& base = Ouvre();
    TReportBase& report = base.Report();
    Ecrit("Liste.fr3", kListe);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
    report.SetReportCharge(true);
    // The file is now invalid, so the success expected next can come only from the report already
    // in memory.
    Ecrit("Liste.fr3", "pas un état");
    EXPECT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
    EXPECT_EQ(report.Template().Name, "Liste");
    // The save writes the template held in memory, not the file it came from, and under another
    // name, so the spoiled Liste.fr3 stays in place for the failing read below.
    report.SaveToFileProvider(*disque_, "Copie.fr3");
    report.SetReportCharge(false);
    EXPECT_FALSE(report.LoadFromFileProvider(disque_.get(), disque_.get(), false, "Liste.fr3"));
    // Without this clearing, the name Liste checked after loading the copy could be that of the
    // template still held from before.
    report.ClearReport();
    EXPECT_TRUE(report.Template().DataSets.empty());
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Copie.fr3"));
    EXPECT_EQ(report.Template().Name, "Liste");
    EXPECT_EQ(report.CountExportCSV(), 1);
    EXPECT_TRUE(report.CanExportCSV());
}

// Runs one report three times over the same base: with a filter set directly, with an accepted
// pre-filter and with a refused one. Each run must start from the unrestricted query, without
// leftovers from the run before.
TEST_F(FastReportTest, DirectFilteringAndThePreFilterRestrictTheRowsAndACancelStopsTheRun)
{
    TBase& base = Ouvre();
    const RenduEnregistreur rendu;
    // Installed even for the direct run, so that its empty list of families proves it was not
    // consulted.
    PreFiltreScripte preFiltre;
    TReportBase& report = base.Report();
    Ecrit("Liste.fr3", kListe);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));

    // Client is an alias of the query for the Libelle column, so the filter and the order apply to
    // the names the query gives out, not just to those of the table.
    report.SetFilter("Client = 'Durand'");
    report.SetOrder("Numero DESC");
    report.Preview(true);
    ASSERT_EQ(rendu.apercus.size(), 1u);
    EXPECT_THAT(Textes(rendu.apercus.back())[0], ElementsAre("102 Durand", "101 Durand"));
    EXPECT_TRUE(preFiltre.familles.empty()) << "direct filtering asks nothing";

    // Invoice 103 belongs to Martin and was shut out by the direct filter. Its presence in this
    // result, in ascending order, shows that the wizard's clauses replace the earlier ones instead
    // of being added to them.
    preFiltre.where = "Numero >= 102";
    preFiltre.order = "Numero";
    report.Preview(false);
    ASSERT_EQ(rendu.apercus.size(), 2u);
    EXPECT_THAT(Textes(rendu.apercus.back())[0], ElementsAre("102 Durand", "103 Martin"));
    EXPECT_THAT(preFiltre.familles, ElementsAre("Facture"));
    EXPECT_THAT(preFiltre.lignesVues, ElementsAre(3)) << "the wizard sees every row, not the last run's";
    EXPECT_EQ(preFiltre.base, &base);

    preFiltre.accepte = false;
    report.Preview(false);
    EXPECT_EQ(rendu.apercus.size(), 2u) << "a cancelled pre-filter shows nothing";
    // The refused run also drops the report prepared by the previous one, so the PDF export below
    // cannot send out the old rows.
    EXPECT_FALSE(report.LastPrepared().has_value());
    EXPECT_FALSE(report.ExportPDF((folder_.path() / "liste.pdf").string(), false));
    EXPECT_TRUE(rendu.pdf.empty());
    ardela::testing::ScriptedInteraction interaction;
    // A purpose is supplied so that the abort expected from the CSV export comes from the refused
    // pre-filter and not from a cancelled purpose.
    interaction.QueueInput("Contrôle");
    EXPECT_THROW(report.ExportCSV((folder_.path() / "liste.csv").string()), foundation::EAbort);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "liste.csv"));
}

// Covers the three ways into ExportPDF with its second argument true: choice cancelled, file
// chosen, name given. The file is opened only when it was chosen in the dialog.
TEST_F(FastReportTest, APdfWithoutANameIsChosenAndOpenedAndOneWithANameAsksNothing)
{
    TBase& base = Ouvre();
    const RenduEnregistreur rendu;
    ardela::testing::ScriptedInteraction interaction;
    TReportBase& report = base.Report();
    Ecrit("Liste.fr3", kListe);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
    const std::string choisi = (folder_.path() / "choisi.pdf").string();

    interaction.QueueFile(std::nullopt);
    EXPECT_FALSE(report.ExportPDF("", true));
    EXPECT_TRUE(rendu.pdf.empty()) << "a cancelled choice writes nothing";

    interaction.QueueFile(choisi);
    EXPECT_TRUE(report.ExportPDF("", true));
    ASSERT_EQ(rendu.pdf.size(), 1u);
    EXPECT_EQ(rendu.pdf[0].first, choisi);
    // Three requests so far: the cancelled choice, the accepted choice, and the opening of the
    // chosen file, which arrives as a Url request carrying the same path.
    ASSERT_EQ(interaction.asked().size(), 3u);
    EXPECT_EQ(interaction.asked()[2].kind, ardela::testing::ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction.asked()[2].text, choisi);

    EXPECT_TRUE(report.ExportPDF((folder_.path() / "nomme.pdf").string(), true));
    EXPECT_EQ(rendu.pdf.size(), 2u);
    EXPECT_EQ(interaction.asked().size(), 3u) << "a named export asks and opens nothing";
    EXPECT_TRUE(interaction.AllAnswersUsed());
}

// Calls the callback that Preview handed to the renderer, as an export button would, and reads the
// audit rows it leaves. Here a cancelled purpose does not prevent the record, unlike in ExportCSV.
TEST_F(FastReportTest, AnExportFromThePreviewRecordsItsPurposeAndTheRowsOfTheMainQuery)
{
    TBase& base = Ouvre();
    ardela::testing::ScriptedInteraction interaction;
    TReportBase& report = base.Report();
    Ecrit("Liste.fr3", kListe);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
    // Leaves invoices 1 and 3, so the recorded list of rows must read 1,3 and shows that the
    // filtered rows are recorded rather than the whole table.
    report.SetFilter("Numero <> 102");
    const RenduEnregistreur rendu;
    report.Preview(true);
    ASSERT_TRUE(rendu.avantExport) << "the preview's exports ask their purpose first";
    // Opening the base or running the report may already have left audit rows, so the checks count
    // from this size and read the first new row at this index.
    const auto avant = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    // The first round answers with a purpose and the second, an empty optional, cancels the
    // question. Each must leave one audit row.
    for (const std::optional<std::string>& finalite :
         {std::optional<std::string>("Relance des donateurs"), std::optional<std::string>()}) {
        interaction.QueueInput(finalite);
        rendu.avantExport();
    }
    ASSERT_EQ(interaction.asked().size(), 2u);
    EXPECT_EQ(interaction.asked()[0].text, "Indiquez la finalité de cet export.");
    const auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    ASSERT_EQ(traces.size(), avant + 2) << "a cancelled purpose is still recorded";
    const std::string data = traces[avant].Data;
    EXPECT_EQ(traces[avant].Action, "TPADataExport");
    for (const char* attendu : {"Liste.fr3", "Relance des donateurs", "1,3", "ID,Numero,Client", "rose"}) {
        EXPECT_NE(data.find(attendu), std::string::npos) << attendu << " in " << data;
    }
    EXPECT_NE(traces[avant].Description.find("Export depuis l"), std::string::npos)
        << traces[avant].Description;
}

// A TFastReport created on its own has no base to record in and falls back on the one given by
// SetBaseFenetrePrincipale. If neither exists, the export is stopped by an error before any
// question is put.
TEST_F(FastReportTest, AModuleWithoutABaseRecordsItsExportsInTheMainWindowsBase)
{
    TBase& base = Ouvre();
    ardela::testing::ScriptedInteraction interaction;
    TFastReport nu;
    Ecrit("Titre.fr3", R"(<Report Name="Titre"><Bands><ReportTitle Height="5">)"
                       R"(<Text Width="50" Height="5">Facture</Text></ReportTitle></Bands></Report>)");
    ASSERT_TRUE(nu.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Titre.fr3"));
    EXPECT_THROW(nu.OnBeforeExport(), foundation::Error) << "no base open anywhere: nothing to record in";
    EXPECT_TRUE(interaction.asked().empty()) << "and no purpose asked for nothing";

    TFastReport::SetBaseFenetrePrincipale([&base] { return &base; });
    // The function is static and its lambda refers to this test's base, so it must be removed even
    // when an assertion leaves the test early. Otherwise later tests would reach a destroyed
    // object.
    const foundation::ScopeGuard remet([] { TFastReport::SetBaseFenetrePrincipale({}); });
    const auto avant = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    interaction.QueueInput(std::optional<std::string>("Facture du trimestre"));
    nu.OnBeforeExport();
    const auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    ASSERT_EQ(traces.size(), avant + 1);
    EXPECT_EQ(traces.back().Action, "TPADataExport");
}

// Handlers are tried in the order they were added until one of them sets a non-null result, and
// those after it are not called. The list is static and shared by all reports.
TEST_F(FastReportTest, UserFunctionsAnswerInRegistrationOrderAndNullWhenNoneDoes)
{
    EXPECT_TRUE(TFastReport::frxReportUserFunction("Solde", {}).IsNull());
    std::vector<std::string> appels;
    // This handler leaves the result null, which counts as no answer and passes the call on to the
    // next one.
    TFastReport::AddUserFunctionEvent([&](const std::string& nom, const std::vector<foundation::Value>&,
                                          foundation::Value&) { appels.push_back("premier " + nom); });
    TFastReport::AddUserFunctionEvent(
        [&](const std::string& nom, const std::vector<foundation::Value>& params, foundation::Value& result) {
            appels.push_back("second " + nom);
            if (nom == "Solde") {
                // The first parameter is returned as it is, so 42 must come back. An empty list
                // would make at() throw, which is why the call without parameters uses another
                // name.
                result = params.at(0);
            }
        });
    TFastReport::AddUserFunctionEvent([&](const std::string& nom, const std::vector<foundation::Value>&,
                                          foundation::Value&) { appels.push_back("troisième " + nom); });
    EXPECT_EQ(TFastReport::frxReportUserFunction("Solde", {foundation::Value(42)}), foundation::Value(42));
    EXPECT_TRUE(TFastReport::frxReportUserFunction("Autre", {}).IsNull());
    // Solde stops at the second handler, so the third appears only for Autre, which nobody
    // answers.
    EXPECT_THAT(appels, ElementsAre("premier Solde", "second Solde", "premier Autre", "second Autre",
                                    "troisième Autre"));
    // The handlers hold references to the local appels, so they have to leave the static list
    // before this test ends. The call after it confirms that nothing answers any more.
    TFastReport::ClearUserFunction();
    EXPECT_TRUE(TFastReport::frxReportUserFunction("Solde", {foundation::Value(1)}).IsNull());
}

// Goes through the three outcomes of ExportCSV: one exportable data set written to the file named,
// a cancelled purpose that raises EAbort, and several data sets written into a folder. The audit
// rows are counted each time, one for each data set exported.
TEST_F(FastReportTest, TheCSVExportWritesEachExportableDatasetAndRecordsItsPurposeFirst)
{
    TBase& base = Ouvre();
    ardela::testing::ScriptedInteraction interaction;
    TReportBase& report = base.Report();
    Ecrit("Liste.fr3", kListe);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Liste.fr3"));
    PreFiltreScripte preFiltre;
    preFiltre.where = "Client = 'Martin'";
    const auto fichier = folder_.path() / "liste.csv";
    const auto avant = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    interaction.QueueInput("Relance");
    report.ExportCSV(fichier.string());
    std::ifstream lu(fichier, std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
    // Fixes the exact format: a line of column names, semicolons between values, quotes around
    // numbers as well, and CR LF after the last row too. The pre-filter leaves only invoice 103,
    // whose ID is 3.
    EXPECT_EQ(texte, "\"ID\";\"Numero\";\"Client\"\r\n\"3\";\"103\";\"Martin\"\r\n");
    auto traces = seed_->RetrieveRows<data::TSQLPisteAudit>("", {});
    ASSERT_EQ(traces.size(), avant + 1);
    EXPECT_EQ(traces.back().Action, "TPADataExport");
    for (const char* attendu : {"Liste.fr3", "Relance", "liste.csv", "ID,Numero,Client", "rose"}) {
        EXPECT_NE(traces.back().Data.find(attendu), std::string::npos)
            << attendu << " in " << traces.back().Data;
    }

    // a cancelled purpose exports nothing and records nothing
    std::filesystem::remove(fichier);
    interaction.QueueInput(std::nullopt);
    EXPECT_THROW(report.ExportCSV(fichier.string()), foundation::EAbort);
    EXPECT_FALSE(std::filesystem::exists(fichier));
    // The total is still that of the first export, so the cancelled attempt has added no row.
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size(), avant + 1);

    // only the dataset that may be exported leaves, into the file chosen: the detail dataset
    // would hold the lines of the last invoice alone
    Ecrit("Factures.fr3", kFactures);
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Factures.fr3"));
    // The template has two queries but only Facture carries CanExport, and with a count of one the
    // path given is taken as a file name, not as a folder.
    ASSERT_EQ(report.CountExportCSV(), 1);
    const auto factures = folder_.path() / "factures.csv";
    interaction.QueueInput("Comptable");
    report.ExportCSV(factures.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(factures));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Ligne.csv"));
    // Three exports were tried, but the one whose purpose was cancelled stopped before its
    // pre-filter. The two families come from Liste and from Factures.
    EXPECT_EQ(preFiltre.familles.size(), 2u) << "each run of the export asks its pre-filter";

    // several go to the folder given, one file each under the dataset's name, each recorded
    Ecrit("Deux.fr3", R"(<Report Name="Deux"><DataSets>
    <Query Name="Numeros" CanExport="1"><SQL>SELECT ID, Numero FROM Multiligne</SQL></Query>
    <Query Name="Clients" CanExport="1"><SQL>SELECT ID, Libelle FROM Multiligne</SQL></Query>
  </DataSets></Report>)");
    ASSERT_TRUE(report.LoadFromFileProvider(disque_.get(), disque_.get(), true, "Deux.fr3"));
    const auto dossier = folder_.path() / "csv";
    // The folder is created before the export, which is then given a path that already exists as a
    // directory.
    std::filesystem::create_directories(dossier);
    const auto avantDeux = seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    interaction.QueueInput("Archives");
    report.ExportCSV(dossier.string());
    EXPECT_TRUE(std::filesystem::exists(dossier / "Numeros.csv"));
    EXPECT_TRUE(std::filesystem::exists(dossier / "Clients.csv"));
    // Two data sets give two audit rows, although the purpose was queued, and asked, only once.
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPisteAudit>("", {}).size(), avantDeux + 2);
    EXPECT_TRUE(interaction.AllAnswersUsed()) << "one purpose for the whole export";
}

} // namespace
} // namespace ardela::session
