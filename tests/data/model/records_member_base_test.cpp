/*
 * Checks how member records are signed, anonymised and guarded on write. Signing takes a list of
 * column names for a signature version, turns it into one comma-separated string of values and
 * signs that; the tests compare these strings exactly, then follow a full cycle through a store.
 * In that cycle a record is saved with its signature, a user field is added to all rows, and the
 * signature must still verify. The remaining tests fix the columns spared by anonymisation and the
 * rule that a rights row needs an identifier.
 */
#include "data/model/records_member_base.h"

#include "data/model/model_ardela.h"
#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_table_indexes.h"
#include "data/registration.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/checked_cast.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace ardela::data {
namespace {

// Goes through the model instead of a fixed list of classes, so a signed table added later is
// covered without changing the loop; only the expected set of names then needs an update.
TEST(RecordsMemberBase, EverySignedTableHoldsTheColumnsItsTemplatesName)
{
    std::set<std::string> signedTables;
    const auto model = CreateModelArdela("test");
    for (std::size_t i = 0; i < model->TablesCount(); ++i) {
        const ClassDescriptor& table = model->Props(i).Table();
        if (!table.InheritsFrom(TSQLSignedRecord::StaticClass())) {
            continue;
        }
        const auto record = foundation::CheckedOwnerCast<TSQLSignedRecord>(table.Create());
        // Both the older version 2 and the current one are built, since each can name different
        // columns.
        for (const int version : {2, kVersionSignature}) {
            const std::string liste = record->GetChaineDeSignature(version);
            // An empty list means the class has nothing to sign in that version. A table enters
            // the set as soon as one version has a list.
            if (!liste.empty()) {
                signedTables.insert(model->Props(i).SQLTableName());
            }
            // an item naming no column of the class raises
            EXPECT_NO_THROW(record->ChaineSignature(liste, "S0", version))
                << model->Props(i).SQLTableName() << " v" << version;
        }
    }
    // multi-line headers are plain records: only their lines are signed
    EXPECT_EQ(signedTables,
              (std::set<std::string>{"Ecriture", "Famille", "Personne", "PisteAudit", "Saisie"}));
}

TEST(RecordsMemberBase, PersonsAndFamiliesSignTheirNamedColumns)
{
    TSQLPersonne personne;
    personne.Nom = "Lys";
    personne.Prenom = "Rose";
    personne.Datenaissance = foundation::EncodeDateTime(1980, 3, 4, 0, 0, 0, 0);
    personne.Membreac = true;
    personne.Sexe = 2;
    personne.Infocompte = "virement";
    personne.Lieudit = "Les Prés";
    personne.CodePostal = "75001";
    // The position in the string tells which column a value belongs to, so an empty column is
    // written as <espace> rather than left out. The birth date loses its time part and true
    // becomes 1. Changing the order or the format would change the signed string.
    EXPECT_EQ(
        personne.ChaineSignature(personne.GetChaineDeSignature(kVersionSignature), {}, kVersionSignature),
        "1980-03-04,<espace>,<espace>,<espace>,virement,1,<espace>,<espace>,<espace>,Lys,"
        "<espace>,<espace>,Rose,<espace>,2,<espace>,<espace>,<espace>,<espace>,<espace>,<espace>,Les "
        "Prés,75001,<espace>,<espace>,<espace>,<espace>");
    TSQLFamille famille;
    famille.ClasserSous = "LYS";
    famille.Intitule = "Famille Lys";
    // User fields enter the string as compact JSON, here as its last item.
    famille.Data.Document() = nlohmann::json{{"fp_Revue", 4}};
    EXPECT_EQ(famille.ChaineSignature(famille.GetChaineDeSignature(kVersionSignature), {}, kVersionSignature),
              "LYS,<espace>,<espace>,Famille Lys,<espace>,<espace>,<espace>,<espace>,<espace>,<espace>,"
              "<espace>,<espace>,<espace>,<espace>,<espace>,{\"fp_Revue\":4}");
}

TEST(RecordsMemberBase, AnonymisationKeepsTheNumbersAndTheLinks)
{
    // The lists are compared whole. Persons keep their link Famille, while families keep
    // IsEntreprise and Siren.
    EXPECT_EQ(TSQLPersonne().GetChampNonAnonymisable(),
              "Id;Created;Modified;DateCreation;DateCreationFiche;DateModification;Version;Numero;Famille;"
              "Cerfafamille;PasRecufiscal");
    EXPECT_EQ(TSQLFamille().GetChampNonAnonymisable(),
              "Id;Created;Modified;DateCreation;DateCreationFiche;DateModification;Version;Numero;"
              "IsEntreprise;Siren");
}

TEST(RecordsMemberBase, ARightsRowNamesItsUserOrGroupAndIsFoundByIt)
{
    RegisterDataLayer();
    const auto indexes = TSQLTableIndexes::Of(TSQLDroitsSecteur::StaticClass());
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].fields, std::vector<std::string>{"SUIDUtilisateurBase"});

    ::ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "base.s3db").string(), CreateModelArdela("test"));
    rest.CreateMissingTables();
    TSQLDroitsSecteur droits;
    droits.InitToutDroit();
    // A text of spaces is refused like an empty one, so the test for emptiness comes after
    // trimming.
    for (const char* suid : {"", "  "}) {
        droits.SUIDUtilisateurBase = suid;
        EXPECT_THROW(rest.Add(droits), foundation::Error) << "\"" << suid << "\"";
    }
    // Neither refused Add may leave a row behind.
    EXPECT_TRUE(rest.RetrieveList(TSQLDroitsSecteur::StaticClass(), "", {}).empty());
    // The outer spaces are dropped on write; left in place, a lookup by the bare identifier would
    // miss the row.
    droits.SUIDUtilisateurBase = " 2C0FFEE000000001 ";
    const TID id = rest.Add(droits);
    TSQLDroitsSecteur lu;
    ASSERT_TRUE(rest.Retrieve(id, lu));
    EXPECT_EQ(lu.SUIDUtilisateurBase, "2C0FFEE000000001");
    // The same rule holds for Update, so a valid row cannot lose its identifier later.
    lu.SUIDUtilisateurBase.clear();
    EXPECT_THROW(rest.Update(lu), foundation::Error);
}

