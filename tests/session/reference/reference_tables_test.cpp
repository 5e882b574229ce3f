/*
 * Exercises the reference-base records (settings, base types, constants, profit charts, text files
 * and release notes) against a database held in memory. The fixture builds the tables, a test
 * stores rows through Add, SQL or the records' own loaders, then calls the static lookups and
 * compares what they pick. The common theme is precedence: a row of the asked base type beats the
 * generic row of type 0, and for text files a row with a null type comes last. The tests also pin
 * the answers given when nothing matches, such as an empty string, 0 or "Erreur".
 */
#include "session/reference/reference_tables.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/text/text_codec.h"
#include "session/reference/model_base_parametrage.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using ::testing::ElementsAre;

// GoogleTest builds a new fixture for each test, and a ":memory:" database lives only as long as
// its connection, so rows stored by one test never reach another.
class ReferenceTablesTest : public ::testing::Test {
protected:
    ReferenceTablesTest() : bp_(":memory:", CreateModelBaseParametrage("BP")) { bp_.CreateMissingTables(); }

    // Stores one setting row. The type and the property are optional so that a test can write a
    // real null, which differs in the base from type 0 or an empty property even where the lookups
    // treat them alike.
    void Parametre(std::optional<std::int64_t> type, const std::string& ecran, const std::string& objet,
                   std::optional<std::string> propriete, nlohmann::json valeur)
    {
        TSQLParametre ligne;
        ligne.IdTypeBase = type;
        ligne.NomEcran = ecran;
        ligne.NomObjet = objet;
        ligne.NomPropriete = std::move(propriete);
        // The value goes in as a JSON document rather than as text, so a caller may pass a string
        // or another JSON value.
        ligne.Valeur.Document() = std::move(valeur);
        bp_.Add(ligne);
    }

    data::TSQLRestLocal bp_;
};

TEST_F(ReferenceTablesTest, AScreenSettingOfTheBaseTypeWinsOverTheGenericOne)
{
    // Both rows share screen and object and differ in type alone. Asked for type 7 the lookup
    // takes "1641"; asked for type 3, which has no row, it falls back on type 0 and gives "164".
    Parametre(0, "Emprunt", "CompteCapital", std::nullopt, "164");
    Parametre(7, "Emprunt", "CompteCapital", std::nullopt, "1641");
    Parametre(7, "Emprunt", "CompteCapital", std::string("Caption"), "ignored: it names a property");
    // A null type with an empty property must count like type 0 with a null property, so type 3
    // finds "6611" here too.
    Parametre(std::nullopt, "Emprunt", "CompteInteret", std::string(), "6611");
    EXPECT_EQ(TSQLParametre::GetParametreSt(bp_, "Emprunt", 7, "CompteCapital"), "1641");
    EXPECT_EQ(TSQLParametre::GetParametreSt(bp_, "Emprunt", 3, "CompteCapital"), "164");
    EXPECT_EQ(TSQLParametre::GetParametreSt(bp_, "Emprunt", 3, "CompteInteret"), "6611");
    EXPECT_EQ(TSQLParametre::GetParametreSt(bp_, "Emprunt", 3, "Inconnu"), "");

    // Only the exact text "1" reads as true. The words "true" and "01" are false, and so is the
    // empty text.
    const std::vector<std::pair<nlohmann::json, bool>> booleens = {
        {"1", true}, {1, true}, {"true", false}, {"01", false}, {true, false}, {"", false}};
    for (const auto& [valeur, vrai] : booleens) {
        // The setter takes text, so a JSON number or boolean is dumped first: 1 arrives as "1" and
        // true as "true". The type, screen and object stay the same on each pass, so a later write
        // must replace the value of the earlier one.
        TSQLParametre::AddOrUpdate(bp_, 5, valeur.is_string() ? valeur.get<std::string>() : valeur.dump(), "",
                                   "Option", "Ecran");
        EXPECT_EQ(TSQLParametre::GetParametreBool(bp_, "Ecran", 5, "Option"), vrai) << valeur.dump();
    }
    // Six values were written under one key; a second row here would mean that the update had
    // inserted instead.
    EXPECT_EQ(
        bp_.RetrieveList(TSQLParametre::StaticClass(), "NomObjet=?", {foundation::Value("Option")}).size(),
        1U)
        << "AddOrUpdate keeps one row";
}

