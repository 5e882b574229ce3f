/*
 * Checks the dialog that creates, changes and deletes user-defined fields, on the stored rows as
 * much as on its controls. Remplit types a new field into the dialog; ValiderClick then writes a
 * definition, its data-protection description and an audit row for each of the two, and a refusal
 * or failure must leave none of them behind. The parameterised tests run on a store with
 * transactions and on one without, so the outcome has to be the same whether a failed save is
 * rolled back or undone by hand. The last fixture opens the dialog from the main window to check
 * what its closing reports to the caller.
 */
#include "ui/perso/db_edit_tables_perso.h"

#include "data/audit/piste_audit.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/base/base.h"
#include "testing/data/audit_test_base.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::ui {
namespace {

using data::TFieldType;
using data::TSQLTableFormat;

// Finds a control by object name and class. A missing one throws with its name, so the test fails
// with a readable message instead of dereferencing null.
template <class T>
T& Controle(TDBEditTablesPerso& dialogue, const char* nom)
{
    T* controle = dialogue.findChild<T*>(nom);
    if (controle == nullptr) {
        throw std::runtime_error(std::string("pas de contrôle ") + nom);
    }
    return *controle;
}

// A new field of the shown table, filled in and not yet saved.
void Remplit(TDBEditTablesPerso& dialogue, const std::string& libelle, const char* type,
             const std::string& finalite = "Suivi des adhérents")
{
    // Must come first: it starts the blank definition that the following lines fill in.
    dialogue.NouveauClick();
    Controle<QLineEdit>(dialogue, "Libelle").setText(QString::fromStdString(libelle));
    auto& types = Controle<QComboBox>(dialogue, "TypeChamp");
    // The type is chosen by its displayed text. An unknown text gives -1, which is no selection,
    // and ValiderClick would then refuse the field.
    types.setCurrentIndex(types.findText(QString::fromUtf8(type)));
    // The default argument is there because an empty purpose is refused; callers not interested in
    // that rule need not fill it in.
    Controle<QLineEdit>(dialogue, "Finalite").setText(QString::fromStdString(finalite));
}

// A member base, its audit trail and the field editor on it. The parameter chooses the kind of
// store: true for one without transactions, as the HTTP kind.
class DBEditTablesPersoTest : public ::testing::TestWithParam<bool> {
protected:
    // The base and audit trail are built in the body since the kind of store depends on the
    // parameter. signer_ has its initialiser in the class and is therefore ready by then.
    DBEditTablesPersoTest()
    {
        const std::string chemin = (folder_.path() / "membres.s3db").string();
        if (GetParam()) {
            rest_ = std::make_unique<data::testing::TSQLRestSansTransaction>(chemin,
                                                                             data::CreateModelArdela("m"));
        } else {
            rest_ = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela("m"));
        }
        rest_->CreateMissingTables();
        audit_ = std::make_unique<data::TPisteAudit>(*rest_, signer_, "rose", 2024);
    }

    // The dialog works on raw pointers to the store and the audit trail, so it has to be destroyed
    // before the fixture, as the local variables of the tests are.
    std::unique_ptr<TDBEditTablesPerso> Ouvre()
    {
        TEditTablesPersoServices services;
        services.Rest = rest_.get();
        services.PisteAudit = audit_.get();
        // The identifiers differ from the positions in the combo box: index 1 is category 2.
        services.CategoriesCNIL = {{1, "Aucune"}, {2, "Identité"}};
        services.AdresseDocumentation = "https://doc.example/";
        return std::make_unique<TDBEditTablesPerso>(std::move(services), "ressources\\",
                                                    TDBEditTablesPerso::kTypesOfferts);
    }

    template <class T>
    std::vector<T> Lignes()
    {
        // The order by ID makes at(0), at(1) and so on follow the order of insertion. The constant
        // condition is there just to carry the ORDER BY.
        return rest_->RetrieveRows<T>("1=1 ORDER BY ID", {});
    }

    ::ardela::testing::TempFolder folder_;
    // Both the dialog and audit_ refer to this store. As audit_ is declared after it and after
    // signer_, it is destroyed before them.
    std::unique_ptr<data::TSQLRestLocal> rest_;
    data::THmacSignatureService signer_{"clé de test"};
    std::unique_ptr<data::TPisteAudit> audit_;
    ::ardela::testing::ScriptedInteraction interaction_;
};

