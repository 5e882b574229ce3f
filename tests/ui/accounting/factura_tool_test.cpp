// The support staff's billing tool against an intervention server: the structures waiting, the
// totals, the billing under the next invoice number, the refusals, the update of a structure,
// the list of invoices issued, and the invoices, previewed or written as PDF files.
#include "ui/accounting/factura_tool.h"

#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/reports/pdf_export.h"
#include "ui/reports/qt_report_renderer.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using foundation::Money;
using ::testing::Contains;
using ::testing::Not;

// Keeps the previews, and writes the PDF files as the program does.
class RenduFactures : public session::IReportRenderer {
public:
    // The second argument, a callback, is dropped without being called, so a test sees only that a
    // preview was asked for and with which report.
    void Preview(const session::PreparedReport& Report, const std::function<void()>&) override
    {
        apercus.push_back(Report);
    }
    // The report is recorded before the real export is tried. The list pdf therefore holds
    // attempts, failed ones included, and an empty list proves that the tool gave up before it
    // reached the renderer.
    bool ExportPdf(const session::PreparedReport& Report, const std::string& FileName) override
    {
        pdf.push_back(Report);
        return ExportReportPdf(Report, FileName);
    }

    // Both lists only grow. A test that loops over cases clears the one it counts before each run,
    // otherwise the expected size of 1 would fail from the second case on.
    std::vector<session::PreparedReport> apercus;
    std::vector<session::PreparedReport> pdf;
};

// The texts of a built report, in the order they stand.
std::vector<std::string> Textes(const session::PreparedReport& report)
{
    // Pages and objects are walked in their stored order and the other kinds of object are left
    // out, so the place of a text in the result can be used to find its neighbours.
    std::vector<std::string> textes;
    for (const auto& page : report.Pages) {
        for (const auto& objet : page.Objects) {
            if (objet.Kind == session::ReportObjectKind::Text) {
                textes.push_back(objet.Content);
            }
        }
    }
    return textes;
}

// The day is that of the local time zone, and it has to match the one the tool puts at the head of
// its PDF names. The format gives ten characters and a terminator, which fit the sixteen of the
// buffer.
std::string Aujourdhui()
{
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    localtime_r(&maintenant, &local);
    std::array<char, 16> texte{};
    std::strftime(texte.data(), texte.size(), "%Y-%m-%d", &local);
    return texte.data();
}

