/*
 * Checks how TInfoConfig finds, keeps, writes and migrates settings, comparing what it returns
 * with the TSQLConfig rows underneath. Most tests use a fresh local base: Direct writes rows
 * without passing through the configuration, and Rows reads them back. The order of calls matters,
 * because constructing a configuration runs the migration on a base that has not had it, and
 * because a live configuration keeps what it has read. For that reason many tests build a new
 * configuration before they read again. The last tests repeat the main paths through an HTTP
 * client and try a server that cannot be reached.
 */
#include "session/config/info_config.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "standin_users.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using data::TSQLConfig;
using foundation::Value;

class InfoConfigTest : public ::testing::Test {
protected:
    // The tables have to exist before a test writes rows or builds its first configuration.
    InfoConfigTest() : rest((folder.path() / "base.s3db").string(), data::CreateModelArdela("test"))
    {
        rest.CreateMissingTables();
    }

    // Each call builds a new object, which starts without any value kept from earlier reads. The
    // sector passed is 5, not 0, so that a test can show that it does not reach the stored rows.
    std::unique_ptr<TInfoConfig> Config(const std::string& user = "U1", std::int64_t exercice = 2024,
                                        const std::string& demandeur = "marie")
    {
        return std::make_unique<TInfoConfig>(rest, signer, 5, exercice, user, demandeur);
    }

    // What the table holds for the key, row by row.
    std::vector<const TSQLConfig*> Rows(const std::string& key)
    {
        // The returned pointers borrow from rows_, so the next call to Rows invalidates them.
        // Finish with one result before asking for another key.
        rows_ = rest.RetrieveList(TSQLConfig::StaticClass(), "Name = ?", {Value(key)});
        std::vector<const TSQLConfig*> out;
        for (const auto& row : rows_) {
            out.push_back(static_cast<const TSQLConfig*>(row.get()));
        }
        return out;
    }

    void Direct(const std::string& key, const std::string& user, std::int64_t exercice, const Value& value)
    {
        // Goes straight to the table, so a configuration that already exists is not told of the
        // change.
        TSQLConfig::SetValeur(rest, signer, key, 0, exercice, user, "", value);
    }

    ::ardela::testing::TempFolder folder;
    // Declared after folder, so the folder exists when the base is opened and is removed only
    // after the base has been destroyed.
    data::TSQLRestLocal rest;
    data::THmacSignatureService signer{"clé de test"};

private:
    std::vector<std::unique_ptr<data::TSQLRecord>> rows_;
};

// The first configuration deletes, renames and replaces old rows; a second one must leave the
// table as it is.
TEST_F(InfoConfigTest, TheMigrationRunsOnceAndStoresItsValuesForTheWholeBase)
{
    // These rows must be in place before the first Config call, since that call performs the
    // migration.
    Direct("Structure.DureeConsentement", "", 0, Value(24));
    Direct("Menu.Compta", "U1", 2020, Value("x"));
    Direct("KELVRA.StatCerfa.ListeBorne", "U1", 2022, Value("1;2"));
    // The object is dropped at once; only what its constructor does to the table matters here.
    Config();

    EXPECT_TRUE(Rows("Menu.Compta").empty());
    EXPECT_TRUE(Rows("Structure.DureeConsentement").empty());
    const auto duree = Rows("RGPD.DureeConsentement");
    ASSERT_EQ(duree.size(), 1u);
    EXPECT_EQ(duree[0]->Valeur().ToInt64(), 24);
    // The old row was stored for year 0; under its new name the value 24 is held for 2015.
    EXPECT_EQ(duree[0]->ExerciceID.value, 2015);
    const auto bornes = Rows("KELVRA.StatCerfa.ListeBorne");
    // The value "1;2" that U1 had for 2022 is gone, and a single row without user takes its place.
    ASSERT_EQ(bornes.size(), 1u);
    EXPECT_EQ(bornes[0]->Valeur().ToText(), "0;80;150;400;800;1550;2500");
    EXPECT_EQ(bornes[0]->UserSUID, "");
    ASSERT_EQ(Rows("Version").size(), 1u);
    EXPECT_EQ(Rows("Version")[0]->Valeur().ToInt64(), 1);

    // Counted after the migration. The direct write adds one row, so count + 1 means that building
    // the configuration for U2 added and removed nothing. Had the migration run again, the new
    // Menu.Compta row would have been deleted like the first.
    const auto count = rest.RetrieveList(TSQLConfig::StaticClass(), "", {}).size();
    Direct("Menu.Compta", "", 0, Value("y"));
    Config("U2");
    EXPECT_EQ(rest.RetrieveList(TSQLConfig::StaticClass(), "", {}).size(), count + 1);
    EXPECT_EQ(Rows("Menu.Compta").size(), 1u);
}

