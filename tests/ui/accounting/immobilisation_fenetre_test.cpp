// The fixed-assets window offscreen: an asset and its component typed and saved, the table
// computed, the depreciation posted from the entries tab once, and what a posted entry locks.
#include "ui/accounting/immobilisation_fenetre.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "session/config/info_config.h"
#include "session/reports/report_base.h"
#include "ui/accounting/combo_compte.h"
#include "ui/accounting/immobilisation_cadre_ecriture.h"
#include "ui/accounting/selecteur_compte_interne.h"
#include "ui/data/record_change_frame.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/reports/shipped_reports.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using foundation::Value;

// Drives the fixed-assets window as a user would, by filling its fields and triggering its
// actions, then reads the results back from the base with SQL and from the scripted interaction
// that records what was asked. An asset has to be saved before its component is typed, and a
// component before its table is computed, so the helpers below are called in that order. The tests
// share no window: each opens its own on the fixture's base.
class FenetreImmobilisations : public accounting::testing::Saisies {
protected:
    // These are the three detail accounts that SaisitComposante types: asset, depreciation and
    // charge. They must be in the chart of accounts first, since a component is refused when its
    // charge account is no detail account.
    FenetreImmobilisations()
    {
        Compte("215400");
        Compte("281540");
        Compte("681120");
    }

    // The window has no parent, so the caller owns it through the pointer. It keeps working on the
    // fixture's base, which outlives a window held in a local of the test.
    std::unique_ptr<TGereImmobilisationsV2> Fenetre()
    {
        return std::make_unique<TGereImmobilisationsV2>(nullptr, *base_);
    }
    // Leaves the new asset saved and current when its name is valid, which is the state
    // SaisitComposante needs.
    void SaisitImmobilisation(TGereImmobilisationsV2& f, const char* nom)
    {
        f.ActionNouvelleImmo->trigger();
        f.EditNom->setText(QString::fromUtf8(nom));
        f.EditValeurAchat->setText(QStringLiteral("10000"));
        f.ActionValiderImmo->trigger();
    }
    // The defaults make a component that is accepted; a test changes one argument to provoke one
    // refusal. The outcome is not checked here, so the caller looks at the base or at Dernier().
    void SaisitComposante(TGereImmobilisationsV2& f, const char* date, const char* valeur = "10 000,00",
                          const char* dotation = "681120")
    {
        f.ActionNouvelleComposante->trigger();
        // The new component's name starts out filled with the asset's, so the word is appended:
        // "Orgue : " becomes "Orgue : soufflerie".
        f.EditNomComposante->setText(f.EditNomComposante->text() + QStringLiteral("soufflerie"));
        f.EditDateAchat->setText(QString::fromUtf8(date));
        f.EditValeurComposante->setText(QString::fromUtf8(valeur));
        // The method is found by the code stored with the item, so the order of the list does not
        // matter.
        f.ComboMethode->setCurrentIndex(f.ComboMethode->findData(data::kMethodeLineaire));
        f.SpinDuree->setValue(5);
        f.EditCompteImmo->setText(QStringLiteral("215400"));
        f.EditCompteDebit->setText(QString::fromUtf8(dotation));
        f.EditCompteCredit->setText(QStringLiteral("281540"));
        f.ActionValiderComposante->trigger();
    }
    // Gives the text of the latest request made to the user, or an empty string when there was
    // none. It is not reset between steps, so after a success it may still hold an older message;
    // that is why it mostly serves as a failure hint.
    std::string Dernier() const
    {
        return interaction_.asked().empty() ? "" : interaction_.asked().back().text;
    }
};

