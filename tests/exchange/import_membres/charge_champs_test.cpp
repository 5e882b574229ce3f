// The mapping of a file's columns onto the base's fields, its checks, and the rule that
// recognises a person or a family of the base.
#include "exchange/import_membres/charge_champs.h"

#include "data/connection/qd_memory_table.h"
#include "exchange/import_membres/chargement_fichier_csv.h"
#include "testing/data/audit_test_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::exchange {
namespace {

TEST(ChercheChampBase, ExactThenUpperCaseWithoutAccentsThenWithoutBlanks)
{
    const std::vector<std::string> base{"Numero", "Nom", "Prenom", "CodePostal", "Ville", "Email"};
    struct Cas {
        const char* Colonne;
        std::optional<std::string> Champ;
    };
    // "PRÉNOM" matches once both sides are upper case without accents, "code postal" once the
    // blanks are taken out. The third form keeps accents, so "Prén om" becomes "PRÉNOM" and misses
    // "PRENOM". An underscore is not a blank, and an empty heading finds nothing.
    for (const Cas& cas : {Cas{"Nom", "Nom"}, Cas{"nom", "Nom"}, Cas{"VILLE", "Ville"},
                           Cas{"Prénom", "Prenom"}, Cas{"PRÉNOM", "Prenom"}, Cas{"Code Postal", "CodePostal"},
                           Cas{"code postal", "CodePostal"}, Cas{"E mail", "Email"},
                           // accents and blanks together are none of the three forms
                           Cas{"Prén om", std::nullopt}, Cas{"Code_Postal", std::nullopt},
                           Cas{"Téléphone", std::nullopt}, Cas{"", std::nullopt}}) {
        EXPECT_EQ(ChercheChampBase(base, cas.Colonne), cas.Champ) << cas.Colonne;
    }
}

TEST(MappingFichier, ProposesTheBaseFieldWithItsTypeAndFindsRowsByField)
{
    data::TQDMemoryTable base;
    base.AddFieldDef("Numero", data::TFieldType::ftLargeint);
    base.AddFieldDef("CodePostal", data::TFieldType::ftString, 1000);
    base.Open();
    data::TQDMemoryTable fichier;
    for (const char* colonne : {"Numéro", "Code Postal", "Couleur"}) {
        // The column gets an encoded name and keeps the heading of the file as its label. The
        // mapping needs both: the encoded name as EncoderName and the label as FileName, "Numéro"
        // below.
        const auto nom = EncodeNomColonne(colonne);
        fichier.AddFieldDef(nom, data::TFieldType::ftString, 255);
        fichier.FieldMarks(nom).DisplayLabel = colonne;
    }
    fichier.Open();
    const auto mapping = MappingInitial(fichier, base);
    ASSERT_EQ(mapping.size(), 3U);
    EXPECT_TRUE(mapping[0].System);
    EXPECT_EQ(mapping[0].FieldName, "Numero");
    // The type comes from the base's field: the column is text in the file but is mapped as
    // ftLargeint.
    EXPECT_EQ(mapping[0].DataType, data::TFieldType::ftLargeint);
    EXPECT_EQ(mapping[1].FieldName, "CodePostal");
    EXPECT_EQ(mapping[1].EncoderName, "code_postal");
    EXPECT_FALSE(mapping[2].System) << "a column the base does not have is a custom field";
    EXPECT_EQ(mapping[2].FieldName, "couleur");

    EXPECT_EQ(EncodernameFromFieldname(mapping, "codepostal", false), "code_postal");
    // The last argument settles what a field without a row gives: true returns the name asked for,
    // false an empty text. Field names are matched without regard to case.
    EXPECT_EQ(EncodernameFromFieldname(mapping, "Ville", true), "Ville");
    EXPECT_EQ(EncodernameFromFieldname(mapping, "Ville", false), "");
    EXPECT_FALSE(GetFieldNameChamp(mapping, "Ville").has_value());
    EXPECT_EQ(GetFieldNameChamp(mapping, "NUMERO")->FileName, "Numéro");

    // the fields every file table has are not added twice, and an unticked row gives none
    auto avecAdresse = mapping;
    TField_CadreChargeChamps adresse;
    adresse.FileName = adresse.FieldName = "Adresse1";
    adresse.EncoderName = "adresse1";
    avecAdresse.push_back(adresse);
    // Unticking "Couleur" leaves the row in the mapping, but it gives the table no column.
    avecAdresse[2].Valide = false;
    const auto table = InitTable(avecAdresse, {"Archive"}, {"Adresse1", "Ville"});
    EXPECT_EQ(table->FieldCount(), 5) << "numero, code_postal, adresse1, Archive, Ville";
    EXPECT_LT(table->FindField("couleur"), 0);
    // Names from the first list become boolean fields, and those from the second become texts of
    // size 300.
    EXPECT_EQ(table->FieldDefs()[static_cast<std::size_t>(table->FindField("Archive"))].DataType,
              data::TFieldType::ftBoolean);
    EXPECT_EQ(table->FieldDefs()[static_cast<std::size_t>(table->FindField("Ville"))].Size, 300);
}

TEST(InitTable, AFieldEveryTableHasIsNotAddedAgainWhenAColumnOfAnotherNameIsMappedOntoIt)
{
    // Builds one mapping row. For a custom field the champ argument is ignored and the encoded
    // column name serves as the field name, as it does for a column the base lacks.
    const auto ligne = [](const char* colonne, const char* champ, bool systeme = true) {
        TField_CadreChargeChamps c;
        c.FileName = c.DisplayName = colonne;
        c.EncoderName = EncodeNomColonne(colonne);
        c.System = systeme;
        c.FieldName = systeme ? std::string(champ) : c.EncoderName;
        c.DataType = data::TFieldType::ftString;
        c.DataSize = 255;
        return c;
    };
    struct Cas {
        const char* Nom;
        TField_CadreChargeChamps Ligne;
        const char* Absent; // the field that must not be added beside the column
        const char* Ajoute; // the field that must still be added
    };
    // In the first four cases the column's own name differs from the field it feeds, code_postal
    // against CodePostal for instance, so comparing column names would add the field a second
    // time; the field of the mapping decides. The last case is the reverse: a custom column merely
    // looks like CodePostal, and the real field still has to be added.
    for (const Cas& c : {
             Cas{"a text field", ligne("Code Postal", "CodePostal"), "CodePostal", "Ville"},
             Cas{"a boolean", ligne("Pas Recu Fiscal", "PasRecuFiscal"), "PasRecuFiscal", "Archive"},
             Cas{"a column named unlike its field", ligne("E-mail", "Email"), "Email", "Ville"},
             Cas{"a boolean named with a blank", ligne("Adresse Famille", "AdresseFamille"), "AdresseFamille",
                 "Archive"},
             Cas{"a custom field keeps the field of its name", ligne("Code Postal", "", false), nullptr,
                 "CodePostal"},
         }) {
        const auto table = InitTable({c.Ligne}, {"Archive", "PasRecuFiscal", "AdresseFamille"},
                                     {"CodePostal", "Ville", "Email"});
        EXPECT_GE(table->FindField(c.Ligne.EncoderName), 0) << c.Nom;
        if (c.Absent != nullptr) {
            EXPECT_LT(table->FindField(c.Absent), 0) << c.Nom;
        }
        EXPECT_GE(table->FindField(c.Ajoute), 0) << c.Nom;
        // The two lists hold 3 + 3 = 6 fields and the mapped column makes 7. When the column
        // already stands for one of the six, that one is left out and 6 remain.
        EXPECT_EQ(table->FieldCount(), c.Absent != nullptr ? 6 : 7) << c.Nom << ": the column and the others";
    }
}

TEST(VerifieImportPossible, OnlyAStoreWhoseTransactionHoldsTheWritesTakesTheImport)
{
    // Declared before both stores, so it is destroyed after them.
    ardela::testing::TempFolder dossier;
    data::TSQLRestLocal locale((dossier.path() / "locale.s3db").string(), data::CreateModelArdela("test"));
    EXPECT_NO_THROW(VerifieImportPossible(locale));
    EXPECT_FALSE(locale.InTransaction()) << "the trial leaves no transaction open";
    // Same model and same kind of file as the store above, so the refusal can come only from how
    // this one handles its transaction.
    data::testing::TSQLRestSansTransaction enLigne((dossier.path() / "en ligne.s3db").string(),
                                                   data::CreateModelArdela("test"));
    try {
        VerifieImportPossible(enLigne);
        ADD_FAILURE() << "an online base is refused";
    } catch (const EChargementFichierCSV& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("n'est pas disponible sur une base en ligne"));
    }
}

