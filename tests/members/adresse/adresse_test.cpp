/*
 * Checks the two lookups between postcodes and towns, and the map search link built from an
 * address. Each lookup filters a table and refills the caller's list, and returns false without
 * touching the list when the entry is the same as at the last call. The result of a call therefore
 * depends on the calls before it on the same table, and the order of the steps in a test matters.
 */
#include "members/adresse/adresse.h"

#include "testing/data/dataset_rows.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using data::TFieldType;
using Villes = std::vector<std::string>;

// A few communes, one postcode for two towns and a town with two postcodes.
class Communes : public ::testing::Test {
protected:
    Communes()
    {
        // Both tables hold the same rows, but each lookup direction has its own, so the filter set
        // by one does not disturb the other.
        for (auto* table : {&villes_, &codes_}) {
            table->AddFieldDef("CodePostal", TFieldType::ftString, 10);
            table->AddFieldDef("NomMajuscule", TFieldType::ftString, 100);
            table->Open();
            for (const auto& [code, nom] :
                 std::vector<std::pair<const char*, const char*>>{{"44000", "NANTES"},
                                                                  {"44300", "NANTES"},
                                                                  {"84800", "L'ISLE-SUR-LA-SORGUE"},
                                                                  {"01100", "ARBENT"},
                                                                  {"01100", "OYONNAX"},
                                                                  {"69001", "LYON"},
                                                                  {"21000", "DIJON"},
                                                                  {"97200", "FORT-DE-FRANCE"},
                                                                  {"13100", "AIX-EN-PROVENCE"},
                                                                  {"33260", "LA TESTE-DE-BUCH"},
                                                                  {"29120", "PONT-L'ABBé"}}) {
                data::testing::AddRow(*table, {foundation::Value(code), foundation::Value(nom)});
            }
        }
    }
    data::TQDMemoryTable villes_;
    data::TQDMemoryTable codes_;
};

TEST_F(Communes, LeavingThePostcodeListsItsTownsOnceAndAnEmptyOneListsThemAll)
{
    Villes liste{"avant"};
    EXPECT_TRUE(TListesCommunes::SortieCodePostal(villes_, "01100", liste));
    EXPECT_EQ(liste, (Villes{"ARBENT", "OYONNAX"}));
    // unchanged: not rebuilt
    liste = {"gardée"};
    // The marker put in the list shows that a repeated postcode leaves it alone, where a rebuild
    // would have replaced it with the two towns.
    EXPECT_FALSE(TListesCommunes::SortieCodePostal(villes_, "01100", liste));
    EXPECT_EQ(liste, Villes{"gardée"});
    EXPECT_TRUE(TListesCommunes::SortieCodePostal(villes_, "99999", liste));
    EXPECT_TRUE(liste.empty());
    EXPECT_TRUE(TListesCommunes::SortieCodePostal(villes_, "", liste));
    // One entry for each of the eleven rows: NANTES has two postcodes and so appears twice.
    EXPECT_EQ(liste.size(), 11U);
    EXPECT_FALSE(TListesCommunes::SortieCodePostal(villes_, "", liste));
    // a postcode with an apostrophe does not break the filter
    EXPECT_TRUE(TListesCommunes::SortieCodePostal(villes_, "01'100", liste));
    EXPECT_TRUE(liste.empty());
}

TEST_F(Communes, LeavingTheTownRaisesItsAsciiLettersAndListsItsPostcodes)
{
    struct Cas {
        std::string saisie;
        std::string ville;
        Villes codes;
    };
    for (const Cas& cas :
         {Cas{"nantes", "NANTES", {"44000", "44300"}},
          Cas{"l'isle-sur-la-sorgue", "L'ISLE-SUR-LA-SORGUE", {"84800"}},
          Cas{"pont-l'abbé", "PONT-L'ABBé", {"29120"}}, Cas{"Pont-L'Abbé", "PONT-L'ABBé", {"29120"}},
          Cas{"Nulle Part", "NULLE PART", {}}}) {
        // SortieVille rewrites the town in place, so it gets a copy and the typed text stays
        // available for the messages.
        std::string ville = cas.saisie;
        Villes codes{"avant"};
        EXPECT_TRUE(TListesCommunes::SortieVille(codes_, ville, codes)) << cas.saisie;
        // Only ASCII letters are raised: "pont-l'abbé" becomes "PONT-L'ABBé" with its é unchanged,
        // which is how the table's row is spelled.
        EXPECT_EQ(ville, cas.ville);
        EXPECT_EQ(codes, cas.codes) << cas.saisie;
        // Taking the filter off makes the next call start afresh. The two spellings of PONT-L'ABBé
        // come one after the other and raise to the same town, so the second would otherwise count
        // as unchanged.
        codes_.SetFiltered(false);
    }
    std::string ville = "Lyon";
    Villes codes;
    TListesCommunes::SortieVille(codes_, ville, codes);
    ville = "lyon";
    // The comparison is made on the raised name: "Lyon" and "lyon" both give LYON, so nothing has
    // changed.
    EXPECT_FALSE(TListesCommunes::SortieVille(codes_, ville, codes));
    ville.clear();
    EXPECT_TRUE(TListesCommunes::SortieVille(codes_, ville, codes));
    EXPECT_EQ(codes.size(), 11U);
}

TEST(Adresse, EmptyAddressesAndMapSearches)
{
    EXPECT_TRUE(EstVide({}));
    struct Cas {
        TAdresseTextes adresse;
        bool vide;
        std::string carte;
    };
    // The parts are joined first and then percent-encoded as one text. The second case reads "3
    // rue des Lilas ,+ 44000 + Nantes" once decoded: " ,+ " goes before a postcode and " + "
    // before a town, even when no street precedes them. Encoding the user's &, ?, = and # keeps
    // them inside the q parameter, and â becomes its two UTF-8 bytes, %C3%A2.
    const std::string service = "https://maps.exemple.fr/maps";
    for (const Cas& cas : {
             Cas{{"", "", "", "", "", ""}, true, service + "?f=q&hl=fr&q="},
             Cas{{"", "", "3 rue des Lilas", "", "44000", "Nantes"},
                 false,
                 service + "?f=q&hl=fr&q=3%20rue%20des%20Lilas%20%2C%2B%2044000%20%2B%20Nantes"},
             Cas{{"Bât. B", "", "", "Le Clos & Co", "", ""},
                 false,
                 service + "?f=q&hl=fr&q=B%C3%A2t.%20B%20Le%20Clos%20%26%20Co"},
             Cas{{"", "", "", "", "", "Lyon?x=1#y"},
                 false,
                 service + "?f=q&hl=fr&q=%20%2B%20Lyon%3Fx%3D1%23y"},
             Cas{{"", "", "", "", "69001", ""}, false, service + "?f=q&hl=fr&q=%20%2C%2B%2069001"},
         }) {
        EXPECT_EQ(EstVide(cas.adresse), cas.vide) << cas.carte;
        EXPECT_EQ(AdresseCarte(service, cas.adresse), cas.carte);
    }
}

} // namespace
} // namespace ardela::members