// Each test starts with one structure that has two interventions to bill, and one older
// intervention already billed under 41. The tool works through its HTTP client while the tests
// seed and check the same base directly on the server side, so what they read back is what was
// really stored.
class FacturaTool : public ::testing::Test {
protected:
    FacturaTool()
    {
        auto& base = Serveur();
        base.CreateMissingTables();
        data::TSQLAdresse adresse;
        adresse.add1 = "12 rue des Lilas";
        adresse.CP = "35000";
        adresse.Ville = "RENNES";
        data::TSQLStructure structure;
        structure.IDAdresse.value = base.Add(adresse);
        // The ID is set by hand because the interventions below name structure 4, and the tests
        // read it back under that number.
        structure.ID = 4;
        structure.Nom = "Paroisse Saint-Jean";
        // At 60.00 an hour one minute costs 1.00, so a billed amount can be read straight as
        // minutes.
        structure.TarifHoraire = Money::FromUnits(60);
        structure.NumCompteTiers = "411007";
        // This is relative to the root folder handed to the window below: the invoices go to the
        // Facture folder under Saint-Jean in the temporary folder.
        structure.CheminDossierClient = "Saint-Jean";
        base.Add(structure, true, true);
        data::TSQLUtilisateur technicien;
        technicien.LogonName = "tech1";
        technicien.NumIntervenantCompta = 1;
        base.Add(technicien);
        std::vector<data::TID> ids;
        // The durations add up to 125 minutes, 20 of them in DureeHF. The intervention of 65
        // minutes is stored second but dated a week earlier, the 2nd against the 9th of March, so
        // the order of the dates differs from the order of insertion. PseudoNumeroFacture is left
        // at its default, -1, which is what marks an intervention as waiting.
        for (const std::int32_t duree : {60, 65}) {
            data::TSQLIntervention intervention;
            intervention.IDStructure.value = 4;
            intervention.Duree = duree;
            intervention.DureeHF = duree == 65 ? 20 : 0;
            intervention.DateIntervention = foundation::EncodeDate(2026, 3, duree == 60 ? 9 : 2);
            intervention.Intervenant1 = 1;
            ids.push_back(base.Add(intervention));
        }
        // This one has two uses: its number makes 42 the next one to give, and its work and its
        // task must never appear among the waiting ones or on invoice 42.
        data::TSQLIntervention ancienne;
        ancienne.IDStructure.value = 4;
        ancienne.Duree = 30;
        ancienne.PseudoNumeroFacture = 41;
        const data::TID idAncienne = base.Add(ancienne);
        struct Tache {
            data::TID intervention;
            const char* titre;
            std::int64_t centimes;
        };
        // The two waiting interventions carry 12.50 and 7.99 of expenses, 20.49 together. The task
        // of invoice 41 costs a round 100.00, so it would show at once in a total it does not
        // belong to.
        for (const Tache& t :
             {Tache{ids[0], "Sauvegarde du serveur", 1250}, Tache{ids[1], "Câble réseau", 799},
              Tache{idAncienne, "Tâche de la facture 41", 10000}}) {
            data::TSQLTravail tache;
            tache.IdIntervention.value = t.intervention;
            tache.Titre = t.titre;
            tache.Fait = true;
            tache.MontantFrais = Money::FromCents(t.centimes);
            base.Add(tache);
        }

        // This connection serves only to turn the password into the hashed form that the client is
        // built with.
        data::TSQLRestHttp probe(data::CreateModelDuvovoredeviD3("DuvovoredeviD3"), "127.0.0.1",
                                 standin_.port, false);
        auto client = std::make_unique<accounting::TClientDoduzE3>(
            accounting::TReglagesServeurInterventions{"127.0.0.1", standin_.port, false}, "alice",
            probe.GetHassPassword("alice", "secret").value_or(""));
        fenetre_ = std::make_unique<TFacturaTool>(std::move(client), racine_.str());
        // The window is not shown in these tests, so the handler is called by hand. It comes after
        // the seeding because the tests expect the list of structures to be filled already.
        fenetre_->tsFacturationShow();
    }

    data::TSQLRestLocal& Serveur() { return *standin_.server.Base("DuvovoredeviD3"); }

    // The waiting interventions become invoice 42, as a billing leaves them.
    void Facture42()
    {
        // Only the interventions change number. No billing line is written, so a test that needs
        // billed amounts adds its own. The old intervention keeps 41 because the condition takes
        // only the rows at -1.
        for (auto intervention :
             Serveur().RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=-1", {})) {
            intervention.PseudoNumeroFacture = 42;
            Serveur().Update(intervention);
        }
    }
    void ModifieStructure(const std::function<void(data::TSQLStructure&)>& modification)
    {
        // The whole record is read, changed and written back, so the fields that the caller does
        // not touch keep their values. A failed ASSERT leaves this helper only; the test that
        // called it goes on.
        data::TSQLStructure structure;
        ASSERT_TRUE(Serveur().Retrieve(4, structure));
        modification(structure);
        Serveur().Update(structure);
    }
    std::filesystem::path DossierFacture() const { return racine_.path() / "Saint-Jean" / "Facture"; }
    // The name is given as it should stand in the file name, after the replacement of the
    // characters that a file name cannot hold.
    std::string NomPdf(const std::string& nom = "Paroisse Saint-Jean") const
    {
        return Aujourdhui() + "-Facture42-" + nom + ".pdf";
    }

    void Choisit()
    {
        // Selecting a row from code does not raise a click in Qt, so the handler has to be called
        // as well for the fields and the grid to be filled.
        fenetre_->lstStructures->setCurrentRow(0);
        fenetre_->lstStructuresClick();
    }

    // The order of these members matters. The renderer is built before the guard that installs it,
    // and the window comes last so that it is destroyed first, while its server, its renderer and
    // its folder still exist.
    ardela::testing::TempFolder racine_;
    RenduFactures rendu_;
    ScopedReportRenderer installe_{rendu_};
    data::testing::StandinFixture standin_{data::CreateModelDuvovoredeviD3("DuvovoredeviD3")};
    std::unique_ptr<TFacturaTool> fenetre_;
};