TEST(IsInitValid, EachRowIsCheckedThenTheMandatoryFields)
{
    using L = TEtatLigneMapping;
    using C = TControleLigne;
    struct Attendu {
        // Rows are counted from 0. An error that belongs to no row, such as a missing mandatory
        // field, has -1 here and Aucun as its control.
        int Ligne;
        C Controle;
        std::string Texte;
    };
    struct Cas {
        const char* Nom;
        std::vector<L> Lignes;
        std::vector<Attendu> Erreurs;
    };
    const std::vector<std::string> obligatoires{"Numero", "Nom"};
    // In order: ticked or not, the kind (-1 not chosen, 0 system, 1 custom), the system field, the
    // custom name, the display name, and the name that opens the messages.
    const L numero{true, 0, "Numero", "", "Numéro", "num"};
    const L nom{true, 0, "Nom", "", "Nom", "nom"};
    // The first row to use a name keeps it and the later one gets the error. So with two empty
    // display names, row 2 has one error and row 3 has two, the duplicate being reported before
    // the empty name. Custom names are compared with the system fields as well, and mandatory
    // fields are looked at once the rows are done.
    const std::vector<Cas> cas{
        {"a sound mapping", {numero, nom}, {}},
        {"two rows on one system field: the second, wherever the first is",
         {numero, nom, {true, 0, "Numero", "", "Autre", "autre"}},
         {{2, C::NomInterneCombo,
           "autre : le nom du champ \"Numero\" est dèja utilise pour un autre champ"}}},
        {"two empty display names: both empty, the second a duplicate",
         {numero, nom, {true, 1, "", "a", "", "x"}, {true, 1, "", "b", "", "y"}},
         {{2, C::NomAffichage, "x : initialisez le nom d'affichage"},
          {3, C::NomAffichage, "y : le nom d'affichage \"\" est dèja utilise pour un autre champ"},
          {3, C::NomAffichage, "y : initialisez le nom d'affichage"}}},
        {"no choice of kind, no system field chosen, an empty custom name",
         {numero,
          nom,
          {true, -1, "", "", "A", "a"},
          {true, 0, "", "", "B", "b"},
          {true, 1, "", "", "C", "c"}},
         {{2, C::TypeChamp, "a : Choisir si ce champ est \"Systéme\" ou \"personnalisé\""},
          {3, C::NomInterneCombo, "b : Choisir dans quel champ \"systéme\" importer ce champ"},
          {4, C::NomInterne, "c : initialisez le nom du champ"}}},
        {"a custom name equal to a system field's, case ignored",
         {numero, nom, {true, 1, "", "NOM", "Autre nom", "n2"}},
         {{2, C::NomInterne, "n2 : le nom du champ \"NOM\" est dèja utilise pour un autre champ"}}},
        {"an unticked row is never examined and uses no name",
         {{false, 0, "Nom", "", "Nom", "vieux"}, numero, nom},
         {}},
        {"mandatory fields missing, after the rows' errors",
         {{true, -1, "", "", "Z", "z"}},
         {{0, C::TypeChamp, "z : Choisir si ce champ est \"Systéme\" ou \"personnalisé\""},
          {-1, C::Aucun, "Le champ champ \"systéme\" Numero est obligatoire à l'import"},
          {-1, C::Aucun, "Le champ champ \"systéme\" Nom est obligatoire à l'import"}}},
    };
    for (const auto& c : cas) {
        const auto erreurs = IsInitValid(c.Lignes, obligatoires);
        // An assertion and not an expectation: the loop indexes both lists by the same number and
        // would run past the shorter one.
        ASSERT_EQ(erreurs.size(), c.Erreurs.size()) << c.Nom;
        for (std::size_t i = 0; i < erreurs.size(); ++i) {
            EXPECT_EQ(erreurs[i].Ligne, c.Erreurs[i].Ligne) << c.Nom << " #" << i;
            EXPECT_EQ(erreurs[i].Controle, c.Erreurs[i].Controle) << c.Nom << " #" << i;
            // The messages are compared letter for letter, spelling included, so a reworded
            // message has to be changed here too.
            EXPECT_EQ(erreurs[i].Texte, c.Erreurs[i].Texte) << c.Nom << " #" << i;
        }
    }
    EXPECT_EQ(GetErreur("AC_ERRFICHEFAMILLE"),
              "Le fichier indiqué à importer pour la table famille est introuvable");
    // An unknown code gives a general message instead of failing.
    EXPECT_EQ(GetErreur("ac_rien"), "Erreur inconnue");
}

