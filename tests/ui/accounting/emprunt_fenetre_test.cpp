// The loans window offscreen: a loan typed and saved, its constant-annuity schedule computed and
// stored, a line typed by hand, the initial entry posted from the entries tab, and the actions
// that the right to edit the accounts gives.
#include "ui/accounting/emprunt_fenetre.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/model/sql_droits_secteur.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/reports/report_base.h"
#include "testing/data/dataset_rows.h"
#include "testing/session/session_builders.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/immobilisation_cadre_ecriture.h"
#include "ui/accounting/selecteur_compte_interne.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/adresse.h"
#include "ui/reports/shipped_reports.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

// Drives the loans window by its actions, fields and tabs, and checks the messages it gives, its
// state and the rows it stores. The fixture first puts in place the accounts and the right that
// saving a loan needs, then each test builds its own window on the shared base. Most tests begin
// with a loan typed and saved by the common helper, and go on to its schedule, entries, address or
// report. Rows are read back through the seed connection, so a check sees what was stored and not
// what the window still shows.
class FenetreEmprunts : public accounting::testing::Saisies {
protected:
    FenetreEmprunts()
    {
        // These are the loan and interest accounts that SaisitEmprunt types; a loan naming an
        // account that is not a detail account of the chart is refused.
        Compte("164100");
        Compte("661100");
        ardela::testing::ChangeRights(*seed_, *base_, [](data::TSQLDroitsSecteur& droits) {
            droits.DroitsCompta.Include(data::TDroitCompta::dcEdition);
        });
    }

    static void Coche(QButtonGroup* groupe, const char* caption)
    {
        // The button is clicked rather than set checked, so that its click signals run as for a
        // user. The caption must match exactly; with no match the group stays as it was.
        for (auto* bouton : groupe->buttons()) {
            if (bouton->text() == QString::fromUtf8(caption)) {
                bouton->click();
            }
        }
    }
    // Types a complete loan and saves it, which leaves the window in consultation when nothing is
    // refused. The figures are chosen for the schedule: 3,6 % a year is 0,3 % a month, so 10
    // 000,00 bears 30,00 of interest in the first of its 12 months. Plain setText is enough on a
    // new loan, already in insertion; a test that changes a saved loan must also emit textEdited.
    void SaisitEmprunt(TGereEmprunt& f, const char* preteur)
    {
        f.ActionNouveau->trigger();
        f.EditPreteurNom->setText(QString::fromUtf8(preteur));
        f.EditDatePret->setText(QStringLiteral("02/05/2024"));
        f.EditMontant->setText(QStringLiteral("10 000,00"));
        f.SpinDuree->setValue(12);
        f.EditDateAnniversaire->setText(QStringLiteral("15/05/2024"));
        Coche(f.GroupeTypeInteret, "Fixe");
        f.EditTaux->setText(QStringLiteral("3,6"));
        Coche(f.GroupePeriodicite, "Mois");
        f.EditCompteEmprunt->setText(QStringLiteral("164100"));
        f.EditCompteRembInteret->setText(QStringLiteral("661100"));
        f.ActionValider->trigger();
    }
    // The lines are not filtered by loan, so this suits a test where one loan has a schedule. The
    // order by date makes the index the rank of the repayment.
    std::vector<data::TSQLLigneEmprunt> Lignes()
    {
        return seed_->RetrieveRows<data::TSQLLigneEmprunt>("1=1 ORDER BY DateOperation", {});
    }
    // The latest message shown, or an empty text when there was none. Tests also stream it into
    // their assertions, so that a refused save tells its reason.
    std::string Dernier() const
    {
        return interaction_.asked().empty() ? "" : interaction_.asked().back().text;
    }
    static void Tape(QLineEdit* edit, const char* texte)
    {
        // The window goes to edition on textEdited, which Qt does not emit for setText; without
        // the second line a saved loan would take the new text and stay in consultation.
        edit->setText(QString::fromUtf8(texte));
        emit edit->textEdited(edit->text());
    }
    // The internal accounts that the selector offers, in their order.
    static std::vector<std::string> Offerts(const SelecteurCompteInterne& selecteur)
    {
        std::vector<std::string> offerts;
        for (int i = 0; i < selecteur.Combo()->count(); ++i) {
            offerts.push_back(selecteur.Combo()->itemData(i).toString().toStdString());
        }
        return offerts;
    }
};