// The migrated lists carry no user: only a configuration without user finds them.
TEST_F(InfoConfigTest, MigratedListsHoldPerFiscalYearForAConfigurationWithoutUser)
{
    struct Case {
        const char* user;
        std::int64_t exercice;
        const char* comptes;
    };
    // The years 2020 and 2021 stand on either side of the change of list. U1 in 2016 gets the
    // later list, although a configuration without user gets the earlier one for that same year.
    for (const Case& c : {Case{"", 2016, "758111;758811;758821"}, Case{"", 2020, "758111;758811;758821"},
                          Case{"", 2021, "754511;754521;754121"}, Case{"", 2024, "754511;754521;754121"},
                          Case{"U1", 2016, "754511;754521;754121"}}) {
        EXPECT_EQ(Config(c.user, c.exercice)->Texte("KELVRA_StatCerfa_ListeCompte"), c.comptes)
            << c.user << " " << c.exercice;
    }
}

TEST_F(InfoConfigTest, DefaultsOfANewBase)
{
    const auto config = Config();
    EXPECT_EQ(config->Texte("Cerfa_Arrete"), "2024");
    EXPECT_EQ(config->Texte("Structure_CAC"), "True");
    EXPECT_EQ(config->Texte("Base_SIREN"), "inconnu");
    EXPECT_EQ(config->Entier("DureeConsentement"), 36);
    EXPECT_EQ(config->Compta_Devis_NumeroMax(), -1);
    EXPECT_TRUE(config->Booleen("Etat_FastPreview"));
    EXPECT_FALSE(config->Booleen("VoirFichierArchive"));
    EXPECT_LT(config->DateHeure("RGPDLastMiseAJourData").Value(), foundation::Now().Value() - 900);
    const auto tva = config->TVAConfig();
    EXPECT_EQ(tva->VenteFrance, "44571");
    EXPECT_EQ(tva->AchatFrance, "44566");
    EXPECT_EQ(tva->AchatMondeDebit, "44562");
    // the keys that the base's creation writes are required
    EXPECT_THROW(config->Base_TypeBase(), foundation::EConvertError);
    EXPECT_THROW(config->Base_Version(), foundation::EConvertError);
    // A missing type raises when read as a number, but its name is simply empty.
    EXPECT_EQ(config->Base_NomTypeBase(), "");
}

// The name needs two things: a stored Base.TypeBase and a client for the reference base. Without
// either one it is empty.
TEST_F(InfoConfigTest, TheNameOfTheBaseTypeComesFromTheReferenceBase)
{
    data::TSQLRestLocal reference((folder.path() / "bp.s3db").string(), data::CreateModelArdela("bp"));
    reference.DB().Execute("CREATE TABLE TypeBase (ID INTEGER PRIMARY KEY, Nom TEXT)");
    // With two rows, the answer for 14 has to come from a lookup by ID and not from the first row.
    reference.DB().Execute("INSERT INTO TypeBase VALUES (13, 'Paroisse'), (14, 'Association')");
    EXPECT_EQ(TInfoConfig(rest, signer, 0, 2024, "U1", "", &reference).Base_NomTypeBase(), "");
    Direct("Base.TypeBase", "", 0, Value(14));
    EXPECT_EQ(TInfoConfig(rest, signer, 0, 2024, "U1", "", &reference).Base_NomTypeBase(), "Association");
    EXPECT_EQ(Config()->Base_NomTypeBase(), ""); // no reference-base client
}

