// The account picker as the callers run it: the list it offers, its quick search, what the
// person's gestures answer, the source left on its row, the date of the fiscal year, and the
// engines reaching it through the installed picker.
#include "ui/accounting/choisir_un_compte.h"

#include "accounting/saisie/gere_multiligne.h"
#include "accounting/saisie/saisie_fixture.h"
#include "testing/data/dataset_rows.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Value;

// The four accounts are deliberately out of number order, 451000 before 411003, so the tests can
// tell the source's order from a sorted one. Pendant runs the picker and reports what it showed.
class ChoisirUnCompte : public accounting::testing::Saisies {
protected:
    ChoisirUnCompte()
    {
        // The fields are defined before the table is opened, and rows are added only after that.
        comptes_.AddFieldDef("Numero", data::TFieldType::ftString, 20);
        comptes_.AddFieldDef("Intitule", data::TFieldType::ftString, 100);
        comptes_.Open();
        for (const auto& [numero, intitule] :
             std::vector<std::pair<const char*, const char*>>{{"411001", "Martin"},
                                                              {"411002", "Éditions du Lys"},
                                                              {"451000", "Fédération"},
                                                              {"411003", "Marty"}}) {
            data::testing::AddRow(comptes_, {Value(numero), Value(intitule)});
        }
    }

    // Runs the call while the gesture acts on the modal dialog; the items and the caption it
    // showed, none when no dialog came.
    struct Vu {
        std::vector<std::string> items;
        std::string caption;
        bool dateVisible = false;
        std::string date;
    };
    // The picker blocks its caller, so the gesture is posted first and runs inside the dialog's
    // event loop once appel has opened it. The gesture must close the dialog, or appel does not
    // return. An empty result means that no picker was seen.
    std::optional<Vu> Pendant(const std::function<void(TChoisirUnCompte&)>& geste,
                              const std::function<void()>& appel)
    {
        std::optional<Vu> vu;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        QTimer::singleShot(0, &portee, [&] {
            auto* dialogue = qobject_cast<TChoisirUnCompte*>(QApplication::activeModalWidget());
            if (dialogue == nullptr) {
                return;
            }
            vu.emplace();
            for (int i = 0; i < dialogue->Liste->count(); ++i) {
                vu->items.push_back(dialogue->Liste->item(i)->text().toStdString());
            }
            // isHidden() tells whether the label itself was hidden; a hidden caption is reported
            // as empty text.
            vu->caption = dialogue->lCaption->isHidden() ? "" : dialogue->lCaption->text().toStdString();
            vu->dateVisible = !dialogue->PanelDate->isHidden();
            vu->date = dialogue->DapeOperation->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            // Last, because it usually closes the dialog; what was shown has been copied by then.
            geste(*dialogue);
        });
        appel();
        return vu;
    }

    data::TQDMemoryTable comptes_;
};

// The text may stand anywhere in the item: "1100" is found inside 411001. Only A to Z match their
// small letters, so "MARTIN" finds Martin, but "éditions" does not find Éditions, and an
// unaccented "editions" does not either. An empty text matches.
TEST(ChoisirUnCompteRecherche, OnlyTheAsciiCapitalsAreFolded)
{
    struct Cas {
        const char* item;
        const char* texte;
        bool trouve;
    };
    const std::vector<Cas> cas = {
        {"411001 : Martin", "1100", true},
        {"411001 : Martin", "MARTIN", true},
        {"411001 : Martin", "tin", true},
        {"411002 : Éditions du Lys", "editions", false},
        {"411002 : Éditions du Lys", "Éditions", true},
        {"411002 : Éditions du Lys", "éditions", false},
        {"451000 : Fédération", "FÉDÉRATION", false},
        {"451000 : Fédération", "", true},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(TChoisirUnCompte::Correspond(c.item, c.texte), c.trouve) << c.item << " / " << c.texte;
    }
}

