/*
 * Checks the container format byte for byte, from writing and reading to refusing bad input. A
 * file is a magic, a header block and an items block; a block is a length, a compression flag and
 * data. The expected bytes are assembled by hand from Hex and plain text, so a matching mistake in
 * writer and reader cannot hide. Both the base container and the exchange file derived from this
 * layout are covered, each with its own magic. The last tests turn to TPersistentList, which holds
 * the named items and decides what is built, filled or dropped.
 */
#include "foundation/messages/exception_trace.h"
#include "foundation/serialisation/ardela_bin_file.h"
#include "foundation/serialisation/bin_stream_io.h"
#include "foundation/text/zlib_codec.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ardela::foundation {
namespace {

// Bytes written out by hand: "56 00 4F" and so on.
std::string Hex(std::string_view hex)
{
    std::string bytes;
    std::istringstream in{std::string(hex)};
    // Splits on spaces, so the pairs must be separated: "4F 00" gives two bytes, whereas "4F00"
    // would be read as one number and cut down to one byte.
    for (std::string pair; in >> pair;) {
        bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
    return bytes;
}

class TTestLigne : public Persistent {
    ARDELA_PERSISTENT(TTestLigne, Persistent)
    std::string Libelle;
    Money Montant;
    int Quantite = 0;
    bool Actif = false;
    double Taux = 0;
};
ARDELA_DEFINE_PERSISTENT(TTestLigne)
{
    // The order of these calls is the order in the stream, and kExchangeFile relies on it.
    c.Add("Libelle", &TTestLigne::Libelle);
    c.Add("Montant", &TTestLigne::Montant);
    c.Add("Quantite", &TTestLigne::Quantite);
    c.Add("Actif", &TTestLigne::Actif);
    c.Add("Taux", &TTestLigne::Taux);
}

// A class that no file may build: it is never registered.
class TNonEnregistre : public Persistent {
    ARDELA_PERSISTENT(TNonEnregistre, Persistent)
    std::string Texte;
};
ARDELA_DEFINE_PERSISTENT(TNonEnregistre)
{
    c.Add("Texte", &TNonEnregistre::Texte);
}

// A block: its length, its flag, its data.
std::string Block(std::string_view data, char flag = 0)
{
    // The length is little-endian and counts the data as stored, after compression if the flag is
    // 1. The five bytes of length and flag are not included: 24 plain bytes start with 18 00 00 00
    // 00.
    const auto n = static_cast<std::uint32_t>(data.size());
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24), flag} +
           std::string(data);
}

// Thirteen UTF-16 characters without length or end mark, hence 26 bytes; later tests count offsets
// from there. These constants are built in order of definition, so the pieces must stand above the
// strings that join them.
const std::string kVortanMagic =
    Hex("56 00 4F 00 52 00 54 00 41 00 4E 00 42 00 49 00 4E 00 46 00 49 00 4C 00 45 00");
const std::string kArDeLaMagic =
    Hex("41 00 52 00 44 00 45 00 4C 00 41 00 42 00 49 00 4E 00 46 00 49 00 4C 00 45 00");
// Six bytes of data: the four-character signature, then 01 to open the list and 00 to end it.
const std::string kEmptyItems = Hex("06 00 00 00 00") + "TPF0" + Hex("01 00");

// The base container with an empty header and no item.
const std::string kEmptyContainer =
    kVortanMagic + Hex("18 00 00 00 00") + Hex("06 14") + "TVortanBinFileHeader" + Hex("02 00") + kEmptyItems;

