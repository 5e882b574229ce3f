/*
 * Checks an XML serializer against sample persistent objects, both for the exact bytes it writes
 * and for what it accepts when reading. Most cases fill an object, write it to a stream, string,
 * byte string or file, and read the result into a second object, or feed the reader a small
 * handmade document. Reading updates an existing object instead of building one, so what the
 * object held beforehand matters. The final case registers a mapper that takes over one class.
 */
#include "foundation/serialisation/xml_serializer.h"

#include "foundation/core/date_time.h"
#include "testing/foundation/sample_classes.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <sstream>

namespace ardela::foundation {
namespace {

using testing::SampleBase;
using testing::SampleItem;
using testing::SampleMode;
using testing::SampleObject;

// A class with one property, unrelated to the samples. It serves as the wrong target for a sample
// document and as the class claimed by the mapper at the end.
class TPAAutre : public Persistent {
    ARDELA_PERSISTENT(TPAAutre, Persistent)
    int Code = 0;
};
ARDELA_DEFINE_PERSISTENT(TPAAutre)
{
    // The name given here is the one used in the document, and it need not match the member: the
    // sample's Commentaire, for example, is written as Remarque.
    c.Add("Code", &TPAAutre::Code);
}

// Each value is chosen for what it shows in the expected document: a "<" to escape, an accented
// letter, a number beyond 32 bits, 1250 cents written as 12.5, and a date at midnight written
// without its time.
SampleObject Sample()
{
    SampleObject object;
    object.Code = 7;
    object.Libelle = "a < b";
    object.Commentaire = "F\xC3\xAAte"; // "Fête"
    object.Actif = true;
    object.Petit = -8;
    object.Grand = 5'000'000'000;
    object.Taux = 0.5;
    object.Montant = Money::FromCents(1250);
    object.Cree = EncodeDateTime(2026, 1, 31, 14, 5, 9, 0);
    object.Modifie = EncodeDate(2026, 2, 1);
    object.Jour = EncodeDate(2026, 1, 31);
    object.Heure = EncodeTime(8, 30, 0, 0);
    object.Mode = SampleMode::Normal; // ordinal 0, not the default
    object.Modes = {SampleMode::Normal, SampleMode::Off};
    // The blob and the JSON value are filled in so that their absence from the document means they
    // were skipped, not that they were empty.
    object.Image = {1, 2};
    object.Data = nlohmann::json{{"a", 1}};
    object.Entete.X = 1;
    object.Entete.Nom = "e";
    object.Detail->Nom = "d";
    object.Lignes = {"l1", "l2"};
    for (const char* name : {"x", "y"}) {
        object.Items.push_back(std::make_unique<SampleItem>());
        object.Items.back()->Nom = name;
    }
    return object;
}

// The document, as bytes.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
    "<SampleObject Libelle=\"a &lt; b\" Actif=\"-1\" Petit=\"-8\" Grand=\"5000000000\" Taux=\"0.5\" "
    "Montant=\"12.5\" Cree=\"31/01/2026 14:05:09\" Modifie=\"01/02/2026\" Jour=\"31/01/2026\" "
    "Heure=\"08:30:00\" Mode=\"Normal\" Modes=\"[Normal,Off]\" Code=\"7\">\r\n"
    "  <Remarque>F\xC3\xAAte</Remarque>\r\n"
    "  <Entete X=\"1\" Nom=\"e\">\r\n"
    "    <Notes></Notes>\r\n"
    "    <Enfants/>\r\n"
    "  </Entete>\r\n"
    "  <Detail X=\"0\" Nom=\"d\">\r\n"
    "    <Notes></Notes>\r\n"
    "    <Enfants/>\r\n"
    "  </Detail>\r\n"
    "  <Lignes>l1\r\nl2\r\n</Lignes>\r\n"
    "  <Items>\r\n"
    "    <Item X=\"0\" Nom=\"x\">\r\n"
    "      <Notes></Notes>\r\n"
    "      <Enfants/>\r\n"
    "    </Item>\r\n"
    "    <Item X=\"0\" Nom=\"y\">\r\n"
    "      <Notes></Notes>\r\n"
    "      <Enfants/>\r\n"
    "    </Item>\r\n"
    "  </Items>\r\n"
    "</SampleObject>\r\n";

// Wraps attributes and children in a sample root, so that a case gives just the part it tests.
// Properties not mentioned keep the value they have in the object being read.
std::string Document(std::string_view rootAttributes, std::string_view children = {})
{
    return "<?xml version=\"1.0\"?><SampleObject " + std::string(rootAttributes) + ">" +
           std::string(children) + "</SampleObject>";
}

TEST(XmlSerializer, WritesTheDocument)
{
    std::ostringstream out;
    TXmlSerializer::WriteToStream(Sample(), out);
    // Compares whole texts, so the order of the attributes, the indentation and the CR LF line
    // ends are all part of what is fixed here.
    EXPECT_EQ(out.str(), kDocument);
}

TEST(XmlSerializer, TextFormTurnsEveryUtf8ByteIntoOneCharacter)
{
    const std::string text = TXmlSerializer::WriteToString(Sample());
    // ê (C3 AA) becomes the two characters U+00C3 U+00AA, themselves UTF-8 inside.
    std::string expected = kDocument;
    // The five bytes replaced are F, C3, AA, t and e. C3 becomes U+00C3, encoded as C3 83, and AA
    // becomes U+00AA, encoded as C2 AA. Nothing else in the document is outside ASCII, so nothing
    // else changes.
    expected.replace(expected.find("F\xC3\xAAte"), 5, "F\xC3\x83\xC2\xAAte");
    EXPECT_EQ(text, expected);

    SampleObject read;
    // Reading from a string undoes that widening. A document held as plain bytes goes through
    // ReadFromBytes instead.
    TXmlSerializer::ReadFromString(read, text);
    EXPECT_EQ(read.Commentaire, "F\xC3\xAAte");
}

TEST(XmlSerializer, RoundTripsThroughAFile)
{
    const testing::TempFolder folder;
    const std::string fileName = (folder.path() / "action.xml").string();
    const SampleObject written = Sample();
    TXmlSerializer::WriteToFile(written, fileName);
    SampleObject read;
    TXmlSerializer::ReadFromFile(read, fileName);
    EXPECT_EQ(read.Code, 7);
    EXPECT_EQ(read.Libelle, "a < b");
    EXPECT_EQ(read.Commentaire, written.Commentaire);
    EXPECT_TRUE(read.Actif);
    EXPECT_EQ(read.Petit, -8);
    EXPECT_EQ(read.Grand, 5'000'000'000);
    EXPECT_EQ(read.Taux, 0.5);
    EXPECT_EQ(read.Montant, written.Montant);
    EXPECT_EQ(read.Cree, written.Cree);
    EXPECT_EQ(read.Modifie, written.Modifie);
    EXPECT_EQ(read.Jour, written.Jour);
    EXPECT_EQ(read.Heure, written.Heure);
    EXPECT_EQ(read.Mode, SampleMode::Normal);
    EXPECT_EQ(read.Modes, written.Modes);
    EXPECT_EQ(read.Entete.X, 1);
    EXPECT_EQ(read.Entete.Nom, "e");
    EXPECT_EQ(read.Detail->Nom, "d");
    EXPECT_EQ(read.Lignes, written.Lignes);
    // Stops the test on a wrong count, since the next line indexes the second item.
    ASSERT_EQ(read.Items.size(), 2u);
    EXPECT_EQ(read.Items[1]->Nom, "y");
    // Blobs and JSON documents are never written.
    EXPECT_TRUE(read.Image.empty());
    EXPECT_TRUE(read.Data.is_null());
    EXPECT_THROW(TXmlSerializer::ReadFromFile(read, (folder.path() / "absent.xml").string()), EXmlSerializer);
}

TEST(XmlSerializer, ReadingKeepsWhatTheDocumentLeavesOutAndAppendsItems)
{
    SampleObject written = Sample();
    written.Detail.reset(); // the document has no Detail
    SampleObject read;
    read.Nombre = 5; // the document has no Nombre: its default was not written
    // One item is already present and the document brings two, hence three afterwards. Reading
    // twice into the same object would therefore duplicate its items.
    read.Items.push_back(std::make_unique<SampleItem>());
    read.Detail->Nom = "inchangé";
    TXmlSerializer::ReadFromString(read, TXmlSerializer::WriteToString(written));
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
        // The message names the class of the object being filled, not the one found at the root of
        // the document.
        EXPECT_STREQ(e.what(), "Impossible de charger l'objet TPAAutre");
    }
    SampleObject object;
    EXPECT_NO_THROW(TXmlSerializer::ReadFromString(object, "<sampleobject Code=\"3\"/>")); // case ignored
    EXPECT_EQ(object.Code, 3);
}

TEST(XmlSerializer, ReadsValueTextsLeniently)
{
    // A flag is true for "TRUE" and for a number other than zero, and false for other words such
    // as "oui". Integer text that does not parse, even empty, gives -1. For a floating-point value
    // it gives 0, and a decimal comma counts as such text.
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
        SampleObject object;
        // Starts from 99 so that an expected 0 must come from the reading and not from an
        // untouched member.
        object.Taux = 99;
        TXmlSerializer::ReadFromString(object, Document(c.attributes));
        EXPECT_EQ(object.Actif, c.actif) << c.attributes;
        EXPECT_EQ(object.Code, c.code) << c.attributes;
        EXPECT_EQ(object.Taux, c.taux) << c.attributes;
    }
    SampleObject object;
    TXmlSerializer::ReadFromString(object, Document("Modes=\"Strict, OFF\" Mode=\"OFF\""));
    // Sets are written as "[Normal,Off]", but they are also read without brackets, with spaces
    // after the commas and in any case.
    EXPECT_EQ(object.Modes, (EnumSet<SampleMode>{SampleMode::Strict, SampleMode::Off}));
    EXPECT_EQ(object.Mode, SampleMode::Off);
}

TEST(XmlSerializer, APropertyThatCannotBeReadNamesItself)
{
    // Leniency has its bounds: text that is no number falls back to -1, while a number too large
    // for the property is an error, as is an unknown name in an enumeration or a set. The message
    // gives the class, the property and the faulty text.
    const struct {
        std::string document;
        const char* message;
    } cases[] = {
        {Document("Modes=\"[Normal,Autre]\""),
         "SampleObject.Modes : \"Elément de propriété incorrect : Autre\""},
        {Document("Mode=\"Autre\""), "SampleObject.Mode : \"Elément de propriété incorrect : Autre\""},
        {Document("Code=\"99999999999\""), "SampleObject.Code : \"Valeur hors limites : 99999999999\""},
    };
    for (const auto& c : cases) {
        SampleObject object;
        try {
            TXmlSerializer::ReadFromString(object, c.document);
            ADD_FAILURE() << c.document;
        } catch (const EXmlSerializer& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    SampleObject object;
    EXPECT_THROW(TXmlSerializer::ReadFromString(object, Document("Cree=\"hier\"")), EXmlSerializer);
}

TEST(XmlSerializer, RefusesMalformedDocumentsAndDtds)
{
    // The first three are an empty text, a tag left open and a closing tag of another name. The
    // last two carry a DTD, one with an internal entity and one pointing to an external file, and
    // the presence of the DTD is enough for a refusal.
    const char* documents[] = {
        "",
        "<SampleObject",
        "<SampleObject></Autre>",
        "<!DOCTYPE SampleObject [<!ENTITY x \"boom\">]><SampleObject Libelle=\"&x;\"/>",
        "<!DOCTYPE SampleObject SYSTEM \"file:///etc/passwd\"><SampleObject/>",
    };
    for (const char* document : documents) {
        SampleObject object;
        EXPECT_THROW(TXmlSerializer::ReadFromString(object, document), EXmlSerializer) << document;
    }
    // Without a DTD an unknown entity stays as it is written.
    SampleObject object;
    TXmlSerializer::ReadFromString(object, "<SampleObject Libelle=\"&x; &amp; &apos;\"/>");
    EXPECT_EQ(object.Libelle, "&x; & '");
}

TEST(XmlSerializer, EncodesTheFiveCharactersAndKeepsLineBreaks)
{
    SampleObject object;
    // Holds the five characters that need an entity, then a carriage return, a line feed and a
    // tab. These three are written raw in the attribute, where a conforming XML parser would turn
    // them into spaces, so this reader has to leave them alone.
    object.Libelle = "\"&'<>\r\n\t";
    object.Commentaire = "<b>";
    // A line with one space and an empty line: both must come back as separate entries, though
    // their text in the document is nothing but white space.
    object.Lignes = {" ", ""};
    const std::string bytes = TXmlSerializer::WriteToBytes(object);
    EXPECT_NE(bytes.find("Libelle=\"&quot;&amp;&apos;&lt;&gt;\r\n\t\""), std::string::npos);
    EXPECT_NE(bytes.find("<Remarque>&lt;b&gt;</Remarque>"), std::string::npos);
    SampleObject read;
    TXmlSerializer::ReadFromBytes(read, bytes);
    EXPECT_EQ(read.Libelle, object.Libelle);
    EXPECT_EQ(read.Commentaire, "<b>");
    EXPECT_EQ(read.Lignes, object.Lignes);

    // Text made only of spaces is easily dropped by an XML parser. The object read still holds
    // "<b>" from before, so a skipped text would be noticed.
    object.Commentaire = "  ";
    TXmlSerializer::ReadFromBytes(read, TXmlSerializer::WriteToBytes(object));
    EXPECT_EQ(read.Commentaire, "  ");
}

// Items inside items, and texts cut where a document's node would keep them.
TEST(XmlSerializer, WritesNestedItemsAndTextsUpToTheirFirstNul)
{
    SampleObject object;
    // The length 3 keeps the NUL and the letter after it in the string; the document must then
    // stop at "a".
    object.Libelle = std::string("a\0b", 3);
    object.Items.push_back(std::make_unique<SampleItem>());
    object.Items.back()->Nom = "x";
    object.Items.back()->Enfants.push_back(std::make_unique<SampleItem>());
    object.Items.back()->Enfants.back()->Nom = "z";
    object.Items.back()->Enfants.back()->Notes = {"n"};
    const std::string bytes = TXmlSerializer::WriteToBytes(object);
    EXPECT_NE(bytes.find(" Libelle=\"a\" "), std::string::npos) << bytes;
    // Indentation grows by two spaces per level, down to the item nested in another. An empty list
    // of items is a self-closed tag, while an empty list of strings keeps an opening and a closing
    // tag.
    EXPECT_NE(bytes.find("  <Items>\r\n"
                         "    <Item X=\"0\" Nom=\"x\">\r\n"
                         "      <Notes></Notes>\r\n"
                         "      <Enfants>\r\n"
                         "        <Item X=\"0\" Nom=\"z\">\r\n"
                         "          <Notes>n\r\n</Notes>\r\n"
                         "          <Enfants/>\r\n"
                         "        </Item>\r\n"
                         "      </Enfants>\r\n"
                         "    </Item>\r\n"
                         "  </Items>\r\n"),
              std::string::npos)
        << bytes;
    SampleObject read;
    TXmlSerializer::ReadFromBytes(read, bytes);
    ASSERT_EQ(read.Items.size(), 1u);
    ASSERT_EQ(read.Items[0]->Enfants.size(), 1u);
    EXPECT_EQ(read.Items[0]->Enfants[0]->Notes, (StringList{"n"}));
}

class TXmlMapperCode : public TXmlMapper {
public:
    using TXmlMapper::TXmlMapper;
    // Compares the addresses of the class descriptors, so it accepts exactly this class and would
    // not accept one derived from it.
    static bool ValidObject(const Persistent& object)
    {
        return &object.ClassType() == &TPAAutre::StaticClass();
    }
    // Writes its own attribute and nothing else, so the absence of Code in the output shows that
    // the default writing did not run as well.
    void SaveToXml(const Persistent&, pugi::xml_node element) override
    {
        element.append_attribute("Special") = "1";
    }
};

TEST(XmlSerializer, ALaterMapperTakesPrecedenceForItsObjects)
{
    // The mapper is registered for the whole process, as the static calls below find it without
    // being handed one. Nothing here removes it, so code that later writes this class in the same
    // run gets the special form too.
    TXmlSerializer::RegisterMapper<TXmlMapperCode>();
    EXPECT_NE(TXmlSerializer::WriteToBytes(TPAAutre()).find("<TPAAutre Special=\"1\"/>"), std::string::npos);
    // An object the new mapper does not claim is still written in the ordinary way.
    EXPECT_NE(TXmlSerializer::WriteToBytes(SampleBase()).find("<SampleBase Code=\"0\"/>"), std::string::npos);
}

} // namespace
} // namespace ardela::foundation