// The entry is worked out from the stored type and the value list together, since a drop-down list
// has no type of its own.
TEST(CatalogueTypes, StoredDefinitionsReadBackToTheirEntry)
{
    struct Cas {
        TFieldType type;
        const char* memo;
        int entree;
    };
    // A value list sends both ftString and ftMemo to entry 10, but has no effect on a boolean,
    // which stays at 5. A type with no entry gives -1; ftDate is among them because dates are
    // stored as ftDateTime.
    for (const Cas& cas : std::vector<Cas>{{TFieldType::ftString, "", 1},
                                           {TFieldType::ftString, " \r\nA", 10},
                                           {TFieldType::ftMemo, "", 11},
                                           {TFieldType::ftMemo, " \r\nA", 10},
                                           {TFieldType::ftBoolean, "x", 5},
                                           {TFieldType::ftDateTime, "", 9},
                                           {TFieldType::ftFixedChar, "", 12},
                                           {TFieldType::ftAutoInc, "", 0},
                                           {TFieldType::ftDate, "", -1},
                                           {TFieldType::ftBlob, "", -1}}) {
        TSQLTableFormat definition;
        definition.DataType = static_cast<std::int32_t>(cas.type);
        definition.Memo = cas.memo;
        EXPECT_EQ(EntreeDe(definition), cas.entree) << static_cast<int>(cas.type) << " " << cas.memo;
    }
}

TEST_P(DBEditTablesPersoTest, OffersTheTypesOfItsMaskWithDateAsDateTime)
{
    const auto dialogue = Ouvre();
    const auto& types = Controle<QComboBox>(*dialogue, "TypeChamp");
    std::vector<std::string> textes;
    for (int i = 0; i < types.count(); ++i) {
        textes.push_back(types.itemText(i).toStdString());
    }
    // Nine types in catalogue order. The automatic number, entry 0 of the catalogue, is not in the
    // mask and so is not offered.
    EXPECT_EQ(textes, (std::vector<std::string>{"Ligne de texte", "Nombre entier", "Case à cocher",
                                                "Nombre décimal", "Monétaire", "Date", "Liste déroulante",
                                                "Zone de texte", "Etiquette"}));
    Remplit(*dialogue, "Date d'entrée", "Date");
    ASSERT_TRUE(dialogue->ValiderClick());
    // The user picks "Date", but the stored type carries date and time.
    EXPECT_EQ(Lignes<TSQLTableFormat>().at(0).DataType, static_cast<std::int32_t>(TFieldType::ftDateTime));
}