TEST_F(FenetreEmprunts, AScheduleIsComputedAndSavedForTheLoan)
{
    TGereEmprunt f(nullptr, *base_);
    SaisitEmprunt(f, "Crédit du Lys");
    data::TSQLEmprunt e;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, e)) << Dernier();
    EXPECT_EQ(e.Numero, e.ID);
    EXPECT_EQ(e.TypeInteret, "Fixe");
    EXPECT_EQ(e.Periodicite, "Mois");
    EXPECT_DOUBLE_EQ(e.Taux, 3.6);
    EXPECT_EQ(e.DatePret, EncodeDate(2024, 5, 2));
    EXPECT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Consultation);

    // The calculation is offered here because the loan is saved and has no line yet; once the
    // lines exist the action is disabled, which keeps a second schedule from being added to the
    // first.
    ASSERT_TRUE(f.ActionCalculPlan->isEnabled());
    f.ActionCalculPlan->trigger();
    EXPECT_EQ(Dernier(),
              "Merci de vérifier le plan calculé, qui peut se différencier de celui de votre prêteur");
    EXPECT_FALSE(f.ActionCalculPlan->isEnabled()) << "a loan with lines is not computed again";
    EXPECT_EQ(f.fGrilleLigneEmprunt->RecordCount(), 12);
    const auto lignes = Lignes();
    ASSERT_EQ(lignes.size(), 12U);
    // Amounts are in cents, and ligne counts from 1, hence the minus one when the stored line is
    // fetched.
    struct Attendu {
        std::size_t ligne;
        const char* date;
        std::int64_t interet;
        std::int64_t capital;
        std::int64_t restant;
    };
    for (const auto& a : std::vector<Attendu>{{1, "2024-05-15", 3000, 81967, 918033},
                                              {2, "2024-06-15", 2754, 82213, 835820},
                                              {12, "2025-04-15", 254, 84715, 0}}) {
        const auto& l = lignes[a.ligne - 1];
        EXPECT_EQ(foundation::DateToISO8601(l.DateOperation), a.date) << a.ligne;
        EXPECT_EQ(l.MontantInteret, Money::FromCents(a.interet)) << a.ligne;
        EXPECT_EQ(l.MontantCapital, Money::FromCents(a.capital)) << a.ligne;
        EXPECT_EQ(l.CapitalRestant, Money::FromCents(a.restant)) << a.ligne;
        EXPECT_EQ(l.NEmprunt, e.Numero) << a.ligne;
    }

    // one more repayment typed by hand after the last line
    f.Onglets->setCurrentWidget(f.PagePlan);
    // The last line is selected before the new one is asked for, and the date proposed is one
    // month after it: 15/04/2025 gives 15/05/2025.
    ASSERT_TRUE(f.SelectionneLigne(lignes.back().Numero));
    f.ActionNouvelleLigne->trigger();
    EXPECT_EQ(f.EditDateLigne->text().toStdString(), "15/05/2025");
    f.EditCapital->setText(QStringLiteral("100"));
    f.ActionValiderLigne->trigger();
    const auto apres = Lignes();
    ASSERT_EQ(apres.size(), 13U) << Dernier();
    // The balance goes on from the line before, 0,00 less 100,00, and is stored negative rather
    // than held at zero.
    EXPECT_EQ(apres.back().CapitalRestant, Money::FromCents(-10000));
    EXPECT_EQ(apres.back().Numero, apres.back().ID);
}