TEST_F(FenetreImmobilisations, AnAssetIsAddedAndItsDepreciationPostedOnce)
{
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    // The first asset saved gets number 1, and the later queries and selections by number rely on
    // it.
    ASSERT_EQ(Nombre("SELECT count(*) FROM Immobilisation WHERE Numero=1 AND Nom='Orgue' AND TypeImmo=1"), 1);
    EXPECT_EQ(f->EtatImmobilisation(), TGereImmobilisationsV2::Etat::Consultation);

    SaisitComposante(*f, "15/05/2024");
    data::TSQLComposante c;
    // The component is read back from the base, not from the fields, so this proves what was
    // really saved.
    ASSERT_TRUE(seed_->Retrieve("Numero=?", {Value(1)}, c)) << Dernier();
    EXPECT_EQ(c.Nom, "Orgue : soufflerie");
    // Five years on a straight line give 100 / 5 = 20 % a year, and both rates hold the same
    // value.
    EXPECT_EQ(c.Taux1, 20);
    EXPECT_EQ(c.Taux2, 20);
    // Only the purchase date was typed: the first period starts on that same day.
    EXPECT_EQ(c.DatePeriode1, foundation::EncodeDate(2024, 5, 15));
    // The typed "10 000,00" is 1 000 000 cents; the grouping space and the decimal comma are both
    // understood.
    EXPECT_EQ(c.ValeurAchat, foundation::Money::FromCents(1000000));

    // the saves of the asset and of its component are in their histories
    f->EditLieu->setText(QStringLiteral("Tribune"));
    // In Qt, setText does not emit textEdited, so the signal is sent by hand for the window to see
    // the change as typed by the user.
    f->EditLieu->textEdited(f->EditLieu->text());
    f->ActionValiderImmo->trigger();
    f->Onglets->setCurrentWidget(f->PageHistorique);
    // The history frames are looked at only after their tab has been shown.
    ASSERT_NE(f->FHistorique, nullptr) << Dernier();
    ASSERT_NE(f->FHistorique->Historique(), nullptr);
    EXPECT_EQ(f->FHistorique->Historique()->RecordCount(), 2) << "added, then changed";
    EXPECT_EQ(f->FHistorique2->Historique()->RecordCount(), 1);
    f->Onglets->setCurrentWidget(f->PageImmobilisation);

    ASSERT_TRUE(f->ActionCalculerTableau->isEnabled());
    f->ActionCalculerTableau->trigger();
    // Five years from 15 May touch six fiscal years: a part of 2024, the four full years 2025 to
    // 2028, and the remainder in 2029.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE NComposante=1 AND NImmobilisation=1"),
              6);
    EXPECT_EQ(f->GrilleTableau->RecordCount(), 6);

    std::vector<std::int64_t> vues;
    // Stands in for the opening of a posted entry: the numbers handed over are collected, to be
    // compared below.
    f->VoirMultiligne = [&](std::int64_t numero) { vues.push_back(numero); };
    f->Onglets->setCurrentWidget(f->PageEcritures);
    // This pointer is good only while the entries tab stays current; it must not be used once
    // another page is shown.
    auto* cadre = f->CadreEcriture();
    ASSERT_NE(cadre, nullptr);
    EXPECT_EQ(f->Onglets->tabText(f->Onglets->indexOf(f->PageEcritures)).toStdString(),
              "Ecritures d'amortissement pour : Orgue");
    ASSERT_EQ(cadre->NoeudRacine().Enfants.size(), 1U);
    cadre->Selectionne(*cadre->NoeudRacine().Enfants.front());
    // A click on a disabled button does nothing in Qt, so the state is asserted first; otherwise a
    // missing posting would be hard to explain.
    ASSERT_TRUE(cadre->BoutonPasserAmortissement->isEnabled());
    cadre->BoutonPasserAmortissement->click();
    // The posting writes the entry's reference on the table line of the year closed on 31 December
    // 2024. With no such line, or no reference, the text is empty and the prefix check fails.
    const std::string numero = seed_
                                   ->OneFieldValue("SELECT NumeroSaisie FROM LigneImmobilisation WHERE "
                                                   "DateOperation LIKE '2024-12-31%'")
                                   ->ToTextOr("");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(numero.rfind("2024-MultiLigne-", 0), 0U) << numero << " " << Dernier();
    EXPECT_FALSE(cadre->BoutonPasserAmortissement->isEnabled());
    EXPECT_TRUE(cadre->BoutonEffacerAmortissement->isEnabled());
    ASSERT_TRUE(cadre->BoutonAllerComposante->isEnabled());
    cadre->BoutonAllerComposante->click();
    // The entry opened must be the one posted: the digits after the last dash of the reference are
    // its number, so a reference ending in "-1" has to hand over 1.
    EXPECT_EQ(vues, std::vector<std::int64_t>{std::stoll(numero.substr(numero.rfind('-') + 1))});

    // the asset's batch finds it posted and posts nothing more
    cadre->Selectionne(cadre->NoeudRacine());
    // The button is enabled by force so that the click reaches the batch itself, which must post
    // nothing for a line already posted even when its button does not protect it.
    cadre->BoutonPasserAmortissements->setEnabled(true);
    cadre->BoutonPasserAmortissements->click();
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 1);

    // a posted entry locks the component's table and the asset
    f->Onglets->setCurrentWidget(f->PageComposante);
    EXPECT_EQ(f->CadreEcriture(), nullptr) << "the frame lives while its tab is shown";
    // The asset is selected again before the locks are read, so they are checked on a selection
    // made after the posting.
    f->SelectionneImmobilisation(1);
    EXPECT_FALSE(f->FComposanteEffacable);
    EXPECT_FALSE(f->ActionCalculerTableau->isEnabled());
    EXPECT_FALSE(f->ComboMethode->isEnabled());
    // The deletion is tried for real: it has to answer with the refusal and leave the row in
    // place.
    f->ActionEffacerImmo->trigger();
    EXPECT_EQ(Dernier(), "Vous ne pouvez pas effacer cette immobilisation, des saisies comptables existent.");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Immobilisation"), 1);
}