TEST_P(DBEditTablesPersoTest, ANewFieldIsSavedWithItsDescriptionAndTheirAuditRows)
{
    const auto dialogue = Ouvre();
    // A dialog just opened has nothing to save; the flag is raised by filling in the field.
    EXPECT_FALSE(dialogue->IsModifiedChamp());
    Remplit(*dialogue, "Date d'entrée", "Date");
    EXPECT_TRUE(dialogue->IsModifiedChamp());
    // Derived from the label while typing: lower case, accents dropped, apostrophe and space
    // turned into underscores, and "fp_" put in front.
    EXPECT_EQ(Controle<QLineEdit>(*dialogue, "NomChamp").text(), "fp_date_d_entree");
    // Closing is barred until the pending change is saved or cancelled.
    EXPECT_FALSE(Controle<QPushButton>(*dialogue, "FERMER").isEnabled());
    Controle<QCheckBox>(*dialogue, "IsNominative").setChecked(true);
    auto& cnil = Controle<QComboBox>(*dialogue, "CategorieCNIL");
    cnil.setCurrentIndex(1);
    ASSERT_TRUE(dialogue->ValiderClick());

    const auto definitions = Lignes<TSQLTableFormat>();
    ASSERT_EQ(definitions.size(), 1U);
    const TSQLTableFormat& champ = definitions[0];
    // No table was chosen in the test: Famille is the one shown when the dialog opens.
    EXPECT_EQ(champ.NomTable, "Famille");
    EXPECT_EQ(champ.FieldName, "fp_date_d_entree");
    EXPECT_EQ(champ.DisplayLabel, "Date d'entrée");
    EXPECT_EQ(champ.Droit, 255);
    EXPECT_FALSE(champ.PositionInitialiser);
    // Provisional coordinates are stored, though PositionInitialiser stays false, so the panels do
    // not take them for a place chosen by the user.
    EXPECT_EQ(
        (std::array{champ.LeftLabel, champ.TopLabel, champ.LeftObjet, champ.TopObjet, champ.WidthObjet}),
        (std::array{10, 41, 141, 41, 121}));
    EXPECT_EQ(champ.Ergo, "Informations spécifiques");
    const auto descriptions = Lignes<data::TSQLRGPDDonnee>();
    ASSERT_EQ(descriptions.size(), 1U);
    const data::TSQLRGPDDonnee& rgpd = descriptions[0];
    // The description points to the definition by ID, so the definition has to be written first.
    EXPECT_EQ(rgpd.IdTableFormat, champ.ID);
    EXPECT_EQ(rgpd.TypeChamp, data::TSQLTableFormatTypeChamp::ftc_Perso);
    EXPECT_EQ(rgpd.NomChamp, "fp_date_d_entree");
    EXPECT_EQ(rgpd.NomChampAffichage, "Date d'entrée");
    EXPECT_EQ(rgpd.Finalite, "Suivi des adhérents");
    EXPECT_TRUE(rgpd.IsNominative);
    // Index 1 of the combo box stands for the category with ID 2; the identifier is stored and not
    // the index.
    EXPECT_EQ(rgpd.IdRGPDCategorieCnil, 2);
    EXPECT_EQ(rgpd.IdRGPDCategorieR90, 1);
    const auto categories = Lignes<data::TSQLRGPDCategorieDonnee>();
    // The save also created the category named after the table and linked the description to it.
    ASSERT_EQ(categories.size(), 1U);
    EXPECT_EQ(categories[0].Nom, "Famille");
    EXPECT_EQ(rgpd.IDRGPDCategorieDonnee.value, categories[0].ID);
    // One audit row for the definition and one for the description. The category created along
    // with them adds none.
    EXPECT_EQ(Lignes<data::TSQLPisteAudit>().size(), 2U);

    EXPECT_TRUE(dialogue->IsModifiedListeChamps());
    EXPECT_FALSE(dialogue->IsModifiedChamp());
    // The first label was placed at 41; the next step down, 82, is where the following field will
    // go.
    EXPECT_EQ(dialogue->TopLabelMax(), 82);
    EXPECT_EQ(Controle<QListWidget>(*dialogue, "ListeChamps").currentItem()->text().toStdString(),
              "Date d'entrée");
}

TEST_P(DBEditTablesPersoTest, RenamingAFieldKeepsItsInternalName)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());
    // Typing in the label no longer changes the internal name once the field is saved. Values in
    // the rows are kept under that name, so changing it would cut them off.
    Controle<QLineEdit>(*dialogue, "Libelle").setText("Paroisse d'origine");
    EXPECT_EQ(Controle<QLineEdit>(*dialogue, "NomChamp").text(), "fp_paroisse");
    ASSERT_TRUE(dialogue->ValiderClick());

    const auto definitions = Lignes<TSQLTableFormat>();
    ASSERT_EQ(definitions.size(), 1U);
    EXPECT_EQ(definitions[0].FieldName, "fp_paroisse");
    EXPECT_EQ(definitions[0].DisplayLabel, "Paroisse d'origine");
    EXPECT_EQ(Lignes<data::TSQLRGPDDonnee>().at(0).NomChampAffichage, "Paroisse d'origine");
    // Two audit rows from the creation and two from the change. The row counts above show that the
    // change updates and does not insert.
    EXPECT_EQ(Lignes<data::TSQLPisteAudit>().size(), 4U);
}