TEST_F(FenetreEmprunts, TheInitialEntryIsPostedFromTheEntriesTab)
{
    TGereEmprunt f(nullptr, *base_);
    SaisitEmprunt(f, "Crédit du Lys");
    // The entries frame is there only while its tab is the current one, so it is fetched after the
    // switch; back on the lender's tab, CadreEcriture gives null.
    f.Onglets->setCurrentWidget(f.PageEcritures);
    auto* cadre = f.CadreEcriture();
    ASSERT_NE(cadre, nullptr);
    // The bank account is normally chosen through this hook; a fixed answer lets the posting run
    // with no one at the screen.
    cadre->ChoixBanque = [] { return std::optional<std::string>("512000"); };
    ASSERT_TRUE(cadre->BoutonEnregistrementInitial->isEnabled());
    cadre->BoutonEnregistrementInitial->click();
    data::TSQLEmprunt e;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, e));
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // number that follows free.
    EXPECT_EQ(e.NumeroSaisieInitial.rfind("2024-MultiLigne-", 0), 0U) << Dernier();
    // Once the loan holds the number of its initial entry the button is disabled, so the same loan
    // cannot be posted twice from here.
    EXPECT_FALSE(cadre->BoutonEnregistrementInitial->isEnabled());
    // The entry is found by its piece number, PRET followed by the loan's ID: a loan with ID 7
    // would give PRET7.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne WHERE NumeroPiece='PRET" + std::to_string(e.ID) + "'"),
              1);

    f.Onglets->setCurrentWidget(f.PagePreteur);
    EXPECT_EQ(f.CadreEcriture(), nullptr);
}

TEST_F(FenetreEmprunts, ALoanIsSavedOnlyWithItsRequiredValues)
{
    TGereEmprunt f(nullptr, *base_);
    struct Cas {
        const char* nom;
        std::function<void(TGereEmprunt&)> vide;
        const char* message;
    };
    // Each case spoils one value of an otherwise complete loan, so the message can only come from
    // that value. The typed date is read day first: 2/13/2024 would need a thirteenth month. Texts
    // that cannot be read are quoted back as typed.
    for (const auto& c : std::vector<Cas>{
             {"lender", [](TGereEmprunt& g) { g.EditPreteurNom->clear(); },
              "Saisir au moins le nom du prêteur"},
             {"first repayment", [](TGereEmprunt& g) { g.EditDateAnniversaire->clear(); },
              "Saisir la date anniversaire"},
             {"amount", [](TGereEmprunt& g) { g.EditMontant->clear(); }, "Saisir le montant du prêt"},
             {"duration", [](TGereEmprunt& g) { g.SpinDuree->setValue(0); }, "Saisir la durée du prêt"},
             {"typed date", [](TGereEmprunt& g) { g.EditDatePret->setText(QStringLiteral("2/13/2024")); },
              "La date 2/13/2024 n'est pas valide"},
             {"typed rate", [](TGereEmprunt& g) { g.EditTaux->setText(QStringLiteral("3,6%")); },
              "Le taux 3,6% n'est pas valide"},
         }) {
        // The loan saved first has another lender, so the count on Caisse concerns only the
        // refused loan. Cancelling before the new one starts the typing from a settled window.
        SaisitEmprunt(f, "Crédit du Lys");
        f.ActionAnnuler->trigger();
        f.ActionNouveau->trigger();
        f.EditPreteurNom->setText(QStringLiteral("Caisse"));
        f.EditDatePret->setText(QStringLiteral("02/05/2024"));
        f.EditMontant->setText(QStringLiteral("500"));
        f.SpinDuree->setValue(6);
        f.EditDateAnniversaire->setText(QStringLiteral("15/05/2024"));
        Coche(f.GroupeTypeInteret, "Fixe");
        Coche(f.GroupePeriodicite, "Mois");
        // The value is spoilt last, after all the others are typed, so that nothing typed later
        // can fill it again.
        c.vide(f);
        f.ActionValider->trigger();
        EXPECT_EQ(Dernier(), c.message) << c.nom;
        // A refusal leaves the window in insertion with the typed values, so the user can correct
        // them; nothing has been stored.
        EXPECT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Insertion) << c.nom;
        EXPECT_EQ(Nombre("SELECT count(*) FROM Emprunt WHERE Preteur_nom='Caisse'"), 0) << c.nom;
        // The window is shared by the cases: the refused loan is cancelled and the table emptied,
        // so that the next case starts with neither an open insertion nor an earlier loan.
        f.ActionAnnuler->trigger();
        seed_->Execute("DELETE FROM Emprunt");
    }
}