TEST_F(FenetreImmobilisations, TheGeneralEntriesTabPostsEveryAsset)
{
    auto f = Fenetre();
    for (const char* nom : {"Orgue", "Cloche"}) {
        SaisitImmobilisation(*f, nom);
        SaisitComposante(*f, "15/05/2024");
        // The table is computed inside the loop, while the component just saved is the current
        // one; the batch posts lines of computed tables.
        f->ActionCalculerTableau->trigger();
    }
    f->Onglets->setCurrentWidget(f->PageEcrituresToutes);
    auto* cadre = f->CadreEcriture();
    ASSERT_NE(cadre, nullptr);
    EXPECT_EQ(cadre->NoeudRacine().Nom, "Toutes");
    // The tab opens on an asset, not on the root, so the test has to select the root itself before
    // it uses the batch buttons.
    EXPECT_EQ(cadre->NoeudCourant(), cadre->NoeudRacine().Enfants.front().get())
        << "the first asset is selected";
    cadre->Selectionne(cadre->NoeudRacine());
    ASSERT_TRUE(cadre->BoutonPasserAmortissements->isEnabled());
    cadre->BoutonPasserAmortissements->click();
    // Two assets with one component each have one line for 2024 each, hence two references,
    // although the tables also hold later years.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE NumeroSaisie LIKE '2024-MultiLigne-%'"),
              2);
    EXPECT_FALSE(cadre->BoutonPasserAmortissements->isEnabled()) << "nothing left to post";
    EXPECT_TRUE(cadre->BoutonEffacerAmortissements->isEnabled());
    cadre->BoutonEffacerAmortissements->click();
    // Removing the entries must clear the references on the lines too, or they would still count
    // as posted.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE NumeroSaisie<>''"), 0);
}

