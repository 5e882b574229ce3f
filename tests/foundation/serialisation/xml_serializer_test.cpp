#include "foundation/serialisation/xml_serializer.h"

#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <sstream>

namespace ardela::foundation {
namespace {

enum TModeXml { mxNormal, mxStrict, mxOff };
constexpr TModeXml LastMember(TModeXml)
{
    return mxOff;
}
ARDELA_ENUM_INFO(TModeXml, "mxNormal", "mxStrict", "mxOff")

class TPAItem : public Persistent {
    ARDELA_PERSISTENT(TPAItem, Persistent)
    std::string Nom;
};
ARDELA_DEFINE_PERSISTENT(TPAItem)
{
    c.XmlRoot("Item");
    c.Add("Nom", &TPAItem::Nom);
}

class TPABase : public Persistent {
    ARDELA_PERSISTENT(TPABase, Persistent)
    int Code = 0;
};
ARDELA_DEFINE_PERSISTENT(TPABase)
{
    c.Add("Code", &TPABase::Code);
}

class TPATest : public TPABase {
    ARDELA_PERSISTENT(TPATest, TPABase)
    std::string Libelle;
    bool Actif = false;
    int Nombre = 0;
    double Taux = 0;
    Money Montant;
    TDateTime Debut;
    TDateTime Quand;
    TDateTime Minuit;
    TModeXml Mode = mxNormal;
    EnumSet<TModeXml> Modes;
    std::string Note;
    StringList Lignes;
    std::unique_ptr<TPAItem> Detail;
    Collection<TPAItem> Items;
    TSQLRawBlob Image;
    nlohmann::json Data;
};
ARDELA_DEFINE_PERSISTENT(TPATest)
{
    c.Add("Libelle", &TPATest::Libelle);
    c.Add("Actif", &TPATest::Actif);
    c.Add("Nombre", &TPATest::Nombre).Default(0);
    c.Add("Taux", &TPATest::Taux);
    c.Add("Montant", &TPATest::Montant);
    c.Add("Debut", &TPATest::Debut).AsDate();
    c.Add("Quand", &TPATest::Quand);
    c.Add("Minuit", &TPATest::Minuit);
    c.Add("Mode", &TPATest::Mode);
    c.Add("Modes", &TPATest::Modes);
    c.Add("Note", &TPATest::Note).XmlElement("Remarque");
    c.Add("Lignes", &TPATest::Lignes);
    c.Add("Detail", &TPATest::Detail);
    c.Add("Items", &TPATest::Items);
    c.Add("Image", &TPATest::Image);
    c.Add("Data", &TPATest::Data);
}

class TPAAutre : public Persistent {
    ARDELA_PERSISTENT(TPAAutre, Persistent)
    int Code = 0;
};
ARDELA_DEFINE_PERSISTENT(TPAAutre)
{
    c.Add("Code", &TPAAutre::Code);
}

TPATest Sample()
{
    TPATest object;
    object.Code = 7;
    object.Libelle = "a < b";
    object.Actif = true;
    object.Taux = 0.5;
    object.Montant = Money::FromCents(1250);
    object.Debut = EncodeDate(2026, 1, 31);
    object.Quand = EncodeDateTime(2026, 1, 31, 14, 5, 9, 0);
    object.Minuit = EncodeDate(2026, 2, 1);
    object.Mode = mxStrict;
    object.Modes = {mxNormal, mxOff};
    object.Note = "F\xC3\xAAte"; // "Fête"
    object.Lignes = {"l1", "l2"};
    object.Image = {1, 2};
    object.Data = nlohmann::json{{"a", 1}};
    for (const char* name : {"x", "y"}) {
        object.Items.push_back(std::make_unique<TPAItem>());
        object.Items.back()->Nom = name;
    }
    return object;
}

// The document, as bytes.
const std::string kDocument = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                              "<TPATest Libelle=\"a &lt; b\" Actif=\"-1\" Taux=\"0.5\" Montant=\"12.5\" "
                              "Debut=\"31/01/2026\" Quand=\"31/01/2026 14:05:09\" Minuit=\"01/02/2026\" "
                              "Mode=\"mxStrict\" Modes=\"[mxNormal,mxOff]\" Code=\"7\">\r\n"
                              "  <Remarque>F\xC3\xAAte</Remarque>\r\n"
                              "  <Lignes>l1\r\nl2\r\n</Lignes>\r\n"
                              "  <Items>\r\n"
                              "    <Item Nom=\"x\"/>\r\n"
                              "    <Item Nom=\"y\"/>\r\n"
                              "  </Items>\r\n"
                              "</TPATest>\r\n";

std::string Document(std::string_view rootAttributes, std::string_view children = {})
{
    return "<?xml version=\"1.0\"?><TPATest " + std::string(rootAttributes) + ">" + std::string(children) +
           "</TPATest>";
}

TEST(XmlSerializer, WritesTheDocument)
{
    std::ostringstream out;
    TXmlSerializer::WriteToStream(Sample(), out);
    EXPECT_EQ(out.str(), kDocument);
}

TEST(XmlSerializer, TextFormTurnsEveryUtf8ByteIntoOneCharacter)
{
    const std::string text = TXmlSerializer::WriteToString(Sample());
    // ê (C3 AA) becomes the two characters U+00C3 U+00AA, themselves UTF-8 inside.
    std::string expected = kDocument;
    expected.replace(expected.find("F\xC3\xAAte"), 5, "F\xC3\x83\xC2\xAAte");
    EXPECT_EQ(text, expected);

    TPATest read;
    TXmlSerializer::ReadFromString(read, text);
    EXPECT_EQ(read.Note, "F\xC3\xAAte");
}

TEST(XmlSerializer, RoundTripsThroughAFile)
{
    const testing::TempFolder folder;
    const std::string fileName = (folder.path() / "action.xml").string();
    const TPATest written = Sample();
    TXmlSerializer::WriteToFile(written, fileName);
    TPATest read;
    TXmlSerializer::ReadFromFile(read, fileName);
    EXPECT_EQ(read.Code, 7);
    EXPECT_EQ(read.Libelle, "a < b");
    EXPECT_TRUE(read.Actif);
    EXPECT_EQ(read.Taux, 0.5);
    EXPECT_EQ(read.Montant, written.Montant);
    EXPECT_EQ(read.Debut, written.Debut);
    EXPECT_EQ(read.Quand, written.Quand);
    EXPECT_EQ(read.Minuit, written.Minuit);
    EXPECT_EQ(read.Mode, mxStrict);
    EXPECT_EQ(read.Modes, written.Modes);
    EXPECT_EQ(read.Lignes, written.Lignes);
    ASSERT_EQ(read.Items.size(), 2u);
    EXPECT_EQ(read.Items[1]->Nom, "y");
    // Blobs and JSON documents are never written.
    EXPECT_TRUE(read.Image.empty());
    EXPECT_TRUE(read.Data.is_null());
    EXPECT_THROW(TXmlSerializer::ReadFromFile(read, (folder.path() / "absent.xml").string()), EXmlSerializer);
}

TEST(XmlSerializer, ReadingKeepsWhatTheDocumentLeavesOutAndAppendsItems)
{
    TPATest read;
    read.Nombre = 5; // the document has no Nombre: its default was not written
    read.Items.push_back(std::make_unique<TPAItem>());
    read.Detail = std::make_unique<TPAItem>();
    read.Detail->Nom = "inchangé";
    TXmlSerializer::ReadFromString(read, TXmlSerializer::WriteToString(Sample()));
    EXPECT_EQ(read.Nombre, 5);
    EXPECT_EQ(read.Items.size(), 3u);
    EXPECT_EQ(read.Detail->Nom, "inchangé");
}

TEST(XmlSerializer, RootOfAnotherClassIsRefused)
{
    TPAAutre other;
    try {
        TXmlSerializer::ReadFromString(other, TXmlSerializer::WriteToString(Sample()));
        FAIL();
    } catch (const EXmlSerializer& e) {
        EXPECT_STREQ(e.what(), "Impossible de charger l'objet TPAAutre");
    }
    TPATest object;
    EXPECT_NO_THROW(TXmlSerializer::ReadFromString(object, "<tpatest Code=\"3\"/>")); // case ignored
    EXPECT_EQ(object.Code, 3);
}

TEST(XmlSerializer, ReadsValueTextsLeniently)
{
    const struct {
        const char* attributes;
        bool actif;
        int code;
        double taux;
    } cases[] = {
        {"Actif=\"0\" Code=\"12\" Taux=\"1.25\"", false, 12, 1.25},
        {"Actif=\"TRUE\" Code=\"abc\" Taux=\"abc\"", true, -1, 0},
        {"Actif=\"false\" Code=\"-4\" Taux=\"1,5\"", false, -4, 0},
        {"Actif=\"2\" Code=\"\" Taux=\"1E3\"", true, -1, 1000},
        {"Actif=\"oui\" Code=\"7\" Taux=\"0\"", false, 7, 0},
    };
    for (const auto& c : cases) {
        TPATest object;
        object.Taux = 99;
        TXmlSerializer::ReadFromString(object, Document(c.attributes));
        EXPECT_EQ(object.Actif, c.actif) << c.attributes;
        EXPECT_EQ(object.Code, c.code) << c.attributes;
        EXPECT_EQ(object.Taux, c.taux) << c.attributes;
    }
    TPATest object;
    TXmlSerializer::ReadFromString(object, Document("Modes=\"mxStrict, MXOFF\" Mode=\"MXOFF\""));
    EXPECT_EQ(object.Modes, (EnumSet<TModeXml>{mxStrict, mxOff}));
    EXPECT_EQ(object.Mode, mxOff);
}

TEST(XmlSerializer, APropertyThatCannotBeReadNamesItself)
{
    const struct {
        std::string document;
        const char* message;
    } cases[] = {
        {Document("Modes=\"[mxNormal,mxAutre]\""),
         "TPATest.Modes : \"Elément de propriété incorrect : mxAutre\""},
        {Document("Mode=\"mxAutre\""), "TPATest.Mode : \"Elément de propriété incorrect : mxAutre\""},
        {Document("Code=\"99999999999\""), "TPATest.Code : \"Valeur hors limites : 99999999999\""},
    };
    for (const auto& c : cases) {
        TPATest object;
        try {
            TXmlSerializer::ReadFromString(object, c.document);
            ADD_FAILURE() << c.document;
        } catch (const EXmlSerializer& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    TPATest object;
    EXPECT_THROW(TXmlSerializer::ReadFromString(object, Document("Quand=\"hier\"")), EXmlSerializer);
}

TEST(XmlSerializer, RefusesMalformedDocumentsAndDtds)
{
    const char* documents[] = {
        "",
        "<TPATest",
        "<TPATest></Autre>",
        "<!DOCTYPE TPATest [<!ENTITY x \"boom\">]><TPATest Libelle=\"&x;\"/>",
        "<!DOCTYPE TPATest SYSTEM \"file:///etc/passwd\"><TPATest/>",
    };
    for (const char* document : documents) {
        TPATest object;
        EXPECT_THROW(TXmlSerializer::ReadFromString(object, document), EXmlSerializer) << document;
    }
    // Without a DTD an unknown entity stays as it is written.
    TPATest object;
    TXmlSerializer::ReadFromString(object, "<TPATest Libelle=\"&x; &amp; &apos;\"/>");
    EXPECT_EQ(object.Libelle, "&x; & '");
}

TEST(XmlSerializer, EncodesTheFiveCharactersAndKeepsLineBreaks)
{
    TPATest object;
    object.Libelle = "\"&'<>\r\n\t";
    object.Note = "<b>";
    object.Lignes = {" ", ""};
    const std::string bytes = TXmlSerializer::WriteToBytes(object);
    EXPECT_NE(bytes.find("Libelle=\"&quot;&amp;&apos;&lt;&gt;\r\n\t\""), std::string::npos);
    EXPECT_NE(bytes.find("<Remarque>&lt;b&gt;</Remarque>"), std::string::npos);
    TPATest read;
    TXmlSerializer::ReadFromBytes(read, bytes);
    EXPECT_EQ(read.Libelle, object.Libelle);
    EXPECT_EQ(read.Note, "<b>");
    EXPECT_EQ(read.Lignes, object.Lignes);

    object.Note = "  ";
    TXmlSerializer::ReadFromBytes(read, TXmlSerializer::WriteToBytes(object));
    EXPECT_EQ(read.Note, "  ");
}

class TXmlMapperCode : public TXmlMapper {
public:
    using TXmlMapper::TXmlMapper;
    static bool ValidObject(const Persistent& object)
    {
        return &object.ClassType() == &TPAAutre::StaticClass();
    }
    void SaveToXml(const Persistent&, pugi::xml_node element) override
    {
        element.append_attribute("Special") = "1";
    }
};

TEST(XmlSerializer, ALaterMapperTakesPrecedenceForItsObjects)
{
    TXmlSerializer::RegisterMapper<TXmlMapperCode>();
    EXPECT_NE(TXmlSerializer::WriteToBytes(TPAAutre()).find("<TPAAutre Special=\"1\"/>"), std::string::npos);
    EXPECT_NE(TXmlSerializer::WriteToBytes(TPABase()).find("<TPABase Code=\"0\"/>"), std::string::npos);
}

} // namespace
} // namespace ardela::foundation