TEST_F(FenetreEmprunts, PagesAreLeftOnlyWithTheLoanSaved)
{
    TGereEmprunt f(nullptr, *base_);
    f.ActionNouveau->trigger();
    f.EditPreteurNom->setText(QStringLiteral("Caisse"));
    // Leaving the first page during an insertion tries to save the loan, since a schedule needs a
    // stored loan to belong to. Here the first repayment date is missing, so the save is refused
    // and the tab goes back to the lender's page.
    f.Onglets->setCurrentWidget(f.PagePlan);
    EXPECT_EQ(Dernier(), "Saisir la date anniversaire") << "arriving on the schedule saves the loan first";
    EXPECT_EQ(f.Onglets->currentWidget(), f.PagePreteur);
    EXPECT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Insertion);
    f.ActionAnnuler->trigger();

    SaisitEmprunt(f, "Crédit du Lys");
    f.Onglets->setCurrentWidget(f.PagePret);
    f.EditTaux->setText(QStringLiteral("4"));
    // The signal is emitted by hand because setText does not send it; it is what moves the saved
    // loan to edition.
    f.EditTaux->textEdited(f.EditTaux->text());
    ASSERT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Edition);
    // A loan in edition is treated differently from a new one: changing page does not save it but
    // asks for validation and returns to the page being edited. After ActionValider the same
    // switch goes through.
    f.Onglets->setCurrentWidget(f.PagePlan);
    EXPECT_EQ(Dernier(), "Merci de valider les modifications avant de continuer");
    EXPECT_EQ(f.Onglets->currentWidget(), f.PagePret);
    f.ActionValider->trigger();
    f.Onglets->setCurrentWidget(f.PagePlan);
    EXPECT_EQ(f.Onglets->currentWidget(), f.PagePlan);
    data::TSQLEmprunt e;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, e));
    EXPECT_DOUBLE_EQ(e.Taux, 4);
}

