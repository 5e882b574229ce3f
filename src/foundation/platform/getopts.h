#pragma once

#include "foundation/errors/error.h"

#include <iosfwd>
#include <string>
#include <vector>

// Command-line options scanned by the rules of GNU getopt and getopt_long, with "/" accepted
// as well as "-" in front of an option. The scanner keeps its own argument vector so that a
// command line handed over by another instance can be scanned like the program's own.
namespace ardela::foundation {

class EGetOpts : public Error {
public:
    using Error::Error;
};

struct TLongOption {
    enum class ArgumentKind { NoArgument = 0, RequiredArgument = 1, OptionalArgument = 2 };
    std::string name;
    ArgumentKind hasArg = ArgumentKind::NoArgument;
    int* flag = nullptr; // when set, receives `value` and the scanner returns 0
    int value = 0;
};

class TGetOpts {
public:
    static constexpr int kEndOfOptions = 255;
    static constexpr std::size_t kMaxArguments = 127; // the program's name included

    // Messages go to `messages` (the standard output by default) when `opterr` is true.
    TGetOpts();

    // The program's own arguments: the program's name first, up to the first empty one.
    void SetArguments(int argc, const char* const* argv);
    // Splits a command-line text into words; the first word stands for the program's name.
    void SetCommandLine(const std::string& texte);
    // The words of a command-line text: blanks and control characters separate them, a double
    // quoted run may hold blanks, empty quoted words are dropped.
    static std::vector<std::string> SplitCommandLine(const std::string& texte);

    // The next short option: its character, '?' (or ':') on error, kEndOfOptions at the end.
    int GetOpt(std::string optString);
    // The scanner itself; `longIndex` receives the 1-based position of a matched long option.
    int GetOptInternal(std::string& optString, const std::vector<TLongOption>* longOpts, int* longIndex,
                       bool longOnly);

    const std::vector<std::string>& arguments() const { return argv_; }
    void SetMessageStream(std::ostream& messages) { messages_ = &messages; }

    std::string optarg;
    int optind = 0;
    bool opterr = true;
    int optopt = '?';
    // The characters that introduce an option.
    std::string optionChars = "-/";

private:
    enum class Ordering { Permute, RequireOrder, ReturnInOrder };

    void Initialise();
    void SkipNonOptions();
    void Exchange();
    bool IsNonOption(std::size_t index) const;
    void Message(const std::string& text) const;
    int ScanLongOption(const std::string& optString, const std::vector<TLongOption>& longOpts, int* longIndex,
                       bool longOnly, bool& tryShort);
    int ScanShortOption(const std::string& optString);
    int Argc() const { return static_cast<int>(argv_.size()); }
    void ReplaceArguments(std::vector<std::string> arguments);

    std::vector<std::string> argv_;
    std::size_t position_ = 0; // inside argv_[optind]; 0 starts a new argument
    int firstNonOpt_ = 1;
    int lastNonOpt_ = 1;
    Ordering ordering_ = Ordering::Permute;
    std::ostream* messages_;
};

} // namespace ardela::foundation