TEST_F(FacturaTool, AStructureShowsItsWaitingInterventionsAndIsBilledUnderTheNextNumber)
{
    ASSERT_EQ(fenetre_->lstStructures->count(), 1);
    EXPECT_EQ(fenetre_->lstStructures->item(0)->text(), QStringLiteral("4 - Paroisse Saint-Jean"));
    Choisit();
    // 60 and 65 minutes make 125, that is 2 hours and 5 minutes; the 30 minutes of invoice 41 are
    // not counted.
    EXPECT_EQ(fenetre_->lblTotalHeures->text(), QStringLiteral("02 h 05"));
    EXPECT_EQ(fenetre_->edtTarifHoraire->text(), QStringLiteral("60,00"));
    EXPECT_EQ(fenetre_->grdInterventions->model()->rowCount(), 2);

    ScriptedInteraction personne;
    // The field is changed without pressing the update button, so the value read back further down
    // can only have been stored by the billing itself.
    fenetre_->edtNTiers->setText(QStringLiteral("411009"));
    // Answers are used in the order they are queued: the first accepts the new invoice number, the
    // second the folder proposed for the PDF.
    personne.QueueAnswer(foundation::Answer::Ok);
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactGoClick();
    ASSERT_FALSE(personne.asked().empty());
    EXPECT_NE(personne.asked()[0].text.find("mises au numéro 42"), std::string::npos)
        << personne.asked()[0].text;

    data::TSQLStructure lue;
    ASSERT_TRUE(Serveur().Retrieve(4, lue));
    EXPECT_EQ(lue.NumCompteTiers, "411009") << "the edited counterparty is stored before billing";
    EXPECT_EQ(Serveur()
                  .RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=?", {foundation::Value(42)})
                  .size(),
              2u);
    const auto lignes = Serveur().RetrieveRows<data::TSQLFacturationIntervention>("1=1", {});
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].TotalPrestation, Money::FromUnits(125)) << "125 minutes at 60.00";
    EXPECT_EQ(fenetre_->lstStructures->count(), 0) << "nothing left to bill";
    EXPECT_TRUE(std::filesystem::exists(DossierFacture() / NomPdf())) << "the invoice of the billing";
    // An empty answer stands for a cancelled input box. That box must also be the last thing
    // asked, so no message follows the cancellation.
    personne.QueueInput(std::nullopt);
    fenetre_->btn1Click();
    EXPECT_EQ(personne.asked().back().kind, ScriptedInteraction::Kind::Input);
    EXPECT_TRUE(rendu_.apercus.empty()) << "a cancelled number shows nothing";

    // The second tab is the list of invoices issued. It holds the billing just made and nothing
    // for 41, which has an intervention but no billing line.
    fenetre_->pgCtrlMain->setCurrentIndex(1);
    EXPECT_EQ(fenetre_->grdFactures->model()->rowCount(), 1);
}

TEST_F(FacturaTool, RefusalsChangeNothing)
{
    Choisit();
    ScriptedInteraction personne;
    personne.QueueAnswer(foundation::Answer::Cancel);
    fenetre_->btnFactGoClick();
    // The two entries are the question that was cancelled and the notice that follows it.
    ASSERT_EQ(personne.asked().size(), 2u);
    EXPECT_EQ(personne.asked()[1].text, "La facturation a été abandonnée. Aucun changement n'a été fait.");

    fenetre_->edtCheminClient->clear();
    fenetre_->btnFactGoClick();
    EXPECT_EQ(personne.asked().back().text, "Les champs NTiers et Chemin Client doivent être remplis.");

    // The folder is put back first, since an empty one would be refused before the tariff is
    // looked at. The zero tariff is then stored with the update button.
    fenetre_->edtCheminClient->setText(QStringLiteral("Saint-Jean"));
    fenetre_->edtTarifHoraire->setText(QStringLiteral("0"));
    fenetre_->btnEditInfosStructureClick();
    EXPECT_EQ(personne.asked().back().text, "Mise à jour des information de la structure ok");
    // The person agrees this time, so it is the missing tariff alone that stops the billing.
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactGoClick();
    EXPECT_EQ(personne.asked().back().text, "Ce client ne possède aucun tarif, facturation annulée");
    // Both traces of a billing are checked: no intervention has moved to 42, and no billing line
    // has been added.
    EXPECT_TRUE(Serveur()
                    .RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=?", {foundation::Value(42)})
                    .empty());
    EXPECT_TRUE(Serveur().RetrieveRows<data::TSQLFacturationIntervention>("1=1", {}).empty());
}

