// The forecast screen on the demonstration base: the checks of a save, a line saved and copied,
// the dates of the year made and still to make, and the entries of a month made from it.
#include "ui/accounting/cadre_previsionnels.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/accounting/previsualisation_saisie_cyclique.h"
#include "ui/foundation/qt_dates.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

// VerifiePrevision both judges and tidies the record: it returns the refusal, empty when the line
// is accepted, and rewrites some fields of an accepted line. Neither this nor DatesPrevision needs
// a window or a server, hence a plain TEST.
TEST(Previsions, ASaveChecksItsAccountsAmountAndVat)
{
    const auto ligne = [](const char* compte, const char* contrepartie, int montant, int taux,
                          const char* tva) {
        data::TSQLPrevisionnel l;
        l.Compte = compte;
        l.ContrePartie = contrepartie;
        l.Montant = Money::FromUnits(montant);
        l.TauxTVA = Money::FromUnits(taux);
        l.CompteTVA = tva;
        return l;
    };
    // Each refused row breaks one rule. The flag tva stands for the VAT box: when it is set, rate
    // and VAT account must both be given, so 20 without an account and 4457 without a rate are
    // refused alike. The last two rows hold the same record and differ only by the flag.
    const struct {
        data::TSQLPrevisionnel ligne;
        bool tva;
        std::string refus;
    } cases[] = {
        {ligne("", "512", 10, 0, ""), false, "Saisir le \"Poste d'affectation\""},
        {ligne("706", "", 10, 0, ""), false, "Saisir le \"Poste de contre-partie\""},
        {ligne("706", "512", 0, 0, ""), false, "Saisir un montant"},
        {ligne("706", "512", 10, 20, ""), true, "Renseignez des informations de TVA correctes"},
        {ligne("706", "512", 10, 0, "4457"), true, "Renseignez des informations de TVA correctes"},
        {ligne("706", "512", 10, 20, "4457"), true, ""},
        {ligne("706", "512", 10, 20, "4457"), false, ""},
    };
    for (const auto& c : cases) {
        // A copy, since the check writes into the record it is given and the table is const.
        auto l = c.ligne;
        EXPECT_EQ(VerifiePrevision(l, c.tva), c.refus) << l.Compte << "/" << l.ContrePartie;
        if (c.refus.empty()) {
            EXPECT_EQ(l.CompteAnalytique1, "9999") << "an empty code is none";
            // With the flag the rate of 20 stays; without it the same 20 is set to zero.
            EXPECT_EQ(l.TauxTVA.IsZero(), !c.tva) << "without VAT the rate goes";
        }
    }
    data::TSQLPrevisionnel l;
    l.DateReference = EncodeDate(2024, 1, 31);
    l.DateFinCreationSaisie = EncodeDate(2024, 2, 29);
    // The dates step by month from 31 January: 31 January and 29 February are made, the end date
    // being included, and 31 March and 30 April are left. The first of these reads 31 and not 29,
    // so a short month does not shift the following ones.
    const auto dates = DatesPrevision(l, EncodeDate(2024, 1, 1), EncodeDate(2024, 4, 30));
    EXPECT_EQ(dates.Creees.size(), 2u);
    ASSERT_EQ(dates.ACreer.size(), 2u);
    EXPECT_EQ(dates.ACreer.front(), "31 mars 2024");
}

class CadrePrevisionelsTest : public DemoComptaTest {
protected:
    TCadrePrevisionels& Ecran()
    {
        // One window serves all the calls in a test; later calls only trigger the menu action
        // again.
        if (!window_) {
            FabriqueCadres fabrique;
            RegisterShellFrames(fabrique);
            RegisterCadrePrevisionels(fabrique);
            window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
            window_->resize(1280, 800);
        }
        QAction* action = window_->Menus().Action("actPrevisionnel");
        EXPECT_TRUE(action->isVisible());
        action->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadrePrevisionels*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // Chooses by the account number held as the item's data, not by the text shown. A failed
    // ASSERT leaves this helper only; the test that called it goes on.
    static void Choisit(QComboBox* combo, const char* numero)
    {
        const int index = combo->findData(QString::fromLatin1(numero));
        ASSERT_GE(index, 0) << numero;
        combo->setCurrentIndex(index);
    }
};

TEST_F(CadrePrevisionelsTest, ALineIsSavedCopiedWithoutItsMadeDateAndMadeIntoEntries)
{
    auto& ecran = Ecran();
    // With no forecast saved there is no current line, so the Nouveau that follows starts a blank
    // one without a question.
    EXPECT_FALSE(ecran.Courante().has_value());
    ecran.Nouveau();
    ecran.Libelle->setText(QStringLiteral("Loyer de la salle"));
    // Only the label is filled, so the save stops at the first missing item, the account.
    ecran.Valider();
    EXPECT_EQ(interaction_.Dialogs().back().text, "Saisir le \"Poste d'affectation\"");
    Choisit(ecran.Compte, "6063");
    Choisit(ecran.ContrePartie, "512");
    ecran.Montant->setText(QStringLiteral("250,00"));
    ecran.AvecTVA->setChecked(true);
    EXPECT_EQ(ecran.TauxTVA->value(), 20.0) << "the VAT box proposes 20 %";
    // The proposed rate is there but no VAT account is chosen, so the save is refused. Unticking
    // the box below is enough to make the line acceptable.
    ecran.Valider();
    EXPECT_EQ(interaction_.Dialogs().back().text, "Renseignez des informations de TVA correctes");
    ecran.AvecTVA->setChecked(false);
    const auto debut = Base().DebutExercice();
    // The reference date and the last date made are the same day, so the first of the twelve
    // months counts as made and eleven are left.
    ecran.DateReference->setDate(VersQDate(foundation::IncDay(debut, 4)));
    ecran.DateFinCreationSaisie->setDate(VersQDate(foundation::IncDay(debut, 4)));
    ASSERT_TRUE(ecran.Valider());
    // No filter: a single row also shows that the refused saves above wrote nothing.
    const auto lignes = Base().RestClient().RetrieveRows<data::TSQLPrevisionnel>({}, {});
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Montant, Money::FromUnits(250));
    EXPECT_EQ(lignes[0].Secteur.value, Base().SecteurCourant());
    EXPECT_EQ(ecran.DatesCreees->toPlainText().count(QLatin1Char('\n')), 0) << "the first month is made";
    // The dates stand one to a line with no break after the last, so eleven dates hold ten line
    // breaks.
    EXPECT_EQ(ecran.DatesACreer->toPlainText().count(QLatin1Char('\n')), 10) << "eleven months still to make";