TEST_P(DBEditTablesPersoTest, RefusalsSaveNothingAndKeepTheFieldChanged)
{
    const auto dialogue = Ouvre();
    // One saved field gives the counts that must not change (one definition, one description, two
    // audit rows) and takes the name fp_paroisse for the second case.
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());

    struct Cas {
        const char* nom;
        std::function<void(TDBEditTablesPerso&)> remplit;
        const char* message;
    };
    // Each case is a complete field with a single fault, so the expected message can come from one
    // rule alone.
    const std::vector<Cas> cas{
        {"sans finalité", [](auto& d) { Remplit(d, "Quartier", "Ligne de texte", "   "); },
         "Il est obligatoire de remplir la finalité du champ"},
        {"nom interne pris", [](auto& d) { Remplit(d, "PAROISSE", "Nombre entier"); },
         "Le nom du champ interne existe déjà"},
        {"sans type",
         [](auto& d) {
             Remplit(d, "Quartier", "Ligne de texte");
             Controle<QComboBox>(d, "TypeChamp").setCurrentIndex(-1);
         },
         "Vous devez sélectionner un type de champ avant de valider vos modifications"},
        {"valeur par défaut et test",
         [](auto& d) {
             Remplit(d, "Quartier", "Ligne de texte");
             // A field with a default value would never be empty, so a test for a missing value
             // makes no sense beside it.
             Controle<QLineEdit>(d, "DefautTexte").setText("Centre");
             Controle<QRadioButton>(d, "Bloquant").setChecked(true);
         },
         "Vous ne pouvez pas avoir en même temps, \rune \"Valeur par défaut\" et un \"Test à la validation "
         "de la "
         "saisie si une valeur n'est pas indiquée\""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        c.remplit(*dialogue);
        const std::size_t avant = interaction_.Dialogs().size();
        EXPECT_FALSE(dialogue->ValiderClick());
        // Exactly one more dialog: the checks stop at the first refusal.
        ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
        EXPECT_EQ(interaction_.Dialogs().back().text, c.message);
        EXPECT_TRUE(dialogue->IsModifiedChamp());
        EXPECT_EQ(Lignes<TSQLTableFormat>().size(), 1U);
        EXPECT_EQ(Lignes<data::TSQLRGPDDonnee>().size(), 1U);
        EXPECT_EQ(Lignes<data::TSQLPisteAudit>().size(), 2U);
        // A refused new field still follows its label.
        EXPECT_TRUE(dialogue->ChampCourant().FieldName.empty());
        // Drops the refused field so that the next case starts from a dialog without changes.
        dialogue->AnnulerClick();
    }
}

TEST_P(DBEditTablesPersoTest, AFailingWriteOfTheDescriptionLeavesNothing)
{
    const auto dialogue = Ouvre();
    // The trigger makes the second write of the save fail after the definition has gone in.
    // Without transactions the definition has to be removed again by the dialog's own code.
    rest_->Execute(
        "CREATE TRIGGER refus BEFORE INSERT ON RGPDDonnee BEGIN SELECT RAISE(ABORT, 'refus'); END");
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    // Called directly, ValiderClick passes the exception on to its caller; the button's handler
    // below turns it into a dialog instead.
    EXPECT_ANY_THROW(dialogue->ValiderClick());
    // Through the button the failure reaches the user, and the dialog goes on.
    const std::size_t avant = interaction_.Dialogs().size();
    Controle<QPushButton>(*dialogue, "Valider").click();
    ASSERT_EQ(interaction_.Dialogs().size(), avant + 1);
    EXPECT_NE(interaction_.Dialogs().back().text.find("refus"), std::string::npos);

    EXPECT_TRUE(Lignes<TSQLTableFormat>().empty());
    EXPECT_TRUE(Lignes<data::TSQLRGPDDonnee>().empty());
    EXPECT_TRUE(Lignes<data::TSQLPisteAudit>().empty());
    EXPECT_TRUE(dialogue->IsModifiedChamp());
    EXPECT_FALSE(dialogue->IsModifiedListeChamps());
    // The ID stays 0, so a new attempt inserts the field instead of updating a row that no longer
    // exists.
    EXPECT_EQ(dialogue->ChampCourant().ID, 0);
}

