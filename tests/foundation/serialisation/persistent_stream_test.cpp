/*
 * Pins down the tagged binary encoding of property values and of whole objects. ComponentWriter
 * appends a tag and its data to a string, and ComponentReader takes them back; WriteProperties and
 * ReadProperty build on these to store an object as a run of name and value pairs. The first tests
 * fix the bytes of single values, the later ones cover sub-objects, lists and collections. Input
 * that does not fit must end in EVortanBinFileException.
 */
#include "foundation/serialisation/persistent_stream.h"

#include "foundation/serialisation/persistent_list.h"
#include "testing/foundation/sample_classes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

using testing::SampleItem;
using testing::SampleMode;
using testing::SampleObject;

// Gives the bare run of properties, with no class name, total length or end mark, so a reader has
// to stop at the end of the data.
std::string Properties(const Persistent& object)
{
    std::string bytes;
    ComponentWriter writer(bytes);
    WriteProperties(writer, object);
    return bytes;
}

TEST(ComponentStream, TextTakesTheSmallestForm)
{
    // Tag 06 has a one-byte count and 0C a four-byte one, so 256 characters are the first to need
    // 0C. Tag 12 counts UTF-16 units and 14 counts UTF-8 bytes. Literals holding a zero byte are
    // given their length, because the plain constructor would stop at the zero.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"abc", std::string("\x06\x03") + "abc"},
        {std::string(256, 'a'), std::string("\x0C\x00\x01\x00\x00", 5) + std::string(256, 'a')},
        // "é": 2 UTF-8 bytes are not shorter than 2 UTF-16 bytes.
        {"\xC3\xA9", std::string("\x12\x01\x00\x00\x00\xE9\x00", 7)},
        // "aé": 3 UTF-8 bytes against 4.
        {"a\xC3\xA9", std::string("\x14\x03\x00\x00\x00", 5) + "a\xC3\xA9"},
        // "€": 3 UTF-8 bytes against 2.
        {"\xE2\x82\xAC", std::string("\x12\x01\x00\x00\x00\xAC\x20", 7)},
        {"", std::string("\x06\x00", 2)},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ComponentWriter(bytes).WriteText(c.text);
        EXPECT_EQ(bytes, c.expected) << c.text;
        ComponentReader reader(bytes);
        EXPECT_EQ(reader.ReadText(), c.text);
        // Being at the end shows that the reader took exactly the bytes the writer produced.
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ComponentStream, IntegerTakesTheSmallestTag)
{
    // The cases sit on both sides of the limits for one, two, four and eight bytes. Values are
    // signed and little-endian: 128 becomes 03 80 00, because the single byte 80 already means
    // -128.
    const struct {
        std::int64_t value;
        std::string expected;
    } cases[] = {
        {0, std::string("\x02\x00", 2)},
        {-128, "\x02\x80"},
        {127, "\x02\x7F"},
        {128, std::string("\x03\x80\x00", 3)},
        {-129, "\x03\x7F\xFF"},
        {32768, std::string("\x04\x00\x80\x00\x00", 5)},
        {2147483647, "\x04\xFF\xFF\xFF\x7F"},
        {2147483648, std::string("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9)},
        {-2147483649LL, "\x13\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ComponentWriter(bytes).WriteInteger(c.value);
        EXPECT_EQ(bytes, c.expected) << c.value;
        EXPECT_EQ(ComponentReader(bytes).ReadInteger(), c.value);
    }
}

TEST(ComponentStream, ReadsTheOtherFloatTags)
{
    EXPECT_EQ(ComponentReader(std::string("\x15\x00\x00\x00\x00\x00\x00\x04\x40", 9)).ReadFloat(),
              2.5);                                                                      // vaDouble
    EXPECT_EQ(ComponentReader(std::string("\x0F\x00\x00\x20\x40", 5)).ReadFloat(), 2.5); // vaSingle
    EXPECT_EQ(ComponentReader(std::string("\x02\x07", 2)).ReadFloat(), 7.0);
    // An integer read as currency counts whole units, not the smallest fraction of one.
    EXPECT_EQ(ComponentReader(std::string("\x02\x07", 2)).ReadCurrency(), Money::FromUnits(7));
    // Numbers widen to a float, but text is refused even though it could be parsed.
    EXPECT_THROW(ComponentReader(std::string("\x06\x01x", 3)).ReadFloat(), EVortanBinFileException);
    // A wide string whose count is past the end.
    EXPECT_THROW(ComponentReader(std::string("\x12\xFF\xFF\xFF\x0F", 5)).ReadText(), EVortanBinFileException);
    // FF cannot occur in UTF-8, so the bytes are checked and not passed on as they are.
    EXPECT_THROW(ComponentReader(std::string("\x14\x01\x00\x00\x00\xFF", 6)).ReadText(),
                 EVortanBinFileException);
}

TEST(PersistentStream, WritesSubObjectsStringListsAndCollectionsTheComponentWay)
{
    SampleObject object;
    object.Mode = SampleMode::Strict; // its default: left out
    object.Entete.X = 2;
    object.Lignes = {"a"};
    object.Items.push_back(std::make_unique<SampleItem>());
    object.Items.back()->Nom = "p";
    object.Compteur = 9; // not stored

    // The collection tag followed directly by its end mark.
    const std::string emptyCollection = std::string("\x0E\x00", 2);
    // Names carry a length byte, and members of sub-objects are written flat under a dotted path.
    // The 0E before "Lignes.Strings" is thus a length of 14, while the 0E after "Items" is the
    // collection tag. In Items, 01 opens an element, and the last two zeros close the element and
    // then the collection. Lengths and names are separate literals because a hex escape takes in
    // following hex digits: "\x05Actif" would read 05Ac as one escape.
    const std::string expected =
        std::string("\x05") + "Actif" + "\x08" +           // a Boolean without default
        "\x05" + "Petit" + std::string("\x02\x00", 2) +    //
        "\x05" + "Grand" + std::string("\x02\x00", 2) +    //
        "\x05" + "Modes" + std::string("\x0B\x00", 2) +    // empty set
        "\x08" + "Entete.X" + "\x02\x02" +                 //
        "\x0E" + "Entete.Enfants" + emptyCollection +      //
        "\x08" + "Detail.X" + std::string("\x02\x00", 2) + // the owned object alike
        "\x0E" + "Detail.Enfants" + emptyCollection +      //
        "\x0E" + "Lignes.Strings" + "\x01" + "\x06\x01" + "a" + std::string("\x00", 1) + //
        "\x05" + "Items" + "\x0E" + "\x01" + "\x01" + "X" + std::string("\x02\x00", 2) + "\x03" + "Nom" +
        "\x06\x01p" + "\x07" + "Enfants" + emptyCollection + std::string("\x00\x00", 2);
    // Code, the ancestor's integer without default, comes first.
    EXPECT_EQ(Properties(object), std::string("\x04") + "Code" + std::string("\x02\x00", 2) + expected);
}

TEST(PersistentStream, RoundTripsEveryKind)
{
    // Values are picked to expose losses: Grand needs more than 32 bits, Image holds 0 and 255,
    // and Lignes has an empty string in the middle that must not be taken for the end of the list.
    SampleObject object;
    object.Code = -12;
    object.Libelle = "Fête d'été";
    object.Commentaire = "\xE2\x82\xAC";
    object.Actif = true;
    object.Petit = -100;
    object.Nombre = 4;
    object.Grand = 5'000'000'000;
    object.Taux = 1.0 / 3;
    object.Montant = Money::FromRaw(-123456789);
    object.Cree = TDateTime(46000.25);
    object.Modifie = TDateTime(46001.5);
    object.Jour = TDateTime(46002);
    object.Heure = TDateTime(0.75);
    object.Mode = SampleMode::Normal;
    object.Modes = {SampleMode::Normal, SampleMode::Off};
    object.Image = {0, 1, 2, 255};
    object.Data = nlohmann::json{{"a", {1, 2}}};
    object.Quantite = 7;
    object.Fin = TDateTime(46100.5);
    object.Note = "";
    object.Entete.X = -3;
    object.Entete.Notes = {"n1", "n2"};
    object.Detail->Nom = "d";
    object.Detail->Enfants.push_back(std::make_unique<SampleItem>());
    object.Detail->Enfants.back()->X = 9;
    for (int i = 0; i < 3; ++i) {
        object.Items.push_back(std::make_unique<SampleItem>());
        object.Items.back()->X = i;
        object.Items.back()->Notes = {"x" + std::to_string(i)};
    }
    object.Lignes = {"un", "", "trois"};

    TPersistentList list;
    // The object lives on the stack, so the deleter does nothing. It is declared before the list
    // and therefore outlives it.
    list.Add("f", std::shared_ptr<SampleObject>(&object, [](SampleObject*) {}));
    // The list being read starts empty, so it can build the object only if the class is
    // registered; otherwise the entry is dropped and the cast below gives null.
    RegisterClass<SampleObject>();
    TPersistentList read;
    read.LoadFromBytes(list.SaveToBytes());
    const auto copy = std::dynamic_pointer_cast<SampleObject>(read.GetItemByName("f"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Code, -12);
    EXPECT_EQ(copy->Libelle, object.Libelle);
    EXPECT_EQ(copy->Commentaire, object.Commentaire);
    EXPECT_TRUE(copy->Actif);
    EXPECT_EQ(copy->Petit, -100);
    EXPECT_EQ(copy->Nombre, 4);
    EXPECT_EQ(copy->Grand, object.Grand);
    // Exact equality on a third requires the stored form to keep the full precision of a double.
    EXPECT_EQ(copy->Taux, object.Taux);
    EXPECT_EQ(copy->Montant, object.Montant);
    EXPECT_EQ(copy->Cree, object.Cree);
    EXPECT_EQ(copy->Modifie, object.Modifie);
    EXPECT_EQ(copy->Jour, object.Jour);
    EXPECT_EQ(copy->Heure, object.Heure);
    EXPECT_EQ(copy->Mode, SampleMode::Normal);
    EXPECT_EQ(copy->Modes, object.Modes);
    EXPECT_EQ(copy->Image, object.Image);
    EXPECT_EQ(copy->Data, object.Data);
    EXPECT_EQ(copy->Quantite, 7);
    EXPECT_EQ(copy->Fin, object.Fin);
    EXPECT_EQ(copy->Note, "");
    EXPECT_EQ(copy->Entete.X, -3);
    EXPECT_EQ(copy->Entete.Notes, object.Entete.Notes);
    EXPECT_EQ(copy->Detail->Nom, "d");
    // Asserted, not expected, because the next line indexes the vector.
    ASSERT_EQ(copy->Detail->Enfants.size(), 1u);
    EXPECT_EQ(copy->Detail->Enfants[0]->X, 9);
    ASSERT_EQ(copy->Items.size(), 3u);
    EXPECT_EQ(copy->Items[2]->X, 2);
    EXPECT_EQ(copy->Items[2]->Notes, StringList{"x2"});
    EXPECT_EQ(copy->Lignes, object.Lignes);
}

TEST(PersistentStream, ReadingAnExistingObjectReplacesItsCollection)
{
    SampleObject source;
    source.Items.push_back(std::make_unique<SampleItem>());
    std::string bytes = Properties(source);

    SampleObject target;
    target.Items.push_back(std::make_unique<SampleItem>());
    target.Items.push_back(std::make_unique<SampleItem>());
    ComponentReader reader(bytes);
    // One call reads one property, name and value.
    while (!reader.AtEnd()) {
        ReadProperty(reader, target);
    }
    // One element and not three: the two already in the target are discarded before the stored one
    // is added.
    EXPECT_EQ(target.Items.size(), 1u);
}

TEST(PersistentStream, RefusesValuesThatDoNotFit)
{
    // Each entry is one property whose value its member cannot take. The integer for Entete.X is
    // 4294967296, whose low 32 bits are zero, so plain truncation would quietly store 0. For
    // Petit, 128 is one past the top of int8. Libelle is text, so a path cannot continue through
    // it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown enumerator", std::string("\x04") + "Mode" + "\x07\x05" + "Autre"},
        {"unknown set member", std::string("\x05") + "Modes" + "\x0B\x05" + "Autre" + std::string("\x00", 1)},
        {"integer past int",
         std::string("\x08") + "Entete.X" + std::string("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9)},
        {"integer past int8", std::string("\x05") + "Petit" + std::string("\x03\x80\x00", 3)},
        {"path through a value", std::string("\x0C") + "Libelle.Sous" + std::string("\x06\x00", 2)},
        {"text for a Boolean", std::string("\x05") + "Actif" + std::string("\x06\x00", 2)},
        {"not a JSON document", std::string("\x04") + "Data" + "\x06\x01{"},
        {"string list without list", std::string("\x0E") + "Lignes.Strings" + std::string("\x06\x00", 2)},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps a half-finished read from affecting the next.
        SampleObject object;
        ComponentReader reader(c.bytes);
        EXPECT_THROW(ReadProperty(reader, object), EVortanBinFileException) << c.what;
    }
}

TEST(PersistentStream, BoundsNesting)
{
    // Items whose children nest far deeper than the readers allow end in a clear error.
    std::string bytes = std::string("\x05") + "Items" + "\x0E\x01";
    // Each turn opens a collection and an element inside the previous one and closes neither.
    for (int i = 0; i < 100; ++i) {
        bytes += std::string("\x07") + "Enfants" + "\x0E\x01";
    }
    SampleObject object;
    ComponentReader reader(bytes);
    try {
        ReadProperty(reader, object);
        FAIL();
    } catch (const EVortanBinFileException& e) {
        // The data also ends too early, which raises the same exception type, so the text is what
        // shows that the depth limit stopped the read. It is searched for because the message may
        // carry property names around it.
        EXPECT_NE(std::string(e.what()).find("Objets imbriqués trop profondément"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace ardela::foundation