// An exchange file: title "Lot", one item "multiligne".
const std::string kExchangeFile =
    kArDeLaMagic +
    // header block: 59 bytes, plain
    Hex("3B 00 00 00 00") + Hex("06 14") + "TArDeLaBinFileHeader" + Hex("02 23") + //
    Hex("05") + "Title" + Hex("06 03") + "Lot" +                                   //
    Hex("08") + "DataType" + Hex("07 0D") + "abfMultiligne" +                      //
    // items block: 99 bytes, plain
    Hex("63 00 00 00 00") + "TPF0" + Hex("01") +                   //
    Hex("06 0A") + "multiligne" +                                  // entry name
    Hex("06 0A") + "TTestLigne" + Hex("02 43") +                   // class name, 67 bytes of properties
    Hex("07") + "Libelle" + Hex("06 05") + "Loyer" +               //
    Hex("07") + "Montant" + Hex("10 48 E8 01 00 00 00 00 00") +    // 12.5 as 125000 ten-thousandths
    Hex("08") + "Quantite" + Hex("03 2C 01") +                     // 300 as vaInt16
    Hex("05") + "Actif" + Hex("09") +                              // vaTrue
    Hex("04") + "Taux" + Hex("05 00 00 00 00 00 00 00 80 FE 3F") + // 0.5 as an extended
    Hex("00");

class BinFileTest : public ::testing::Test {
protected:
    // Runs before each test, so registering the same class again has to be harmless. Without it, a
    // list that starts empty would drop the TTestLigne entries.
    void SetUp() override { RegisterClass<TTestLigne>(); }

    template <typename File>
    static std::string Save(File& file)
    {
        std::ostringstream out;
        file.SaveToStream(out);
        return out.str();
    }
    template <typename File>
    static void Load(File& file, const std::string& bytes, bool onlyHeader = false)
    {
        std::istringstream in(bytes);
        file.LoadFromStream(in, onlyHeader);
    }
    static std::shared_ptr<TTestLigne> Ligne()
    {
        // These values match the item spelled out in kExchangeFile and have to change together
        // with it. For example, 1250 cents are 12.5, stored there as 125000.
        auto ligne = std::make_shared<TTestLigne>();
        ligne->Libelle = "Loyer";
        ligne->Montant = Money::FromCents(1250);
        ligne->Quantite = 300;
        ligne->Actif = true;
        ligne->Taux = 0.5;
        return ligne;
    }
};

TEST_F(BinFileTest, WritesTheLayoutByteForByte)
{
    TVortanBinFile empty;
    EXPECT_EQ(Save(empty), kEmptyContainer);

    TArDeLaBinFile exchange;
    // The test sets no DataType, yet the expected bytes contain one. Description stays empty and
    // is left out.
    exchange.Header()->Title = "Lot";
    exchange.SetItems("multiligne", Ligne());
    EXPECT_EQ(Save(exchange), kExchangeFile);
}