// A form that records what the settings did to it.
class EcranFaux : public IEcranParametrable {
public:
    std::string Nom() const override { return "FrameEmprunt"; }
    // Settings can name components that a form lacks; answering false for "Absent" lets the test
    // check that such a row is passed over.
    bool ExisteComposant(const std::string& nomObjet) const override { return nomObjet != "Absent"; }
    // Only "Bouton" claims a ShowHint property, which is what makes a Hint setting on it produce a
    // second write.
    bool AProprieteShowHint(const std::string& nomObjet) const override { return nomObjet == "Bouton"; }
    void SetPropriete(const std::string& nomObjet, const std::string& nomPropriete,
                      const std::string& valeur) override
    {
        faits.push_back(nomObjet + "." + nomPropriete + "=" + valeur);
    }
    std::vector<std::string> faits;
};

TEST_F(ReferenceTablesTest, InitEcranAppliesGenericRowsFirstAndSkipsMissingComponents)
{
    // The row of type 7 is stored before the generic one, so the expected order cannot come from
    // the order of insertion.
    Parametre(7, "FrameEmprunt", "Libelle", std::string("Caption"), "Prêt");
    Parametre(0, "FrameEmprunt", "Libelle", std::string("Caption"), "Emprunt");
    Parametre(0, "FrameEmprunt", "Bouton", std::string("Hint"), "Valider");
    Parametre(0, "FrameEmprunt", "Absent", std::string("Caption"), "x");
    Parametre(0, "FrameEmprunt", "Libelle", std::nullopt, "no property");
    Parametre(9, "FrameEmprunt", "Libelle", std::string("Caption"), "other type");
    Parametre(0, "Autre", "Libelle", std::string("Caption"), "other screen");
    EcranFaux ecran;
    TSQLParametre::InitEcran(bp_, ecran, "", 7);
    // Generic "Emprunt" is applied before "Prêt", so the value of the base type is the one left on
    // the form. The Hint on "Bouton" also switches ShowHint on. The rows for the absent component,
    // without a property, of type 9 and of the other screen leave no trace.
    EXPECT_THAT(ecran.faits, ElementsAre("Bouton.Hint=Valider", "Bouton.ShowHint=True",
                                         "Libelle.Caption=Emprunt", "Libelle.Caption=Prêt"));
}

TEST_F(ReferenceTablesTest, ListsAndBaseTypesAnswerAsTheirRulesSay)
{
    const TListeObjets liste = {{"Zéro", 0}, {"Un", 1}, {"Deux", 2}};
    EXPECT_EQ(TSQLParametre::GetTexteFromObjetListe(liste, 2), "Deux");
    // The value 0 gives "Erreur" although the list holds an entry for it, so 0 cannot be used as
    // an ordinary key.
    EXPECT_EQ(TSQLParametre::GetTexteFromObjetListe(liste, 0), "Erreur");

    TSQLTypeBase type;
    // While DateMin is unset, even a 1990 date is accepted.
    EXPECT_NO_THROW(type.ValideExercice(foundation::EncodeDate(1990, 1, 1)));
    type.DateMin = foundation::EncodeDate(2020, 1, 1);
    // The lower bound is inclusive: 1 January 2020 itself passes, and the day before raises
    // ETypeBase.
    EXPECT_NO_THROW(type.ValideExercice(foundation::EncodeDate(2020, 1, 1)));
    EXPECT_THROW(type.ValideExercice(foundation::EncodeDate(2019, 12, 31)), ETypeBase);
}