TEST(RegleDeFusion, ByEmailLongerThanSixElseByNameAndAddressWithoutWildcards)
{
    TIndexBase index;
    // The criteria are the e-mail, name, first name, postal code and town, in that order.
    index.AjoutePersonne(10, {"jean.dupont@exemple.fr", "DUPONT", "Jean", "75001", "PARIS"});
    // This address has exactly six characters, one too few to identify anybody: the rule wants
    // more than six.
    index.AjoutePersonne(11, {"a@b.fr", "MARTIN", "Léa", "69001", "LYON"});
    index.AjoutePersonne(12, {"", "O'BRIEN", "Sean", "13001", "MARSEILLE"});
    index.AjoutePersonne(13, {"", "100%", "Zoé", "44000", "NANTES"});
    // Same criteria as person 10. Searches that fit both have to return 10, the first one added.
    index.AjoutePersonne(14, {"jean.dupont@exemple.fr", "DUPONT", "Jean", "75001", "PARIS"});
    index.AjoutePersonne(15, {"", "HELENE-DUPRE", "Anne", "45000", "ORLEANS"});
    using P = TCriteresPersonne;
    struct Cas {
        const char* Nom;
        P Fichier;
        // 0 means that nobody in the base was recognised.
        data::TID Attendu;
    };
    for (const Cas& c : {
             Cas{"the same e-mail, case ignored, whatever the name",
                 {"JEAN.Dupont@exemple.fr", "X", "Y", "0", "Z"},
                 10},
             Cas{"an e-mail of 6 characters is not used", {"a@b.fr", "MARTIN", "Autre", "69001", "LYON"}, 0},
             Cas{"a short e-mail falls back on the name", {"a@b.fr", "MARTIN", "Léa", "69001", "LYON"}, 11},
             Cas{"an unknown e-mail falls back on the name",
                 {"autre@exemple.fr", "dupont", "jean", "75001", "paris"},
                 10},
             Cas{"a quote is only a quote", {"", "O'BRIEN", "Sean", "13001", "MARSEILLE"}, 12},
             Cas{"a quote matches no other character", {"", "O?BRIEN", "Sean", "13001", "MARSEILLE"}, 0},
             Cas{"a percent sign is only itself", {"", "100%", "Zoé", "44000", "NANTES"}, 13},
             Cas{"a percent sign is no wildcard", {"", "%", "%", "%", "%"}, 0},
             Cas{"an underscore is no wildcard", {"", "DUPON_", "Jean", "75001", "PARIS"}, 0},
             Cas{"another town", {"", "DUPONT", "Jean", "75002", "PARIS"}, 0},
             Cas{"an accented name and town as the base stores them",
                 {"", "Hélène-Dupré", "Anne", "45000", "Orléans"},
                 15},
             Cas{"the first name keeps its accents", {"", "HELENE-DUPRE", "Anné", "45000", "ORLEANS"}, 0},
             Cas{"a column the file lacks never matches",
                 {std::nullopt, "DUPONT", std::nullopt, "75001", "PARIS"},
                 0},
         }) {
        EXPECT_EQ(index.CherchePersonneBase(c.Fichier), c.Attendu) << c.Nom;
    }

    // Families have no e-mail, so the name, the three address lines, the postal code and the town
    // must all agree.
    index.AjouteFamille(20, {"DUPONT", "1 rue A", "", "", "75001", "PARIS"});
    EXPECT_EQ(index.ChercheFamilleBase({"dupont", "1 RUE A", "", "", "75001", "Paris"}), 20);
    // An address line that is empty in the base is still compared: "Bât. B" against nothing is
    // another family. A line the file lacks, two searches below, does not count as empty either.
    EXPECT_EQ(index.ChercheFamilleBase({"DUPONT", "1 rue A", "Bât. B", "", "75001", "PARIS"}), 0);
    EXPECT_EQ(index.ChercheFamilleBase({"DUPONT", "%", "", "", "75001", "PARIS"}), 0);
    EXPECT_EQ(index.ChercheFamilleBase({"DUPONT", "1 rue A", std::nullopt, "", "75001", "PARIS"}), 0);
    index.AjouteFamille(21, {"LEGER", "2 place É. Zola", "", "", "45000", "ORLEANS"});
    // "Léger" and "Orléans" lose their accents before the comparison while the address line keeps
    // its É, which is why "E. Zola" finds nothing below. For an address line only the case is
    // ignored, as "1 RUE A" showed.
    EXPECT_EQ(index.ChercheFamilleBase({"Léger", "2 place É. Zola", "", "", "45000", "Orléans"}), 21);
    EXPECT_EQ(index.ChercheFamilleBase({"LEGER", "2 place E. Zola", "", "", "45000", "ORLEANS"}), 0)
        << "an address line is compared as it is";
}

} // namespace
} // namespace ardela::exchange