TEST_F(FenetreImmobilisations, WhatIsTypedIsCheckedBeforeAnythingIsSaved)
{
    auto f = Fenetre();
    f->ActionNouvelleImmo->trigger();
    f->ActionValiderImmo->trigger();
    EXPECT_EQ(Dernier(), "Saisir le nom de l'immobilisation");
    // The change of tab is requested while the asset is still unsaved: the window answers with a
    // message and puts the first page back.
    f->Onglets->setCurrentWidget(f->PageComposante);
    EXPECT_EQ(Dernier(), "Valider les informations de votre immobilisation avant de changer d'ergo");
    EXPECT_EQ(f->Onglets->currentWidget(), f->PageImmobilisation);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Immobilisation"), 0);
    // The refusals left the asset in insertion, so typing the missing name is enough to save it.
    f->EditNom->setText(QStringLiteral("Orgue"));
    f->ActionValiderImmo->trigger();

    // The last two members have accepted values by default, so a case spells out only what makes
    // it fail.
    struct Cas {
        const char* date;
        const char* message;
        const char* valeur = "10 000,00";
        const char* dotation = "681120";
    };
    for (const auto& c : std::vector<Cas>{
             {"", "Saisir la date d'achat de la composante"},
             {"31/02/2024", "La date 31/02/2024 n'est pas valide"},
             {"15/03/2024", "La valeur d'achat de la composante ne peut pas être négative", "-10 000,00"},
             {"15/03/2024",
              "Compte de dotation : le compte 6811 n'est pas un compte de détail du plan comptable",
              "10 000,00", "6811"}}) {
        SaisitComposante(*f, c.date, c.valeur, c.dotation);
        // Only the start of the message is compared, so any text after it is left free.
        EXPECT_THAT(Dernier(), ::testing::StartsWith(c.message));
        EXPECT_EQ(Nombre("SELECT count(*) FROM Composante"), 0);
        // A refused component stays in insertion with nothing written, so the user can correct it.
        EXPECT_EQ(f->EtatComposante(), TGereImmobilisationsV2::Etat::Insertion);
        // The form is cancelled before the next case, because SaisitComposante adds to the name it
        // finds and needs a freshly filled one.
        f->ActionAnnulerComposante->trigger();
    }
    // a declining method before the tax rule allowed it
    f->ActionNouvelleComposante->trigger();
    f->EditNomComposante->setText(QStringLiteral("Orgue : tuyaux"));
    f->EditDateAchat->setText(QStringLiteral("01/10/2008"));
    f->EditValeurComposante->setText(QStringLiteral("500"));
    f->ComboMethode->setCurrentIndex(f->ComboMethode->findData(data::kMethodeDegressif));
    f->SpinDuree->setValue(4);
    // This component is refused but not cancelled: the steps below need it still pending, and
    // later save it with only its date changed.
    f->ActionValiderComposante->trigger();
    EXPECT_EQ(Dernier(), "Attention les amortissements dégressifs ne sont reconnus que depuis le 4/12/2008 "
                         "(article 39A-1 du CGI)");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Composante"), 0);

    // both the asset and the component unsaved: one refusal, and the page stays
    f->EditLieu->setText(QStringLiteral("Nef"));
    f->EditLieu->textEdited(f->EditLieu->text());
    // The requests are counted before the change of tab, because the text alone would not show
    // whether one message or two were raised.
    const auto avant = interaction_.asked().size();
    f->Onglets->setCurrentWidget(f->PageTableau);
    EXPECT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_EQ(f->Onglets->currentWidget(), f->PageImmobilisation);
    // The asset is saved first, then the component, which had kept its fields through the
    // refusals.
    f->ActionValiderImmo->trigger();

    f->EditDateAchat->setText(QStringLiteral("15/03/2009"));
    f->ActionValiderComposante->trigger();
    data::TSQLComposante c;
    // The component gets number 1: the refused attempts used up no number.
    ASSERT_TRUE(seed_->Retrieve("Numero=?", {Value(1)}, c)) << Dernier();
    // Four years give a straight-line rate of 25 %, and 25 x 1.75 = 43.75, the declining rate
    // expected here.
    EXPECT_DOUBLE_EQ(c.Taux1, 43.75);
}

TEST_F(FenetreImmobilisations, AnExceptionalAmountIsTypedOnTheTable)
{
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    f->ActionNouvelleComposante->trigger();
    // Neither the name nor the accounts are typed: the name stays as the window filled it, and the
    // component is still accepted.
    f->EditDateAchat->setText(QStringLiteral("01/01/2024"));
    f->EditValeurComposante->setText(QStringLiteral("1000"));
    f->ComboMethode->setCurrentIndex(f->ComboMethode->findData(data::kMethodeExceptionnelle));
    f->SpinDuree->setValue(3);
    f->ActionValiderComposante->trigger();
    f->ActionCalculerTableau->trigger();
    f->Onglets->setCurrentWidget(f->PageTableau);
    // Three years give four lines here, numbered 0 to 3, so row 3 below is the last.
    ASSERT_EQ(f->GrilleTableau->RecordCount(), 4);
    f->GrilleTableau->SetFocusedRowIndex(3);
    EXPECT_FALSE(f->EditAmortissementAnnuel->isEnabled()) << "never the last line";
    f->GrilleTableau->SetFocusedRowIndex(0);
    ASSERT_TRUE(f->EditAmortissementAnnuel->isEnabled());
    f->EditAmortissementAnnuel->setText(QStringLiteral("1 500,00 €"));
    // Return is what applies the amount; setText alone does not emit it.
    emit f->EditAmortissementAnnuel->returnPressed();
    // 1 500 typed against a value of 1 000 is brought down to 1 000. Exactly one line carries it,
    // since nothing is left for the others.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE ValeurAmmortissment=1000"), 1)
        << "capped to the value: " << Dernier();
    // The focus must still be on the line just typed, although the lines after it changed.
    EXPECT_EQ(f->GrilleTableau->FocusedRecordIndex(), 0);
    // 1 000 - 1 000 = 0 remains after the first line, so the residual value is 0 on all four.
    EXPECT_EQ(Nombre("SELECT count(*) FROM LigneImmobilisation WHERE ValeurResiduel=0"), 4);
}

} // namespace
} // namespace ardela::ui

