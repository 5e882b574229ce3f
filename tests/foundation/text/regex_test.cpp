/*
 * Checks the regular expression wrapper through its search, full match and replacement calls, with
 * tables of patterns and expected results. Patterns are UTF-8 and match whole characters, while
 * searched texts may hold invalid bytes. Faults come out as ERegex with a code telling a bad
 * pattern from a bad replacement. The last test shares one compiled pattern between threads.
 */
#include "foundation/text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ardela::foundation {
namespace {

TEST(Regex, SearchFindsTheFirstMatchAndItsGroups)
{
    struct Case {
        const char* pattern;
        const char* text;
        std::vector<std::string> groups; // empty: no match
    } cases[] = {
        {R"(time[=<]([0-9.]+) ?ms)", "64 bytes: icmp_seq=1 ttl=57 time=12.4 ms", {"time=12.4 ms", "12.4"}},
        {R"(time[=<]([0-9.]+) ?ms)", "1 packets transmitted, 0 received", {}},
        {R"((\d+)-(\d+))", "pages 12-15 et 20-22", {"12-15", "12", "15"}},
        {R"(a(x)?b)", "ab", {"ab", ""}},
        {"é+", "café éé", {"é"}},
        {R"(\d+)", "caf\xE9 42", {"42"}}, // Windows-1252 text: its invalid bytes never match
        {R"(\d)", "\xD9\xA3", {}},        // an Arabic-Indic digit is no \d
        {R"(^\w+$)", "été", {}},          // \w is ASCII
        {R"(\r\nData=([A-Z]+)\r\n)", "x\r\nData=AB\r\ny", {"\r\nData=AB\r\n", "AB"}},
    };
    for (const Case& one : cases) {
        const auto match = Regex(one.pattern).Search(one.text);
        // Group 0 is the whole match, so a match has at least one group and an empty list can
        // stand for no match. An optional group that took no part, as in "a(x)?b" on "ab", still
        // has its place as an empty string.
        ASSERT_EQ(match.has_value(), !one.groups.empty()) << one.pattern << " in " << one.text;
        if (match) {
            EXPECT_EQ(std::vector<std::string>(match->Groups.begin(), match->Groups.end()), one.groups)
                << one.pattern << " in " << one.text;
        }
    }
}

TEST(Regex, FullMatchTakesTheWholeTextOnly)
{
    // A full match is more than a search that happens to reach the end. For "a|ab" on "ab" the
    // first alternative stops after "a", so the engine must go on to the second one to cover the
    // text.
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {R"(\d+\.\d+\.\d+\.\d+)", "7.2.0.14", true},
        {R"(\d+\.\d+\.\d+\.\d+)", "7.2.0.14b", false},
        {R"(\d+\.\d+\.\d+\.\d+)", "v7.2.0.14", false},
        {"[A-Za-z0-9_-]+", "Base_1-a", true},
        {"[A-Za-z0-9_-]+", "../x", false},
        {"[A-Za-z0-9_-]+", "", false},
        {"a|ab", "ab", true},
        {".", "é", true}, // one character, two bytes
        {"x*", "", true},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(Regex(one.pattern).FullMatch(one.text), one.matches) << one.pattern << " on " << one.text;
    }
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(Regex, ReplaceAllReplacesEveryMatch)
{
    // In a replacement, "$1" and "${2}" insert groups and "$$" gives one dollar sign. The pattern
    // "x*" matches the empty string before each letter of "abc" and once at its end, which makes
    // four dashes.
    struct Case {
        std::string pattern;
        std::string text;
        std::string replacement;
        std::string result;
    } cases[] = {
        {"(pass=)[^ ]+", "a pass=x b pass=yy", "$1***", "a pass=*** b pass=***"},
        {"(\\w+)@(\\w+)", "jean@exemple", "${2}:$1", "exemple:jean"},
        {"é", "été", "e", "ete"},
        {"€", "10 €", "$$", "10 $"},
        {"x*", "abc", "-", "-a-b-c-"},
        {"z", "abc", "-", "abc"},
        {"a", Repeated("a", 100), "bcd", Repeated("bcd", 100)}, // the result outgrows the first room
    };
    for (const Case& one : cases) {
        EXPECT_EQ(Regex(one.pattern).ReplaceAll(one.text, one.replacement), one.result) << one.pattern;
    }
}

TEST(Regex, FaultsRaiseTheirCode)
{
    struct Case {
        const char* pattern;
        const char* replacement; // nullptr: the fault is in the pattern
        ERegex::Code code;
    } cases[] = {
        {"(a", nullptr, ERegex::ceCompile},      {"[z-a]", nullptr, ERegex::ceCompile},
        {"caf\xE9", nullptr, ERegex::ceCompile}, // a pattern must be UTF-8
        {"(a)", "$2", ERegex::ceReplace},        {"(a)", "${1", ERegex::ceReplace},
    };
    for (const Case& one : cases) {
        // The constructor and the replacement share one try block because a bad pattern throws
        // from the first and a bad replacement from the second.
        try {
            const Regex regex(one.pattern);
            if (one.replacement != nullptr) {
                regex.ReplaceAll("a", one.replacement);
            }
            ADD_FAILURE() << one.pattern << " raised nothing";
        } catch (const ERegex& e) {
            EXPECT_EQ(e.code(), one.code) << one.pattern << ": " << e.what();
        }
    }
}

// One compiled pattern searched by several threads at once: each call has its own match data.
TEST(Regex, OnePatternServesManyThreads)
{
    const Regex number(R"(n°(\d+))");
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed. This holds for int, but not
    // for a vector of bool, whose elements share bytes.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while threads run. The other
        // captures are references, which stay valid because the threads are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            const std::string text = "ligne n°" + std::to_string(t * 1000) + " fin";
            for (int i = 0; i < 2000; ++i) {
                const auto match = number.Search(text);
                if (!match || match->Groups[1] != std::to_string(t * 1000)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

} // namespace
} // namespace ardela::foundation
