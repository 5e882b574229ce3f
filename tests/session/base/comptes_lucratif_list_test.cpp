// The lucrative-activity accounts and the other settings that the open base reads from the
// reference base: analytic chart labels and the internal-official link table.
#include "session/base/comptes_lucratif_list.h"

#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using foundation::TPlanAnalytiques;

// Prepares the reference base before the session's base is opened, so each test can open it with
// the settings already in place. The tests that open it through OuvreParametree then read their
// codes, labels and links from these rows.
class BaseParametree : public testing::BaseComptable {
protected:
    BaseParametree()
    {
        // The type set here must match the 13 carried by the parameter and link rows below, since
        // the settings are looked up by base type.
        TypeBase(13);
        // the reference base of the session, which the open base reaches
        bp_ = data::TQDConnection::CreateLocal(session_.RealBaseName("BP"));
        bp_->Model = CreateModelBaseParametrage("BP");
        bp_->Connect();
        // One line per code, with its account prefixes separated by semicolons. An account belongs
        // to the code whose prefix it starts with: 7012 falls under Autres through 7012, and 7080
        // under Événements through 708.
        Parametre(13, "Lucratif", "Comptes", "Bar=706;7071\r\nÉvénements=708\r\nAutres=75;7012");
        // Same screen and object as the row above, but for type 0. Its prefix 6 would match 6061,
        // which lets a test see that this row is not merged with that of type 13.
        Parametre(0, "Lucratif", "Comptes", "Generique=6");
        Parametre(13, "PlanAnalytique", "Nom", "Lieux\r\nActivités\r\nActivités lucratives\r\n");
        auto& rest = *bp_->RestClient();
        // The table is made again with known columns, so that the raw inserts below can rely on
        // their order. Two links carry type 13 and one carries type 4, which must not come back
        // for this base.
        rest.Execute("DROP TABLE LienCompteInterne");
        rest.Execute("CREATE TABLE LienCompteInterne (ID INTEGER PRIMARY KEY, NumeroPlanInterne TEXT, "
                     "NumeroPlanOfficiel TEXT, IdTypeBase INTEGER)");
        rest.Execute("INSERT INTO LienCompteInterne VALUES (1, '100', '7061', 13), (2, '100', '7062', 13), "
                     "(3, '200', '6061', 4)");
        // The link rows hold numbers without titles. These records give internal account 100 the
        // title that the link table test expects to find beside its links.
        for (const auto& [numero, intitule] : {std::pair{"100", "Cotisations"}, std::pair{"200", "Achats"}}) {
            TSQLPlanInterne interne;
            interne.Numero = numero;
            interne.Intitule = intitule;
            rest.Add(interne);
        }
    }
    void Parametre(std::int64_t type, const std::string& ecran, const std::string& objet,
                   const std::string& valeur)
    {
        TSQLParametre parametre;
        parametre.IdTypeBase = type;
        parametre.NomEcran = ecran;
        parametre.NomObjet = objet;
        parametre.Valeur.Document() = valeur;
        bp_->RestClient()->Add(parametre);
    }
    TBase& OuvreParametree() { return Ouvre(); }

    std::shared_ptr<data::TQDConnection> bp_;
};