TEST_F(BinFileTest, ReadsTheLayout)
{
    TArDeLaBinFile exchange;
    Load(exchange, kExchangeFile);
    ASSERT_NE(exchange.Header(), nullptr);
    EXPECT_EQ(exchange.Header()->Title, "Lot");
    EXPECT_EQ(exchange.Header()->Description, "");
    EXPECT_EQ(exchange.Header()->DataType, TArDeLaBinFileDataType::abfMultiligne);
    // The item was stored as "multiligne", so the lookup ignores case.
    const auto ligne = std::dynamic_pointer_cast<TTestLigne>(exchange.GetItems("MULTILIGNE"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->Libelle, "Loyer");
    EXPECT_EQ(ligne->Montant, Money::FromCents(1250));
    EXPECT_EQ(ligne->Quantite, 300);
    EXPECT_TRUE(ligne->Actif);
    // Exact comparison works because 0.5 has an exact binary form in both the extended and the
    // double format.
    EXPECT_EQ(ligne->Taux, 0.5);
}

TEST_F(BinFileTest, CompressesBlocksFrom128Bytes)
{
    // The encoded header is 32 bytes plus the title: 95 characters make 127 bytes.
    for (const std::size_t titleLength : {95u, 96u}) {
        // The two titles fall on either side of the threshold: 127 encoded bytes stay plain and
        // 128 are compressed.
        TVortanBinFile file;
        file.Header().Title = std::string(titleLength, 'a');
        const std::string bytes = Save(file);
        const std::string plain = Hex("06 14") + "TVortanBinFileHeader" + Hex("02") +
                                  static_cast<char>(8 + titleLength) + Hex("05") + "Title" + Hex("06") +
                                  static_cast<char>(titleLength) + std::string(titleLength, 'a');
        // Guards the hand-built form: 22 bytes of class name, 2 of property length, 6 for "Title"
        // and 2 ahead of its text make 32. The property length is 8 plus the title, at most 104,
        // so it fits the one-byte integer.
        ASSERT_EQ(plain.size(), 32 + titleLength);
        // The length field follows the 26-byte magic and the flag comes four bytes later. Reading
        // the low byte is enough, as both stored lengths are below 256; the cast avoids a negative
        // value where char is signed.
        const auto length = static_cast<std::uint8_t>(bytes[26]);
        const char flag = bytes[30];
        if (plain.size() < 128) {
            EXPECT_EQ(length, 127);
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(bytes.substr(31, length), plain);
        } else {
            EXPECT_EQ(flag, 1);
            // The stored length is that of the compressed data, not of the plain header.
            EXPECT_EQ(length, ZlibCompress(plain).size());
            EXPECT_EQ(ZlibInflate(bytes.substr(31, length), 1000), plain);
            EXPECT_EQ(static_cast<unsigned char>(bytes[31]), 0x78); // zlib header, 15-bit window
        }
        TVortanBinFile read;
        Load(read, bytes);
        EXPECT_EQ(read.Header().Title, file.Header().Title);
    }
}

TEST_F(BinFileTest, RoundTripsThroughAFile)
{
    const testing::TempFolder folder;
    const std::string fileName = (folder.path() / "lot.ardelabf").string();
    TArDeLaBinFile written;
    written.Header()->Title = "Écritures de mai";
    written.Header()->Identity = "42";
    auto big = Ligne();
    big->Libelle = std::string(400, 'x'); // compressed items block
    written.SetItems("multiligne", big);
    written.SaveToFile(fileName);

    TArDeLaBinFile read;
    read.LoadFromFile(fileName);
    EXPECT_EQ(read.Header()->Title, "Écritures de mai");
    EXPECT_EQ(read.Header()->Identity, "42");
    EXPECT_EQ(std::dynamic_pointer_cast<TTestLigne>(read.GetItems("multiligne"))->Libelle, big->Libelle);

    // The header is returned as an owned object, so it outlives the temporary file object that
    // read it.
    const std::unique_ptr<TArDeLaBinFileHeader> header = TArDeLaBinFile().GetHeaderFromFile(fileName);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Title, "Écritures de mai");
}

TEST_F(BinFileTest, RefusesTheOtherMagic)
{
    TVortanBinFile base;
    // The inner handler checks the message and throws again, because EXPECT_THROW sees only the
    // type and needs the exception to reach it.
    EXPECT_THROW(
        {
            try {
                Load(base, kExchangeFile);
            } catch (const EVortanBinFileException& e) {
                EXPECT_STREQ(e.what(), "Format de flux incorrect");
                throw;
            }
        },
        EVortanBinFileException);
    TArDeLaBinFile exchange;
    EXPECT_THROW(Load(exchange, kEmptyContainer), EVortanBinFileException);
    EXPECT_TRUE(EstExceptionIgnoree(EVortanBinFileException("Format de flux incorrect")));
    // A container needs at least its magic, so an empty stream is an error here, while an empty
    // item list accepts one.
    EXPECT_THROW(Load(exchange, ""), EVortanBinFileException);
}

TEST_F(BinFileTest, OnlyHeaderIgnoresADamagedItemsBlock)
{
    std::string damaged = kExchangeFile;
    // The 20 bytes are cut from the items block, whose length field still announces 99. The header
    // block before it stays whole.
    damaged.resize(kExchangeFile.size() - 20);
    TArDeLaBinFile file;
    Load(file, damaged, true);
    EXPECT_EQ(file.Header()->Title, "Lot");
    EXPECT_EQ(file.ItemList().Count(), 0);
    // The same bytes fail once the items are asked for, so the header-only load skipped the damage
    // and did not repair it.
    EXPECT_THROW(Load(file, damaged), EVortanBinFileException);
}