TEST(RecordsMemberBase, PersonsAndFamiliesAreSignedAgainWhenTheirUserFieldsChange)
{
    ::ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "base.s3db").string(), CreateModelArdela("test"));
    rest.CreateMissingTables();
    THmacSignatureService signer{"clé de test"};
    TSQLFamille famille;
    famille.Intitule = "Famille Lys";
    famille.ClasserSous = "LYS";
    // The family is saved first because the person's link needs the identifier it gets here.
    famille.SigneEtSauve(rest, signer);
    TSQLPersonne personne;
    personne.Nom = "Lys";
    personne.Famille.value = famille.ID;
    personne.Datenaissance = foundation::EncodeDateTime(1980, 3, 4, 0, 0, 0, 0);
    personne.SigneEtSauve(rest, signer);
    // The formats are added after both records were signed, so each record lacks fp_Revue and has
    // to be changed by the bulk call.
    for (const char* table : {"Personne", "Famille"}) {
        TSQLTableFormat format;
        format.NomTable = table;
        format.FieldName = "fp_Revue";
        // No data type is set, so the default stays the text "4" in Data, as checked below, and
        // does not become a number.
        format.DefaultExpression = "4";
        rest.Add(format);
    }

    for (const ClassDescriptor* table : {&TSQLPersonne::StaticClass(), &TSQLFamille::StaticClass()}) {
        // With no batch the changes are written directly, and the result counts the changed
        // records: one per table.
        EXPECT_EQ(TSQLTableWithPerso::PersoInitFieldsForAll(rest, signer, *table, nullptr), 1u)
            << table->Name();
        const auto rows = rest.RetrieveList(*table, {}, {});
        ASSERT_EQ(rows.size(), 1u);
        const auto& row = static_cast<const TSQLTableWithPerso&>(*rows[0]);
        EXPECT_EQ(row.Data.Document(), (nlohmann::json{{"fp_Revue", "4"}})) << table->Name();
        // The family's signed string includes Data, so its old signature would no longer verify if
        // the bulk change wrote Data without signing again.
        EXPECT_TRUE(row.SignatureCorrecte(rest, signer)) << table->Name();
    }
}

} // namespace
} // namespace ardela::data