TEST_F(FenetreEmprunts, WithoutTheRightToEditTheAccountsNothingCanBeChanged)
{
    // Takes back the right that the fixture's constructor gave, before the window is built, so
    // that the window has not seen the account with it.
    ardela::testing::ChangeRights(*seed_, *base_, [](data::TSQLDroitsSecteur& droits) {
        droits.DroitsCompta.Exclude(data::TDroitCompta::dcEdition);
    });
    TGereEmprunt f(nullptr, *base_);
    for (QAction* a :
         {f.ActionNouveau, f.ActionValider, f.ActionEffacer, f.ActionNouvelleLigne, f.ActionEffacerLignes}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
}

TEST_F(FenetreEmprunts, TheGridsShowTheLabelsOfTheTableFormats)
{
    TGereEmprunt f(nullptr, *base_);
    SaisitEmprunt(f, "Crédit du Lys");
    // The headers are read from the model behind the view, so they are the labels a user sees and
    // not the names of the columns in the table.
    const auto entetes = [](TCadreGrille_ArDeLaFC* grille) {
        std::vector<std::string> textes;
        const auto* modele = grille->DBView()->model();
        for (int i = 0; i < modele->columnCount(); ++i) {
            textes.push_back(modele->headerData(i, Qt::Horizontal).toString().toStdString());
        }
        return textes;
    };
    // Only the presence of these labels is required: other columns may stand beside them, in any
    // order.
    EXPECT_THAT(entetes(f.fGrilleEmprunt),
                ::testing::IsSupersetOf({"Prêteur", "Premier remboursement", "Montant"}));
    EXPECT_THAT(entetes(f.fGrilleLigneEmprunt),
                ::testing::IsSupersetOf({"Date", "Capital", "Intérêts", "Capital restant dû"}));
}

TEST_F(FenetreEmprunts, ALoanOnAnAccountOutsideTheChartOrWithANegativeValueIsNotSaved)
{
    struct Cas {
        const char* interet;
        const char* montant;
        const char* taux;
        const char* message;
    };
    // Each case has one wrong value. 6611 is the root of 661100 but not itself a detail account,
    // so it is refused. A rate of -3,5 reads well as a number, yet gets the same message as a rate
    // that cannot be read.
    for (const auto& c : std::vector<Cas>{
             {"6611", "20 000,00", "3,5",
              "Compte des intérêts : le compte 6611 n'est pas un compte de détail du plan comptable"},
             {"661100", "-20 000,00", "3,5", "Les montants du prêt ne peuvent pas être négatifs"},
             {"661100", "20 000,00", "-3,5", "Le taux -3,5 n'est pas valide"}}) {
        SCOPED_TRACE(c.message);
        // A window is built for each case, because a refused loan stays typed in the one that
        // refused it.
        TGereEmprunt f(nullptr, *base_);
        f.ActionNouveau->trigger();
        f.EditPreteurNom->setText(QStringLiteral("Banque des Orgues"));
        f.EditDatePret->setText(QStringLiteral("02/01/2024"));
        f.EditMontant->setText(QString::fromUtf8(c.montant));
        f.SpinDuree->setValue(60);
        f.EditDateAnniversaire->setText(QStringLiteral("01/02/2024"));
        Coche(f.GroupeTypeInteret, "Fixe");
        f.EditTaux->setText(QString::fromUtf8(c.taux));
        Coche(f.GroupePeriodicite, "Mois");
        f.EditCompteEmprunt->setText(QStringLiteral("164100"));
        f.EditCompteRembInteret->setText(QString::fromUtf8(c.interet));
        f.ActionValider->trigger();
        // Only the start is compared, as the message may go on after the part that matters here.
        EXPECT_THAT(Dernier(), ::testing::StartsWith(c.message));
        EXPECT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Insertion) << "the loan stays typed";
        // No loan is saved in this test, so the whole table must be empty, whatever the lender.
        EXPECT_TRUE(seed_->RetrieveRows<data::TSQLEmprunt>("1=1", {}).empty());
    }
}

