// What the editor of a row of the server's report store reads from the row and writes back: the
// base types as ticks and as text, the columns an edit changed, and the files it may edit.
#include "session/reports/information_etat.h"

#include "session/reference/records_reference.h"

#include <gtest/gtest.h>

#include <set>

namespace ardela::session {
namespace {

// Starts with every tick off and uses each type directly as an index, so the types given must lie
// within the array.
TTypesBaseCoches Coches(std::initializer_list<int> types)
{
    TTypesBaseCoches coches{};
    for (int type : types) {
        coches[static_cast<std::size_t>(type)] = true;
    }
    return coches;
}

TEST(TypesBase, TheTextOfTheBaseTypesGivesTheTicksAndTheTicksGiveItBack)
{
    struct Case {
        const char* texte;
        TTypesBaseCoches coches;
        const char* reecrit; // the text written back from those ticks
    };
    // Both a bare number and a list between semicolons are read. Type 0 absorbs the others on
    // writing: ";3;0;7;" ticks all three but is written back as ";0;". Numbers without a tick of
    // their own, such as 19 and 31, are dropped without an error, and no tick at all gives ";".
    const Case cases[] = {
        {"0", Coches({0}), ";0;"},
        {";0;", Coches({0}), ";0;"},
        {";3;7;", Coches({3, 7}), ";3;7;"},
        {";3;0;7;", Coches({0, 3, 7}), ";0;"},
        {"7", Coches({7}), ";7;"},
        {"18", Coches({18}), ";18;"},
        {"19", Coches({}), ";"},
        {";13;", Coches({13}), ";13;"},
        {";1;13;", Coches({1, 13}), ";1;13;"},
        {";31;", Coches({}), ";"},
        {";", Coches({}), ";"},
        {"", Coches({}), ";"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypesBaseCoches(c.texte), c.coches) << c.texte;
        // Written from the expected ticks and not from those just read, so a fault in reading
        // cannot hide one in writing.
        EXPECT_EQ(TexteTypesBase(c.coches), c.reecrit) << c.texte;
    }
}

TEST(TypesBase, ATextThatIsNoNumberIsRefusedWithAMessage)
{
    // Only plain ASCII digits pass: a space, a sign, a comma, an exponent, a digit of another
    // script or a number too large for a 32-bit integer is refused.
    for (const char* texte : {"abc", "7 ", " 7", "3,7", "-1", "+2", "99999999999", "1e2", "٣"}) {
        try {
            TypesBaseCoches(texte);
            ADD_FAILURE() << texte << " is no base type";
        } catch (const EInformationEtat& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + texte + "\""), std::string::npos)
                << e.what();
        }
    }
}

TEST(ColonnesModifiees, OnlyTheColumnsThatTheEditChangedAreWritten)
{
    TSQLEtats lu;
    lu.ID = 4;
    lu.Nom = "Courrier\\Lettre.fr3";
    // This text would be refused as a base type, yet comparing the row with itself must not throw:
    // the columns are compared as they stand, so a row with an old bad value can still have its
    // other columns edited.
    lu.TypeBase = "abc";
    lu.Descriptif = "Pour tous";
    lu.ImageIndex = 41;
    lu.IsFichierInit = true;
    EXPECT_TRUE(ColonnesModifiees(lu, lu).empty());
    struct Case {
        void (*change)(TSQLEtats&);
        std::set<std::string> colonnes;
    };
    const Case cases[] = {
        {[](TSQLEtats& e) { e.Descriptif = "Pour les mamans"; }, {"Descriptif"}},
        {[](TSQLEtats& e) { e.Nom = "Courrier\\Lettres.fr3"; }, {"Nom"}},
        {[](TSQLEtats& e) {
             e.ImageIndex = 38;
             e.ImageSelectedIndex = 39;
         },
         {"ImageIndex", "ImageSelectedIndex"}},
        {[](TSQLEtats& e) {
             e.Desactive = true;
             e.IsComptable = true;
             e.ArchiveFiscale = true;
         },
         {"Desactive", "IsComptable", "ArchiveFiscale"}},
        {[](TSQLEtats& e) {
             e.TypeBase = ";3;";
             e.Defaut = 17;
             e.Filtrage = "Par année";
         },
         {"TypeBase", "Defaut", "Filtrage"}},
        // the file's state is the file write's, never the form's
        {[](TSQLEtats& e) {
             e.IsFichierInit = false;
             e.IdPere = 9;
         },
         {}},
    };
    for (const auto& c : cases) {
        // Each case edits a fresh copy, so no change carries over to the next.
        TSQLEtats saisi = lu;
        c.change(saisi);
        const auto colonnes = ColonnesModifiees(lu, saisi);
        // Compared as a set because the order of the columns is not part of the rule.
        EXPECT_EQ(std::set<std::string>(colonnes.begin(), colonnes.end()), c.colonnes);
    }
}

TEST(FichierEditable, OnlyATextFileIsEditedAsLines)
{
    struct Case {
        std::string contenu;
        bool editable;
    };
    // An empty file counts as text. A zero byte or invalid UTF-8 does not: C3 must be followed by
    // a continuation byte, and E9 is an accented letter in Latin-1 only. The explicit lengths keep
    // the zero bytes, where a plain literal would end at the first.
    const Case cases[] = {
        {R"(<Report Name="Fête"/>)", true},
        {"", true},
        {std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8), false},
        {std::string("<Report\0/>", 10), false},
        {"\xC3\x28", false},
        {"caf\xE9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FichierEditable(c.contenu), c.editable) << c.contenu;
    }
}

} // namespace
} // namespace ardela::session
