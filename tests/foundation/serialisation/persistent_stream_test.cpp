#include "foundation/serialisation/persistent_stream.h"

#include "foundation/descriptors/persistent_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

enum TCouleur { clRouge, clVert, clBleu };
constexpr TCouleur LastMember(TCouleur)
{
    return clBleu;
}
ARDELA_ENUM_INFO(TCouleur, "clRouge", "clVert", "clBleu")

class TPoint : public Persistent {
    ARDELA_PERSISTENT(TPoint, Persistent)
    int X = 0;
    std::string Nom;
    StringList Notes;
};
ARDELA_DEFINE_PERSISTENT(TPoint)
{
    c.Add("X", &TPoint::X);
    c.Add("Nom", &TPoint::Nom);
    c.Add("Notes", &TPoint::Notes);
}

class TFigure : public Persistent {
    ARDELA_PERSISTENT(TFigure, Persistent)
    std::string Titre;
    std::int64_t Grand = 0;
    bool Visible = true;
    double Echelle = 0;
    Money Prix;
    TDateTime Cree;
    TCouleur Couleur = clRouge;
    EnumSet<TCouleur> Palette;
    TSQLRawBlob Image;
    nlohmann::json Data;
    TNullableInteger Rang;
    TNullableUTF8Text Commentaire;
    TPoint Centre;
    Collection<TPoint> Points;
    StringList Lignes;
    int Compteur = 0;
};
ARDELA_DEFINE_PERSISTENT(TFigure)
{
    c.Add("Titre", &TFigure::Titre);
    c.Add("Grand", &TFigure::Grand);
    c.Add("Visible", &TFigure::Visible).Default(true);
    c.Add("Echelle", &TFigure::Echelle);
    c.Add("Prix", &TFigure::Prix);
    c.Add("Cree", &TFigure::Cree);
    c.Add("Couleur", &TFigure::Couleur);
    c.Add("Palette", &TFigure::Palette);
    c.Add("Image", &TFigure::Image);
    c.Add("Data", &TFigure::Data);
    c.Add("Rang", &TFigure::Rang);
    c.Add("Commentaire", &TFigure::Commentaire);
    c.Add("Centre", &TFigure::Centre);
    c.Add("Points", &TFigure::Points);
    c.Add("Lignes", &TFigure::Lignes);
    c.Add("Compteur", &TFigure::Compteur).Stored(false);
}

std::string Properties(const Persistent& object)
{
    std::string bytes;
    ComponentWriter writer(bytes);
    WriteProperties(writer, object);
    return bytes;
}

TEST(ComponentStream, TextTakesTheSmallestForm)
{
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
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ComponentStream, IntegerTakesTheSmallestTag)
{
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
    EXPECT_EQ(ComponentReader(std::string("\x02\x07", 2)).ReadCurrency(), Money::FromUnits(7));
    EXPECT_THROW(ComponentReader(std::string("\x06\x01x", 3)).ReadFloat(), EVortanBinFileException);
    // A wide string whose count is past the end.
    EXPECT_THROW(ComponentReader(std::string("\x12\xFF\xFF\xFF\x0F", 5)).ReadText(), EVortanBinFileException);
    EXPECT_THROW(ComponentReader(std::string("\x14\x01\x00\x00\x00\xFF", 6)).ReadText(),
                 EVortanBinFileException);
}

TEST(PersistentStream, WritesSubObjectsStringListsAndCollectionsTheComponentWay)
{
    TFigure figure;
    figure.Visible = true; // its default: left out
    figure.Centre.X = 2;
    figure.Lignes = {"a"};
    figure.Points.push_back(std::make_unique<TPoint>());
    figure.Points.back()->Nom = "p";
    figure.Compteur = 9; // not stored

    const std::string expected =
        std::string("\x07") + "Couleur" + "\x07\x07" + "clRouge" + // an ordinal without default
        "\x07" + "Palette" + std::string("\x0B\x00", 2) +          // empty set
        "\x08" + "Centre.X" + "\x02\x02" +                         //
        "\x06" + "Points" + "\x0E" + "\x01" + "\x01" + "X" + std::string("\x02\x00", 2) + "\x03" + "Nom" +
        "\x06\x01p" + std::string("\x00\x00", 2) + "\x0E" + "Lignes.Strings" + "\x01" + "\x06\x01" + "a" +
        std::string("\x00", 1);
    // Grand (an integer without default) comes first.
    EXPECT_EQ(Properties(figure), std::string("\x05") + "Grand" + std::string("\x02\x00", 2) + expected);
}

