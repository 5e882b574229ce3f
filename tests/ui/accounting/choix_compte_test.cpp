// The plain account drop-down as the family screen runs it: the dataset's current account comes
// preselected, "Ok" answers the one chosen, an empty dataset shows nothing.
#include "ui/accounting/choix_compte.h"

#include "data/connection/qd_memory_table.h"
#include "testing/data/dataset_rows.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::Value;

// Builds an open in-memory table with one row per pair, in the order given. The record number of a
// row is its place in the list counted from one: in the first test, row 2 is "411000". An empty
// list gives an open table without rows, which is what the second test needs.
std::unique_ptr<data::TQDMemoryTable> Comptes(const std::vector<std::pair<const char*, const char*>>& lignes)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("numero", data::TFieldType::ftString, 20);
    table->AddFieldDef("intitule", data::TFieldType::ftString, 100);
    table->Open();
    for (const auto& [numero, intitule] : lignes) {
        data::testing::AddRow(*table, {Value(numero), Value(intitule)});
    }
    return table;
}

TEST(ChoixCompteTest, TheCurrentAccountIsPreselectedAndOkAnswersTheOneChosen)
{
    const auto table = Comptes({{"401000", "Fournisseurs"}, {"411000", "Clients"}, {"467000", "Divers"}});
    auto& comptes = *table;
    // One way of leaving the dialog. The gesture runs while the dialog is modal and has to end it,
    // otherwise Execute does not return. The last two fields are what Execute should answer and
    // what the caller's string should hold afterwards.
    struct Cas {
        const char* nom;
        int ligneCourante;
        std::function<void(TChoixCompte&)> geste;
        bool choisi;
        std::string compte;
    };
    const auto ok = [](TChoixCompte& d) { QTest::mouseClick(d.Ok, Qt::LeftButton); };
    const std::vector<Cas> cas = {
        {"Ok as preselected", 2, ok, true, "411000"},
        {"another account", 1,
         [ok](TChoixCompte& d) {
             // The list index counts from zero, so 2 is "467000", while the dataset stands on row
             // 1, "401000". The two differ on purpose: the answer has to come from the list and
             // not from the current row.
             d.ListeComptes->setCurrentIndex(2);
             ok(d);
         },
         true, "467000"},
        {"closed without Ok", 3, [](TChoixCompte& d) { d.reject(); }, false, "avant"},
    };
    for (const auto& c : cas) {
        comptes.SetRecNo(c.ligneCourante);
        std::vector<std::string> items;
        std::string texte;
        std::string preselection;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        // Execute blocks in the dialog's own event loop, so the gesture is queued before the call
        // and fires inside it. A failed assertion in here leaves the lambda alone; the checks
        // after Execute still run.
        QTimer::singleShot(0, &portee, [&] {
            auto* dialogue = qobject_cast<TChoixCompte*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogue, nullptr) << c.nom;
            for (int i = 0; i < dialogue->ListeComptes->count(); ++i) {
                items.push_back(dialogue->ListeComptes->itemText(i).toStdString());
            }
            texte = dialogue->Label1->text().toStdString();
            // Read before the gesture, which may move the selection or close the dialog.
            preselection = dialogue->CompteChoisi();
            c.geste(*dialogue);
        });
        // A value that is no account number, so a cancelled dialog that wrote to the string would
        // show.
        std::string compte = "avant";
        EXPECT_EQ(TChoixCompte::Execute(comptes, "Compte tiers de la famille", compte), c.choisi) << c.nom;
        EXPECT_EQ(compte, c.compte) << c.nom;
        EXPECT_EQ(items, (std::vector<std::string>{"401000:Fournisseurs", "411000:Clients", "467000:Divers"}))
            << c.nom;
        EXPECT_EQ(texte, "Compte tiers de la famille") << c.nom;
        // The dataset is still on its starting row, so its own number is the expected
        // preselection, even in the case where another account was then chosen.
        EXPECT_EQ(preselection, comptes.FieldValue("numero").ToText()) << c.nom;
        EXPECT_EQ(comptes.RecNo(), c.ligneCourante) << c.nom << ": the dataset stays on its row";
    }
}

TEST(ChoixCompteTest, AnEmptyDatasetShowsNothing)
{
    const auto vide = Comptes({});
    bool montre = false;
    // the gesture goes with this scope: a call that shows no window leaves nothing queued
    const QObject portee;
    // A window that did appear is noted and closed, so the test fails instead of hanging in a
    // modal loop.
    QTimer::singleShot(0, &portee, [&] {
        if (auto* dialogue = QApplication::activeModalWidget()) {
            montre = true;
            dialogue->close();
        }
    });
    std::string compte = "avant";
    EXPECT_FALSE(TChoixCompte::Execute(*vide, "Compte", compte));
    // When no modal loop has run, the timer is still waiting. This turn of the event loop lets it
    // fire while its context object lives, so the check below rests on a probe that has really
    // run.
    QApplication::processEvents();
    EXPECT_FALSE(montre);
    EXPECT_EQ(compte, "avant");
}

} // namespace
} // namespace ardela::ui
