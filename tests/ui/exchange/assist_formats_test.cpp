// The envelope and label wizards on the demonstration base: the formats listed once, a format
// customised and saved with its counts rounded, and a sheet of 24 labels printed on a format of the
// base's own, whose PDF page and text positions are read back with pdftotext -bbox.
#include "ui/exchange/assist_formats.h"

#include "data/connection/qd_connection.h"
#include "data/files/db_file_provider.h"
#include "data/model/records_member_base.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/serialisation/bloque_file.h"
#include "session/base/base.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "ui/foundation/qt_text.h"
#include "ui/reports/texte_pdf.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace ardela::ui {
namespace {

using namespace login_steps;

// A PDF point is 1/72 inch and an inch is 25.4 mm, so this factor turns the millimetres of a
// format into the points pdftotext reports: 210 mm gives about 595.3 points.
constexpr double kPointsParMm = 72 / 25.4;

// Each test opens the demonstration base through Ouvre, then drives a wizard object directly.
// Questions the code would put to a person are answered from the queue of interaction_, so an
// answer has to be queued before the call that asks.
class AssistantsFormats : public LocalServerStartupTest {
protected:
    // The window goes first, while all that the base fixture set up still exists.
    ~AssistantsFormats() override { window_.reset(); }

    // Logs in, opens the base and keeps the window in window_, so that it outlives this call and
    // the returned reference can be used for the whole test.
    session::TBase& Ouvre()
    {
        interaction_.QueueInput("mot de passe");
        LogIn("Demo", "Tous les secteurs", Type("rose@exemple.fr", "mot de passe"));
        window_ = OpenBase(Servers());
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a reference does not allow.
        EXPECT_NE(window_->Base(), nullptr);
        return *BaseDe(*window_);
    }

