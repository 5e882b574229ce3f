/*
 * Pins down the text format of block documents and the typed values stored in them. Text is cut
 * into sections of lines, comments are dropped and keys trimmed; readers then look up sections and
 * keys without regard to case, and the typed functions convert the text they find. Writers change
 * the lines in memory, and Text() gives the form that a later parse must understand. For that
 * reason several tests write, parse again and compare.
 */
#include "foundation/serialisation/bloque_file.h"

#include "testing/foundation/test_data.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using testing::ReadTestData;

TEST(BloqueFileParsing, TheExampleDocument)
{
    const TBloqueFile bf = TBloqueFile::CreateFromStr(ReadTestData("bloque_file/parse_example.txt"));
    EXPECT_EQ(bf.CountSection(), 1);
    // Blank lines and lines without an equals sign keep their place. ReadSection gives them an
    // empty key, so both lists have four entries and their positions match.
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"a=1", "b", "", "c=2"}));
    EXPECT_EQ(bf.ReadSection("S"), (TStrings{"a", "", "", "c"}));
    EXPECT_EQ(bf.ReadString("S", "a", "?"), "1");
    EXPECT_EQ(bf.ReadString("S", "c", "?"), "2");
    EXPECT_EQ(bf.ReadString("S", "x", "?"), "?");
    EXPECT_EQ(bf.Text(), ReadTestData("bloque_file/parse_example_written.txt"));
}

TEST(BloqueFileParsing, CommentRule)
{
    const TBloqueFile bf = TBloqueFile::CreateFromStr(ReadTestData("bloque_file/comments.txt"));
    EXPECT_EQ(bf.ReadString("Comments", "adr", "?"), "a");
    EXPECT_EQ(bf.ReadString("Comments", "note", "?"), "valeur");
    // The comment rule also cuts plain addresses: everything from the two slashes on is lost when
    // the line was typed by hand.
    EXPECT_EQ(bf.ReadString("Comments", "url", "?"), "http:");
    EXPECT_EQ(bf.ReadSectionValues("Comments"),
              (TStrings{"adr=a", "! une remarque", "note=valeur", "url=http:"}));
}

TEST(BloqueFileParsing, MarkersOneByOne)
{
    struct Case {
        std::string line, stored;
    };
    const Case cases[] = {
        {"! word", "! word"},     // a marker at the start keeps the line
        {"!a ! b", "!a"},         // ... but a blank and the marker still cut
        {"// word", "// word"},   //
        {"k=v!x", "k=v"},         // a marker after the first character cuts
        {"k=a // b", "k=a"},      //
        {"k = v  ", "k=v"},       // key and value trimmed
        {"\tk\t=\tv\t", "k=v"},   // control characters trimmed like blanks
        {"raw text", "raw text"}, //
        {"k==v", "k==v"},         // the value is everything after the first "="
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TBloqueFile bf = TBloqueFile::CreateFromStr("[S]\r\n" + c.line + "\r\n[END]\r\n");
        EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{c.stored}));
    }
}

// A line that begins with a marker may hold the marker again in its value; the blank that a
// trimmed control character leaves must not turn that value into a comment.
TEST(BloqueFileParsing, ValueThatBeginsWithAMarkerSurvivesARewrite)
{
    for (const std::string line : {"!a =\x1a!1", "//a=\t//1"}) {
        SCOPED_TRACE(line);
        const TBloqueFile bf = TBloqueFile::CreateFromStr("[S]\n" + line + "\n[END]\n");
        // Compares two passes with each other instead of with a fixed text: what counts is that
        // writing and reading again changes nothing.
        const TBloqueFile reread = TBloqueFile::CreateFromStr(bf.Text());
        EXPECT_EQ(reread.ReadSectionValues("S"), bf.ReadSectionValues("S"));
        EXPECT_EQ(reread.Text(), bf.Text());
    }
}

TEST(BloqueFileParsing, SectionsIgnoreCaseAndDuplicatesKeepTheFirst)
{
    const TBloqueFile bf =
        TBloqueFile::CreateFromStr("[ S ]\nk=first\n[END]\n[s]\nk=second\n[END]\n[ENDFILE]\n");
    // Both sections are kept, each with its own spelling, but a lookup stops at the first one that
    // matches.
    EXPECT_EQ(bf.ReadSections(), (TStrings{"S", "s"}));
    EXPECT_TRUE(bf.SectionExists("s"));
    EXPECT_EQ(bf.ReadString("s", "K", "?"), "first");
    EXPECT_EQ(bf.CountSectionValues("S"), 1);
    // -1 tells an absent section from an empty one, which would give 0.
    EXPECT_EQ(bf.CountSectionValues("missing"), -1);
}