// The static GetValeur takes the name of a property, not the key of a row, and needs no
// configuration object.
TEST_F(InfoConfigTest, PropertiesAreReadByNameThroughTheDescriptors)
{
    Direct("Base.TypeBase", "", 0, Value(13));
    Direct("Pointage.CompteCourant", "U1", 2023, Value("512000"));
    // The lower-case name finds Base_SIREN, so the lookup ignores case.
    EXPECT_EQ(TInfoConfig::GetValeur(rest, signer, "base_siren", 0, 2024, "U1").ToText(), "inconnu");
    EXPECT_EQ(TInfoConfig::GetValeur(rest, signer, "Base_TypeBase", 0, 2024, "U1").ToInt64(), 13);
    // The row belongs to 2023 and is asked for in 2024: a year without its own row falls back to
    // an earlier one.
    EXPECT_EQ(TInfoConfig::GetValeur(rest, signer, "Pointage_CompteCourant", 0, 2024, "U1").ToText(),
              "512000");
    EXPECT_EQ(TInfoConfig::GetValeur(rest, signer, "PlanInterne_Modifiable", 0, 2024, "U1").ToBoolean(),
              false);
    EXPECT_THROW(TInfoConfig::GetValeur(rest, signer, "Base_Inconnue", 0, 2024, "U1"), foundation::Error);
    // every property of the catalogue is published
    for (const ConfigKey& key : ConfigCatalogue()) {
        EXPECT_NE(TInfoConfig::StaticClass().FindProperty(key.Property), nullptr) << key.Property;
    }
}

// Three keys of different scope are written through one configuration, then the rows are checked
// for the user and year each one received.
TEST_F(InfoConfigTest, WritesLandInTheScopeOfTheirKeyAndAreAuditedWhenTheyChange)
{
    const auto config = Config("U1", 2024, "marie");
    config->SetTexte("Pointage_CompteCourant", "512000");
    config->SetBooleen("VoirFichierArchive", true);
    config->SetTexte("Base_SIREN", "123");
    struct Case {
        const char* key;
        const char* user;
        std::int64_t exercice;
    };
    // The first key is held by user and year, the second by user for every year (year 0), the
    // third for the whole base (no user, year 0).
    for (const Case& c : {Case{"Pointage.CompteCourant", "U1", 2024}, Case{"VoirFichierArchive", "U1", 0},
                          Case{"Base.SIREN", "", 0}}) {
        const auto rows = Rows(c.key);
        ASSERT_EQ(rows.size(), 1u) << c.key;
        EXPECT_EQ(rows[0]->UserSUID, c.user) << c.key;
        EXPECT_EQ(rows[0]->ExerciceID.value, c.exercice) << c.key;
        EXPECT_EQ(rows[0]->SecteurID.value, 0) << c.key; // the sector given to the constructor is not kept
    }
    // The three writes above created rows and changed none, so nothing has been audited yet.
    EXPECT_TRUE(rest.RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).empty());

    // Replacing 512000 by 530000 changes a stored value and leaves exactly one audit entry. Its
    // author is the demandeur "marie", not the user U1 whose setting it is.
    config->SetTexte("Pointage_CompteCourant", "530000");
    const auto audit = rest.RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {});
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(static_cast<const data::TSQLPisteAudit&>(*audit[0]).Code, 410);
    EXPECT_EQ(static_cast<const data::TSQLPisteAudit&>(*audit[0]).CreatedUser, "marie");
    EXPECT_EQ(config->Texte("Pointage_CompteCourant"), "530000");
    EXPECT_THROW(config->SetTexte("Base_SUID", "S"), foundation::Error); // read only
}

