/*
 * Scans an argument vector step by step, in the manner of GNU getopt, with clustered letters and
 * long names. Loading arguments sets optind to 0, which makes the next scan call reset its state
 * and choose how words that are not options are treated. Between calls, optind names the argument
 * to scan and position_ the place inside it, 0 meaning that a fresh argument must be picked. In
 * the default order plain words are moved behind the options, so at kEndOfOptions optind points at
 * the first of them, if any. optarg is cleared at each call, so callers must read it before the
 * next one.
 */
#include "foundation/platform/getopts.h"

#include <algorithm>
#include <iostream>

namespace ardela::foundation {

TGetOpts::TGetOpts() : messages_(&std::cout) {}

void TGetOpts::ReplaceArguments(std::vector<std::string> arguments)
{
    // Checked before anything changes, so a refused list leaves the previous arguments and scan
    // position as they were.
    if (arguments.size() > kMaxArguments) {
        throw EGetOpts("Trop d'arguments sur la ligne de commande (" + std::to_string(kMaxArguments) +
                       " au plus)");
    }
    argv_ = std::move(arguments);
    opterr = true;
    optind = 0;
    optarg.clear();
}

void TGetOpts::SetArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr && argv[i][0] != '\0'; ++i) {
        arguments.emplace_back(argv[i]);
    }
    ReplaceArguments(std::move(arguments));
}

void TGetOpts::SetCommandLine(const std::string& texte)
{
    ReplaceArguments(SplitCommandLine(texte));
}