TEST(BloqueFileParsing, LinesAfterTheEndFileLineStillGoToTheLastSection)
{
    // Closing A does not detach it: the late line still joins it, and the final blank line adds
    // nothing.
    const TBloqueFile bf = TBloqueFile::CreateFromStr("[A]\n[END]\n[ENDFILE]\nlate=1\n\n");
    EXPECT_EQ(bf.ReadSectionValues("A"), (TStrings{"late=1"}));
}

TEST(BloqueFileParsing, OwnEndNames)
{
    TBloqueFile bf;
    // The end names must be set before the text is parsed. They match without regard to case, so
    // [fin] closes the section and is written back as [FIN].
    bf.SetEndSection("FIN");
    bf.SetEndFile("FINFICHIER");
    bf.SetText("[A]\nk=1\n[fin]\n\n[FINFICHIER]\n");
    EXPECT_EQ(bf.Text(), "[A]\r\nk=1\r\n[FIN]\r\n\r\n[FINFICHIER]\r\n");
}

TEST(BloqueFileParsing, EmptyDocumentIsTheEndFileLine)
{
    EXPECT_EQ(TBloqueFile().Text(), "[ENDFILE]\r\n");
    TBloqueFile compact;
    // Compression removes the blank line before the end line but leaves CRLF in Text(); only the
    // stream form changes to bare line feeds.
    compact.SetCompression(true);
    compact.WriteString("S", "k", "v");
    EXPECT_EQ(compact.Text(), "[S]\r\nk=v\r\n[END]\r\n[ENDFILE]\r\n");
}

TEST(BloqueFileMerging, AppendReusesSectionsAndKeys)
{
    TBloqueFile bf = TBloqueFile::CreateFromStr("[S]\na=1\nb=2\n[END]\n");
    // "A = 10" finds the existing a, takes over its position and brings its own spelling. The line
    // without a key is simply added.
    bf.AppendFromStrings({"[s]", "A = 10", "raw", "c=3", "[END]", "[T]", "d=4", "[END]"});
    EXPECT_EQ(bf.ReadSections(), (TStrings{"S", "T"}));
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"A=10", "b=2", "raw", "c=3"}));
    EXPECT_EQ(bf.ReadString("T", "d", ""), "4");
    // Here nothing is merged: a second S is added at the end. Reading a still gives 10, because
    // the first S answers.
    bf.SetStrings({"[S]", "a=new", "[END]"});
    EXPECT_EQ(bf.ReadSections(), (TStrings{"S", "T", "S"}));
    EXPECT_EQ(bf.ReadString("S", "a", ""), "10");
}

TEST(BloqueFileLines, WriteStringKeepsTheBlanksOfTheKeyLine)
{
    TBloqueFile bf = TBloqueFile::CreateFromStr("[S]\na   =  1\n[END]\n");
    // GetStrings shows the stored line with its blanks, while reading by key trims them. Index 0
    // is the section header.
    EXPECT_EQ(bf.GetStrings()[1], "a   =  1");
    bf.WriteString("S", " a ", " 2");
    EXPECT_EQ(bf.ReadString("S", "a", ""), "2");
    EXPECT_EQ(bf.GetStrings()[1], "a  = 2");
    bf.WriteString("New", "k", "v");
    EXPECT_EQ(bf.ReadSections(), (TStrings{"S", "New"}));
}

TEST(BloqueFileLines, WriteStringByIndex)
{
    TBloqueFile bf;
    // The section is created and filled with five empty lines, so that the value really stands at
    // index 5.
    bf.WriteString("S", 5, "five");
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"", "", "", "", "", "five"}));
    bf.WriteString("S", -1, "last");
    // -2 inserts at the top and moves everything down by one, so "five" goes from 5 to 6. Index 1
    // then overwrites an empty line instead of inserting.
    bf.WriteString("S", -2, "top");
    bf.WriteString("S", 1, "one");
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"top", "one", "", "", "", "", "five", "last"}));
    EXPECT_EQ(bf.ReadString("S", 6, "?"), "five");
    EXPECT_EQ(bf.ReadString("S", 8, "?"), "?");
    EXPECT_EQ(bf.ReadString("S", -1, "?"), "?");
    // The four empty lines left over are not written, so positions do not survive a save: "five"
    // would then stand at index 2.
    EXPECT_EQ(bf.Text(), "[S]\r\ntop\r\none\r\nfive\r\nlast\r\n[END]\r\n\r\n[ENDFILE]\r\n");
}

