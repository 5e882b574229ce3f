/*
 * Converts RTF text to a fragment of HTML in one pass from left to right. Html reads character by
 * character and hands each backslash to Commande; both send visible text to Texte, which gathers
 * it in runs of one style, and Paragraphe writes those runs out as a p element. The style in force
 * sits on a stack with one level per open brace, so a group's changes end with it. Command words
 * it does not know are skipped without a trace.
 */
#include "exchange/mailing/import_rtf.h"

#include "foundation/text/text_codec.h"

#include <cctype>
#include <set>
#include <vector>

namespace ardela::exchange {

namespace {

// Copied whole at each opening brace and dropped at the closing one, so a group nested in an
// ignored one is ignored too.
struct Etat {
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    bool ignore = false; // inside a destination that holds no text of the body
    int uc = 1;          // characters that stand for a Unicode one after \uN
};

// Packs the code six bits at a time behind a lead byte: 0xE9 gives 0xC3 then 0xA9. Surrogates and
// codes above 0x10FFFF are not checked here; the caller in Commande lets none through.
std::string Utf8(std::uint32_t code)
{
    std::string s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (code >> 18));
        s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

class Lecteur {
public:
    explicit Lecteur(std::string_view rtf) : rtf_(rtf) {}

    std::string Html()
    {
        std::vector<Etat> pile{Etat{}};
        while (i_ < rtf_.size()) {
            const char c = rtf_[i_];
            if (c == '{') {
                pile.push_back(pile.back());
                ++i_;
            } else if (c == '}') {
                // The bottom state stays, as pile.back() needs one: a closing brace too many is
                // ignored.
                if (pile.size() > 1) {
                    pile.pop_back();
                }
                ++i_;
            } else if (c == '\\') {
                Commande(pile);
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                Texte(pile.back(), std::string(1, c));
                ++i_;
            }
        }
        if (!runs_.empty()) {
            Paragraphe();
        }
        return html_;
    }

private:
    // The order of the first two tests matters: ignored text must not use up aSauter_. That count
    // goes down by one per call, whatever the length, so a \'xx replacement counts as one
    // character, like a plain letter.
    void Texte(const Etat& etat, const std::string& utf8)
    {
        if (etat.ignore) {
            return;
        }
        if (aSauter_ > 0) {
            --aSauter_;
            return;
        }
        const bool memeStyle = !runs_.empty() && runs_.back().gras == etat.gras &&
                               runs_.back().italique == etat.italique &&
                               runs_.back().souligne == etat.souligne;
        if (!memeStyle) {
            runs_.push_back({etat.gras, etat.italique, etat.souligne, {}});
        }
        // Going byte by byte works because the bytes of a multi-byte UTF-8 character are all 0x80
        // or above and match none of the cases.
        for (char c : utf8) {
            switch (c) {
            case '<':
                runs_.back().texte += "&lt;";
                break;
            case '>':
                runs_.back().texte += "&gt;";
                break;
            case '&':
                runs_.back().texte += "&amp;";
                break;
            case '"':
                runs_.back().texte += "&quot;";
                break;
            default:
                runs_.back().texte += c;
            }
        }
    }

    // Put in directly as a run because Texte would escape the tag; it also makes a paragraph
    // holding only a line break count as filled.
    void Saut() { runs_.push_back({false, false, false, "<br>"}); }

    // An empty paragraph at the very start is dropped, later ones are kept as empty p elements:
    // \par\par then text gives one empty paragraph before the text, since the first call already
    // raises paragraphes_. Tags close in the reverse of their opening order.
    void Paragraphe()
    {
        if (runs_.empty()) {
            if (paragraphes_ > 0) {
                html_ += "<p></p>";
            }
        } else {
            html_ += "<p>";
            for (const auto& r : runs_) {
                html_ += std::string(r.gras ? "<b>" : "") + (r.italique ? "<i>" : "") +
                         (r.souligne ? "<u>" : "") + r.texte + (r.souligne ? "</u>" : "") +
                         (r.italique ? "</i>" : "") + (r.gras ? "</b>" : "");
            }
            html_ += "</p>";
        }
        runs_.clear();
        ++paragraphes_;
    }