TEST_F(BinFileTest, EveryTruncationIsAClearError)
{
    // Stops one short of the full size, since the complete file is valid. The cuts fall inside the
    // magic, the lengths, the flags and the data alike.
    for (std::size_t size = 0; size < kExchangeFile.size(); ++size) {
        TArDeLaBinFile file;
        EXPECT_THROW(Load(file, kExchangeFile.substr(0, size)), EVortanBinFileException) << size;
    }
}

TEST_F(BinFileTest, RefusesHostileBlocks)
{
    // The class name without its property length, so that the cases below can add a length and
    // properties of their own.
    const std::string kHeaderNamed = Hex("06 14") + "TVortanBinFileHeader";
    const std::string header = kHeaderNamed + Hex("02 00");
    // One byte more than a block may hold, yet tiny once compressed. The stored length passes, so
    // the limit has to be applied to the inflated size as well.
    const std::string bomb = ZlibCompress(std::string(kMaxBinFileBlockSize + 1, '\0'));
    // The early cases break the block frame, the later ones the object or list inside a sound
    // frame. The length past the limit is 05000001 in hex, or 83886081; the one past the end
    // announces 64 bytes where 24 follow. An object length of 7F promises 127 bytes of properties
    // in a block that has none left. For the unknown property and the wrong tag, the lengths 9 and
    // 8 are correct, so the read fails on the property itself.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative length", kVortanMagic + Hex("FF FF FF FF 00")},
        {"length past the limit", kVortanMagic + Hex("01 00 00 05 00")},
        {"length past the end", kVortanMagic + Hex("40 00 00 00 00") + header},
        {"damaged zlib", kVortanMagic + Hex("05 00 00 00 01 78 9C 01 02 03")},
        {"decompression bomb", kVortanMagic + Block(bomb, 1)},
        {"bytes after the zlib stream", kVortanMagic + Block(ZlibCompress(header) + "x", 1) + kEmptyItems},
        {"object length past its block",
         kVortanMagic + Block(Hex("06 14") + "TVortanBinFileHeader" + Hex("02 7F")) + kEmptyItems},
        {"unknown property",
         kVortanMagic + Block(kHeaderNamed + Hex("02 09 05") + "Titre" + Hex("06 01") + "x") + kEmptyItems},
        {"wrong value tag",
         kVortanMagic + Block(kHeaderNamed + Hex("02 08 05") + "Title" + Hex("02 01")) + kEmptyItems},
        {"empty property name", kVortanMagic + Block(kHeaderNamed + Hex("02 01 00")) + kEmptyItems},
        {"wrong list signature", kVortanMagic + Block(header) + Block(std::string("TPF1") + Hex("01 00"))},
        {"list without its end", kVortanMagic + Block(header) + Block(std::string("TPF0") + Hex("01"))},
    };
    for (const auto& c : cases) {
        TVortanBinFile file;
        EXPECT_THROW(Load(file, c.bytes), EVortanBinFileException) << c.what;
    }
}

TEST_F(BinFileTest, UnreadablePropertyNamesTheClassAndProperty)
{
    TVortanBinFile file;
    try {
        // The block is 33 bytes: 22 of class name, 2 of property length and 9 of property. The
        // lengths agree, which leaves the unknown name as the sole error.
        Load(file, kVortanMagic + Hex("21 00 00 00 00") + Hex("06 14") + "TVortanBinFileHeader" +
                       Hex("02 09 05") + "Titre" + Hex("06 01") + "x" + kEmptyItems);
        FAIL();
    } catch (const EVortanBinFileException& e) {
        // The outer part names the class and property being read, and the cause follows after the
        // colon.
        EXPECT_STREQ(
            e.what(),
            "Impossible de lire la propriété TVortanBinFileHeader.Titre : Propriété inexistante : Titre");
    }
}