    // With ARDELA_CAPTURE_DIR, the wizard as the person sees it, its first page then the second.
    static void Capture(QWizard& assistant, const char* nom)
    {
        // Without the variable nothing is shown or written, so a normal run does not depend on
        // this step.
        if (const char* dossier = std::getenv("ARDELA_CAPTURE_DIR"); dossier != nullptr) {
            assistant.show();
            // The pending layout and paint events have to run before the grab, or the picture
            // could show a page not yet laid out. The same goes after next().
            QApplication::processEvents();
            assistant.grab().save(QString::fromLocal8Bit(dossier) + "/" + nom + "-1.png", "PNG");
            assistant.next();
            QApplication::processEvents();
            assistant.grab().save(QString::fromLocal8Bit(dossier) + "/" + nom + "-2.png", "PNG");
            // Back to the first page and hidden again, so the test goes on from the state it had
            // before the capture.
            assistant.back();
            assistant.hide();
        }
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(AssistantsFormats, TheLabelWizardListsEachFormatOnceAndSavesItsCountsRounded)
{
    auto& base = Ouvre();
    {
        TAssistEtiquettes assistant(base);
        // The count is also the starting point for the checks below: one saved format must bring
        // the list to five, and a refused save must leave it there.
        ASSERT_EQ(assistant.FormatEtiquette->count(), 4) << "the four reference sheets";
        Capture(assistant, "assistant-etiquettes");
        assistant.FormatEtiquette->setCurrentRow(1);
        assistant.Personnaliser();
        EXPECT_FALSE(assistant.Nom->text().isEmpty());
        // the test sheet: the edited format, its counts rounded, a sample in every label
        {
            Rendu rendu;
            // The renderer is installed for this block alone; while it is, the printed report ends
            // up in rendu.apercus, where its pages can be read as objects.
            const ScopedReportRenderer installe(rendu);
            // Two labels across and four down make the 8 samples counted below. The values are
            // changed after Personnaliser and before any save, so the print has to take them from
            // the fields and not from the stored format.
            assistant.Champs[4]->setValue(2);
            assistant.Champs[5]->setValue(4);
            assistant.Tester();
            ASSERT_EQ(rendu.apercus.size(), 1U);
            ASSERT_EQ(rendu.apercus[0].Pages.size(), 1U);
            const auto& objets = rendu.apercus[0].Pages[0].Objects;
            // One object per label holds the sample word, so the count of objects equals the count
            // of labels; a sheet filled only in part would give fewer than 8.
            EXPECT_EQ(std::count_if(objets.begin(), objets.end(),
                                    [](const session::ReportObject& o) {
                                        return o.Content.find("EXEMPLE") != std::string::npos;
                                    }),
                      8);
            EXPECT_FALSE(base.ParametresImpression().Etiquette().Test) << "cleared after the print";
        }
        assistant.Nom->setText(QStringLiteral("Planche du club"));
        assistant.Champs[4]->setValue(2.6); // NBC: the field shows whole numbers
        // With 2.6 above and 9.4 here, one value must go up to 3 and the other down to 9, which
        // tells rounding from cutting off the decimals and from rounding up.
        assistant.Champs[10]->setValue(9.4);
        assistant.Enregistrer();
        // The list adds a suffix to a format of the base, while the name kept in the parameters,
        // checked below, is the bare one.
        EXPECT_EQ(assistant.FormatEtiquette->currentItem()->text(), "Planche du club (Format personalisé)");
        assistant.ChargeParametreDefaut();
        assistant.done(QDialog::Accepted);
    }
    // Read once the wizard is destroyed: the chosen format has to live in the base's print
    // parameters, not in the dialog.
    const session::TParametresEtiquette& p = base.ParametresImpression().Etiquette();
    EXPECT_EQ(p.Nom, "Planche du club");
    EXPECT_DOUBLE_EQ(p.NBC, 3);
    EXPECT_DOUBLE_EQ(p.FontSize, 9);
    // written back to the base's store and read again by a new wizard, the last used selected
    base.LibereBloquefile(base.Bloquefile("FormatEtiquette.ini", false));
    TAssistEtiquettes relu(base);
    EXPECT_EQ(relu.FormatEtiquette->count(), 5);
    EXPECT_EQ(relu.FormatEtiquette->currentItem()->text(), "Planche du club (Format personalisé)");
    // saving under a reference name asks first; a No keeps it as it was
    relu.FormatEtiquette->setCurrentRow(0);
    // Taken from a reference row, the name field holds the reference's own name, so the save below
    // aims at that name and has to ask.
    relu.Personnaliser();
    const QString reference = relu.Nom->text();
    // Queued before Enregistrer because the question comes up inside that call.
    interaction_.QueueAnswer(foundation::Answer::No);
    relu.Champs[0]->setValue(1);
    relu.Enregistrer();
    EXPECT_EQ(relu.FormatEtiquette->count(), 5);
    // The value is read from the store rather than from the wizard's fields, which still show 1.
    // Had the refused save gone through, M1 would be "1" here.
    EXPECT_NE(base.Bloquefile("FormatEtiquette.ini", false).ReadString(ToStdString(reference), "M1", ""),
              "1");
}

// One wizard goes through the whole life of a format: reference, customised, printed as a sample,
// saved, then deleted. The count of four at both ends shows that the reference formats are
// untouched.
TEST_F(AssistantsFormats, TheEnvelopeWizardKeepsTheReferenceFormatsAndMirrorsTheSharedSizes)
{
    auto& base = Ouvre();
    TAssistEnveloppes assistant(base);
    ASSERT_EQ(assistant.FormatEnveloppe->count(), 4);
    Capture(assistant, "assistant-enveloppes");
    EXPECT_FALSE(assistant.BoutonEffacer->isEnabled()) << "a reference format";
    assistant.Personnaliser();
    // Both groups have to be on for the sharing to show: the logo and the association's address
    // then use the same sizes, so a value typed for the logo must appear in the address field,
    // which is locked.
    assistant.SGLogo->setChecked(true);
    assistant.SGAdresseAssos->setChecked(true);
    assistant.Logo[0]->setValue(17);
    EXPECT_DOUBLE_EQ(assistant.Adresse[0]->value(), 17);
    EXPECT_FALSE(assistant.Adresse[0]->isEnabled()) << "the logo's sizes lead";
    {
        Rendu rendu;
        const ScopedReportRenderer installe(rendu);
        assistant.Tester();
        ASSERT_EQ(rendu.apercus.size(), 1U);
        ASSERT_EQ(rendu.apercus[0].Pages.size(), 1U);
        // The page takes its size in millimetres from the envelope format itself, 220 by 110, with
        // the long side as the width.
        EXPECT_DOUBLE_EQ(rendu.apercus[0].Pages[0].Width, 220) << "the DL envelope of the first format";
        EXPECT_DOUBLE_EQ(rendu.apercus[0].Pages[0].Height, 110);
        EXPECT_FALSE(base.ParametresImpression().Enveloppe().Test);
    }
    assistant.Nom->setText(QStringLiteral("Enveloppe du club"));
    assistant.Enregistrer();
    EXPECT_TRUE(assistant.BoutonEffacer->isEnabled()) << "a format of the base";
    // Deleting asks for a confirmation, and the Yes must be waiting before Effacer runs.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    assistant.Effacer();
    EXPECT_EQ(assistant.FormatEnveloppe->count(), 4);
}

TEST_F(AssistantsFormats, ATestPrintChoosesNothingACancelledWizardStillLeavesNoFormat)
{
    auto& base = Ouvre();
    auto& etiquette = base.ParametresImpression().Etiquette();
    auto& enveloppe = base.ParametresImpression().Enveloppe();
    // Both names are emptied first, so that anything a sample print or a cancelled wizard left
    // behind would show up in the last two checks.
    etiquette.Nom.clear();
    enveloppe.Type.clear();
    // One renderer serves both wizards and its previews add up, hence the count of 2 at the end.
    Rendu rendu;
    const ScopedReportRenderer installe(rendu);
    {
        TAssistEtiquettes assistant(base);
        assistant.FormatEtiquette->setCurrentRow(1);
        assistant.Personnaliser();
        assistant.Tester();
        assistant.done(QDialog::Rejected);
    }
    {
        TAssistEnveloppes assistant(base);
        assistant.Personnaliser();
        assistant.Tester();
        assistant.done(QDialog::Rejected);
    }
    // This guards the two checks after it: if no sample had been printed, names still empty would
    // prove nothing.
    EXPECT_EQ(rendu.apercus.size(), 2U) << "both tests printed";
    EXPECT_EQ(etiquette.Nom, "");
    EXPECT_EQ(enveloppe.Type, "");
}

// The format file is shared by all who use the base. Each case opens a wizard, lets another
// session write to the file, closes the wizard, then compares the file before and after the
// closing.
TEST_F(AssistantsFormats, AWizardClosedLateKeepsWhatAnotherSessionWroteMeanwhile)
{
    auto& base = Ouvre();
    auto& fichiers = base.Connection().FileProvider();
    // Gives the whole stored file as text, or an empty string while the file does not exist yet,
    // which is also how ecritAutre can start from nothing.
    const auto stocke = [&] {
        std::stringstream lu;
        if (fichiers.FileExists("FormatEtiquette.ini")) {
            fichiers.FileToStream("FormatEtiquette.ini", lu);
        }
        return lu.str();
    };
    // another session saves its own sheet while this one's wizard is open
    const auto ecritAutre = [&](const std::string& nom) {
        // The neighbour's write starts from the current content and adds one section, so the
        // sheets stored by earlier cases stay in the file.
        std::stringstream lu(stocke());
        foundation::TBloqueFile document;
        document.AppendFromStream(lu);
        document.WriteSection(nom, {"M1=3", "NBC=2", "NBH=5", "Nom=" + nom});
        std::stringstream contenu;
        document.SaveToStream(contenu);
        contenu.seekg(0);
        fichiers.FileFromStream("FormatEtiquette.ini", contenu);
    };
    // The result is handed to done(), enregistre asks for a save before closing, and inchange
    // demands that closing leave the file identical. A false inchange demands nothing about it.
    struct Case {
        const char* what;
        int result;
        bool enregistre;
        bool inchange;
    };
    // The order counts, as all cases share one base and one file: the first closing notes row 0 as
    // the sheet last used, so the second, on the same row, has nothing left to note.
    const Case cases[] = {
        {"cancelled, the sheet used last noted", QDialog::Rejected, false, false},
        {"cancelled again, nothing to note", QDialog::Rejected, false, true},
        {"closed with OK, nothing saved", QDialog::Accepted, false, true},
        {"closed with OK after a save", QDialog::Accepted, true, false},
    };
    int rang = 0;
    for (const auto& c : cases) {
        // A new name for each case, so that a section left by an earlier one cannot satisfy the
        // check for this one.
        const std::string autre = "Planche voisine " + std::to_string(++rang);
        // The wizard must be built before the neighbour writes; built after, it would already know
        // the new sheet and a stale rewrite would go unseen.
        TAssistEtiquettes assistant(base);
        assistant.FormatEtiquette->setCurrentRow(0);
        ecritAutre(autre);
        // Taken after the neighbour's write, so any difference from apres comes from this wizard
        // alone.
        const std::string avant = stocke();
        if (c.enregistre) {
            assistant.Personnaliser();
            assistant.Nom->setText(QStringLiteral("Planche du club"));
            assistant.Enregistrer();
        }
        assistant.done(c.result);
        const std::string apres = stocke();
        EXPECT_NE(apres.find("[" + autre + "]"), std::string::npos) << c.what;
        if (c.enregistre) {
            EXPECT_NE(apres.find("[Planche du club]"), std::string::npos) << c.what;
        }
        if (c.inchange) {
            EXPECT_EQ(apres, avant) << c.what << ": nothing changed, nothing written";
        }
    }
}

TEST_F(AssistantsFormats, ALabelReportShowsTheWizardOnceAndPrintsTheFormatChosenInIt)
{
    auto& base = Ouvre();
    data::TSQLPersonne personne;
    personne.Nom = "Durand";
    personne.Ville = "Lyon";
    base.RestClient().Add(personne);
    // Has to exist before the report runs: it lets the report open the Qt wizard when the template
    // asks for a label format.
    const AssistantsFormatsQt assistants;
    int montres = 0;
    // the person picks the sheet of 2 x 7 and presses OK
    std::function<void()> choisit = [&] {
        // The wizard is modal and Preview does not return while it is open, so the choice is made
        // from a timer that fires inside the dialog's own event loop.
        auto* assistant = qobject_cast<TAssistEtiquettes*>(QApplication::activeModalWidget());
        if (assistant == nullptr) {
            // The wizard may not be up yet, so the function schedules itself again 10 ms later. It
            // is a std::function because a lambda held by auto could not name itself.
            QTimer::singleShot(10, &ardela::testing::TestScope(), choisit);
            return;
        }
        ++montres;
        const auto trouves =
            assistant->FormatEtiquette->findItems(QStringLiteral("2 x 7"), Qt::MatchStartsWith);
        ASSERT_EQ(trouves.size(), 1);
        assistant->FormatEtiquette->setCurrentItem(trouves.front());
        assistant->accept();
    };
    // Scheduled ahead of Preview, since no line of this test runs between the opening of the
    // wizard and its closing.
    QTimer::singleShot(0, &ardela::testing::TestScope(), choisit);
    std::string code = base.BaseParametrageServeur()->GetEtatDefaut(
        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_ETIQUETTE_P));
    // The report receives plain pointers to these two providers, so they are owned here and live
    // through both previews.
    std::unique_ptr<foundation::TFileProvider> magasin;
    std::unique_ptr<foundation::TFileProvider> modeles;
    ASSERT_TRUE(session::ExpandCodeFileName(base, code, magasin, modeles)) << code;
    Rendu rendu;
    const ScopedReportRenderer installe(rendu);
    auto& rapport = base.Report();
    ASSERT_TRUE(rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, code));
    rapport.Preview(true);
    EXPECT_EQ(montres, 1) << "one wizard for every value the template reads";
    ASSERT_EQ(rendu.apercus.size(), 1U);
    EXPECT_THAT(base.ParametresImpression().Etiquette().Nom, ::testing::StartsWith("2 x 7"));
    // the address zone of the first label, centred in a label 99,1 wide on a margin of 4,65
    const auto& objets = rendu.apercus[0].Pages.at(0).Objects;
    const auto nom = std::find_if(objets.begin(), objets.end(), [](const session::ReportObject& o) {
        return o.Content.find("Durand") != std::string::npos;
    });
    ASSERT_NE(nom, objets.end());
    // Worked out, 4.65 + (99.1 - 90) / 2 = 4.65 + 4.55 = 9.2 mm: the zone is 90 wide, and the 9.1
    // mm left over is shared between its two sides.
    EXPECT_NEAR(nom->Left, 4.65 + (99.1 - 90) / 2, 1e-6);
    EXPECT_NEAR(nom->FontSize, 11, 1e-9);
    // a second print reads the same choice without asking
    rapport.Preview(true);
    EXPECT_EQ(montres, 1);
}

// The words of a PDF with their boxes, and the size of its pages, in points.
struct MotPdf {
    std::string texte;
    // The upper left corner of the word's box, with y growing downwards from the top of the page.
    double x, y;
};

TEST_F(AssistantsFormats, ASheetOf24LabelsLandsWhereTheCustomFormatPlacesThem)
{
    auto& base = Ouvre();
    for (int i = 1; i <= 24; ++i) {
        data::TSQLPersonne personne;
        personne.Titre = "M.";
        personne.Prenom = "Paul";
        // The number is padded to two digits so that sorting by name follows the number: without
        // the zero, "Membre10" would come before "Membre2" and the labels would not be in the
        // order checked below.
        personne.Nom = "Membre" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        personne.Adresse1 = std::to_string(i) + " rue des Lilas";
        personne.CodePostal = "69003";
        personne.Ville = "Lyon";
        base.RestClient().Add(personne);
    }
    // a sheet of the base's own: 3 across, 8 down, 64 x 35, gaps of 3 mm and 5/7 mm
    session::TParametresEtiquette f;
    f.M1 = 6;
    f.M2 = 6;
    f.M3 = 6;
    f.M4 = 6;
    f.NBC = 3;
    f.NBH = 8;
    f.L = 64;
    f.H = 35;
    f.Z1 = 30;
    f.Z2 = 58;
    f.FontSize = 9;
    {
        session::TFormatsBase formats(base, session::kFormatEtiquette);
        EnregistreEtiquette(formats.Formats(), "Planche d'essai", f);
        // Notes the format as the last used one, under the name with its suffix as the wizard's
        // list shows it. That is how the report finds it without a wizard.
        formats.Ecrit("Planche d'essai (Format personalisé)");
    }
    f.CalculeEcarts();
    // Across the sheet, 210 - 2 x 6 - 3 x 64 leaves 6 mm for two gaps, so 3 mm each. Down it, 297
    // - 2 x 6 - 8 x 35 leaves 5 mm for seven gaps.
    ASSERT_NEAR(f.E2, 3, 1e-9);

    std::string code = base.BaseParametrageServeur()->GetEtatDefaut(
        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_ETIQUETTE_P));
    std::unique_ptr<foundation::TFileProvider> magasin;
    std::unique_ptr<foundation::TFileProvider> modeles;
    ASSERT_TRUE(session::ExpandCodeFileName(base, code, magasin, modeles)) << code;
    Rendu rendu;
    const ScopedReportRenderer installe(rendu);
    auto& rapport = base.Report();
    // The filter keeps the demonstration base's own persons off the sheet; with them there would
    // be more than 24 labels and a second page.
    rapport.SetFilter("Nom like 'Membre%'");
    rapport.SetOrder("Nom");
    ASSERT_TRUE(rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, code));
    const std::string pdf = (home_.path() / "etiquettes.pdf").string();
    ASSERT_TRUE(rapport.ExportPDF(pdf, true));
    EXPECT_EQ(base.ParametresImpression().Etiquette().Nom, "Planche d'essai")
        << "the last used format, loaded";
    if (const char* garde = std::getenv("ARDELA_GARDE_PDF")) {
        std::filesystem::copy_file(pdf, garde, std::filesystem::copy_options::overwrite_existing);
    }

    std::string sortie;
    {
        const std::string commande = "pdftotext -bbox '" + pdf + "' -";
        // pclose is the deleter, so the pipe is closed and the process waited for on every way out
        // of the block; a null pipe is not passed to it.
        std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
        ASSERT_NE(flux, nullptr);
        std::array<char, 4096> bloc{};
        // fgets hands back at most 4095 characters at a time; since the pieces are appended, a
        // longer line comes out whole.
        while (std::fgets(bloc.data(), bloc.size(), flux.get()) != nullptr) {
            sortie += bloc.data();
        }
    }
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sortie, m, page)) << sortie.substr(0, 500);
    EXPECT_NEAR(std::stod(m[1]), 210 * kPointsParMm, 1);
    EXPECT_NEAR(std::stod(m[2]), 297 * kPointsParMm, 1);
    std::size_t pages = 0;
    for (auto i = std::sregex_iterator(sortie.begin(), sortie.end(), page); i != std::sregex_iterator();
         ++i) {
        ++pages;
    }
    EXPECT_EQ(pages, 1U) << "24 labels fill one sheet of 24";
    const std::regex mot(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    std::map<std::string, MotPdf> noms;
    for (auto i = std::sregex_iterator(sortie.begin(), sortie.end(), mot); i != std::sregex_iterator(); ++i) {
        const std::string texte = (*i)[3];
        // True only when the word begins with "Membre"; the titles, first names and addresses are
        // left out.
        if (texte.rfind("Membre", 0) == 0) {
            noms[texte] = {texte, std::stod((*i)[1]), std::stod((*i)[2])};
        }
    }
    ASSERT_EQ(noms.size(), 24U);
    // the name line of label n (by name order) sits in its column and row, its zone centred
    for (int n = 0; n < 24; ++n) {
        const std::string nom = "Membre" + std::string(n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
        // Labels fill a row before the next one starts. For n = 4 (Membre05) the column is 1 and
        // the row 1, so the zone begins at 6 + 67 + 3 = 76 mm from the left and 6 + 35.71 + 2.5 =
        // 44.21 mm from the top.
        const int colonne = n % 3;
        const int rang = n / 3;
        const double gauche = f.M3 + colonne * (f.L + f.E2) + (f.L - f.Z2) / 2;
        const double haut = f.M1 + rang * (f.H + f.E1) + (f.H - f.Z1) / 2;
        SCOPED_TRACE(nom);
        // the name follows "M. Paul ": its box starts to the right of the zone's left edge
        EXPECT_GT(noms[nom].x, gauche * kPointsParMm);
        // 25 mm is ample for "M. Paul " and well under the 67 mm from one column to the next, so a
        // name in the wrong column fails.
        EXPECT_LT(noms[nom].x, (gauche + 25) * kPointsParMm);
        EXPECT_NEAR(noms[nom].y, haut * kPointsParMm, 3) << "the top of the zone";
    }
}

TEST(PapiersEnveloppes, TheEnginesPaperSizesAreThoseQtGivesTheSameCodes)
{
    // Codes the engine has no size for are skipped; for each one it has, Qt must know the same
    // code and agree on the size.
    for (int code = 1; code < 300; ++code) {
        const auto taille = session::TaillePapierWindows(code);
        if (!taille) {
            continue;
        }
        SCOPED_TRACE(code);
        const QPageSize qt(QPageSize::id(code));
        ASSERT_NE(qt.id(), QPageSize::Custom);
        const QSizeF mm = qt.size(QPageSize::Millimeter);
        // The engine gives the short side first, whichever way round Qt describes the paper, hence
        // the min and the max. The 0.6 mm allows for rounded sizes.
        EXPECT_NEAR(std::min(mm.width(), mm.height()), taille->first, 0.6);
        EXPECT_NEAR(std::max(mm.width(), mm.height()), taille->second, 0.6);
    }
    EXPECT_EQ(QPageSize::id(session::kPapierPersonnalise), QPageSize::Custom);
}

TEST(PapiersEnveloppes, ThePrintersSizesComeFirstThenTheCustomOneThenTheFilesEachOnce)
{
    // Given out of order on purpose: the result is sorted by name, so A4 comes first and C5 (28)
    // before DL (27).
    const std::vector<PapierListe> imprimante{
        {27, "Enveloppe DL", true}, {9, "A4", true}, {256, "Taille libre", true}, {28, "Enveloppe C5", true}};
    // Codes 9 and 27 are already offered by the printer and 256 is the custom entry, so their
    // lines add nothing; the empty line and the one without a number are dropped. Only 31 and 34
    // remain.
    const std::string fichier =
        "9 A4 210 x 297 mm\r\n31 Enveloppe C6\r\n\r\nnon numérotée\r\n256 Autre\r\n27 DL\r\n"
        "34 Enveloppe B5\r\n";
    std::vector<std::string> liste;
    for (const PapierListe& p : ListePapiers(imprimante, fichier)) {
        liste.push_back(std::to_string(p.Code) + " " + p.Nom + (p.Connu ? " (imprimante)" : ""));
    }
    EXPECT_EQ(liste, (std::vector<std::string>{"9 A4 (imprimante)", "28 Enveloppe C5 (imprimante)",
                                               "27 Enveloppe DL (imprimante)", "256 Personnalisé",
                                               "31 Enveloppe C6", "34 Enveloppe B5"}));
}

} // namespace
} // namespace ardela::ui