std::vector<std::string> TGetOpts::SplitCommandLine(const std::string& texte)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < texte.size()) {
        while (i < texte.size() && static_cast<unsigned char>(texte[i]) <= 32) {
            ++i;
        }
        std::string word;
        bool quoted = false;
        bool started = false;
        while (i < texte.size() && (quoted || static_cast<unsigned char>(texte[i]) > 32)) {
            started = true;
            // A quote only switches the mode and is not kept, even inside a word: a"b c"d gives
            // the single word ab cd. An unclosed quote runs to the end of the text.
            if (texte[i] == '"') {
                quoted = !quoted;
            } else {
                word += texte[i];
            }
            ++i;
        }
        if (started && !word.empty()) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

int TGetOpts::GetOpt(std::string optString)
{
    return GetOptInternal(optString, nullptr, nullptr, false);
}

void TGetOpts::Initialise()
{
    optind = 1;
    firstNonOpt_ = lastNonOpt_ = 1;
    position_ = 0;
    optopt = '?';
}

bool TGetOpts::IsNonOption(std::size_t index) const
{
    const std::string& arg = argv_[index];
    // A lone "-" or "/" is a plain word. Whatever passes as an option has at least two characters,
    // which the scanners rely on when they read arg[1]. With the default optionChars, "/tmp"
    // counts as an option.
    return arg.size() < 2 || optionChars.find(arg[0]) == std::string::npos;
}

void TGetOpts::Message(const std::string& text) const
{
    if (opterr) {
        *messages_ << (argv_.empty() ? std::string() : argv_[0]) << text << '\n';
    }
}

// Moves the block of skipped non-options [firstNonOpt_, lastNonOpt_) after the options
// scanned since, [lastNonOpt_, optind).
void TGetOpts::Exchange()
{
    // For "prog a -x" with the bounds 1 and 2 and optind 3, the vector becomes "prog -x a" and the
    // bounds 2 and 3. The order inside each block is kept.
    std::rotate(argv_.begin() + firstNonOpt_, argv_.begin() + lastNonOpt_, argv_.begin() + optind);
    firstNonOpt_ += optind - lastNonOpt_;
    lastNonOpt_ = optind;
}

void TGetOpts::SkipNonOptions()
{
    // Words skipped earlier are first moved behind the options read since, then the block grows
    // over the plain words that follow. For "prog a -x b", the call after -x gives "prog -x a b"
    // with the block [2, 4).
    if (firstNonOpt_ != lastNonOpt_ && lastNonOpt_ != optind) {
        Exchange();
    } else if (lastNonOpt_ != optind) {
        // No words are waiting, so an empty block restarts at the current argument.
        firstNonOpt_ = optind;
    }
    while (optind < Argc() && IsNonOption(optind)) {
        ++optind;
    }
    lastNonOpt_ = optind;
}

int TGetOpts::GetOptInternal(std::string& optString, const std::vector<TLongOption>* longOpts, int* longIndex,
                             bool longOnly)
{
    optarg.clear();
    if (optind == 0) {
        Initialise();
        if (!optString.empty() && optString[0] == '+') {
            ordering_ = Ordering::RequireOrder;
        } else if (!optString.empty() && optString[0] == '-') {
            ordering_ = Ordering::ReturnInOrder;
        } else {
            ordering_ = Ordering::Permute;
        }
    }
    // The prefix is removed from the caller's own string, so the order it asks for is read once,
    // at the start of the scan, and kept in ordering_.
    if (!optString.empty() && (optString[0] == '+' || optString[0] == '-')) {
        optString.erase(0, 1);
    }

    if (position_ == 0) {
        // optind is public: if a caller moved it back, the block bounds must not stay beyond it.
        lastNonOpt_ = std::min(lastNonOpt_, optind);
        firstNonOpt_ = std::min(firstNonOpt_, optind);
        if (ordering_ == Ordering::Permute) {
            SkipNonOptions();
        }
        // Everything after "--" is a plain word, even when it starts with a dash. "prog a -- -b"
        // becomes "prog -- a -b", and the scan ends with optind at 2, on "a".
        if (optind != Argc() && argv_[optind] == "--") {
            ++optind;
            if (firstNonOpt_ != lastNonOpt_ && lastNonOpt_ != optind) {
                Exchange();
            } else if (firstNonOpt_ == lastNonOpt_) {
                firstNonOpt_ = optind;
            }
            lastNonOpt_ = Argc();
            optind = Argc();
        }
        if (optind == Argc()) {
            if (firstNonOpt_ != lastNonOpt_) {
                optind = firstNonOpt_;
            }
            return kEndOfOptions;
        }
        // Reached only in the two orders that do not permute. RequireOrder stops with optind on
        // the word; ReturnInOrder hands the word over in optarg with the result 0.
        if (IsNonOption(optind)) {
            if (ordering_ == Ordering::RequireOrder) {
                return kEndOfOptions;
            }
            optarg = argv_[optind++];
            return 0;
        }
        const std::string& arg = argv_[optind];
        const bool doubleDash = arg[0] == '-' && arg[1] == '-';
        // Skips the introducing characters: two for "--name" when long options are in use,
        // otherwise one.
        position_ = (longOpts != nullptr && doubleDash) ? 2 : 1;
    }

    if (longOpts != nullptr) {
        const std::string& arg = argv_[optind];
        const bool doubleDash = arg[0] == '-' && arg.size() > 1 && arg[1] == '-';
        // Past the first letter of a cluster the argument is already being read as short options
        // and must not be tried as a long name.
        const bool startOfArgument = position_ == (doubleDash ? 2u : 1u);
        // A two-character argument whose letter is a known short option stays short; longer ones
        // are tried as long names first.
        const bool longOnlyForm = longOnly && (arg.size() > 2 || optString.find(arg[1]) == std::string::npos);
        if (startOfArgument && (doubleDash || longOnlyForm)) {
            bool tryShort = false;
            const int result = ScanLongOption(optString, *longOpts, longIndex, longOnly, tryShort);
            if (!tryShort) {
                return result;
            }
        }
    }
    return ScanShortOption(optString);
}

int TGetOpts::ScanLongOption(const std::string& optString, const std::vector<TLongOption>& longOpts,
                             int* longIndex, bool longOnly, bool& tryShort)
{
    const std::string arg = argv_[optind];
    const bool doubleDash = arg[0] == '-' && arg[1] == '-';
    const std::string text = arg.substr(position_);
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);

    const TLongOption* found = nullptr;
    int foundIndex = 0;
    bool ambiguous = false;
    for (std::size_t i = 0; i < longOpts.size() && !longOpts[i].name.empty(); ++i) {
        const TLongOption& option = longOpts[i];
        // Any unique beginning of a name is accepted. With "color" and "count", "--col" finds the
        // first and "--co" is ambiguous, unless an option named exactly "co" exists: it wins
        // wherever it stands in the list.
        if (option.name.compare(0, name.size(), name) != 0 || name.size() > option.name.size()) {
            continue;
        }
        if (option.name.size() == name.size()) {
            found = &option;
            foundIndex = static_cast<int>(i);
            ambiguous = false;
            break;
        }
        if (found == nullptr) {
            found = &option;
            foundIndex = static_cast<int>(i);
        } else {
            ambiguous = true;
        }
    }

    if (ambiguous) {
        Message(": option \"" + name + "\" is ambiguous");
        position_ = 0;
        ++optind;
        return '?';
    }
    if (found == nullptr) {
        // Neither optind nor position_ has moved, so the caller can read the same argument again
        // as short options.
        if (longOnly && !doubleDash && optString.find(text[0]) != std::string::npos) {
            tryShort = true;
            return 0;
        }
        Message(doubleDash ? " unrecognized option \"--" + name + "\""
                           : " unrecognized option \"" + std::string(1, arg[0]) + name + "\"");
        position_ = 0;
        ++optind;
        return '?';
    }

    ++optind;
    position_ = 0;
    if (equals != std::string::npos) {
        if (found->hasArg == TLongOption::ArgumentKind::NoArgument) {
            Message(doubleDash ? ": option \"--" + found->name + "\" doesn't allow an argument"
                               : ": option \"" + std::string(1, arg[0]) + found->name +
                                     "\" doesn't allow an argument");
            return '?';
        }
        optarg = text.substr(equals + 1);
    } else if (found->hasArg == TLongOption::ArgumentKind::RequiredArgument) {
        // A required value may be the next argument, whatever character it starts with. An
        // optional one is taken only from the "=value" form.
        if (optind >= Argc()) {
            Message(": option " + found->name + " requires an argument");
            return !optString.empty() && optString[0] == ':' ? ':' : '?';
        }
        optarg = argv_[optind++];
    }
    if (longIndex != nullptr) {
        *longIndex = foundIndex + 1;
    }
    if (found->flag != nullptr) {
        *found->flag = found->value;
        return 0;
    }
    return found->value;
}