TEST_P(DBEditTablesPersoTest, AFailingUpdateOfTheDescriptionPutsTheDefinitionBack)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());
    // Created after the first save, which has to succeed. On the second, the definition is already
    // updated when the description fails, and its former content must be written back.
    rest_->Execute(
        "CREATE TRIGGER refus BEFORE UPDATE ON RGPDDonnee BEGIN SELECT RAISE(ABORT, 'refus'); END");
    Controle<QLineEdit>(*dialogue, "Libelle").setText("Paroisse d'origine");
    EXPECT_ANY_THROW(dialogue->ValiderClick());

    EXPECT_EQ(Lignes<TSQLTableFormat>().at(0).DisplayLabel, "Paroisse");
    EXPECT_EQ(Lignes<data::TSQLRGPDDonnee>().at(0).NomChampAffichage, "Paroisse");
    // Just the two rows of the creation: a failed change leaves no trace in the audit trail.
    EXPECT_EQ(Lignes<data::TSQLPisteAudit>().size(), 2U);
}

TEST_P(DBEditTablesPersoTest, ADropDownListWithoutImageStoresABlankFirstLine)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Couleur", "Liste déroulante");
    // Setting the list also refills DefautListe, which is why the default can be chosen right
    // after it: the blank line, Rouge, then Vert at index 2.
    dialogue->SetChampCourantMemo(EcritListeValeurs({"", {"Rouge", "Vert"}}));
    auto& defaut = Controle<QComboBox>(*dialogue, "DefautListe");
    ASSERT_EQ(defaut.count(), 3);
    EXPECT_EQ(defaut.itemText(0), " ");
    defaut.setCurrentIndex(2);
    ASSERT_TRUE(dialogue->ValiderClick());

    const TSQLTableFormat champ = Lignes<TSQLTableFormat>().at(0);
    EXPECT_EQ(champ.Memo, " \r\nRouge\r\nVert\r\n");
    // Stored as a plain string type; the value list is what makes EntreeDe return 10 instead of 1.
    EXPECT_EQ(champ.DataType, static_cast<std::int32_t>(TFieldType::ftString));
    EXPECT_EQ(champ.DefaultExpression, "Vert");
    EXPECT_EQ(EntreeDe(champ), 10);
}

TEST_P(DBEditTablesPersoTest, DefaultValuesAreStoredAsText)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Baptisé", "Case à cocher");
    // The first choice is the ticked state, stored as "1".
    Controle<QComboBox>(*dialogue, "DefautCoche").setCurrentIndex(0);
    ASSERT_TRUE(dialogue->ValiderClick());
    Remplit(*dialogue, "Entrée", "Date");
    Controle<QDateEdit>(*dialogue, "DefautDate").setDate(QDate(2024, 3, 5));
    // The date editor always holds some date, so this box says whether it counts as a default. The
    // third field sets the same date without it and stores an empty default.
    Controle<QCheckBox>(*dialogue, "DefautDateCoche").setChecked(true);
    ASSERT_TRUE(dialogue->ValiderClick());
    Remplit(*dialogue, "Sortie", "Date");
    Controle<QDateEdit>(*dialogue, "DefautDate").setDate(QDate(2024, 3, 5));
    ASSERT_TRUE(dialogue->ValiderClick());

    const auto definitions = Lignes<TSQLTableFormat>();
    ASSERT_EQ(definitions.size(), 3U);
    EXPECT_EQ(definitions[0].DefaultExpression, "1");
    EXPECT_EQ(definitions[1].DefaultExpression, "2024-03-05");
    EXPECT_EQ(definitions[2].DefaultExpression, "");
    // Labels go down by 41 for each field, so the third is at 3 x 41 = 123.
    EXPECT_EQ(definitions[2].TopLabel, 123);
}

TEST_P(DBEditTablesPersoTest, ErasingTheOnlyFieldShowsABlankNewDefinition)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());
    // The answer is queued before the click because the question is asked during it.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    dialogue->EffacerClick();

    EXPECT_EQ(interaction_.Dialogs().back().text, "Vous-voulez supprimer le champs \"Paroisse\" ?");
    EXPECT_TRUE(Lignes<TSQLTableFormat>().empty());
    // With no field left to select, the dialog turns to a new one that is already attached to the
    // same table.
    EXPECT_EQ(dialogue->ChampCourant().ID, 0);
    EXPECT_EQ(dialogue->ChampCourant().NomTable, "Famille");
    EXPECT_EQ(Controle<QLineEdit>(*dialogue, "Libelle").text(), "");
    EXPECT_EQ(Controle<QListWidget>(*dialogue, "ListeChamps").count(), 0);
}