TEST(PersistentStream, RoundTripsEveryKind)
{
    TFigure figure;
    figure.Titre = "Fête d'été";
    figure.Grand = 5'000'000'000;
    figure.Visible = false;
    figure.Echelle = 1.0 / 3;
    figure.Prix = Money::FromRaw(-123456789);
    figure.Cree = TDateTime(46000.25);
    figure.Couleur = clBleu;
    figure.Palette = {clRouge, clBleu};
    figure.Image = {0, 1, 2, 255};
    figure.Data = nlohmann::json{{"a", {1, 2}}};
    figure.Rang = 7;
    figure.Commentaire = "";
    figure.Centre.X = -3;
    figure.Centre.Notes = {"n1", "n2"};
    for (int i = 0; i < 3; ++i) {
        figure.Points.push_back(std::make_unique<TPoint>());
        figure.Points.back()->X = i;
        figure.Points.back()->Notes = {"x" + std::to_string(i)};
    }
    figure.Lignes = {"un", "", "trois"};

    TPersistentList list;
    list.Add("f", std::shared_ptr<TFigure>(&figure, [](TFigure*) {}));
    RegisterClass<TFigure>();
    TPersistentList read;
    read.LoadFromBytes(list.SaveToBytes());
    const auto copy = std::dynamic_pointer_cast<TFigure>(read.GetItemByName("f"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Titre, figure.Titre);
    EXPECT_EQ(copy->Grand, figure.Grand);
    EXPECT_FALSE(copy->Visible);
    EXPECT_EQ(copy->Echelle, figure.Echelle);
    EXPECT_EQ(copy->Prix, figure.Prix);
    EXPECT_EQ(copy->Cree, figure.Cree);
    EXPECT_EQ(copy->Couleur, clBleu);
    EXPECT_EQ(copy->Palette, figure.Palette);
    EXPECT_EQ(copy->Image, figure.Image);
    EXPECT_EQ(copy->Data, figure.Data);
    EXPECT_EQ(copy->Rang, 7);
    EXPECT_EQ(copy->Commentaire, "");
    EXPECT_EQ(copy->Centre.X, -3);
    EXPECT_EQ(copy->Centre.Notes, figure.Centre.Notes);
    ASSERT_EQ(copy->Points.size(), 3u);
    EXPECT_EQ(copy->Points[2]->X, 2);
    EXPECT_EQ(copy->Points[2]->Notes, StringList{"x2"});
    EXPECT_EQ(copy->Lignes, figure.Lignes);
}

TEST(PersistentStream, ReadingAnExistingObjectReplacesItsCollection)
{
    TFigure source;
    source.Points.push_back(std::make_unique<TPoint>());
    std::string bytes = Properties(source);

    TFigure target;
    target.Points.push_back(std::make_unique<TPoint>());
    target.Points.push_back(std::make_unique<TPoint>());
    ComponentReader reader(bytes);
    while (!reader.AtEnd())
        ReadProperty(reader, target);
    EXPECT_EQ(target.Points.size(), 1u);
}

TEST(PersistentStream, RefusesValuesThatDoNotFit)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown enumerator", std::string("\x07") + "Couleur" + "\x07\x04" + "clOr"},
        {"unknown set member",
         std::string("\x07") + "Palette" + "\x0B\x04" + "clOr" + std::string("\x00", 1)},
        {"integer past int",
         std::string("\x08") + "Centre.X" + std::string("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9)},
        {"path through a value", std::string("\x0A") + "Titre.Sous" + "\x06\x00"},
        {"text for a Boolean", std::string("\x07") + "Visible" + "\x06\x00"},
        {"not a JSON document", std::string("\x04") + "Data" + "\x06\x01{"},
        {"string list without list", std::string("\x0E") + "Lignes.Strings" + "\x06\x00"},
    };
    for (const auto& c : cases) {
        TFigure figure;
        ComponentReader reader(c.bytes);
        EXPECT_THROW(ReadProperty(reader, figure), EVortanBinFileException) << c.what;
    }
}

TEST(PersistentStream, BoundsNesting)
{
    // Collections nested far deeper than any class allows still end in a clear error.
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += std::string("\x06") + "Points" + "\x0E\x01";
    TFigure figure;
    ComponentReader reader(bytes);
    EXPECT_THROW(ReadProperty(reader, figure), EVortanBinFileException);
}

} // namespace
} // namespace ardela::foundation
