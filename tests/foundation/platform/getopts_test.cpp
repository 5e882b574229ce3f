/*
 * Exercises a command-line scanner in the style of getopt. Arguments are loaded first, as a vector
 * or as one line to split; each GetOpt call then returns one option and leaves its value in
 * optarg, the offending letter in optopt and its position in optind. Plain arguments are moved
 * behind the options unless the option string starts with + or -. GetOptInternal adds long names,
 * which may be shortened while they stay unique. Loading a new line restarts the scan and turns
 * error messages back on.
 */
#include "foundation/platform/getopts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ardela::foundation {
namespace {

// One scan: the option string, the arguments, what each call returns ("f=v" for an option with
// its value, "?f" for an error with optopt), then the final optind and argument vector.
struct ScanCase {
    const char* name;
    const char* optString;
    std::vector<std::string> arguments;
    std::vector<std::string> results;
    int finalOptind;
    // Left empty when the scan must not reorder the arguments.
    std::vector<std::string> finalArguments;
};

std::string Describe(int result, const TGetOpts& scanner)
{
    if (result == TGetOpts::kEndOfOptions) {
        return "end";
    }
    if (result == '?' || result == ':') {
        return std::string(1, static_cast<char>(result)) + static_cast<char>(scanner.optopt);
    }
    // 0 stands for a plain argument handed over in its place, whose text is in optarg.
    if (result == 0) {
        return "0=" + scanner.optarg;
    }
    std::string text(1, static_cast<char>(result));
    if (!scanner.optarg.empty()) {
        text += "=" + scanner.optarg;
    }
    return text;
}

class GetOptScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(GetOptScan, ReturnsTheOptionsInTurn)
{
    const ScanCase& scan = GetParam();
    TGetOpts scanner;
    // The pointers refer to the strings of the test parameter, which outlives the scan.
    std::vector<const char*> argv;
    for (const std::string& argument : scan.arguments) {
        argv.push_back(argument.c_str());
    }
    scanner.SetArguments(static_cast<int>(argv.size()), argv.data());
    scanner.opterr = false;

    std::vector<std::string> results;
    // The bound turns a scanner that never reaches the end into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 20; ++guard) {
        // The scanner is passed by reference, so Describe sees optarg and optopt as this very call
        // left them.
        results.push_back(Describe(scanner.GetOpt(scan.optString), scanner));
        if (results.back() == "end") {
            break;
        }
    }
    EXPECT_EQ(results, scan.results);
    EXPECT_EQ(scanner.optind, scan.finalOptind);
    EXPECT_EQ(scanner.arguments(), scan.finalArguments.empty() ? scan.arguments : scan.finalArguments);
}