TEST_P(DBEditTablesPersoTest, TheWindowsCloseButtonNeverCountsAsOk)
{
    const auto dialogue = Ouvre();
    // A field is saved first, which sets the flag; closing the window must then clear it, while
    // the saved row itself is not at stake.
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());
    dialogue->show();
    dialogue->close();
    EXPECT_FALSE(dialogue->IsModifiedListeChamps());
}

TEST_P(DBEditTablesPersoTest, TheControllingListOffersCheckBoxesAndDropDownListsOfTheTable)
{
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Baptisé", "Case à cocher");
    ASSERT_TRUE(dialogue->ValiderClick());
    Remplit(*dialogue, "Quartier", "Ligne de texte");
    ASSERT_TRUE(dialogue->ValiderClick());
    Remplit(*dialogue, "Date de baptême", "Date");
    // The combo box offers Baptisé alone: Quartier is a text line and the field being edited is a
    // date, and neither can control another field.
    auto& controle = Controle<QComboBox>(*dialogue, "ChampControle");
    ASSERT_EQ(controle.count(), 1);
    EXPECT_EQ(controle.itemText(0).toStdString(), "Baptisé");
    Controle<QCheckBox>(*dialogue, "Dependance").setChecked(true);
    controle.setCurrentIndex(0);
    ASSERT_TRUE(dialogue->ValiderClick());
    const auto definitions = Lignes<TSQLTableFormat>();
    // The ID of the chosen definition is stored, not its position in the list.
    EXPECT_EQ(definitions.at(2).ActifIfCheck, definitions.at(0).ID);
}

TEST_P(DBEditTablesPersoTest, ControlsFollowWhetherTheFieldHasUnsavedChanges)
{
    const auto dialogue = Ouvre();
    // Sums up nine controls as one string of 1 and 0, so a comparison shows them all at once and a
    // failure reveals which one differs.
    const auto etat = [&] {
        std::string texte;
        for (const char* nom : {"Nouveau", "Valider", "Annuler", "Effacer", "FERMER"}) {
            texte += Controle<QPushButton>(*dialogue, nom).isEnabled() ? "1" : "0";
        }
        texte += Controle<QListWidget>(*dialogue, "ListeTables").isEnabled() ? "1" : "0";
        texte += Controle<QComboBox>(*dialogue, "TypeChamp").isEnabled() ? "1" : "0";
        texte += Controle<QLineEdit>(*dialogue, "TexteMessage").isEnabled() ? "1" : "0";
        texte += Controle<QComboBox>(*dialogue, "ChampControle").isEnabled() ? "1" : "0";
        return texte;
    };
    // Nouveau Valider Annuler Effacer FERMER tables type message controlling-field; with no
    // field and no change the editing panel is off.
    EXPECT_EQ(etat(), "100111000");
    Remplit(*dialogue, "Paroisse", "Ligne de texte");
    // While a change is pending, the way out is to save or cancel: New, Delete, Close and the
    // choice of table are off. The type can still be chosen because the field is new.
    EXPECT_EQ(etat(), "011000100");
    // The message text depends on a kind of message being chosen, and the controlling field on its
    // box being ticked; the last two digits change for that reason.
    Controle<QRadioButton>(*dialogue, "Avertissement").setChecked(true);
    Controle<QCheckBox>(*dialogue, "Dependance").setChecked(true);
    EXPECT_EQ(etat(), "011000111");
    ASSERT_TRUE(dialogue->ValiderClick());
    // The type of a saved field never changes.
    EXPECT_EQ(etat(), "100111011");
}

