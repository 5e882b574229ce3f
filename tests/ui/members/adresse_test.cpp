// The address frame offscreen: its controls bound to the prefixed columns of a dataset, the town
// list that a postcode gives and the postcode list that a town gives.
#include "ui/members/adresse.h"

#include "data/connection/qd_memory_table.h"
#include "testing/data/dataset_rows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using data::TFieldType;
using data::testing::AddRow;
using foundation::Value;

// Drives an address frame bound to in-memory tables: two lookup tables of postcodes and towns, and
// a two-row dataset whose prefixed columns the controls edit. The fixture fills the tables and
// connects the frame, then the tests type through Tape, leave a control through Quitte and read
// back the row or the lists. The two gestures are separate because a column is written on typing,
// whereas the lists change on leaving. Items turns a combo list into strings, so order and
// duplicates are compared too.
std::vector<std::string> Items(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) {
        items.push_back(combo->itemText(i).toStdString());
    }
    return items;
}

class Adresse : public ::testing::Test {
protected:
    Adresse()
    {
        // Both lookup tables hold the same seven rows. The data is one-to-many in both directions:
        // 01000 has two towns and MARSEILLE has two postcodes, so each search has a case with
        // several answers.
        for (auto* table : {&codesPostaux_, &villes_}) {
            table->AddFieldDef("CodePostal", TFieldType::ftString, 5);
            table->AddFieldDef("Nom", TFieldType::ftString, 50);
            table->AddFieldDef("NomMajuscule", TFieldType::ftString, 50);
            table->Open();
            for (const auto& [code, nom] :
                 std::vector<std::pair<const char*, const char*>>{{"01000", "BOURG-EN-BRESSE"},
                                                                  {"01000", "SAINT-DENIS-LES-BOURG"},
                                                                  {"13001", "MARSEILLE"},
                                                                  {"13002", "MARSEILLE"},
                                                                  {"75001", "PARIS"},
                                                                  {"91000", "EVRY"},
                                                                  {"94240", "L'HAY-LES-ROSES"}}) {
                AddRow(*table, {Value(code), Value(nom), Value(nom)});
            }
        }
        // the columns as a table may spell them, and one the frame leaves alone
        for (const char* colonne :
             {"Preteur_adresse1", "PRETEUR_ADRESSE2", "Preteur_adresse3", "Preteur_lieudit", "Preteur_pays",
              "Preteur_coderue", "Preteur_routage", "Preteur_codepostal", "Preteur_ville", "Adresse1"}) {
            lignes_.AddFieldDef(colonne, TFieldType::ftString, 30);
        }
        lignes_.Open();
        // The first row is null in all ten columns and the second holds an address, which gives
        // EstVide one row of each kind.
        AddRow(lignes_, std::vector<Value>(10, Value::Null()));
        AddRow(lignes_, {Value("Bât. B"), Value::Null(), Value("2 rue Haute"), Value::Null(), Value("France"),
                         Value::Null(), Value::Null(), Value("75001"), Value("PARIS"), Value::Null()});
        // The frame is connected while the empty row is current, so each test starts there and
        // reaches the filled row with Next.
        lignes_.First();
        adresse_.Connect(&lignes_, &codesPostaux_, "Preteur_", &villes_);
    }

    // QLineEdit emits textEdited for a user's typing but not for setText, so the signal is emitted
    // by hand. Without it the frame would see no edit and the column would not be written.
    static void Tape(QLineEdit* edit, const char* texte)
    {
        edit->setText(QString::fromUtf8(texte));
        emit edit->textEdited(edit->text());
    }
    // The event goes straight to the control, so no window needs the real keyboard focus.
    // sendEvent delivers it before returning, which allows an event on the stack and lets the
    // caller read the lists at once.
    static void Quitte(QWidget* controle)
    {
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(controle, &sortie);
    }

    // The tables are declared before the frame, so they are destroyed after it and the pointers
    // given to Connect outlive it.
    data::TQDMemoryTable codesPostaux_;
    data::TQDMemoryTable villes_;
    data::TQDMemoryTable lignes_;
    TAdresse adresse_;
};