// Each case starts the picker afresh on the same source and compares the answer, the list and the
// source's position afterwards.
TEST_F(ChoisirUnCompte, TheGesturesGiveTheAccountOrNothingAndTheSourceStaysOnItsRow)
{
    using Geste = std::function<void(TChoisirUnCompte&)>;
    const Geste ok = [](TChoisirUnCompte& d) { QTest::mouseClick(d.OK, Qt::LeftButton); };
    // Plays the gestures in order, then presses OK. The list and ok are captured by copy, as the
    // returned closure outlives this call.
    const auto puis = [ok](std::vector<Geste> gestes) {
        return Geste([ok, gestes](TChoisirUnCompte& d) {
            for (const auto& g : gestes) {
                g(d);
            }
            ok(d);
        });
    };
    const auto tape = [](const char* texte) {
        // the accents cannot be keyed offscreen: the field gets the whole text, as a paste does
        return Geste([texte](TChoisirUnCompte& d) { d.Edit1->setText(QString::fromUtf8(texte)); });
    };
    const Geste suivant = [](TChoisirUnCompte& d) { QTest::mouseClick(d.TrouveApres, Qt::LeftButton); };
    const Geste precedent = [](TChoisirUnCompte& d) { QTest::mouseClick(d.RecherchePrior, Qt::LeftButton); };
    struct Cas {
        const char* nom;
        Geste geste;
        bool choisi;
        std::string compte;
        std::string intitule;
    };
    // "FÉD" fails because its capital É is not folded to the é of Fédération, while "fédé"
    // succeeds because only the F differs. "mar" stops on Martin, next skips two lines to Marty, a
    // further next finds nothing and stays there. A search without a match leaves no line chosen,
    // so OK then answers false.
    const std::vector<Cas> cas = {
        {"OK at once: the first line", ok, true, "411001", "Martin"},
        {"a title typed in another case", puis({tape("FÉD")}), false, "", ""},
        {"a title's letters in other case", puis({tape("fédé")}), true, "451000", "Fédération"},
        {"the digits of a number", puis({tape("1003")}), true, "411003", "Marty"},
        {"next match", puis({tape("mar"), suivant}), true, "411003", "Marty"},
        {"next on the last match stays", puis({tape("mar"), suivant, suivant}), true, "411003", "Marty"},
        {"previous match", puis({tape("mar"), suivant, precedent}), true, "411001", "Martin"},
        {"no match: nothing chosen", puis({tape("zzz")}), false, "", ""},
        {"cancel", [](TChoisirUnCompte& d) { QTest::mouseClick(d.Annuler, Qt::LeftButton); }, false, "", ""},
    };
    for (const auto& c : cas) {
        // Filling the list walks through the source; starting from row 3 makes a picker that left
        // it on the first or last row show up at the end.
        comptes_.SetRecNo(3);
        std::string compte;
        std::string intitule;
        bool choisi = false;
        const auto vu = Pendant(
            c.geste, [&] { choisi = TChoisirUnCompte::ChoisiUnCompte(*base_, comptes_, intitule, compte); });
        ASSERT_TRUE(vu.has_value()) << c.nom;
        EXPECT_EQ(vu->items, (std::vector<std::string>{"411001 : Martin", "411002 : Éditions du Lys",
                                                       "451000 : Fédération", "411003 : Marty"}))
            << c.nom;
        // This call asks for an account only, so the date panel stays hidden.
        EXPECT_FALSE(vu->dateVisible) << c.nom;
        EXPECT_EQ(choisi, c.choisi) << c.nom;
        EXPECT_EQ(compte, c.compte) << c.nom;
        EXPECT_EQ(intitule, c.intitule) << c.nom;
        EXPECT_EQ(comptes_.RecNo(), 3) << c.nom << ": the source is back on its row";
    }
}

// The two ways in differ on an empty list: a caller's own empty table is refused silently, while
// an empty chart view tells the person why.
TEST_F(ChoisirUnCompte, AnEmptySourceShowsNothingAndAnEmptyChartIsTold)
{
    data::TQDMemoryTable vide;
    vide.AddFieldDef("Numero", data::TFieldType::ftString, 20);
    vide.AddFieldDef("Intitule", data::TFieldType::ftString, 100);
    vide.Open();
    // "avant" and the true below are values the call could not produce by itself: the result must
    // be set to false and the account left alone.
    std::string compte = "avant";
    std::string intitule;
    bool choisi = true;
    // The gesture is only a guard: should a picker open after all, it is closed and the test fails
    // instead of hanging.
    auto vu = Pendant([](TChoisirUnCompte& d) { d.reject(); },
                      [&] { choisi = TChoisirUnCompte::ChoisiUnCompte(*base_, vide, intitule, compte); });
    EXPECT_FALSE(vu.has_value());
    EXPECT_FALSE(choisi);
    EXPECT_EQ(compte, "avant");
    EXPECT_TRUE(interaction_.Dialogs().empty());

    // a chart view with no account: told, then false
    vu = Pendant([](TChoisirUnCompte& d) { d.reject(); },
                 [&] {
                     // The filter asks for numbers starting with 9, and none is in the chart, so
                     // the message comes in place of the picker.
                     choisi = TChoisirUnCompte::ChoisiUnCompte(
                         *base_, data::TSQLPlanComptableOfficiel::StaticClass(), compte,
                         "Compte de la cotisation", "Numero like '9%'");
                 });
    EXPECT_FALSE(vu.has_value());
    EXPECT_FALSE(choisi);
    ASSERT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_EQ(
        interaction_.Dialogs().front().text,
        "Il semble que vous n'ayez pas de compte de tiers actif. Merci d'en ajouter avant de continuer.");
}