// A key shared by the users must be written without user as well; a row stored under U1 would stay
// hidden from U2.
TEST_F(InfoConfigTest, KeysSharedByTheUsersAreWrittenWhereTheyAreRead)
{
    const auto marie = Config("U1");
    const auto paul = Config("U2");
    marie->SetCompta_Devis_NumeroMax(7);
    EXPECT_EQ(paul->Compta_Devis_NumeroMax(), 7);
    paul->SetCompta_Devis_NumeroMax(8);
    // A new configuration is used because the one held by marie is not told of a write made
    // through paul.
    EXPECT_EQ(Config("U1")->Compta_Devis_NumeroMax(), 8);
    EXPECT_EQ(Rows("Devis.NumeroMax").size(), 1u);

    marie->SetTexte("Grille_Personne_ChampDefaut", "Nom,Ville");
    EXPECT_EQ(paul->Texte("Grille_Personne_ChampDefaut"), "Nom,Ville");
    paul->SetTexte("Grille_Personne_ChampDefaut", "Nom");
    EXPECT_EQ(Config("U1")->Texte("Grille_Personne_ChampDefaut"), "Nom");

    EXPECT_FALSE(paul->isScriptPasse("Correctif12"));
    marie->setScriptPasse("Correctif12", true);
    // The configuration of paul has already read false for this script and may still keep it, so a
    // new one does the reading.
    EXPECT_TRUE(Config("U2")->isScriptPasse("Correctif12"));
    EXPECT_EQ(Rows("Script.Correctif12").size(), 1u);
}

// Reads are kept inside the object, so a change made elsewhere stays unseen until the object
// itself writes something.
TEST_F(InfoConfigTest, ReadsOfAChainAreKeptUntilAWriteThroughTheConfiguration)
{
    const auto config = Config();
    Direct("Base.Titre", "", 0, Value("Avant"));
    EXPECT_EQ(config->Texte("Base_Titre"), "Avant");
    Direct("Base.Titre", "", 0, Value("Après"));
    // The table already holds "Après", but the first read is still the one returned.
    EXPECT_EQ(config->Texte("Base_Titre"), "Avant");
    // Writing a different key is enough to drop the kept value of Base_Titre, so a write clears
    // more than the key it touches.
    config->SetTexte("Cerfa_Objet", "Dons");
    EXPECT_EQ(config->Texte("Base_Titre"), "Après");
    EXPECT_EQ(config->Texte("Cerfa_Objet"), "Dons");
}

TEST_F(InfoConfigTest, BooleansMarkedEqualsOneCompareTheStoredValueWithOne)
{
    const auto config = Config();
    struct Case {
        Value stored;
        bool expected;
    };
    // The value 2 is false although it is not zero: the comparison is with one, whatever type was
    // stored.
    for (const Case& c : {Case{Value(1), true}, Case{Value(true), true}, Case{Value("1"), true},
                          Case{Value(0), false}, Case{Value(false), false}, Case{Value(2), false}}) {
        config->SetValeur("Compta.Menu.Ecran.Option", ConfigScope::User, "", c.stored);
        // The default passed is the opposite of the expected result. If the stored value were
        // ignored, the default would come back and the case would fail.
        EXPECT_EQ(config->Compta_ParamEcran("Ecran", "Option", !c.expected), c.expected) << c.stored.ToText();
    }
    // With no row stored for "Autre", the default decides. After the write U1 reads false, while
    // U2 still gets the default.
    EXPECT_TRUE(config->Compta_ParamEcran("Ecran", "Autre", true));
    config->setCompta_ParamEcran("Ecran", "Autre", false);
    EXPECT_FALSE(Config("U1")->Compta_ParamEcran("Ecran", "Autre", true));
    EXPECT_TRUE(Config("U2")->Compta_ParamEcran("Ecran", "Autre", true));
}

// The check looks for the text anywhere in the list, not for a whole entry. "Paris15" and "Lyon"
// give "Paris15;Lyon"; "Paris" already occurs inside "Paris15" and is left out.
TEST_F(InfoConfigTest, AnAliasIsAddedOnlyWhenItDoesNotOccurYet)
{
    const auto config = Config();
    config->AddAlias("Paris15");
    config->AddAlias("Lyon");
    config->AddAlias("Paris");
    EXPECT_EQ(config->GetDirect("Alias"), "Paris15;Lyon");
    EXPECT_EQ(Rows("Alias").size(), 1u);
}

