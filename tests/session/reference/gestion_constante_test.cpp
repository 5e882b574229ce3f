/*
 * Runs constant lookups against a real local base holding six hand-written rows, and checks what
 * they return, what they refuse and what loading a file does to the table. Each test starts from a
 * fresh base: the fixture's constructor connects, then adds the rows, so the values and counts
 * expected below follow from that list. A row changed there changes what the tests must expect.
 */
#include "session/reference/gestion_constante.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/errors/error.h"
#include "session/reference/model_base_parametrage.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class GestionConstanteTest : public ::testing::Test {
protected:
    GestionConstanteTest()
    {
        connexion_ = data::TQDConnection::CreateLocal((dossier_.path() / "BP.s3db").string());
        connexion_->Model = CreateModelBaseParametrage("BP");
        connexion_->Connect();
        // The two rows of value 0 are left out of the lists read below, and the two rows named
        // Double make a lookup by that name ambiguous.
        Ajoute("FormeDon", 1, "Forme du don", 0);
        Ajoute("fdActeAuth", 1, "Acte authentique", 1);
        Ajoute("fdDeclDon", 1, "Déclaration de don", 3);
        Ajoute("Vide", 1, "Ligne sans valeur", 0);
        Ajoute("Double", 2, "a", 5);
        Ajoute("Double", 2, "b", 6);
    }
    void Ajoute(const std::string& nom, int serie, const std::string& texte, int valeur)
    {
        TSQLConstante ligne;
        ligne.Constante = nom;
        ligne.Serie = serie;
        ligne.Texte = texte;
        ligne.Valeur = valeur;
        connexion_->RestClient()->Add(ligne);
    }
    std::size_t Lignes()
    {
        return connexion_->RestClient()->RetrieveList(TSQLConstante::StaticClass(), "", {}).size();
    }

    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    ardela::testing::TempFolder dossier_;
    std::unique_ptr<data::TQDConnection> connexion_;
};

TEST_F(GestionConstanteTest, AConstantGivesItsValueAndASeriesHeadItsSeries)
{
    TGestionConstante constantes(*connexion_);
    EXPECT_EQ(constantes.Valeur("fdDeclDon"), 3);
    // This row has value 0, so the lookup answers with its series number, 1.
    EXPECT_EQ(constantes.Valeur("FormeDon"), 1);
    for (const auto& [nom, message] : std::vector<std::pair<std::string, std::string>>{
             {"Inconnue", "Constante introuvable : Inconnue"}, {"Double", "Constante multiple : Double"}}) {
        try {
            constantes.Valeur(nom);
            ADD_FAILURE() << nom;
        } catch (const data::EQDConnection& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(GestionConstanteTest, ASeriesListsItsConstantsOfAValue)
{
    TGestionConstante constantes(*connexion_);
    TListeObjets liste;
    constantes.GetSerieList("FormeDon", liste);
    EXPECT_THAT(liste, ElementsAre(Pair("Acte authentique", 1), Pair("Déclaration de don", 3)));
    const auto table = constantes.GetSerieDataSet(1);
    ASSERT_EQ(table->RecordCount(), 2);
    table->First();
    // The id column carries the constant's value, here the 1 of fdActeAuth.
    EXPECT_EQ(table->FieldValue("id").ToInt64(), 1);
    EXPECT_EQ(table->FieldValue("value").ToText(), "Acte authentique");
}

TEST_F(GestionConstanteTest, LoadingAFileThatCannotBeReadKeepsTheTable)
{
    TGestionConstante constantes(*connexion_);
    EXPECT_THROW(constantes.LoadFromFile((dossier_.path() / "absent.csv").string()), foundation::Error);
    EXPECT_EQ(Lignes(), 6U);
    const auto fichier = dossier_.Write(
        "Constante.csv", "\"Constante\";\"Serie\";\"Texte\";\"Valeur\"\r\n\"Sexe\";14;\"Sexe\";0\r\n");
    constantes.LoadFromFile(fichier.string());
    // One row and not seven: a load that succeeds replaces the content instead of adding to it.
    EXPECT_EQ(Lignes(), 1U);
    EXPECT_EQ(constantes.Valeur("Sexe"), 14);
}

} // namespace
} // namespace ardela::session