    // a copy keeps the values, not the date of the last entry made
    interaction_.QueueAnswer(foundation::Answer::Yes);
    // A line is current this time, so Nouveau asks whether to copy it and takes the Yes queued
    // above.
    ecran.Nouveau();
    EXPECT_EQ(ecran.Libelle->text(), "Loyer de la salle");
    ecran.Libelle->setText(QStringLiteral("Loyer du local"));
    ASSERT_TRUE(ecran.Valider());
    const auto copie =
        Base().RestClient().RetrieveRows<data::TSQLPrevisionnel>("Libelle=?", {Value("Loyer du local")});
    ASSERT_EQ(copie.size(), 1u);
    EXPECT_EQ(copie[0].Compte, "6063");
    // If the copy kept this date, its first month would pass for made although no entry exists for
    // it.
    EXPECT_TRUE(copie[0].DateFinCreationSaisie.IsNoDate());
    EXPECT_EQ(ecran.Table()->RecordCount(), 2);

    // the second month of both made into entries
    TCreationSaisieCyclique generation(Base());
    generation.edtDebutPeriode->setDate(VersQDate(foundation::IncMonth(debut, 1)));
    // The last day of the second month, found as the day before the third begins; this holds
    // whatever the month's length. For a year starting on 1 January the period runs from 1
    // February to the end of February.
    generation.edtFinPeriode->setDate(VersQDate(foundation::IncDay(foundation::IncMonth(debut, 2), -1)));
    generation.Recharge();
    // One occurrence for each of the two forecast lines in that month.
    ASSERT_EQ(generation.Lignes().size(), 2u);
    EXPECT_EQ(generation.Grille->rowCount(), 2);
    // Faire asks for confirmation, so the Ok must be waiting before it is called.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    const std::string rapport = generation.Faire();
    // rfind from position 0 gives 0 only if the report begins with these words.
    EXPECT_EQ(rapport.rfind("Saisies crées ", 0), 0u) << rapport;
    EXPECT_EQ(Base().RestClient().RetrieveRows<data::TSQLMultiligne>({}, {}).size(), 2u) << rapport;
    EXPECT_TRUE(generation.Lignes().empty()) << "the month made is no longer listed";

    // the month-by-month preview of the year, its chart and its exports
    TPrevisualisationSaisieCyclique apercu(Base());
    apercu.Debut->setDate(VersQDate(debut));
    apercu.Fin->setDate(VersQDate(Base().FinExercice()));
    apercu.Realise->setChecked(false);
    apercu.Recharge();
    // two lines a month from the last one made, that one included: 11 occurrences each, an empty
    // row, three totals, an empty row, three running totals
    EXPECT_EQ(apercu.Table()->RecordCount(), 22 + 1 + 3 + 1 + 3);
    // The chart covers all twelve months of the period, although each line has only eleven
    // occurrences left to list.
    EXPECT_EQ(apercu.NombrePoints(), 2 * 12) << "receipts and expenses, one point a month";
    // The running totals close the table, so its last row must be one of them.
    apercu.Table()->Last();
    EXPECT_EQ(apercu.Table()->FieldValue("Libelle").ToTextOr(""), "Cumul");
    const auto dossier = std::filesystem::temp_directory_path() / "tr54-apercu";
    std::filesystem::create_directories(dossier);
    // every export tells its purpose
    interaction_.QueueInput("Budget prévisionnel");
    EXPECT_TRUE(apercu.Exporte((dossier / "apercu.csv").string()));
    EXPECT_TRUE(std::filesystem::exists(dossier / "apercu.csv"));
    interaction_.QueueInput("Budget prévisionnel");
    EXPECT_TRUE(apercu.Exporte((dossier / "apercu").string())) << "no extension: a spreadsheet";
    // An unknown extension is refused, and no purpose is queued for this call.
    EXPECT_FALSE(apercu.Exporte((dossier / "apercu.doc").string()));
    std::filesystem::remove_all(dossier);
}

} // namespace
} // namespace ardela::ui