TEST(BloqueFileLines, RawLineWrittenByIndexBecomesAKeyLineWhenRewritten)
{
    TBloqueFile bf;
    bf.WriteString("S", -1, "k=raw");
    EXPECT_EQ(bf.ReadString("S", "k", ""), "raw");
    // The line was stored by position, yet its key is found, so the write replaces it instead of
    // adding a second k.
    bf.WriteString("S", "k", "keyed");
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"k=keyed"}));
}

TEST(BloqueFileLines, SectionEditing)
{
    TBloqueFile bf = TBloqueFile::CreateFromStr("[A]\nk=1\nl=2\n[END]\n[B]\n[END]\n[C]\n[END]\n");
    // The whole line is compared, not the key alone, and case is ignored.
    EXPECT_EQ(bf.IndexOfLigne("A", "L=2"), 1);
    EXPECT_EQ(bf.IndexOfLigne("A", "m"), -1);
    bf.DeleteValue(" A ", " k ");
    EXPECT_EQ(bf.ReadSectionValues("A"), (TStrings{"l=2"}));
    EXPECT_TRUE(bf.ValueExists("a", "L"));
    EXPECT_FALSE(bf.ValueExists("a", "k"));
    // Rewriting a section moves it to the end, so positions taken before this call no longer hold.
    bf.WriteSection("A", {"x=1", "y"});
    EXPECT_EQ(bf.ReadSections(), (TStrings{"B", "C", "A"}));
    EXPECT_EQ(bf.ReadString("A", "x", ""), "1");
    bf.AddStrings("D", {"z"});
    // Index 0 is now B. Index 9 is out of range and changes nothing, and "c" finds C, which leaves
    // A and D.
    bf.EraseSection(0);
    bf.EraseSection(9);
    bf.EraseSection("c");
    EXPECT_EQ(bf.ReadSections(), (TStrings{"A", "D"}));
    bf.Clear();
    EXPECT_EQ(bf.CountSection(), 0);
}

TEST(BloqueFileTyped, BooleansIntegersAndFloats)
{
    TBloqueFile bf;
    bf.WriteBool("S", "t", true);
    bf.WriteBool("S", "f", false);
    // True is stored as -1, not 1, and false as 0.
    EXPECT_EQ(bf.ReadString("S", "t", ""), "-1");
    EXPECT_EQ(bf.ReadString("S", "f", ""), "0");
    EXPECT_TRUE(bf.ReadBool("S", "t", false));
    EXPECT_FALSE(bf.ReadBool("S", "f", true));
    EXPECT_TRUE(bf.ReadBool("S", "missing", true));

    bf.WriteInteger("S", "i", -42);
    EXPECT_EQ(bf.ReadString("S", "i", ""), "-42");
    EXPECT_EQ(bf.ReadInteger("S", "i", 0), -42);

    bf.WriteExtended("S", "e", 3.25);
    // Numbers are written with a decimal comma, whatever separator the program's own literals use.
    EXPECT_EQ(bf.ReadString("S", "e", ""), "3,25");
    EXPECT_EQ(bf.ReadExtended("S", "e", 0), 3.25);
    bf.WriteExtended("S", "tiny", 0.1);
    EXPECT_EQ(bf.ReadString("S", "tiny", ""), "0,1");
    EXPECT_EQ(bf.ReadExtended("S", "tiny", 0), 0.1);
    // The pattern uses a point, but the result still has a comma: 3.14159 becomes 3,14.
    bf.SetFormatFloat("0.00");
    bf.WriteExtended("S", "pattern", 3.14159);
    EXPECT_EQ(bf.ReadString("S", "pattern", ""), "3,14");
}