TEST_F(ReferenceTablesTest, TessoraIsCreatedOnceAndOpensAfterItsDate)
{
    foundation::TDateTime date;
    // The table starts empty, so this call has to create the constant as well as read it; the
    // opening date comes back through the second argument.
    EXPECT_TRUE(TSQLConstante::OuvertTessora(bp_, date));
    EXPECT_EQ(date, foundation::EncodeDate(2022, 2, 15));
    const auto lignes = bp_.RetrieveList(TSQLConstante::StaticClass(), "", {});
    ASSERT_EQ(lignes.size(), 1U);
    // The list was asked for the class TSQLConstante, which is what makes this downcast valid.
    const auto& tessora = static_cast<const TSQLConstante&>(*lignes[0]);
    EXPECT_EQ(tessora.Valeurst, "15/02/2022");
    EXPECT_EQ(tessora.TypeSerie, TTypeSerieConstante::tsc_ConstanteIsole);

    // No WHERE clause is needed since the table holds one row. The next call must read the changed
    // date rather than write its default again, hence a closed answer and still a single row.
    bp_.Execute("UPDATE Constante SET Valeurst='01/01/2999'");
    EXPECT_FALSE(TSQLConstante::OuvertTessora(bp_, date));
    EXPECT_EQ(bp_.RetrieveList(TSQLConstante::StaticClass(), "", {}).size(), 1U);
}

TEST_F(ReferenceTablesTest, TheProfitChartOfAYearIsTheLatestNotAfterIt)
{
    // Type 1 has charts for 2018 and 2022. The 2024 chart belongs to type 2 and must not influence
    // the answers for type 1.
    const std::vector<std::tuple<int, std::int64_t, std::string, std::string>> lignes = {
        {2018, 1, "A1", "Buvette"},
        {2018, 1, "A2", "Brocante"},
        {2022, 1, "B1", "Vide-grenier"},
        {2024, 2, "C1", "Autre type"}};
    for (const auto& [exercice, type, numero, intitule] : lignes) {
        TSQLPlanLucratif ligne;
        ligne.Exercice = exercice;
        ligne.IdTypeBase = type;
        ligne.Numero = numero;
        ligne.Intitule = intitule;
        bp_.Add(ligne);
    }
    // The answer is the greatest chart year not above the one asked: 2021 gives 2018, 2030 gives
    // 2022, and 2017, which precedes the first chart, gives 0.
    EXPECT_EQ(TSQLPlanLucratif::GetReferenceExercice(bp_, 2021, 1), 2018);
    EXPECT_EQ(TSQLPlanLucratif::GetReferenceExercice(bp_, 2030, 1), 2022);
    EXPECT_EQ(TSQLPlanLucratif::GetReferenceExercice(bp_, 2017, 1), 0);
    EXPECT_TRUE(TSQLPlanLucratif::IsCorrecteNumero(bp_, 2021, "A2", 1));
    // Year 2023 uses the 2022 chart, which holds B1 alone, so A2 is no longer a valid number.
    EXPECT_FALSE(TSQLPlanLucratif::IsCorrecteNumero(bp_, 2023, "A2", 1));
    // Entries are separated by a carriage return with none after the last one, and each starts
    // with two spaces.
    EXPECT_EQ(TSQLPlanLucratif::GetListeLibelleTexte(bp_, 2020, 1), "  A1 : Buvette\r  A2 : Brocante");
}