namespace ardela::ui {
namespace {

TEST_F(FenetreImmobilisations, TheAssetsAndTheirComponentsAreExportedAsCSV)
{
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    SaisitComposante(*f, "02/01/2024");
    SaisitImmobilisation(*f, "Cloche");

    const std::string fichier = folder_.str() + "/immobilisations";
    // An empty answer plays the user closing the file dialog without choosing.
    interaction_.QueueFile(std::nullopt);
    f->ActionExportCSV->trigger();
    EXPECT_FALSE(std::filesystem::exists(fichier + ".csv")) << "a cancelled choice writes nothing";

    // The name is given without extension; the export adds ".csv" itself.
    interaction_.QueueFile(fichier);
    f->ActionExportCSV->trigger();
    ASSERT_TRUE(std::filesystem::exists(fichier + ".csv")) << Dernier();
    std::ifstream in(fichier + ".csv", std::ios::binary);
    std::vector<std::string> lignes;
    for (std::string ligne; std::getline(in, ligne);) {
        lignes.push_back(ligne);
    }
    // An asset without component still gets a line of its own, so two assets with a single
    // component make two lines under the heading.
    ASSERT_EQ(lignes.size(), 3u) << "a heading, the organ with its component, the bell alone";
    EXPECT_NE(lignes[0].find("NumeroImmo"), std::string::npos);
    EXPECT_NE(lignes[0].find("Analytique3"), std::string::npos);
    EXPECT_NE(lignes[1].find("Orgue"), std::string::npos);
    EXPECT_NE(lignes[1].find("soufflerie"), std::string::npos);
    EXPECT_NE(lignes[1].find("215400"), std::string::npos);
    EXPECT_NE(lignes[1].find(data::LibelleMethodeAmortissement(data::kMethodeLineaire)), std::string::npos)
        << "methods as their words";
    EXPECT_NE(lignes[2].find("Cloche"), std::string::npos);
}

// An internal account of a long label: the window stays narrower than a 1280-pixel screen and
// the list that drops down shows the label whole.
TEST_F(FenetreImmobilisations, ALongAccountLabelWidensNeitherTheWindowNorCutsItsList)
{
    const std::string intitule = "Orgues, harmoniums, carillons et autres instruments de musique du culte "
                                 "affectés durablement à l'activité";
    // The link is created before the window opens and the account is typed, so the list has it to
    // offer.
    LienInterne("215400", "9154", intitule);
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    f->ActionNouvelleComposante->trigger();
    f->EditCompteImmo->setText(QStringLiteral("215400"));
    // Leaving the account field is what fills the list of internal accounts; setText does not emit
    // this signal, so the test does.
    emit f->EditCompteImmo->editingFinished();
    auto* combo = f->GereCompteInterneImmo->Combo();
    ASSERT_EQ(combo->count(), 1);
    // Showing the window applies the style and the layout, so the widths are measured as they
    // would appear.
    f->show();
    EXPECT_LE(f->minimumSizeHint().width(), 1280);
    // The closed box may ask for less than its text, which keeps the window narrow; the view that
    // drops down must ask for at least the whole text.
    EXPECT_LT(combo->minimumSizeHint().width(), combo->fontMetrics().horizontalAdvance(combo->itemText(0)));
    EXPECT_GE(combo->view()->minimumWidth(), combo->fontMetrics().horizontalAdvance(combo->itemText(0)));
}

TEST_F(FenetreImmobilisations, TheInternalAccountIsOneOfThoseLinkedToTheAssetAccount)
{
    LienInterne("215400", "9154", "Orgues");
    LienInterne("218100", "9181", "Mobilier");
    LienInterne("218100", "9182", "Matériel de sonorisation");
    // A link on the charge account, which must never appear among those offered for the asset
    // account.
    LienInterne("681120", "9681", "Dotations");
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    f->ActionNouvelleComposante->trigger();
    f->EditNomComposante->setText(QStringLiteral("Orgue : buffet"));
    f->EditDateAchat->setText(QStringLiteral("15/05/2024"));
    f->EditValeurComposante->setText(QStringLiteral("1 000,00"));
    f->SpinDuree->setValue(5);
    auto* combo = f->GereCompteInterneImmo->Combo();
    // Reads the account numbers stored with the items, not the labels shown, in list order.
    const auto offerts = [&] {
        std::vector<std::string> numeros;
        for (int i = 0; i < combo->count(); ++i) {
            numeros.push_back(combo->itemData(i).toString().toStdString());
        }
        return numeros;
    };
    struct Cas {
        const char* officiel;
        const char* choisi; // chosen in the list before the asset account is left
        std::vector<std::string> offerts;
        Value interne;
    };
    // The cases run in order on one component, each starting from the choice the previous one
    // left. In the second, 9154 is not among 9181 and 9182, so it is cleared; two candidates are
    // not chosen between.
    const std::vector<Cas> cas = {
        {"215400", nullptr, {"9154"}, Value("9154")},             // the one link, taken by itself
        {"218100", nullptr, {"9181", "9182"}, Value::Null()},     // no longer offered: cleared
        {"218100", "9182", {"9181", "9182"}, Value("9182")},      // still offered: kept
        {"2181000007", nullptr, {"9181", "9182"}, Value("9182")}, // a personal account of 218100
        {"218300", nullptr, {}, Value::Null()},                   // no link at all
        {"215400", nullptr, {"9154"}, Value("9154")},
    };
    for (const Cas& c : cas) {
        if (c.choisi != nullptr) {
            combo->setCurrentIndex(combo->findData(QString::fromUtf8(c.choisi)));
            // Changing the index from code does not emit activated, which Qt keeps for a choice
            // made by the user.
            emit combo->activated(combo->currentIndex());
        }
        f->EditCompteImmo->setText(QString::fromUtf8(c.officiel));
        emit f->EditCompteImmo->editingFinished();
        EXPECT_EQ(offerts(), c.offerts) << c.officiel;
        // The value is read from the data set behind the list, which is what the component will be
        // saved from, and not from the text shown.
        EXPECT_EQ(combo->DataSet()->FieldValue("CompteInterneImmo"), c.interne) << c.officiel;
        EXPECT_EQ(combo->isEnabled(), !c.offerts.empty()) << c.officiel;
    }
    f->ActionValiderComposante->trigger();
    data::TSQLComposante composante;
    ASSERT_TRUE(seed_->Retrieve("Nom=?", {Value("Orgue : buffet")}, composante)) << Dernier();
    EXPECT_EQ(composante.CompteImmo, "215400");
    EXPECT_EQ(composante.CompteInterneImmo, "9154");

    // shown again, and saved again unchanged
    auto g = Fenetre();
    // A second window loads the component from the base, so nothing can be left over from the
    // first one's fields.
    ASSERT_TRUE(g->SelectionneComposante(composante.Numero));
    auto* montre = g->GereCompteInterneImmo->Combo();
    EXPECT_EQ(montre->currentData().toString().toStdString(), "9154");
    ASSERT_EQ(montre->count(), 1);
    g->EditNomComposante->setText(QStringLiteral("Orgue : grand buffet"));
    emit g->EditNomComposante->textEdited(g->EditNomComposante->text());
    g->ActionValiderComposante->trigger();
    ASSERT_TRUE(seed_->Retrieve("Numero=?", {Value(composante.Numero)}, composante));
    EXPECT_EQ(composante.Nom, "Orgue : grand buffet") << Dernier();
    // Only the name was edited; the internal account must survive a save in which nobody touched
    // its list.
    EXPECT_EQ(composante.CompteInterneImmo, "9154");
}

using ::testing::Contains;
using ::testing::Not;

// The two reports of the "Etats" menu, as the reference base ships them.
class ImpressionImmobilisations : public FenetreImmobilisations {
protected:
    static constexpr const char* kFiche =
        "Comptabilité sur le plan Officiel\\Immobilisations\\Immobilisation.fr3";
    static constexpr const char* kTableau =
        "Comptabilité sur le plan Officiel\\Immobilisations\\Tableau des immobilisations annuelles.fr3";