TEST(BloqueFileTyped, TextsThatDoNotParseGiveTheDefault)
{
    struct Case {
        std::string text;
        int integer;
        double real;
        bool boolean;
    };
    // The defaults are 7, 9.5 and true. "3.5" is no integer and gives 7, but both separators suit
    // a real; "1,234.5" holds both and falls back to 9.5. 2147483648 is one more than a 32-bit int
    // can hold. As the boolean default is true, only the "0" row shows the text deciding.
    const Case cases[] = {
        {"abc", 7, 9.5, true},
        {"3.5", 7, 3.5, true},
        {"3,5", 7, 3.5, true},
        {"1,234.5", 7, 9.5, true},
        {"+12", 12, 12, true},
        {"0", 0, 0, false},
        {"2147483648", 7, 2147483648.0, true},
        {"1E3", 7, 1000, true},
        {"", 7, 9.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TBloqueFile bf;
        bf.WriteString("S", "k", c.text);
        EXPECT_EQ(bf.ReadInteger("S", "k", 7), c.integer);
        EXPECT_EQ(bf.ReadExtended("S", "k", 9.5), c.real);
        EXPECT_EQ(bf.ReadBool("S", "k", true), c.boolean);
    }
}

TEST(BloqueFileTyped, BooleanWordsAndDates)
{
    TBloqueFile bf =
        TBloqueFile::CreateFromStr("[S]\nt=TRUE\nf=false\nd=05/03/2026\nbad=31/02/2026\n[END]\n");
    EXPECT_TRUE(bf.ReadBool("S", "t", false));
    EXPECT_FALSE(bf.ReadBool("S", "f", true));
    EXPECT_EQ(bf.ReadDate("S", "d", kNoDate), EncodeDate(2026, 3, 5));
    // The 31st of February has the right form but is no date, so the caller's default comes back.
    EXPECT_EQ(bf.ReadDate("S", "bad", kNoDateSentinel), kNoDateSentinel);

    // WriteDate drops the time of day. WriteDateTime keeps it, except at midnight, where the date
    // alone is written.
    bf.WriteDate("S", "w", EncodeDateTime(2026, 12, 21, 15, 30, 0, 0));
    EXPECT_EQ(bf.ReadString("S", "w", ""), "21/12/2026");
    bf.WriteDateTime("S", "midnight", EncodeDate(2026, 1, 2));
    EXPECT_EQ(bf.ReadString("S", "midnight", ""), "02/01/2026");
    bf.WriteDateTime("S", "dt", EncodeDateTime(2026, 1, 2, 8, 5, 9, 0));
    EXPECT_EQ(bf.ReadDateTime("S", "dt", kNoDate), EncodeDateTime(2026, 1, 2, 8, 5, 9, 0));
}

TEST(BloqueFileTyped, Variants)
{
    TBloqueFile bf;
    bf.WriteVariant("S", "big", Value(std::int64_t{5000000000}));
    // 123456 cents are written as 1234,56, with no thousands separator.
    bf.WriteVariant("S", "amount", Value(Money::FromCents(123456)));
    bf.WriteVariant("S", "real", Value(2.5));
    bf.WriteVariant("S", "date", Value(EncodeDate(2026, 3, 5)));
    bf.WriteVariant("S", "flag", Value(true));
    bf.WriteVariant("S", "text", Value("mot"));
    EXPECT_EQ(bf.ReadSectionValues("S"), (TStrings{"big=5000000000", "amount=1234,56", "real=2,5",
                                                   "date=05/03/2026", "flag=-1", "text=mot"}));
    // Writing Null deletes the key, whereas an unassigned value or raw bytes are refused with an
    // error.
    bf.WriteVariant("S", "text", Value::Null());
    EXPECT_FALSE(bf.ValueExists("S", "text"));
    EXPECT_THROW(bf.WriteVariant("S", "x", Value()), Error);
    EXPECT_THROW(bf.WriteVariant("S", "x", Value(Bytes{1, 2})), Error);

    // The type of the default decides how the text is read. The same "big" is an integer here, a
    // text when the default is Null, and is not returned at all when the default is unassigned.
    EXPECT_EQ(bf.ReadVariant("S", "big", Value(0)), Value(std::int64_t{5000000000}));
    EXPECT_EQ(*bf.ReadVariant("S", "amount", Value(Money())).Get<Money>(), Money::FromCents(123456));
    EXPECT_EQ(bf.ReadVariant("S", "real", Value(0.0)), Value(2.5));
    EXPECT_EQ(bf.ReadVariant("S", "date", Value(kNoDate)), Value(EncodeDate(2026, 3, 5)));
    EXPECT_EQ(bf.ReadVariant("S", "flag", Value(false)), Value(true));
    EXPECT_EQ(bf.ReadVariant("S", "big", Value::Null()), Value("5000000000"));
    EXPECT_TRUE(bf.ReadVariant("S", "missing", Value::Null()).IsNull());
    EXPECT_EQ(bf.ReadVariant("S", "missing", Value("def")), Value("def"));
    EXPECT_TRUE(bf.ReadVariant("S", "big", Value()).IsUnassigned());
}

TEST(BloqueFileTyped, StringListsStopAtTheFirstGap)
{
    TBloqueFile bf;
    // A list is stored as one key per item, with the name, a dash and an index from 0.
    bf.WriteStrings("S", "L", {"a", "b", "c"});
    EXPECT_EQ(bf.ReadSection("S"), (TStrings{"L-0", "L-1", "L-2"}));
    EXPECT_EQ(bf.ReadStrings("S", "L"), (TStrings{"a", "b", "c"}));
    // Reading and erasing both count up from 0 until a key is absent. With L-1 gone, L-2 can no
    // longer be reached and outlasts the erase.
    bf.DeleteValue("S", "L-1");
    EXPECT_EQ(bf.ReadStrings("S", "L"), (TStrings{"a"}));
    bf.EraseStrings("S", "L");
    EXPECT_EQ(bf.ReadSection("S"), (TStrings{"L-2"}));
}

// Values the comment rule or a line end would cut come back whole from our own files.
TEST(BloqueFileProtectedValues, SurviveAWriteAndARead)
{
    // The list covers comment markers at the start, middle and end, line breaks, and values that
    // themselves begin with the protection prefix; without protection of their own, those would be
    // decoded on reading.
    const std::string values[] = {
        "http://exemple.fr/a//b",
        "Attention !",
        "a!b",
        "ligne 1\r\nligne 2",
        "100 %",
        "%%BF%déjà",
        "%%BF%41",
        "!début",
        "fin//",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        TBloqueFile bf;
        bf.WriteString("S", "k", value);
        // Going through Text() matters: reading from bf directly would never meet the comment rule
        // or the line splitting.
        const TBloqueFile reread = TBloqueFile::CreateFromStr(bf.Text());
        EXPECT_EQ(reread.ReadString("S", "k", "?"), value);
        // A line break that escaped protection would show up here as a second line.
        EXPECT_EQ(reread.CountSectionValues("S"), 1);
    }
}

TEST(BloqueFileProtectedValues, PlainValuesAreStoredAsTheyAlwaysWere)
{
    TBloqueFile bf;
    bf.WriteString("S", "k", "une valeur = 3/4 %");
    // Two slashes would begin a comment, so this value gets the prefix and its slashes become %2F.
    // The single slash in "3/4 %" is harmless and keeps the line above plain.
    bf.WriteString("S", "url", "http://x");
    EXPECT_EQ(bf.Text(),
              "[S]\r\nk=une valeur = 3/4 %\r\nurl=%%BF%http:%2F%2Fx\r\n[END]\r\n\r\n[ENDFILE]\r\n");
    // A stored value without the prefix is read unchanged, "%" sequences included.
    const TBloqueFile old = TBloqueFile::CreateFromStr("[S]\nk=%2F%21\n[END]\n");
    EXPECT_EQ(old.ReadString("S", "k", ""), "%2F%21");
}

TEST(StrEncodeDecode, RoundTripAndExamples)
{
    struct Case {
        std::string text, encoded;
    };
    // Printable runs go between quotes, and control characters and the quote itself become # with
    // their decimal code. So a'b is split into 'a', #39 and 'b'; accented letters stay as they
    // are, and an empty text stays empty.
    const Case cases[] = {
        {"a'b", "'a'#39'b'"}, {"", ""},     {"ab", "'ab'"},     {"\r\n", "#13#10"},
        {"x\ty", "'x'#9'y'"}, {"'", "#39"}, {"déjà", "'déjà'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(StrEncode(c.text), c.encoded);
        EXPECT_EQ(StrDecode(c.encoded), c.text);
    }
}

TEST(StrEncodeDecode, MalformedTextsAreRefused)
{
    // The decoder accepts more than the encoder writes: code 233 is é, which StrEncode would have
    // left between quotes.
    EXPECT_EQ(StrDecode("#233'x'"), "éx");
    // 55296 is the first surrogate and 1114112 lies one past the last Unicode code point, so
    // neither stands for a character. The others have text outside the quotes or a # without
    // digits.
    for (const std::string text : {"abc", "#", "#x", "'a'b", "#55296", "#1114112"}) {
        SCOPED_TRACE(text);
        try {
            StrDecode(text);
            // Unlike FAIL, this records the failure without leaving the test, so the remaining
            // texts are still tried.
            ADD_FAILURE() << "decoded";
        } catch (const EBloqueFileException& error) {
            EXPECT_EQ(std::string(error.what()), "Error in StrDecode : " + text);
        }
    }
}

} // namespace
} // namespace ardela::foundation