TEST_F(FenetreEmprunts, EachAccountOffersTheInternalAccountsLinkedToItAndTheChoicesAreSaved)
{
    // The links give each size of list the selectors must handle: one internal account for 164100
    // and for 616000, two for 661100, and none for 512000, which is tried further on.
    LienInterne("164100", "9101", "Emprunt de l'orgue");
    LienInterne("661100", "9201", "Intérêts");
    LienInterne("661100", "9202", "Intérêts de l'orgue");
    LienInterne("616000", "9301", "Assurance de l'orgue");
    Compte("616000");
    // the lender's own account, which the generation finds in the chart
    Compte("1641000003");
    TGereEmprunt f(nullptr, *base_);
    SaisitEmprunt(f, "Crédit du Lys");
    // One change of an official account: the field typed in, the selector that follows it, the
    // account, the internal accounts then offered, and the value the loan's column must hold
    // before any choice is made.
    struct Cas {
        QLineEdit* officiel;
        SelecteurCompteInterne* selecteur;
        const char* compte;
        std::vector<std::string> offerts;
        Value interne;
    };
    // A single internal account is taken at once, as 9101 for 164100. With two, as for 661100, the
    // column stays null until the user chooses; with none it is null and the list is disabled.
    // 1641000003 has no link of its own and gets 9101 through 164100, with which it begins.
    const std::vector<Cas> cas = {
        {f.EditCompteEmprunt, f.GereCompteInterneemprunt.get(), "164100", {"9101"}, Value("9101")},
        {f.EditCompteRembInteret,
         f.GereCompteInternerembinteret.get(),
         "661100",
         {"9201", "9202"},
         Value::Null()},
        // the insurance's internal accounts are those of its official account
        {f.EditCompteRembAssurance,
         f.GereCompteInternerembassurance.get(),
         "616000",
         {"9301"},
         Value("9301")},
        // a personal account of the official one
        {f.EditCompteEmprunt, f.GereCompteInterneemprunt.get(), "1641000003", {"9101"}, Value("9101")},
        {f.EditCompteRembInteret, f.GereCompteInternerembinteret.get(), "512000", {}, Value::Null()},
    };
    // The cases run in order on one loan, and the last account typed in each field remains:
    // 1641000003 for the loan, 512000 for the interest and 616000 for the insurance.
    for (const Cas& c : cas) {
        Tape(c.officiel, c.compte);
        ASSERT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Edition) << c.compte;
        // Typing only opens the edition; the selector's list is checked once editingFinished has
        // been sent, as when a user leaves the field.
        emit c.officiel->editingFinished();
        EXPECT_EQ(Offerts(*c.selecteur), c.offerts) << c.compte;
        const auto* combo = c.selecteur->Combo();
        // The value is read from the dataset column under the list, since that is what a save
        // stores; the text displayed would not prove it.
        EXPECT_EQ(combo->DataSet()->FieldValue(combo->Champ()), c.interne) << c.compte;
        EXPECT_EQ(c.selecteur->Combo()->isEnabled(), !c.offerts.empty()) << c.compte;
    }
    // each selector keeps its own list
    EXPECT_EQ(Offerts(*f.GereCompteInterneemprunt), std::vector<std::string>{"9101"});

    // The cases left the interest on 512000, which offers nothing, so 661100 is typed again to
    // have two accounts to choose from.
    Tape(f.EditCompteRembInteret, "661100");
    emit f.EditCompteRembInteret->editingFinished();
    auto* interet = f.GereCompteInternerembinteret->Combo();
    interet->setCurrentIndex(interet->findData(QStringLiteral("9202")));
    // Changing the index by code does not emit activated, which Qt keeps for a user's choice; it
    // is sent by hand so that 9202 reaches the loan.
    emit interet->activated(interet->currentIndex());
    f.ActionValider->trigger();
    data::TSQLEmprunt e;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, e)) << Dernier();
    EXPECT_EQ(e.CompteEmprunt, "1641000003");
    EXPECT_EQ(e.CompteInterneEmprunt, "9101");
    EXPECT_EQ(e.CompteInterneRembInteret, "9202");
    EXPECT_EQ(e.CompteInterneRembAssurance, "9301");

    // shown again, and saved again unchanged
    TGereEmprunt g(nullptr, *base_);
    // A second window has to find the choices from the stored row alone. 9202 is the telling one:
    // with two accounts offered, it cannot come back by being the sole candidate.
    ASSERT_TRUE(g.SelectionneEmprunt(e.Numero));
    EXPECT_EQ(g.GereCompteInternerembinteret->Combo()->currentData().toString().toStdString(), "9202");
    EXPECT_EQ(Offerts(*g.GereCompteInternerembassurance), std::vector<std::string>{"9301"});
    EXPECT_EQ(g.GereCompteInternerembassurance->Combo()->currentData().toString().toStdString(), "9301");
    // A field unrelated to the accounts is changed, so that the save rewrites the loan; the three
    // internal accounts must come through it as they were.
    Tape(g.EditNatureGarantie, "Hypothèque");
    g.ActionValider->trigger();
    data::TSQLEmprunt apres;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, apres)) << Dernier();
    EXPECT_EQ(apres.NatureGarantie, "Hypothèque");
    EXPECT_EQ(apres.CompteInterneEmprunt, "9101");
    EXPECT_EQ(apres.CompteInterneRembInteret, "9202");
    EXPECT_EQ(apres.CompteInterneRembAssurance, "9301");
}