TEST_F(FacturaTool, UpdatingAStructureWritesItsEditedValues)
{
    Choisit();
    ScriptedInteraction personne;
    // Amounts are typed and shown with a decimal comma, while the stored value compares equal to
    // 12.5. The last check reads the field again after the update, which must show the two
    // decimals.
    fenetre_->edtTarifDeplacement->setText(QStringLiteral("12,50"));
    fenetre_->edtCourrielFacturation->setText(QStringLiteral("compta@saint-jean.fr"));
    fenetre_->btnEditInfosStructureClick();
    data::TSQLStructure lue;
    ASSERT_TRUE(Serveur().Retrieve(4, lue));
    EXPECT_EQ(lue.TarifDeplacement, Money::Parse("12.5"));
    EXPECT_EQ(lue.EmailFacturation, "compta@saint-jean.fr");
    EXPECT_EQ(fenetre_->edtTarifDeplacement->text(), QStringLiteral("12,50"));
}

TEST_F(FacturaTool, MarkingAsInvoicedAsksFirst)
{
    Choisit();
    ScriptedInteraction personne;
    personne.QueueAnswer(foundation::Answer::Cancel);
    fenetre_->btnFactDummyClick();
    // Interventions marked without an invoice get the number 0. No row starts with it, the waiting
    // ones being at -1 and the old one at 41, so a count of 0 and then 2 shows exactly what the
    // button did.
    EXPECT_EQ(Serveur().RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=0", {}).size(), 0u);
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactDummyClick();
    EXPECT_EQ(personne.asked().back().text, "Les interventions ont bien été marquées comme facturées");
    EXPECT_EQ(Serveur().RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=0", {}).size(), 2u);
}

TEST_F(FacturaTool, AnInvoiceShowsItsInterventionsTasksAndTotalsOnTheTemplateOfItsKindOfTariff)
{
    Facture42();
    struct Ligne {
        std::int32_t facture;
        std::int64_t prestation, deplacement, frais; // cents
    };
    // Invoice 42 has two lines, so its amounts must be summed: 125.00 + 10.01 = 135.01 for the
    // work, and with 30.00 of travel and 20.49 of expenses, 185.50 in all. The line of invoice 41
    // must not enter these sums.
    for (const Ligne& l : {Ligne{42, 12500, 3000, 2049}, Ligne{42, 1001, 0, 0}, Ligne{41, 10000, 5000, 0}}) {
        data::TSQLFacturationIntervention ligne;
        ligne.PseudoFacture = l.facture;
        ligne.TotalPrestation = Money::FromCents(l.prestation);
        ligne.TotalDeplacement = Money::FromCents(l.deplacement);
        ligne.TotalFrais = Money::FromCents(l.frais);
        Serveur().Add(ligne);
    }
    struct Cas {
        std::int64_t forfait;
        std::string titre;
        std::string tarif; // the tariff that the template shows
    };
    // A flat rate of 0 must lead to the template for time spent, which shows the hourly 60,00. Any
    // other amount, here 300, leads to the flat-rate template, which shows that amount instead.
    for (const auto& [forfait, titre, tarif] : {
             Cas{0, "Interventions facturées au temps passé", "60,00"},
             Cas{300, "Interventions comprises dans le forfait", "300,00"},
         }) {
        // The value is copied into a capture of its own because C++17 does not let a lambda
        // capture a structured binding directly.
        ModifieStructure(
            [montant = forfait](data::TSQLStructure& s) { s.TarifForfaitaire = Money::FromUnits(montant); });
        ScriptedInteraction personne;
        personne.QueueInput("0");
        personne.QueueInput("42");
        rendu_.apercus.clear();
        fenetre_->btn1Click();
        ASSERT_EQ(personne.asked().size(), 2u) << "a number of 0 is asked again";
        EXPECT_EQ(personne.asked()[0].text, "Numéro de facture à visualiser:");
        ASSERT_EQ(rendu_.apercus.size(), 1u);
        const auto textes = Textes(rendu_.apercus.front());
        // Contains compares whole texts, so "125" is the total of minutes and cannot be satisfied
        // by "125,00", nor "20" by "20,49".
        for (const std::string& attendu :
             {std::string("Facture n° 42"), std::string("Paroisse Saint-Jean"),
              std::string("12 rue des Lilas"), std::string("35000 RENNES"), titre, std::string("02/03/2026"),
              std::string("09/03/2026"), std::string("Sauvegarde du serveur"), std::string("12,50"),
              std::string("Câble réseau"), std::string("7,99"), std::string("125"), std::string("20"), tarif,
              std::string("20,49")}) {
            EXPECT_THAT(textes, Contains(attendu)) << titre;
        }
        // the amounts billed under 42 alone, to the cent
        for (const char* montant : {"135,01", "30,00", "185,50"}) {
            EXPECT_THAT(textes, Contains(montant)) << titre;
        }
        // 110.01 is what the work of the second line, 10.01, would give if added to the 100.00 of
        // invoice 41.
        EXPECT_THAT(textes, Not(Contains("110,01"))) << "invoice 41's billing stays out";
        EXPECT_THAT(textes, Not(Contains("Tâche de la facture 41"))) << "another invoice's work stays out";
        // the interventions in the order of their dates: the one of 65 minutes came first
        const auto premiere = std::find(textes.begin(), textes.end(), "02/03/2026");
        ASSERT_NE(premiere, textes.end());
        // The duration stands two texts after the date, so this check depends on the order of the
        // objects in both templates.
        EXPECT_EQ(*(premiere + 2), "65") << titre;
    }
}

TEST_F(FacturaTool, AnInvoicePdfGoesToTheClientFolderOrTheOneChosenAndIsOpened)
{
    Facture42();
    struct Cas {
        std::string nom;
        foundation::Answer dossierPropose;
        std::string fichier; // below the root
    };
    // In the second case the slash and the backslash become hyphens and the colon becomes a space,
    // which together with the space that followed it leaves two in a row: "A/B: C\D" gives "A-B
    // C-D". In the third, refusing the proposed folder leads to the choice of another.
    for (const auto& [nom, dossierPropose, fichier] : {
             Cas{"Paroisse Saint-Jean", foundation::Answer::Ok, "Saint-Jean/Facture/" + NomPdf()},
             Cas{"Amis d'A/B: C\\D", foundation::Answer::Ok,
                 "Saint-Jean/Facture/" + NomPdf("Amis d'A-B  C-D")},
             Cas{"Paroisse Saint-Jean", foundation::Answer::Cancel, "choisi/" + NomPdf()},
         }) {
        ModifieStructure([&texte = nom](data::TSQLStructure& s) { s.Nom = texte; });
        ScriptedInteraction personne;
        personne.QueueAnswer(dossierPropose);
        // The folder is queued in each case but expected to be used only where the proposed one is
        // refused.
        personne.QueueFile((racine_.path() / "choisi").string());
        std::filesystem::create_directories(racine_.path() / "choisi");
        rendu_.pdf.clear();
        fenetre_->ProduitFacture(42, TFacturaTool::TModeFacture::PDF);
        const std::string chemin = (racine_.path() / fichier).string();
        ASSERT_EQ(rendu_.pdf.size(), 1u) << fichier;
        // Only the file name is cleaned; the title keeps the name as it is stored.
        EXPECT_EQ(rendu_.pdf.front().Title, "Facturation " + nom);
        std::ifstream pdf(chemin, std::ios::binary);
        // The string starts as four null characters, so a file that is missing or too short fails
        // the comparison with the PDF signature instead of passing by chance.
        std::string debut(4, '\0');
        pdf.read(debut.data(), 4);
        EXPECT_EQ(debut, "%PDF") << chemin;
        ASSERT_FALSE(personne.asked().empty());
        EXPECT_EQ(
            personne.asked().front().text,
            "En validant, la facture va être enregistrée dans le dossier suivant:\n\"" +
                (racine_.path() / "Saint-Jean" / "Facture").string() +
                "/\"\nSi le dossier n'existe pas, il va être créé.\nSi vous annulez, il vous sera demandé "
                "ou vous souhaitez l'enregistrer.");
        // The opening of the file must come last, and with the path just checked, so the person
        // sees the invoice that was written.
        EXPECT_EQ(personne.asked().back().kind, ScriptedInteraction::Kind::Url);
        EXPECT_EQ(personne.asked().back().text, chemin);
    }

    // a file already there is replaced only when the person agrees
    ModifieStructure([](data::TSQLStructure& s) { s.Nom = "Paroisse Saint-Jean"; });
    const auto existant = DossierFacture() / NomPdf();
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the tool looks. It replaces the PDF left there by the first case above.
    std::ofstream(existant, std::ios::binary) << "ancienne";
    ScriptedInteraction personne;
    // The first answer accepts the folder, the second refuses to replace the file.
    personne.QueueAnswer(foundation::Answer::Ok);
    personne.QueueAnswer(foundation::Answer::Cancel);
    rendu_.pdf.clear();
    fenetre_->ProduitFacture(42, TFacturaTool::TModeFacture::PDF);
    EXPECT_TRUE(rendu_.pdf.empty());
    std::ifstream lu(existant, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lu), {}), "ancienne");
}