TEST_F(ReferenceTablesTest, ATextFileOfTheBaseTypeWinsThenTheGenericThenTheUntyped)
{
    const TID sansType =
        TSQLFichierTexteBP::LoadFromString(bp_, "sans", data::TVFormat::tvInconnu0, "Info.ini", 0);
    // The row was loaded with type 0; it is the only one at this point, so the unfiltered update
    // turns exactly that row into an untyped one.
    bp_.Execute("UPDATE FichierTexteBP SET IdTypeBase=NULL");
    EXPECT_EQ(TSQLFichierTexteBP::GetID(bp_, "Info.ini", 4), sansType);
    const TID generique =
        TSQLFichierTexteBP::LoadFromString(bp_, "générique", data::TVFormat::tvInconnu0, "Info.ini", 0);
    // The name is asked in another case on purpose: the match ignores case.
    EXPECT_EQ(TSQLFichierTexteBP::GetID(bp_, "info.INI", 4), generique);
    const TID propre =
        TSQLFichierTexteBP::LoadFromString(bp_, "type 4 : été", data::TVFormat::tvInconnu0, "Info.ini", 4);
    EXPECT_EQ(TSQLFichierTexteBP::GetID(bp_, "Info.ini", 4), propre);
    // In a SQL LIKE pattern the underscore stands for one character, so "Info.in_" would match
    // "Info.ini" if the name were used as a pattern.
    EXPECT_EQ(TSQLFichierTexteBP::GetID(bp_, "Info.in_", 4), 0) << "the name is no pattern";
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(bp_, "Info.ini", 4), foundation::Utf8ToWindows1252("type 4 : été"))
        << "stored in the ANSI code page";

    ardela::testing::TempFolder dossier;
    const auto fichier = dossier.Write("Info.ini", "[disque]");
    // The row is found by the file's name and the type, so loading from disk overwrites the
    // content and keeps the ID.
    EXPECT_EQ(TSQLFichierTexteBP::LoadFromDD(bp_, fichier.string(), 4), propre);
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(bp_, "Info.ini", 4), "[disque]");
    const TID type6 = TSQLFichierTexteBP::LoadFromDD(bp_, fichier.string(), 6);
    EXPECT_NE(type6, generique) << "a type without its own row gets one, the generic row stays";
    EXPECT_EQ(TSQLFichierTexteBP::GetID(bp_, "Info.ini", 6), type6);
    EXPECT_EQ(TSQLFichierTexteBP::GetFileContent(bp_, type6), "[disque]");
    // An unknown ID gives nullopt, which keeps it apart from a file whose content is empty.
    EXPECT_EQ(TSQLFichierTexteBP::GetFileContent(bp_, TID{999}), std::nullopt);
    // Type 2 falls back on the generic row, which proves that the loads for types 4 and 6 left its
    // text unchanged.
    EXPECT_EQ(TSQLFichierTexteBP::GetTexte(bp_, "Info.ini", 2), foundation::Utf8ToWindows1252("générique"));
}

TEST_F(ReferenceTablesTest, ReleaseNotesStayHtmlAndTheCatalogueIsCopiedWhole)
{
    TSQLMiseAjour version;
    version.Version = "9.1";
    version.nomfichier = "notes";
    bp_.Add(version);
    const std::string html = "<p>Nouveaut&eacute; : <b>FEC</b></p>";
    // The ID used here is the one Add wrote back into the record.
    TSQLMiseAjour::EditorToText(bp_, version.ID, html);
    // Writing to an ID without a row neither raises nor creates one, and reading it back gives an
    // empty text.
    TSQLMiseAjour::EditorToText(bp_, 999, html);
    EXPECT_EQ(TSQLMiseAjour::TextToEditor(bp_, version.ID), html);
    EXPECT_EQ(TSQLMiseAjour::TextToEditor(bp_, 999), "");
    TSQLMiseAjour relu;
    ASSERT_TRUE(bp_.Retrieve(version.ID, relu));
    // The row is marked tvRichEdit although its content is HTML, and saving the text leaves the
    // other fields, such as Version, as they were.
    EXPECT_EQ(relu.vformat, data::TVFormat::tvRichEdit);
    EXPECT_EQ(relu.Version, "9.1");

    // A second ":memory:" base is a separate database, so whatever the target ends up with must
    // have been copied.
    data::TSQLRestLocal cible(":memory:", CreateModelBaseParametrage("BP"));
    cible.CreateMissingTables();
    TSQLMiseAjour ancienne;
    // This row exists only in the target; it must be gone after the copy, which replaces the table
    // instead of adding to it.
    ancienne.Version = "1.0";
    cible.Add(ancienne);
    TSQLMiseAjour::RecopieTable(bp_, cible);
    const auto lignes = cible.RetrieveList(TSQLMiseAjour::StaticClass(), "", {});
    ASSERT_EQ(lignes.size(), 1U);
    // IDs are kept by the copy, so a note can be read in the target under the same ID as in the
    // source.
    EXPECT_EQ(lignes[0]->ID, version.ID);
    EXPECT_EQ(static_cast<const TSQLMiseAjour&>(*lignes[0]).Version, "9.1");
    EXPECT_EQ(TSQLMiseAjour::TextToEditor(cible, version.ID), html);
}

} // namespace
} // namespace ardela::session