TEST_F(FenetreEmprunts, TheLendersAddressIsTypedInItsColumnsWithTheTownOfItsPostcode)
{
    auto* reference = base_->BaseParametrageServeur();
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(reference->CodePostal(), nullptr);
    // Both reference lists, the one by postcode and the one by town, get the same two towns.
    // Having two of them shows that the postcode really narrows the list to one.
    for (auto* communes : {reference->CodePostal(), reference->Ville()}) {
        for (const auto& [code, nom] : {std::pair{"75001", "PARIS"}, std::pair{"69001", "LYON"}}) {
            communes->Append();
            communes->SetFieldValue("CodePostal", Value(code));
            communes->SetFieldValue("NomMajuscule", Value(nom));
            communes->Post();
        }
    }
    TGereEmprunt f(nullptr, *base_);
    SaisitEmprunt(f, "Crédit du Lys");
    auto& adresse = *f.Adresse;
    Tape(adresse.Adresse1, "Agence centrale");
    // The address block is a separate widget, but typing in it must open the edition of the loan,
    // otherwise there would be nothing to validate.
    EXPECT_EQ(f.EtatEmprunt(), TGereEmprunt::Etat::Edition) << "the address is the loan's";
    Tape(adresse.Adresse3, "4 rue du Louvre");
    Tape(adresse.Adresse4, "Les Halles");
    Tape(adresse.Pays, "France");
    Tape(adresse.CodeRue, "R12");
    Tape(adresse.Routage, "CEDEX 01");
    Tape(adresse.NCodePostal->lineEdit(), "75001");
    // The towns are looked up when the postcode loses the focus. The window is not shown, so that
    // event is sent to the widget directly; 75001 then leaves PARIS alone in the list.
    QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(adresse.NCodePostal, &sortie);
    ASSERT_EQ(adresse.NVille->count(), 1);
    EXPECT_EQ(adresse.NVille->itemText(0).toStdString(), "PARIS");
    adresse.NVille->setCurrentIndex(0);
    // As with the other lists, setting the index does not count as a user's choice, so
    // textActivated is emitted to pass the town on to the loan.
    emit adresse.NVille->textActivated(adresse.NVille->currentText());
    f.ActionValider->trigger();

    data::TSQLEmprunt e;
    ASSERT_TRUE(seed_->Retrieve("Preteur_nom=?", {Value("Crédit du Lys")}, e)) << Dernier();
    EXPECT_EQ(e.Preteur_adresse1, "Agence centrale");
    // The second line was not typed and stays empty: the third is not moved up into its place. The
    // fourth line goes to the column of the locality.
    EXPECT_EQ(e.Preteur_adresse2, "");
    EXPECT_EQ(e.Preteur_adresse3, "4 rue du Louvre");
    EXPECT_EQ(e.Preteur_lieudit, "Les Halles");
    EXPECT_EQ(e.Preteur_pays, "France");
    EXPECT_EQ(e.Preteur_coderue, "R12");
    EXPECT_EQ(e.Preteur_routage, "CEDEX 01");
    EXPECT_EQ(e.Preteur_codepostal, "75001");
    EXPECT_EQ(e.Preteur_ville, "PARIS");
    EXPECT_EQ(e.Montant, Money::FromCents(1000000)) << "the rest of the loan as typed";

    // another loan shows its own address, and the first one its own again
    SaisitEmprunt(f, "Caisse");
    // The second loan is typed in the same window, right after the first, so an empty block shows
    // that nothing of the first address was carried over.
    EXPECT_TRUE(f.Adresse->EstVide());
    ASSERT_TRUE(f.SelectionneEmprunt(e.Numero));
    EXPECT_EQ(adresse.Adresse3->text().toStdString(), "4 rue du Louvre");
    EXPECT_EQ(adresse.NVille->currentText().toStdString(), "PARIS");
    EXPECT_EQ(adresse.NCodePostal->lineEdit()->maxLength(), 7) << "no longer than the column";
}