TEST_F(FacturaTool, AnInvoiceThatCannotBeWrittenSaysWhereAndGivesItsNumber)
{
    Facture42();
    // a file where the client folder should be
    racine_.Write("Bloque", "");
    struct Cas {
        std::string cheminClient;
        std::string dossier; // as the message shows it
        bool demande;        // whether the folder is proposed first
    };
    // In the first case the folder is proposed and accepted, but cannot be created under a plain
    // file. The other two climb out of the root and must be refused without a proposal; the third
    // shows that a backslash is read as a slash before the path is judged.
    for (const auto& [cheminClient, dossier, demande] : {
             Cas{"Bloque", racine_.str() + "/Bloque/Facture/", true},
             Cas{"../../etc", racine_.str() + "/../../etc/Facture/", false},
             Cas{"..\\ailleurs", racine_.str() + "/../ailleurs/Facture/", false},
         }) {
        ModifieStructure(
            [&chemin = cheminClient](data::TSQLStructure& s) { s.CheminDossierClient = chemin; });
        ScriptedInteraction personne;
        if (demande) {
            personne.QueueAnswer(foundation::Answer::Ok);
        }
        rendu_.pdf.clear();
        fenetre_->ProduitFacture(42, TFacturaTool::TModeFacture::PDF);
        EXPECT_TRUE(rendu_.pdf.empty()) << cheminClient;
        ASSERT_FALSE(personne.asked().empty()) << cheminClient;
        EXPECT_EQ(personne.asked().back().text,
                  "Le chemin '" + dossier + NomPdf() +
                      "' est invalide. Le fichier PDF n'a pas été enregistré.\nSi "
                      "vous souhaitez le visualiser, le numéro de facture est \"42\"")
            << cheminClient;
        // Where an answer was queued, this proves that the folder was indeed proposed.
        EXPECT_TRUE(personne.AllAnswersUsed());
    }
    // From the root, "../../etc" leads two levels up, so this is where a folder would have
    // appeared had the path been followed.
    EXPECT_FALSE(std::filesystem::exists(racine_.path().parent_path().parent_path() / "etc" / "Facture"));

    ScriptedInteraction personne;
    // No intervention carries 99, so the only dialog is the error and the renderer is not called.
    fenetre_->ProduitFacture(99, TFacturaTool::TModeFacture::Apercu);
    ASSERT_EQ(personne.asked().size(), 1u);
    EXPECT_EQ(personne.asked()[0].text,
              "Erreur: aucune structure n'est associée avec ce numéro de facture (99)");
    EXPECT_TRUE(rendu_.apercus.empty());
}

} // namespace
} // namespace ardela::ui