// The VAT accounts are stored as one JSON object, so the nearest row supplies the whole set and
// not single accounts.
TEST_F(InfoConfigTest, VatAccountsCascadeFromTheUserYearToTheBase)
{
    TTVAConfig base;
    base.VenteFrance = "44570";
    Direct("TVA", "", 0, Value(base.ToJsonText()));
    EXPECT_EQ(Config()->TVAConfig()->VenteFrance, "44570");
    // The stored object leaves this account empty, and the built-in 44566 does not fill the gap.
    EXPECT_EQ(Config()->TVAConfig()->AchatFrance, "");
    TTVAConfig propre;
    propre.VenteFrance = "445711";
    // Written for U1 in 2022, the set is found again from 2024 and comes before the row of the
    // base. U2 has no row and still reads 44570.
    Config("U1", 2022)->SetTVAConfig(propre);
    EXPECT_EQ(Config("U1", 2024)->TVAConfig()->VenteFrance, "445711");
    EXPECT_EQ(Config("U2", 2024)->TVAConfig()->VenteFrance, "44570");
    // Valid JSON that is not an object raises an error. U2 is used because the row of U1 would
    // hide this one.
    Direct("TVA", "", 0, Value("[1]"));
    EXPECT_THROW(Config("U2", 2024)->TVAConfig(), foundation::EConvertError);
}

// The server's kind: the migration's deletions, the walk back, the writes and their audit.
TEST(InfoConfigHttp, TheServerKindReadsWritesAndMigratesAsTheLocalOne)
{
    const auto model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{
            &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
            &data::TSQLExercices::StaticClass(), &data::TSQLPisteAudit::StaticClass(),
            &data::TSQLConfig::StaticClass()},
        "membres");
    data::testing::StandinFixture standin(model);
    data::TSQLRestHttp client(model, "127.0.0.1", standin.port, false);
    const auto hash = client.GetHassPassword("alice", "secret");
    ASSERT_TRUE(hash.has_value());
    ASSERT_TRUE(client.SetUser("alice", *hash));
    data::THmacSignatureService signer("clé de test");
    // Both rows are written before the configuration exists, so its constructor finds one to
    // delete and one to keep.
    TSQLConfig::SetValeur(client, signer, "Menu.Compta", 0, 0, "", "", Value("x"));
    TSQLConfig::SetValeur(client, signer, "Pointage.CompteCourant", 0, 2019, "U1", "", Value("512000"));

    TInfoConfig config(client, signer, 0, 2024, "U1", "alice");
    // A search without result gives a record whose ID is 0, which shows that the row was deleted
    // through the server.
    EXPECT_EQ(TSQLConfig::GetOneConfig(client, "Menu.Compta", "", 0, 0, false)->ID, 0);
    EXPECT_EQ(config.Texte("KELVRA_StatCerfa_ListeBorne"), "0;80;150;400;800;1550;2500");
    EXPECT_EQ(config.Texte("Pointage_CompteCourant"), "512000");
    // The first write creates the row of 2024 and the second changes it. That makes one audit
    // entry, and the row of 2019 keeps 512000.
    config.SetTexte("Pointage_CompteCourant", "530000");
    config.SetTexte("Pointage_CompteCourant", "531000");
    EXPECT_EQ(config.Texte("Pointage_CompteCourant"), "531000");
    EXPECT_EQ(
        TSQLConfig::GetOneConfig(client, "Pointage.CompteCourant", "U1", 2019, 0, false)->Valeur().ToText(),
        "512000");
    EXPECT_EQ(client.RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {}).size(), 1u);
}

TEST(InfoConfigUnreachable, AConfigurationOfAServerThatCannotBeReachedRaises)
{
    // Creating the client does not raise; the exception is expected from the constructor of
    // TInfoConfig, which already needs the server.
    data::TSQLRestHttp unreachable(data::CreateModelArdela("test"), "127.0.0.1", 1, false);
    data::THmacSignatureService signer("clé de test");
    EXPECT_THROW(TInfoConfig(unreachable, signer, 0, 2024, "U1", "marie"), data::EQDConnection);
}

} // namespace
} // namespace ardela::session