TEST_P(DBEditTablesPersoTest, ValuesAlreadyInTheRowsJoinTheValueList)
{
    // The rows hold the value under fp_couleur, the internal name that the label "Couleur" will
    // produce. One of them spells the member in capitals and is found all the same.
    for (const nlohmann::json& data :
         {nlohmann::json{{"fp_couleur", "Bleu"}}, nlohmann::json{{"FP_COULEUR", "vert"}},
          nlohmann::json{{"fp_couleur", "bleu"}}, nlohmann::json::object()}) {
        data::TSQLFamille famille;
        famille.Data.Document() = data;
        rest_->Add(famille);
    }
    const auto dialogue = Ouvre();
    Remplit(*dialogue, "Couleur", "Liste déroulante");
    dialogue->SetChampCourantMemo(EcritListeValeurs({"", {"Vert"}}));
    ASSERT_TRUE(dialogue->ValiderClick());

    // Without confirmation the list stays as it was.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    dialogue->AjouteValeursExistantesClick();
    EXPECT_EQ(dialogue->ChampCourantMemo(), " \r\nVert\r\n");
    interaction_.QueueAnswer(foundation::Answer::Ok);
    dialogue->AjouteValeursExistantesClick();
    // Compared without regard to case; a row without the member gives an empty value.
    EXPECT_EQ(dialogue->ChampCourantMemo(), " \r\nVert\r\nBleu\r\n\r\n");
    // The values are added to the field being edited and still have to be saved with ValiderClick.
    EXPECT_TRUE(dialogue->IsModifiedChamp());
}

// Runs the whole suite once per kind of store. The names given here appear in the test names,
// where letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(LesDeuxSortesDeBase, DBEditTablesPersoTest, ::testing::Values(false, true),
                         [](const auto& parametre) {
                             return std::string(parametre.param ? "SansTransaction" : "Locale");
                         });

// The editor opened on the demonstration base of a fresh local server, as the main window opens it.
class DBEditTablesPersoBaseTest : public login_steps::LocalServerStartupTest {
protected:
    // The window is released before the base fixture is torn down.
    ~DBEditTablesPersoBaseTest() override { window_.reset(); }

    // The window is kept in window_ because the returned base is reached through it and has to
    // last for the whole test.
    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        // The frames must be registered before the factory is moved into the window.
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *login_steps::BaseDe(*window_);
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(DBEditTablesPersoBaseTest, OnlyAnOkCloseAfterASaveAsksForTheAlignment)
{
    session::TBase& base = Ouvre();
    // The demonstration base may already have audit rows, so the test compares with this count and
    // not with zero.
    const std::size_t audit =
        base.RestClient().RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).size();
    struct Cas {
        const char* libelle;
        bool ok;
    };
    // Both cases save a field. They differ in how the dialog is closed, and that alone decides
    // what Execute returns.
    for (const Cas& cas : {Cas{"Paroisse", true}, Cas{"Quartier", false}}) {
        SCOPED_TRACE(cas.libelle);
        // Set up before Execute, which does not return until the dialog is closed: the steps given
        // here run while it is open and have to close it themselves.
        login_steps::WhenShown<TDBEditTablesPerso>([&](TDBEditTablesPerso& dialogue) {
            Remplit(dialogue, cas.libelle, "Ligne de texte");
            EXPECT_TRUE(dialogue.ValiderClick());
            if (cas.ok) {
                Controle<QPushButton>(dialogue, "FERMER").click();
            } else {
                dialogue.close();
            }
        });
        EXPECT_EQ(TDBEditTablesPerso::Execute(base, "https://doc.example/"), cas.ok);
    }
    const auto definitions =
        base.RestClient().RetrieveList(TSQLTableFormat::StaticClass(), "1=1 ORDER BY ID", {});
    // The field saved before the window was closed without OK is kept: that way of closing affects
    // the answer of Execute and does not undo the save.
    ASSERT_EQ(definitions.size(), 2U);
    EXPECT_EQ(static_cast<const TSQLTableFormat&>(*definitions[0]).FieldName, "fp_paroisse");
    EXPECT_EQ(base.RestClient().RetrieveList(data::TSQLRGPDDonnee::StaticClass(), "", {}).size(), 2U);
    // Two saves with two audit rows each.
    EXPECT_EQ(base.RestClient().RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).size(), audit + 4);
}

} // namespace
} // namespace ardela::ui