    ImpressionImmobilisations() { testing::VideEtats(*base_->ConnexionBaseParametrage().RestClient()); }

    void Livre(const std::string& nom, const std::string& texte)
    {
        testing::AjouteEtat(*base_->ConnexionBaseParametrage().RestClient(), nom, texte);
    }
    // Both reports are stored under the paths the window looks up when the configuration names no
    // other.
    void LivreLesDeux()
    {
        Livre(kFiche, testing::EtatLivre("immobilisation.fr3"));
        Livre(kTableau, testing::EtatLivre("tableau-immobilisations.fr3"));
    }
    // Two assets, the organ with its table computed, the bell without component.
    std::unique_ptr<TGereImmobilisationsV2> DeuxImmobilisations()
    {
        auto f = Fenetre();
        SaisitImmobilisation(*f, "Orgue");
        SaisitComposante(*f, "15/05/2024");
        f->ActionCalculerTableau->trigger();
        SaisitImmobilisation(*f, "Cloche");
        return f;
    }

    // Each report shown adds one entry to its list of previews, so the length of that list tells
    // whether a print took place.
    testing::RenduEnregistreur rendu_;
};

TEST_F(ImpressionImmobilisations, AnAssetPrintsItsOwnReportOnItsNumberAndTheYearlyTableEveryAsset)
{
    LivreLesDeux();
    auto f = DeuxImmobilisations();
    ASSERT_TRUE(f->SelectionneImmobilisation(1));
    // The menu is never opened offscreen, so its signal is sent by hand: the caption with the
    // asset's name is refreshed at that moment.
    emit f->MenuEtats->aboutToShow();
    EXPECT_EQ(f->ActionImprimerImmobilisation->text().toStdString(), "Imprimer \"Orgue\"");
    // the reports screen left another report marked loaded, with its order
    base_->Report().SetReportCharge(true);
    base_->Report().SetOrder("Nom");
    ASSERT_TRUE(f->ActionImprimerImmobilisation->isEnabled());
    f->ActionImprimerImmobilisation->trigger();
    ASSERT_EQ(rendu_.apercus.size(), 1U) << Dernier();
    EXPECT_EQ(base_->Report().Filter(), "Numero Like '1'");
    EXPECT_EQ(base_->Report().Order(), "");
    auto pages = testing::RenduEnregistreur::Textes(rendu_.apercus.back());
    ASSERT_EQ(pages.size(), 1U);
    const auto& orgue = pages[0];
    EXPECT_THAT(orgue, Contains("Immobilisation n° 1 : Orgue"));
    EXPECT_THAT(orgue, Not(Contains("Immobilisation n° 2 : Cloche")));
    EXPECT_EQ(std::count(orgue.begin(), orgue.end(), "Orgue : soufflerie"), 6) << "one line a year";
    // The texts have to follow one another in this order. The first year takes 227/360 of the
    // yearly 2 000,00, which is 1 261,11, and leaves 10 000,00 - 1 261,11 = 8 738,89.
    const std::vector<std::string> premiere{
        "Orgue : soufflerie", "15/05/2024", "31/12/2024", "10 000,00", "20,00", "1 261,11", "8 738,89"};
    EXPECT_NE(std::search(orgue.begin(), orgue.end(), premiere.begin(), premiere.end()), orgue.end());
    const std::vector<std::string> total{"Total des amortissements", "10 000,00"};
    EXPECT_NE(std::search(orgue.begin(), orgue.end(), total.begin(), total.end()), orgue.end());

    ASSERT_TRUE(f->SelectionneImmobilisation(2));
    emit f->MenuEtats->aboutToShow();
    EXPECT_EQ(f->ActionImprimerImmobilisation->text().toStdString(), "Imprimer \"Cloche\"");
    f->ActionImprimerImmobilisation->trigger();
    ASSERT_EQ(rendu_.apercus.size(), 2U) << Dernier();
    pages = testing::RenduEnregistreur::Textes(rendu_.apercus.back());
    ASSERT_EQ(pages.size(), 1U);
    EXPECT_THAT(pages[0], Contains("Immobilisation n° 2 : Cloche"));
    EXPECT_THAT(pages[0], Not(Contains("Orgue : soufflerie")));

    // This print follows one limited to a single asset, so the filter must be emptied and not
    // merely left alone.
    f->ActionImprimerTableau->trigger();
    ASSERT_EQ(rendu_.apercus.size(), 3U) << Dernier();
    EXPECT_EQ(base_->Report().Filter(), "") << "the table prints every asset";
    pages = testing::RenduEnregistreur::Textes(rendu_.apercus.back());
    ASSERT_EQ(pages.size(), 1U);
    // The headings before the first asset are skipped. From there fifteen texts are compared: ten
    // for the organ and its total, three for the general total and two for the footer.
    const auto debut = std::find(pages[0].begin(), pages[0].end(), "Immobilisation n° 1 : Orgue");
    ASSERT_NE(debut, pages[0].end());
    // the lines of the fiscal year only; the bell has none
    EXPECT_EQ(std::vector<std::string>(debut, debut + 15),
              (std::vector<std::string>{
                  "Immobilisation n° 1 : Orgue", "Orgue : soufflerie", "15/05/2024", "10 000,00", "20,00",
                  "1 261,11", "8 738,89", "Total de l'immobilisation", "1 261,11", "8 738,89",
                  "Total général", "1 261,11", "8 738,89",
                  "Edité le " + foundation::DateToStr(foundation::Date(), foundation::FrenchFormatSettings()),
                  "Page 1 / 1"}));

    // a new asset is printed once saved
    f->ActionNouvelleImmo->trigger();
    EXPECT_FALSE(f->ActionImprimerImmobilisation->isEnabled());
}

TEST_F(ImpressionImmobilisations, AReportThatCannotBeFoundOrReadIsReportedAndNothingShown)
{
    const auto reference = [this]() -> data::TSQLRest& {
        return *base_->ConnexionBaseParametrage().RestClient();
    };
    const std::string propre = "<Report Name=\"Propre\"><Bands><ReportTitle Height=\"5\"><Text Width=\"50\" "
                               "Height=\"5\">Etat de l'association</Text></ReportTitle></Bands></Report>";
    struct Cas {
        const char* quoi;
        std::function<void()> prepare;
        bool tableau;      // the yearly table, else the asset
        const char* titre; // the first text shown, nullptr when not found
    };
    // The cases build on each other: reports and keys set by one stay for the next. Once both
    // reports are shipped, a later failure can come only from the key or from the report it names.
    const std::vector<Cas> cas = {
        {"nothing shipped", [] {}, false, nullptr},
        {"nothing shipped", [] {}, true, nullptr},
        {"shipped", [this] { LivreLesDeux(); }, true, "Tableau des immobilisations de l'exercice"},
        {"a key of another report",
         [&] {
             testing::AjouteEtat(reference(), "Perso\\Propre.fr3", propre);
             // The key holds one letter for the store, then the path: "L" followed by
             // "Perso\Propre.fr3". It takes precedence over the shipped report.
             base_->InfoConfig().SetTexte("Immo_Etat", "LPerso\\Propre.fr3");
         },
         false, "Etat de l'association"},
        {"a key of a missing report",
         [this] { base_->InfoConfig().SetTexte("Immo_Etat", "LPerso\\Absent.fr3"); }, false, nullptr},
        {"a code too short", [this] { base_->InfoConfig().SetTexte("AmortTableau_Etat", "L"); }, true,
         nullptr},
        {"a code of no store",
         [this] { base_->InfoConfig().SetTexte("AmortTableau_Etat", "XPerso\\Propre.fr3"); }, true, nullptr},
        {"an unreadable report",
         [&] {
             // The root tag is right but a band is unknown, so the report is found and still
             // cannot be read; the user gets the same message as for a missing one.
             testing::AjouteEtat(reference(), "Perso\\Casse.fr3",
                                 "<Report><Bands><Inconnue/></Bands></Report>");
             base_->InfoConfig().SetTexte("Immo_Etat", "LPerso\\Casse.fr3");
         },
         false, nullptr},
    };
    // The window is opened before any case prepares its reports and keys, so they have to be
    // looked up at each print.
    auto f = Fenetre();
    SaisitImmobilisation(*f, "Orgue");
    for (const Cas& c : cas) {
        c.prepare();
        const auto avant = rendu_.apercus.size();
        const auto demandes = interaction_.asked().size();
        (c.tableau ? f->ActionImprimerTableau : f->ActionImprimerImmobilisation)->trigger();
        if (c.titre == nullptr) {
            // The count must grow, because the message is the same from case to case and the text
            // alone could be left from an earlier one.
            ASSERT_GT(interaction_.asked().size(), demandes) << c.quoi;
            EXPECT_EQ(Dernier(), "Etat introuvable : Contactez l'assistance") << c.quoi;
            EXPECT_EQ(rendu_.apercus.size(), avant) << c.quoi;
        } else {
            ASSERT_EQ(rendu_.apercus.size(), avant + 1) << c.quoi << " " << Dernier();
            // The first text of the first page identifies which report was printed, so a wrong
            // fallback would show.
            EXPECT_EQ(testing::RenduEnregistreur::Textes(rendu_.apercus.back()).at(0).at(0), c.titre)
                << c.quoi;
        }
    }
}

} // namespace
} // namespace ardela::ui