TEST_F(BinFileTest, BuildsOnlyRegisteredClassesAndFillsExistingOnes)
{
    TPersistentList written;
    // Writing needs no registration; it matters only when a reader has to build the object.
    auto unknown = std::make_shared<TNonEnregistre>();
    unknown->Texte = "perdu";
    written.Add("inconnu", unknown);
    written.Add("ligne", Ligne());
    const std::string bytes = written.SaveToBytes();

    // Not registered and absent: dropped.
    TPersistentList fresh;
    fresh.LoadFromBytes(bytes);
    EXPECT_EQ(fresh.Find("inconnu"), -1);
    // "ligne" is stored after the dropped entry, so the reader must step over the unknown object's
    // properties to reach it.
    EXPECT_NE(fresh.Find("ligne"), -1);

    // Present under the name: filled in place, identity kept, registered or not.
    TPersistentList existing;
    auto keptUnknown = std::make_shared<TNonEnregistre>();
    auto keptLigne = std::make_shared<TTestLigne>();
    // The names differ in case from the stored ones, and the entries are still matched.
    existing.Add("INCONNU", keptUnknown);
    existing.Add("Ligne", keptLigne);
    existing.LoadFromBytes(bytes);
    // Compares pointers: code that holds the object from before the load sees the new values.
    EXPECT_EQ(existing.GetItemByName("inconnu"), keptUnknown);
    EXPECT_EQ(keptUnknown->Texte, "perdu");
    EXPECT_EQ(existing.GetItemByName("ligne"), keptLigne);
    EXPECT_EQ(keptLigne->Quantite, 300);
}

TEST_F(BinFileTest, HeaderOfAnotherRegisteredClassReplacesTheHeader)
{
    // An exchange file whose header block names the base header class.
    const std::string bytes = kArDeLaMagic + Hex("18 00 00 00 00") + Hex("06 14") + "TVortanBinFileHeader" +
                              Hex("02 00") + kEmptyItems;
    TArDeLaBinFile file;
    Load(file, bytes);
    // The base header takes the place of the exchange header, and the typed accessor then gives
    // null. Callers have to test Header() after loading a file.
    EXPECT_EQ(file.Header(), nullptr);

    const testing::TempFolder folder;
    const auto path = folder.Write("autre.ardelabf", bytes);
    EXPECT_EQ(TArDeLaBinFile().GetHeaderFromFile(path.string()), nullptr);
}

TEST_F(BinFileTest, AHeaderBlockOfAClassThatIsNoHeaderIsRefused)
{
    TVortanBinFile file;
    file.Header().Title = "gardé";
    try {
        // TTestLigne is registered by the fixture, so it could be built; it is refused because it
        // is not a header class.
        Load(file, kVortanMagic + Block(Hex("06 0A") + "TTestLigne" + Hex("02 00")) + kEmptyItems);
        FAIL() << "no error";
    } catch (const EVortanBinFileException& e) {
        EXPECT_STREQ(e.what(), "Classe d'en-tête incorrecte : TTestLigne");
    }
    // The class is checked before the current header is replaced, so a refused load leaves the old
    // title in place.
    EXPECT_EQ(file.Header().Title, "gardé");
}

TEST(PersistentList, NamesIgnoreCaseAndNullDeletes)
{
    TPersistentList list;
    auto first = std::make_shared<TNonEnregistre>();
    auto second = std::make_shared<TNonEnregistre>();
    list.Add("Ligne", first);
    // Adding under an existing name replaces the object but keeps the first spelling and the
    // position.
    list.Add("LIGNE", second);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Name(0), "Ligne");
    EXPECT_EQ(list.Items(0), second);
    // Adding null removes the entry of that name.
    list.Add("ligne", nullptr);
    EXPECT_EQ(list.Count(), 0);
    // The list is empty by now, so index 0 is out of range and raises an error.
    EXPECT_THROW(list.Delete(0), Error);

    list.LoadFromBytes(""); // an empty stream changes nothing
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace ardela::foundation