// The column Ordre decides the list, not the number: 512200 has 1 and 512100 has 3, so 512200
// comes first and is what OK at once returns.
TEST_F(ChoisirUnCompte, AChartTableIsOfferedInItsOrderUnderTheCaption)
{
    for (const auto& [numero, ordre] :
         std::vector<std::pair<const char*, int>>{{"512100", 3}, {"512200", 1}}) {
        data::TSQLPlanComptableOfficiel c;
        c.Numero = numero;
        c.Intitule = std::string("Banque ") + numero;
        c.Exercice.value = 2024;
        c.Ordre = ordre;
        seed_->Add(c);
    }
    std::string compte;
    bool choisi = false;
    const auto vu = Pendant([](TChoisirUnCompte& d) { QTest::mouseClick(d.OK, Qt::LeftButton); },
                            [&] {
                                choisi = TChoisirUnCompte::ChoisiUnCompte(
                                    *base_, data::TSQLPlanComptableOfficiel::StaticClass(), compte,
                                    "Compte de la banque", "(Numero like '512%') and (Numero>'512000')");
                            });
    ASSERT_TRUE(vu.has_value());
    EXPECT_EQ(vu->items, (std::vector<std::string>{"512200 : Banque 512200", "512100 : Banque 512100"}));
    EXPECT_EQ(vu->caption, "Compte de la banque");
    EXPECT_TRUE(choisi);
    EXPECT_EQ(compte, "512200");
}

// The picker both proposes and limits the date, using the fiscal year of the base.
TEST_F(ChoisirUnCompte, TheDateIsOneOfTheFiscalYear)
{
    // the fiscal year 2024 is over: its last day is proposed
    foundation::TDateTime date;
    std::string compte;
    std::string intitule;
    bool choisi = false;
    const auto vu = Pendant(
        [](TChoisirUnCompte& d) { QTest::mouseClick(d.OK, Qt::LeftButton); },
        [&] { choisi = TChoisirUnCompte::ChoisiUnCompteDate(*base_, comptes_, date, intitule, compte); });
    ASSERT_TRUE(vu.has_value());
    EXPECT_TRUE(vu->dateVisible);
    EXPECT_EQ(vu->date, "2024-12-31");
    EXPECT_TRUE(choisi);
    // The date comes back through the parameter, together with the account.
    EXPECT_EQ(date, EncodeDate(2024, 12, 31));

    // the field keeps to the year
    TChoisirUnCompte dialogue;
    // The dialog is not shown here; it needs the base to know the bounds of the year.
    dialogue.SetBase(*base_);
    dialogue.DapeOperation->setDate(QDate(2025, 2, 1));
    // A date outside the year is brought to the nearer end: 1 February 2025 gives 31 December
    // 2024, and 1 June 2023 gives 1 January 2024.
    EXPECT_EQ(dialogue.DateOperation(), EncodeDate(2024, 12, 31));
    dialogue.DapeOperation->setDate(QDate(2023, 6, 1));
    EXPECT_EQ(dialogue.DateOperation(), EncodeDate(2024, 1, 1));
}

// The engine does not name the dialog; it asks whichever picker is installed.
TEST_F(ChoisirUnCompte, TheEnginesPickThroughTheInstalledDialog)
{
    data::TSQLPlanComptableOfficielUser c;
    c.Utilisateur.value = 1;
    c.Secteur.value = 1;
    c.Numero = "411001";
    c.Intitule = "Martin";
    c.Exercice.value = 2024;
    c.CompteTerminal = true;
    seed_->Add(c);
    ChoisirUnCompteQt choix;
    // The installation lasts as long as this object. It is declared after choix, so it ends first
    // and the engine is not left with a picker already destroyed.
    const accounting::ScopedChoisirUnCompte installe(choix);
    accounting::TGereMultiligne gere(*base_);
    std::string ancien;
    const auto vu = Pendant([](TChoisirUnCompte& d) { QTest::mouseClick(d.OK, Qt::LeftButton); },
                            [&] { gere.Nouveau(foundation::TMultiLigneType::MultiLigneFacture, ancien, 0); });
    ASSERT_TRUE(vu.has_value());
    EXPECT_EQ(vu->items, std::vector<std::string>{"411001 : Martin"});
    EXPECT_EQ(gere.CompteChoisi(), "411001");
    // Nouveau leaves a new row being edited; it is dropped, as the test wants only the account
    // chosen.
    gere.TableMultiLigne().Cancel();
}

} // namespace
} // namespace ardela::ui