TEST_F(BaseParametree, CodesPrefixesAndFilters)
{
    TComptesLucratifList liste(Ouvre());
    // Once put in capitals, "bar" is the same code as "Bar", so its 75 replaces 706 and 7071. The
    // entry without an equals sign adds no code, which leaves two.
    liste.ReadFromStringList({"Bar=706;7071;706", "Fête=708", "bar=75", "sans egal"});
    ASSERT_EQ(liste.CodesCount(), 2) << "the second line of a code replaces the first";
    EXPECT_EQ(liste.GetCodes(0), "BAR");
    EXPECT_EQ(liste.GetCodes(1), "FETE") << "capitals without accents";
    EXPECT_THROW(liste.GetCodes(2), foundation::Error);
    EXPECT_EQ(liste.Code("7500"), "BAR");
    EXPECT_EQ(liste.Code("7060"), "") << "706 went with the first line";
    EXPECT_EQ(liste.Code("7081"), "FETE");
    EXPECT_EQ(liste.GetAsText("FETE"), "708\r\n");
    EXPECT_EQ(liste.GetAsText("AUTRE"), "");
    std::vector<std::string> comptes;
    liste.GetComptes(comptes, "");
    // An empty code asks for the accounts of all the codes. BAR keeps its first place although its
    // line was replaced later, so 75 comes before 708.
    EXPECT_EQ(comptes, (std::vector<std::string>{"75", "708"}));
    liste.Clear();
    EXPECT_EQ(liste.CodesCount(), 0);

    // Only the first letter counts, and the 2 is dropped. B also takes in the A activities,
    // whereas C below stands alone, and account 9999 is added to both.
    EXPECT_EQ(TComptesLucratifList::GetFilter("B2"),
              "(TypeActivite like 'A%')or(TypeActivite like 'B%')or(Numero='9999')");
    EXPECT_EQ(TComptesLucratifList::GetFilter("C"), "(TypeActivite like 'C%')or(Numero='9999')");
    // The quote is doubled inside the SQL literal, so the text stays one string instead of ending
    // early.
    EXPECT_EQ(TComptesLucratifList::GetFilter("'X"), "(TypeActivite like '''%')or(Numero='9999')");
    EXPECT_EQ(TComptesLucratifList::GetFilter(""), "");
}

TEST(ComptesLucratifList, IncomeStatementAccounts)
{
    // Leading blanks are skipped before the first digit is judged: " 706" counts as an income
    // statement account, while a text that is empty or all blanks does not.
    for (const auto& [compte, resultat] :
         {std::pair{" 706", true}, std::pair{"6061", true}, std::pair{"4110", false}, std::pair{"", false},
          std::pair{"  ", false}}) {
        EXPECT_EQ(IsCompteResultat(compte), resultat) << "'" << compte << "'";
    }
}

TEST_F(BaseParametree, LucrativeCodesOfTheBaseType)
{
    TBase& base = OuvreParametree();
    EXPECT_EQ(base.IsLucratif(std::string("7071")), "BAR");
    EXPECT_EQ(base.IsLucratif(std::string("7080")), "EVENEMENTS");
    EXPECT_EQ(base.IsLucratif(std::string("7012")), "AUTRES");
    EXPECT_EQ(base.IsLucratif(std::string("6061")), "") << "the generic row gives way to the base type's";
    EXPECT_EQ(base.IsLucratif(foundation::Value::Null()), "");
    // Once the base is closed the lookup raises EBase, even for an account that was found a moment
    // before.
    base.FermeBase();
    EXPECT_THROW(base.IsLucratif(std::string("7071")), EBase);
}

TEST_F(BaseParametree, AnalyticChartLabels)
{
    TBase& base = OuvreParametree();
    EXPECT_EQ(base.getC_LABEL_PLAN_ANALYTIQUES(TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU), "Lieux");
    EXPECT_EQ(base.getC_LABEL_PLAN_ANALYTIQUES(TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR),
              "Activités lucratives");
    // The rows change while the base stays open. The same label was read just above, so the error
    // shows that it is looked up again and not kept; with two lines left, the third label no
    // longer exists.
    bp_->RestClient()->Execute("DELETE FROM Parametre");
    Parametre(13, "PlanAnalytique", "Nom", "Lieux\r\nActivités");
    EXPECT_THROW(base.getC_LABEL_PLAN_ANALYTIQUES(TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR), foundation::Error);
}

TEST_F(BaseParametree, TheLinkTableOfTheBaseTypeIsReadAtEachCall)
{
    TBase& base = OuvreParametree();
    const auto premiere = base.TableLienOfficielInterne();
    EXPECT_EQ(premiere->RecordCount(), 2) << "the links of the base type only";
    const auto seconde = base.TableLienOfficielInterne();
    // The first table is still held here, so the two addresses can be compared: a second call
    // builds another table and leaves the caller's one alone.
    EXPECT_NE(seconde, premiere);
    EXPECT_EQ(premiere->RecordCount(), 2) << "the caller's table is still whole";
    EXPECT_EQ(premiere->FieldValue("Intitule").ToText(), "Cotisations");
}

} // namespace
} // namespace ardela::session
