// The catalogue entries of exportable tables: the keys read with their defaults, the export
// rule of the right flags and of the base type, and the tables behind a view.
#include "ui/lists/info_table.h"

#include "foundation/serialisation/bloque_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The entries hold the awkward inputs on purpose: a type in capitals, table names with spaces
// around them and a trailing comma, an entry with a single key, and a droit of 70000, above the
// 65535 that sixteen bits can hold.
const char* const kCatalogue = "[VuePersonne]\n"
                               "nom=Les personnes\n"
                               "type=VUE\n"
                               "tables= Personne , FAMILLE,\n"
                               "droit=9\n"
                               "BaseSpecifique=13\n"
                               "[END]\n"
                               "[Ecriture]\n"
                               "droit=4\n"
                               "[END]\n"
                               "[Bizarre]\n"
                               "droit=70000\n"
                               "[END]\n"
                               "[ENDFILE]\n";

TEST(InfoTable, AnEntryIsReadWithTheDefaultsOfItsMissingKeysAndWrittenBack)
{
    const auto catalogue = foundation::TBloqueFile::CreateFromStr(kCatalogue);
    // An unknown id gives a null pointer and not an entry of defaults, so the result has to be
    // tested before it is used.
    EXPECT_EQ(TInfoTable::LoadFromBF(nullptr, catalogue, "Absente"), nullptr);

    const auto vue = TInfoTable::LoadFromBF(nullptr, catalogue, "VuePersonne");
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(vue->Nom(), "Les personnes");
    // The type is put in lower case on reading: VUE in the catalogue becomes "vue".
    EXPECT_EQ(vue->TableType(), "vue");
    EXPECT_EQ(vue->Droit(), 9);
    EXPECT_EQ(vue->TypeBase(), 13);

    const auto ecriture = TInfoTable::LoadFromBF(nullptr, catalogue, "Ecriture");
    ASSERT_NE(ecriture, nullptr);
    EXPECT_EQ(ecriture->Nom(), "Ecriture") << "the name defaults to the id";
    EXPECT_EQ(ecriture->TableType(), "");
    EXPECT_EQ(ecriture->Tables(), "");
    // Without the BaseSpecifique key the type is -1, which CanExport accepts on any base, as it
    // does 0.
    EXPECT_EQ(ecriture->TypeBase(), -1);

    // Cutting 70000 down to sixteen bits would give 70000 - 65536 = 4464, an unrelated mix of
    // flags. The expected 16 shows that the value is replaced as a whole.
    EXPECT_EQ(TInfoTable::LoadFromBF(nullptr, catalogue, "Bizarre")->Droit(), 16)
        << "a flag the sixteen bits cannot hold refuses like the developers' flag";

    auto copie = foundation::TBloqueFile::CreateMemory();
    vue->SaveToBF(copie);
    // The copy is found again under "VuePersonne", so the entry is saved under its id and not
    // under its displayed name, "Les personnes".
    const auto relue = TInfoTable::LoadFromBF(nullptr, copie, "VuePersonne");
    ASSERT_NE(relue, nullptr);
    EXPECT_EQ(relue->Nom(), vue->Nom());
    EXPECT_EQ(relue->Tables(), vue->Tables());
    EXPECT_EQ(relue->Droit(), 9);
    EXPECT_EQ(relue->TypeBase(), 13);
}

// droit is a sum of flags, and every flag present must be satisfied: 9 is 1 + 8, so reading files
// is not enough without the export right. The base type is a separate condition, which a developer
// passes whatever the type.
TEST(InfoTable, EachFlagOfTheEntryAsksItsRightAndTheBaseTypeMustMatch)
{
    using data::TDroitAdmin;
    using data::TDroitCompta;
    using data::TDroitFichier;
    struct Case {
        const char* what;
        data::TDroitsFichier fichier;
        data::TDroitsCompta compta;
        data::TDroitsAdmin admin;
        bool developpeur;
        std::uint16_t droit;
        int typeBase;
        bool attendu;
    };
    const data::TDroitsFichier lecture{TDroitFichier::dfLecture};
    const data::TDroitsAdmin export_{TDroitAdmin::daExportData};
    // In the row for 16 the user holds file reading, accounts and export, yet is refused: ordinary
    // rights do not add up to the developer's. The next row has the developer's right alone and is
    // accepted.
    const Case cases[] = {
        {"no flag", {}, {}, {}, false, 0, -1, true},
        {"9: files without export", lecture, {}, {}, false, 9, -1, false},
        {"9: files and export", lecture, {}, export_, false, 9, -1, true},
        {"2: confidential", lecture, {}, export_, false, 2, -1, false},
        {"2: confidential granted",
         data::TDroitsFichier{TDroitFichier::dfLectureConfidentielle},
         {},
         {},
         false,
         2,
         -1,
         true},
        {"4: accounts", lecture, {}, export_, false, 4, -1, false},
        {"4: accounts granted", {}, data::TDroitsCompta{TDroitCompta::dcLecture}, {}, false, 4, -1, true},
        {"16: everything but developer", lecture, data::TDroitsCompta{TDroitCompta::dcLecture}, export_,
         false, 16, -1, false},
        {"16: developer", {}, {}, {}, true, 16, -1, true},
        {"base type 13 on a base of type 2", {}, {}, {}, false, 0, 13, false},
        {"base type 2 on a base of type 2", {}, {}, {}, false, 0, 2, true},
        {"base type 0: any base", {}, {}, {}, false, 0, 0, true},
        {"developer on another base type", {}, {}, {}, true, 0, 13, true},
    };
    for (const auto& c : cases) {
        // A new record for each case keeps the rights of one from leaking into the next.
        data::TSQLDroitsSecteur droits;
        droits.DroitsFichier = c.fichier;
        droits.DroitsCompta = c.compta;
        droits.DroitsAdmin = c.admin;
        if (c.developpeur) {
            droits.DroitsSpecifique.Include(data::TDroitSpecifique::dsDeveloppeur);
        }
        // The last argument is the type of the open base. A typeBase of 2 matches it, 13 does not,
        // and 0 or -1 asks for no match.
        EXPECT_EQ(TInfoTable::CanExport(droits, c.droit, c.typeBase, 2), c.attendu) << c.what;
    }
}

TEST(InfoTable, AViewStandsForItsTablesAndAnyOtherNameForItself)
{
    // kCatalogue already ends with [ENDFILE], so these two blocks come after that marker. Liste
    // and VueVide must still be found there: an entry not found would give its own name, "liste"
    // or "vuevide".
    const auto catalogue =
        foundation::TBloqueFile::CreateFromStr(kCatalogue + std::string("[Liste]\ntables=Groupe\n[END]\n"
                                                                        "[VueVide]\ntype=vue\n[END]\n"));
    // Names come back trimmed and in lower case, and the trailing comma adds no empty one. Liste
    // has tables but no type, and they are still used. VueVide is a view without tables and gives
    // nothing, whereas Ecriture, which is not a view, gives itself.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"VuePersonne", {"personne", "famille"}},
        {"Liste", {"groupe"}},
        {"VueVide", {}},
        {"Ecriture", {"ecriture"}},
        {"Absente", {"absente"}},
    };
    for (const auto& [nom, tables] : cases) {
        // The list is new on each pass, so the result holds the names of one lookup alone.
        std::vector<std::string> liste;
        TInfoTable::GetVueTable(catalogue, nom, liste);
        EXPECT_THAT(liste, ElementsAreArray(tables)) << nom;
    }
}

} // namespace
} // namespace ardela::ui