TEST_F(FenetreEmprunts, PrintingPreviewsTheDefaultLoanReportWithEveryLoanAndItsSchedule)
{
    testing::RenduEnregistreur rendu;
    // The reports are emptied first, so that the first print finds none and ends with the message
    // instead of a preview.
    testing::VideEtats(*base_->ConnexionBaseParametrage().RestClient());
    TGereEmprunt f(nullptr, *base_);
    EXPECT_FALSE(f.ActionImprimer->isVisible()) << "present, hidden by default";
    SaisitEmprunt(f, "Crédit du Lys");
    // Only the first loan gets a schedule; the second is there to show that a loan without lines
    // is printed too.
    f.ActionCalculPlan->trigger();
    SaisitEmprunt(f, "Banque des Tilleuls");

    f.ActionImprimer->trigger();
    EXPECT_EQ(Dernier(), "Etat introuvable : Contactez l'assistance") << "no default report of loans";
    EXPECT_TRUE(rendu.apercus.empty());

    auto& reference = *base_->ConnexionBaseParametrage().RestClient();
    // a default report of another kind is not the loans'
    testing::AjouteEtat(reference, "Comptabilité sur le plan Officiel\\Immobilisations\\Immobilisation.fr3",
                        testing::EtatLivre("immobilisation.fr3"),
                        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_FACTURE));
    testing::AjouteEtat(reference, "Comptabilité sur le plan Officiel\\Emprunts\\Emprunt.fr3",
                        testing::EtatLivre("emprunt.fr3"),
                        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_EMPRUNT));
    // A filter left by earlier use would keep loan 2 at most. Printing must clear it, which is
    // seen both on the filter itself and by the two lenders on the page.
    base_->Report().SetFilter("Numero = 2");
    f.ActionImprimer->trigger();
    ASSERT_EQ(rendu.apercus.size(), 1U) << Dernier();
    EXPECT_EQ(base_->Report().Filter(), "");
    const auto pages = testing::RenduEnregistreur::Textes(rendu.apercus.front());
    ASSERT_FALSE(pages.empty());
    const auto& page = pages[0];
    EXPECT_EQ(page.front(), "Plan de remboursement des emprunts");
    // The positions of the two lenders bound the first loan's part of the page, so the rows sought
    // below cannot be found under the other one.
    const auto lys = std::find(page.begin(), page.end(), "Crédit du Lys");
    const auto tilleuls = std::find(page.begin(), page.end(), "Banque des Tilleuls");
    ASSERT_NE(lys, page.end());
    ASSERT_NE(tilleuls, page.end()) << "the filter is cleared: every loan";
    EXPECT_LT(lys, tilleuls);
    const std::vector<std::string> premiere{"15/05/2024", " 819,67", " 30,00", " 0,00", "9 180,33"};
    // std::search gives back the end of its range, here tilleuls, when the texts do not follow one
    // another without a gap. The first row repeats the stored line: 819,67 of capital, 30,00 of
    // interest and 9 180,33 still due.
    EXPECT_NE(std::search(lys, tilleuls, premiere.begin(), premiere.end()), tilleuls);
    // The total comes straight after the twelfth repayment, so no line is printed beyond it, and
    // its 10 000,00 is the sum of the capital repaid, equal to the amount lent.
    const std::vector<std::string> derniere{"15/04/2025", " 847,15", " 2,54",    " 0,00",
                                            " 0,00",      "Total",   "10 000,00"};
    EXPECT_NE(std::search(lys, tilleuls, derniere.begin(), derniere.end()), tilleuls);
}

} // namespace
} // namespace ardela::ui
