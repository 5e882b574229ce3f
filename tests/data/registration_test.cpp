/*
 * Verifies what RegisterDataLayer leaves in the process-wide registries: table indexes, filters
 * and validators of fields, statement kinds, a class found by name, and the exception types that
 * count as ignorable. The fixture registers twice before each test, and the tests then compare the
 * registries' content, entry by entry and in order for the indexes and filters, so a repeated or
 * misplaced declaration is caught.
 */
#include "data/registration.h"

#include "data/connection/qd_statement.h"
#include "data/errors/qd_exceptions.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/core/error_ardela.h"
#include "foundation/messages/exception_trace.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace ardela::data {
namespace {

// Each test registers again first: the registries must hold each declaration once.
class RegisterDataLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDataLayer();
        // The second call is the point of the fixture. If registration appended without looking
        // for an existing entry, the sizes compared in the tests would come out too large.
        RegisterDataLayer();
    }
};

TEST_F(RegisterDataLayerTest, DeclaresTheIndexesOfTheTables)
{
    // An entry that names only its fields leaves unique at its default; the LogonName entries ask
    // for a unique index explicitly.
    const struct {
        const ClassDescriptor* table;
        std::vector<TSQLIndexDeclaration> indexes;
    } cases[] = {
        {&TSQLAuthUser::StaticClass(), {{{"LogonName"}, true}}},
        {&TSQLUtilisateurBase::StaticClass(), {{{"LogonName"}, true}}}, // inherited
        {&TSQLPisteAudit::StaticClass(), {{{"CreatedDate"}}, {{"CreatedUser"}}, {{"Action"}}, {{"Code"}}}},
        {&TSQLFichierTexte::StaticClass(), {{{"nomfichier"}}}},
    };
    for (const auto& c : cases) {
        const auto indexes = TSQLTableIndexes::Of(*c.table);
        // A difference in size has to stop the test here, since the loop uses the same position in
        // both lists and would read past the end of the shorter one.
        ASSERT_EQ(indexes.size(), c.indexes.size()) << c.table->Name();
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            EXPECT_EQ(indexes[i].fields, c.indexes[i].fields) << c.table->Name() << " " << i;
            EXPECT_EQ(indexes[i].unique, c.indexes[i].unique) << c.table->Name() << " " << i;
        }
    }
}

TEST_F(RegisterDataLayerTest, DeclaresTheFiltersAndValidatorsOfTheTables)
{
    const std::type_info& email = typeid(TSynFilterEmail);
    const std::type_info& emailOrEmpty = typeid(TSynValidateIsValidOrVideEmail);
    const std::type_info& trim = typeid(TSynFilterTrim);
    const std::type_info& nonVoid = typeid(TSynValidateNonVoid);
    // The order of the entries is compared as well: for each field the filter stands ahead of the
    // validator, such as trim before nonVoid for Nom. A registration that swaps the two fails
    // here.
    const struct {
        const ClassDescriptor* table;
        std::vector<std::pair<std::string, const std::type_info*>> entries;
    } cases[] = {
        {&TSQLFamille::StaticClass(),
         {{"Email", &email},
          {"Email", &emailOrEmpty},
          {"CourrielFacturation", &email},
          {"CourrielFacturation", &emailOrEmpty},
          {"Intitule", &trim},
          {"Intitule", &nonVoid}}},
        {&TSQLPisteAudit::StaticClass(),
         {{"CreatedDate", &trim},
          {"CreatedDate", &nonVoid},
          {"CreatedUser", &trim},
          {"CreatedUser", &nonVoid},
          {"Exercice", &trim},
          {"Exercice", &nonVoid},
          {"Action", &trim},
          {"Action", &nonVoid}}},
        {&TSQLFichierTexte::StaticClass(), {{"nomfichier", &trim}, {"nomfichier", &nonVoid}}},
        {&TSQLPersonne::StaticClass(), {{"Nom", &trim}, {"Nom", &nonVoid}}},
    };
    for (const auto& c : cases) {
        const auto entries = TSynFilterRegistry::Of(*c.table);
        ASSERT_EQ(entries.size(), c.entries.size()) << c.table->Name();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].field, c.entries[i].first) << c.table->Name() << " " << i;
            const TSynFilterOrValidate& item = *entries[i].item;
            // Applied to a reference to a polymorphic object, typeid gives the class the object
            // was created as. The match is therefore exact, and a class derived from the expected
            // one would fail.
            EXPECT_EQ(typeid(item), *c.entries[i].second) << c.table->Name() << " " << i;
        }
    }
}

TEST_F(RegisterDataLayerTest, RegistersTheStatementKindsTheAuditActionsAndTheUserErrors)
{
    EXPECT_TRUE(TQDStatementManager::IsRegistered(TProtocol::SynopseLocal));
    EXPECT_TRUE(TQDStatementManager::IsRegistered(TProtocol::SynopseHTTP));
    // The class is looked up by its name as text, so renaming it without adapting its registration
    // shows only at run time.
    EXPECT_NE(foundation::GetClass("TPAUserLogin"), nullptr);

    EXPECT_TRUE(foundation::EstExceptionIgnoree(EQDSession("session")));
    EXPECT_TRUE(foundation::EstExceptionIgnoree(EQDConnection("connexion")));
    EXPECT_TRUE(foundation::EstExceptionIgnoree(EUtil_DB_SQL_Exception("requête")));
    EXPECT_TRUE(foundation::EstExceptionIgnoree(EUtil_DB_CommunException("commun")));
    EXPECT_TRUE(foundation::EstExceptionIgnoree(foundation::ErrorArdeLa(100))); // the foundation's too
    // The counterpart of the checks above: a plain foundation error must not be ignored, which
    // proves that the function does not simply accept whatever it is given.
    EXPECT_FALSE(foundation::EstExceptionIgnoree(foundation::Error("panne")));
}

} // namespace
} // namespace ardela::data