int TGetOpts::ScanShortOption(const std::string& optString)
{
    const std::string& arg = argv_[optind];
    const char c = arg[position_++];
    // On the last letter optind moves on at once, before any error return, so a bad letter is not
    // read twice. In "-ab", 'a' leaves position_ at 2 and 'b' brings it back to 0.
    const bool argumentUsedUp = position_ >= arg.size();
    const std::string rest = argumentUsedUp ? std::string() : arg.substr(position_);
    if (argumentUsedUp) {
        ++optind;
        position_ = 0;
    }

    const std::size_t at = optString.find(c);
    // ':' marks options that take a value in optString, so it cannot itself be an option letter.
    if (at == std::string::npos || c == ':') {
        Message(": illegal option -- " + std::string(1, c));
        optopt = static_cast<unsigned char>(c);
        return '?';
    }
    const bool takesValue = at + 1 < optString.size() && optString[at + 1] == ':';
    if (!takesValue) {
        return static_cast<unsigned char>(c);
    }

    const bool valueOptional = at + 2 < optString.size() && optString[at + 2] == ':';
    // The rest of the argument is the value: "-ofile" gives "file" when 'o' takes one, so no
    // letter after it is read as an option.
    if (!argumentUsedUp) {
        optarg = rest;
        ++optind;
    } else if (valueOptional) {
        // An optional value may also be the next argument, but not one that starts with '-'. When
        // none is taken, optarg stays empty.
        if (optind < Argc() && (argv_[optind].empty() || argv_[optind][0] != '-')) {
            optarg = argv_[optind++];
        }
    } else if (optind >= Argc()) {
        Message(": option requires an argument -- " + std::string(1, c));
        optopt = static_cast<unsigned char>(c);
        return !optString.empty() && optString[0] == ':' ? ':' : '?';
    } else {
        optarg = argv_[optind++];
    }
    position_ = 0;
    return static_cast<unsigned char>(c);
}

} // namespace ardela::foundation