    // Enters with i_ on the backslash and leaves it after the command, its parameter and its one
    // delimiting space. The state is changed in place through a reference into the stack, which
    // holds because nothing here pushes or pops.
    void Commande(std::vector<Etat>& pile)
    {
        ++i_; // the backslash
        if (i_ >= rtf_.size()) {
            return;
        }
        Etat& etat = pile.back();
        const char c = rtf_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                Texte(etat, std::string(1, c));
                break;
            case '~':
                Texte(etat, "\u00A0");
                break;
            case '_':
                Texte(etat, "-");
                break;
            case '*':
                etat.ignore = true;
                break;
            case '\'': {
                const auto hex = rtf_.substr(i_, 2);
                i_ += hex.size();
                if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                    std::isxdigit(static_cast<unsigned char>(hex[1]))) {
                    const char octet = static_cast<char>(std::stoi(std::string(hex), nullptr, 16));
                    Texte(etat, foundation::Windows1252ToUtf8(std::string_view(&octet, 1)));
                }
                break;
            }
            // A backslash before a line end acts as \par; for CR LF the CR is taken here and Html
            // skips the LF.
            case '\r':
            case '\n':
                Paragraphe();
                break;
            default:
                break;
            }
            return;
        }
        std::string mot;
        while (i_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[i_])) && mot.size() < 32) {
            mot += rtf_[i_++];
        }
        bool aParametre = false;
        long parametre = 0;
        bool negatif = false;
        if (i_ < rtf_.size() && rtf_[i_] == '-') {
            negatif = true;
            ++i_;
        }
        // Only nine digits are added up, so parametre stays under 1000000000 and fits a 32-bit
        // long; further digits are read and dropped.
        for (int chiffres = 0; i_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[i_])); ++i_) {
            if (++chiffres <= 9) {
                parametre = parametre * 10 + (rtf_[i_] - '0');
            }
            aParametre = true;
        }
        if (negatif) {
            parametre = -parametre;
        }
        // One space ends the word and is not text; a second one is.
        if (i_ < rtf_.size() && rtf_[i_] == ' ') {
            ++i_;
        }
        static const std::set<std::string> destinations = {"fonttbl",
                                                           "colortbl",
                                                           "stylesheet",
                                                           "info",
                                                           "pict",
                                                           "header",
                                                           "footer",
                                                           "headerl",
                                                           "headerr",
                                                           "footerl",
                                                           "footerr",
                                                           "listtable",
                                                           "listoverridetable",
                                                           "rsidtbl",
                                                           "generator",
                                                           "xmlnstbl",
                                                           "themedata",
                                                           "colorschememapping",
                                                           "latentstyles",
                                                           "datastore",
                                                           "object",
                                                           "fldinst",
                                                           "bkmkstart",
                                                           "bkmkend",
                                                           "filetbl",
                                                           "revtbl",
                                                           "pgdsctbl",
                                                           "mmathPr",
                                                           "operator",
                                                           "author"};
        // \b and \b1 switch the style on, \b0 switches it off.
        const bool actif = !aParametre || parametre != 0;
        if (destinations.contains(mot)) {
            etat.ignore = true;
        } else if (mot == "par") {
            if (!etat.ignore) {
                Paragraphe();
            }
        } else if (mot == "line") {
            if (!etat.ignore) {
                Saut();
            }
        } else if (mot == "tab") {
            Texte(etat, "\t");
        } else if (mot == "b") {
            etat.gras = actif;
        } else if (mot == "i") {
            etat.italique = actif;
        } else if (mot == "ul") {
            etat.souligne = actif;
        } else if (mot == "ulnone") {
            etat.souligne = false;
        } else if (mot == "plain") {
            etat.gras = etat.italique = etat.souligne = false;
        } else if (mot == "uc" && aParametre) {
            etat.uc = static_cast<int>(std::max(0L, std::min(parametre, 10L)));
        } else if (mot == "u" && aParametre) {
            // RTF writes these codes as signed 16-bit numbers, so -4064 means 65536 - 4064 =
            // 61472. A surrogate half gives no text, as UTF-8 has no form for it.
            const long code = parametre < 0 ? parametre + 65536 : parametre;
            if (code > 0 && code < 0x110000 && (code < 0xD800 || code > 0xDFFF)) {
                Texte(etat, Utf8(static_cast<std::uint32_t>(code)));
            }
            aSauter_ = etat.ignore ? 0 : etat.uc;
        } else if (mot == "emdash") {
            Texte(etat, "\u2014");
        } else if (mot == "endash") {
            Texte(etat, "\u2013");
        } else if (mot == "lquote") {
            Texte(etat, "\u2018");
        } else if (mot == "rquote") {
            Texte(etat, "\u2019");
        } else if (mot == "ldblquote") {
            Texte(etat, "\u201C");
        } else if (mot == "rdblquote") {
            Texte(etat, "\u201D");
        } else if (mot == "bullet") {
            Texte(etat, "\u2022");
        }
    }

    struct Run {
        bool gras;
        bool italique;
        bool souligne;
        std::string texte;
    };

    std::string_view rtf_;
    std::size_t i_ = 0;
    std::string html_;
    std::vector<Run> runs_;
    int paragraphes_ = 0;
    int aSauter_ = 0;
};

} // namespace

// Tests the very first bytes, so a leading blank or line break makes it false.
bool EstRTF(std::string_view Contenu)
{
    return Contenu.starts_with("{\\rtf");
}

// Does not check with EstRTF: plain text without backslashes or braces comes out as one paragraph,
// and an empty input as an empty string.
std::string RTFVersHTML(std::string_view RTF)
{
    return Lecteur(RTF).Html();
}

} // namespace ardela::exchange