TEST_F(Adresse, EachControlWritesItsPrefixedColumnAndShowsTheCurrentRow)
{
    struct Cas {
        QLineEdit* edit;
        const char* colonne;
    };
    const std::vector<Cas> cas = {
        {adresse_.Adresse1, "Preteur_adresse1"},
        {adresse_.Adresse2, "PRETEUR_ADRESSE2"},
        {adresse_.Adresse3, "Preteur_adresse3"},
        {adresse_.Adresse4, "Preteur_lieudit"},
        {adresse_.Pays, "Preteur_pays"},
        {adresse_.CodeRue, "Preteur_coderue"},
        {adresse_.Routage, "Preteur_routage"},
        {adresse_.NCodePostal->lineEdit(), "Preteur_codepostal"},
        {adresse_.NVille->lineEdit(), "Preteur_ville"},
    };
    for (const Cas& c : cas) {
        Tape(c.edit, "x");
        // The first typing moves the row from browse to edit, and the later ones stay in that same
        // edit.
        EXPECT_EQ(lignes_.State(), data::TDataSetState::dsEdit) << c.colonne;
        EXPECT_EQ(lignes_.FieldValue(c.colonne).ToTextOr(""), "x") << c.colonne;
        // The limit comes from the column definition: the fixture declares these columns 30
        // characters wide.
        EXPECT_EQ(c.edit->maxLength(), 30) << "no longer than the column " << c.colonne;
    }
    EXPECT_TRUE(lignes_.FieldValue("Adresse1").IsNull()) << "a column without the prefix is not the frame's";
    // Drops the nine "x" values, so the first row is empty again when Prior comes back to it
    // below.
    lignes_.Cancel();

    lignes_.Next();
    EXPECT_EQ(adresse_.Adresse1->text().toStdString(), "Bât. B");
    EXPECT_EQ(adresse_.Adresse3->text().toStdString(), "2 rue Haute");
    EXPECT_EQ(adresse_.NCodePostal->currentText().toStdString(), "75001");
    EXPECT_EQ(adresse_.NVille->currentText().toStdString(), "PARIS");
    EXPECT_FALSE(adresse_.EstVide());
    lignes_.Prior();
    EXPECT_TRUE(adresse_.Adresse1->text().isEmpty());
    EXPECT_TRUE(adresse_.EstVide());
    // a country alone is no address
    Tape(adresse_.Pays, "France");
    EXPECT_TRUE(adresse_.EstVide());
    // One digit in the postcode is enough to make the address count as filled.
    Tape(adresse_.NCodePostal->lineEdit(), "7");
    EXPECT_FALSE(adresse_.EstVide());
}

TEST_F(Adresse, LeavingThePostcodeOffersItsTowns)
{
    struct Cas {
        const char* codePostal;
        std::vector<std::string> villes;
    };
    const std::vector<Cas> cas = {
        {"01000", {"BOURG-EN-BRESSE", "SAINT-DENIS-LES-BOURG"}},
        {"13002", {"MARSEILLE"}},
        {"99999", {}},
        // an empty postcode offers every town again
        {"",
         {"BOURG-EN-BRESSE", "SAINT-DENIS-LES-BOURG", "MARSEILLE", "MARSEILLE", "PARIS", "EVRY",
          "L'HAY-LES-ROSES"}},
        {"13'", {}},
    };
    // The quote in "13'" would close a text literal if it went unescaped into a filter; the
    // expected result is simply an empty list.
    for (const Cas& c : cas) {
        Tape(adresse_.NCodePostal->lineEdit(), c.codePostal);
        Quitte(adresse_.NCodePostal);
        EXPECT_EQ(Items(adresse_.NVille), c.villes) << c.codePostal;
        EXPECT_TRUE(adresse_.NVille->currentText().isEmpty()) << "the town typed stays as it is";
    }

    // leaving the same postcode again keeps the list as it is
    Tape(adresse_.NCodePostal->lineEdit(), "75001");
    // The first call fills the list for 75001. "AUTRE" then serves as a marker: a second call that
    // refilled the list would remove it.
    adresse_.NCodePostalExit();
    adresse_.NVille->addItem(QStringLiteral("AUTRE"));
    adresse_.NCodePostalExit();
    EXPECT_EQ(Items(adresse_.NVille), (std::vector<std::string>{"PARIS", "AUTRE"}));

    // a town chosen from the list is written to the row
    adresse_.NVille->setCurrentIndex(0);
    // Changing the index from code does not emit textActivated, which Qt keeps for a user's
    // choice, so the test emits it.
    emit adresse_.NVille->textActivated(adresse_.NVille->currentText());
    EXPECT_EQ(lignes_.FieldValue("Preteur_ville").ToTextOr(""), "PARIS");
}

TEST_F(Adresse, LeavingTheTownWritesItInCapitalsAndOffersItsPostcodes)
{
    struct Cas {
        const char* ville;
        const char* ecrite;
        std::vector<std::string> codesPostaux;
    };
    const std::vector<Cas> cas = {
        {"paris", "PARIS", {"75001"}},
        {"Marseille", "MARSEILLE", {"13001", "13002"}},
        // an accented letter stays as it is, so the town without accents is not found
        {"évry", "éVRY", {}},
        {"l'hay-les-roses", "L'HAY-LES-ROSES", {"94240"}},
        {"", "", {"01000", "01000", "13001", "13002", "75001", "91000", "94240"}},
    };
    // Leaving the town rewrites both the control and the column, then searches with the rewritten
    // text: "Marseille" becomes "MARSEILLE" and finds 13001 and 13002. An empty town lists all
    // seven rows, so 01000 comes twice.
    for (const Cas& c : cas) {
        Tape(adresse_.NVille->lineEdit(), c.ville);
        Quitte(adresse_.NVille);
        EXPECT_EQ(adresse_.NVille->currentText().toStdString(), c.ecrite) << c.ville;
        EXPECT_EQ(lignes_.FieldValue("Preteur_ville").ToTextOr(""), c.ecrite) << c.ville;
        EXPECT_EQ(Items(adresse_.NCodePostal), c.codesPostaux) << c.ville;
    }

    // showing a row lists its communes without changing it
    lignes_.Cancel();
    lignes_.Next();
    adresse_.Refresh();
    EXPECT_EQ(Items(adresse_.NVille), std::vector<std::string>{"PARIS"});
    EXPECT_EQ(Items(adresse_.NCodePostal), std::vector<std::string>{"75001"});
    EXPECT_EQ(lignes_.State(), data::TDataSetState::dsBrowse);
}

} // namespace
} // namespace ardela::ui