// In Permutation, "-f v" moves ahead of x and y, which keep their order, and optind 3 points at x,
// the first plain argument. A leading + stops at the first plain argument instead, with optind
// still 1, and a leading - returns it as 0. A leading : changes the result for a missing value
// from ? to :. With two colons the value is optional: the next word is taken unless it is an
// option, so "-o val" gives val but "-o -a" gives two options.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, GetOptScan,
    ::testing::Values(
        ScanCase{"DashValue", "f:", {"prog", "-f", "data.txt"}, {"f=data.txt", "end"}, 3, {}},
        ScanCase{"SlashValue", "f:", {"prog", "/f", "data.txt"}, {"f=data.txt", "end"}, 3, {}},
        ScanCase{"SlashGlued", "f:", {"prog", "/fX"}, {"f=X", "end"}, 2, {}},
        ScanCase{"MissingValue", "f:", {"prog", "-f"}, {"?f", "end"}, 2, {}},
        ScanCase{"MissingValueColon", ":f:", {"prog", "-f"}, {":f", "end"}, 2, {}},
        ScanCase{"Permutation",
                 "f:",
                 {"prog", "x", "-f", "v", "y"},
                 {"f=v", "end"},
                 3,
                 {"prog", "-f", "v", "x", "y"}},
        ScanCase{"DoubleDashEnds", "f:", {"prog", "--", "-f"}, {"end"}, 2, {}},
        ScanCase{"RequireOrder", "+f:", {"prog", "x", "-f", "v"}, {"end"}, 1, {}},
        ScanCase{"ReturnInOrder", "-f:", {"prog", "x", "-f", "v"}, {"0=x", "f=v", "end"}, 4, {}},
        ScanCase{"IllegalOption", "f:", {"prog", "-z"}, {"?z", "end"}, 2, {}},
        ScanCase{"ClusteredFlags", "abf:", {"prog", "-abfV"}, {"a", "b", "f=V", "end"}, 2, {}},
        ScanCase{"LoneDashIsAnArgument",
                 "f:",
                 {"prog", "-", "-f", "v"},
                 {"f=v", "end"},
                 3,
                 {"prog", "-f", "v", "-"}},
        ScanCase{"OptionalValueTakesNext", "o::", {"prog", "-o", "val"}, {"o=val", "end"}, 3, {}},
        ScanCase{"OptionalValueLeavesOption", "o::a", {"prog", "-o", "-a"}, {"o", "a", "end"}, 3, {}},
        ScanCase{
            "Debug", "f:", {"prog", "Debug", "-f", "v"}, {"f=v", "end"}, 3, {"prog", "-f", "v", "Debug"}}),
    [](const ::testing::TestParamInfo<ScanCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(GetOpts, SplitsQuotedCommandLines)
{
    // Quotes protect spaces and vanish from the result, even in the middle of a word: a"b c"d
    // becomes the single word ab cd. An empty pair of quotes yields no word at all.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"  prog\t-f\r\nx  ", {"prog", "-f", "x"}},
        {"prog \"\" x", {"prog", "x"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"", {}},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(TGetOpts::SplitCommandLine(one.text), one.words) << one.text;
    }
}

TEST(GetOpts, SetCommandLineRestartsTheScan)
{
    TGetOpts scanner;
    scanner.opterr = false;
    scanner.SetCommandLine("prog -f first");
    EXPECT_EQ(scanner.GetOpt("f:"), 'f');
    scanner.SetCommandLine("other /f \"second value\"");
    // opterr was false before the second line was loaded, so loading has reset it.
    EXPECT_TRUE(scanner.opterr);
    EXPECT_EQ(scanner.GetOpt("f:"), 'f');
    EXPECT_EQ(scanner.optarg, "second value");
}

TEST(GetOpts, RefusesMoreThan127Arguments)
{
    TGetOpts scanner;
    std::string text = "prog";
    // The program name counts: with 126 further words the total is exactly 127, and one more
    // throws.
    for (int i = 1; i < 127; ++i) {
        text += " a";
    }
    EXPECT_NO_THROW(scanner.SetCommandLine(text));
    EXPECT_THROW(scanner.SetCommandLine(text + " a"), EGetOpts);
}

TEST(GetOpts, WritesMessagesOnlyWhenAsked)
{
    TGetOpts scanner;
    std::ostringstream messages;
    scanner.SetMessageStream(messages);
    scanner.SetCommandLine("prog -z -f");
    EXPECT_EQ(scanner.GetOpt("f:"), '?');
    EXPECT_EQ(scanner.GetOpt("f:"), '?');
    EXPECT_EQ(messages.str(), "prog: illegal option -- z\nprog: option requires an argument -- f\n");
    scanner.SetCommandLine("prog -z");
    // This has to follow SetCommandLine, which switches messages on again.
    scanner.opterr = false;
    messages.str("");
    scanner.GetOpt("f:");
    EXPECT_EQ(messages.str(), "");
}

TEST(GetOpts, LongOptions)
{
    int flag = 0;
    // The empty entry ends the table. As in getopt, an entry with a flag pointer makes the call
    // return 0 instead of its own value.
    const std::vector<TLongOption> options = {
        {"config", TLongOption::ArgumentKind::RequiredArgument, nullptr, 'c'},
        {"verbose", TLongOption::ArgumentKind::NoArgument, &flag, 7},
        {"version", TLongOption::ArgumentKind::NoArgument, nullptr, 'V'},
        {},
    };
    // longIndex counts from 1, so config is 1 and verbose is 2. "--ver" fits both verbose and
    // version and is ambiguous, while "--vers" fits version alone and is reported under its full
    // name. With longOnly a single dash or a slash may also introduce a long name, and the message
    // repeats the prefix that was typed.
    struct Case {
        const char* line;
        int result;
        std::string optarg;
        int longIndex;
        std::string message;
        bool longOnly = false;
    } cases[] = {
        {"prog --config=a.json", 'c', "a.json", 1, ""},
        {"prog --conf a.json", 'c', "a.json", 1, ""},
        {"prog --verbose", 0, "", 2, ""},
        {"prog --ver", '?', "", 0, "prog: option \"ver\" is ambiguous\n"},
        {"prog --ver=1", '?', "", 0, "prog: option \"ver\" is ambiguous\n"},
        {"prog --version=2", '?', "", 0, "prog: option \"--version\" doesn't allow an argument\n"},
        {"prog --vers=2", '?', "", 0, "prog: option \"--version\" doesn't allow an argument\n"},
        {"prog -vers=2", '?', "", 0, "prog: option \"-version\" doesn't allow an argument\n", true},
        {"prog --config", '?', "", 1, "prog: option config requires an argument\n"},
        {"prog --conf", '?', "", 1, "prog: option config requires an argument\n"},
        {"prog --nope", '?', "", 0, "prog unrecognized option \"--nope\"\n"},
        {"prog --nope=3", '?', "", 0, "prog unrecognized option \"--nope\"\n"},
        {"prog /nope=3", '?', "", 0, "prog unrecognized option \"/nope\"\n", true},
    };
    for (const Case& one : cases) {
        // A new scanner for each line keeps optarg and the position of one case out of the next.
        TGetOpts scanner;
        std::ostringstream messages;
        scanner.SetMessageStream(messages);
        scanner.SetCommandLine(one.line);
        std::string optString = "f:";
        int longIndex = 0;
        flag = 0;
        EXPECT_EQ(scanner.GetOptInternal(optString, &options, &longIndex, one.longOnly), one.result)
            << one.line;
        EXPECT_EQ(scanner.optarg, one.optarg) << one.line;
        EXPECT_EQ(messages.str(), one.message) << one.line;
        // On an error the index is not compared, so that column has no effect in the '?' rows.
        if (one.result != '?') {
            EXPECT_EQ(longIndex, one.longIndex) << one.line;
        }
    }
    // flag is cleared before each line, so this reflects the last one, whose option is unknown.
    EXPECT_EQ(flag, 0);
}

TEST(GetOpts, LongOnlyFallsBackToShortOptions)
{
    const std::vector<TLongOption> options = {
        {"config", TLongOption::ArgumentKind::RequiredArgument, nullptr, 'c'}, {}};
    TGetOpts scanner;
    scanner.opterr = false;
    scanner.SetCommandLine("prog -config x -fv");
    std::string optString = "f:";
    int longIndex = 0;
    EXPECT_EQ(scanner.GetOptInternal(optString, &options, &longIndex, true), 'c');
    EXPECT_EQ(scanner.optarg, "x");
    // No long name starts with fv, so the word is read again as short option f with its value
    // attached.
    EXPECT_EQ(scanner.GetOptInternal(optString, &options, &longIndex, true), 'f');
    EXPECT_EQ(scanner.optarg, "v");
}

} // namespace
} // namespace ardela::foundation
