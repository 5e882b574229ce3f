/*
 * Turns the lines of a reference parameter into a sorted map from activity code to account
 * prefixes, and answers lookups from it. Loading goes from the whole text to lines, then to a code
 * and its prefixes, and ends in AjouteCode, the one place that fills the map. The lookups read the
 * map in both directions, from account to code and from code to prefixes, while GetFilter builds
 * its SQL condition from the code alone.
 */
#include "session/base/comptes_lucratif_list.h"

#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/base/base.h"
#include "session/reference/reference_tables.h"

#include <iterator>

namespace ardela::session {

namespace {

// Empty pieces are kept except at the end: "6;;7;" gives "6", "" and "7". Dropping '\r' lets the
// same function split CRLF lines.
std::vector<std::string> Decoupe(const std::string& texte, char separateur)
{
    std::vector<std::string> parties;
    std::string partie;
    for (const char c : texte) {
        if (c == separateur) {
            parties.push_back(partie);
            partie.clear();
        } else if (c != '\r') {
            partie += c;
        }
    }
    if (!partie.empty()) {
        parties.push_back(partie);
    }
    return parties;
}

// A pattern of the filter between quotes: a quote in the reference data stays text.
std::string Cite(const std::string& texte)
{
    std::string cite;
    for (const char c : texte) {
        cite += c;
        if (c == '\'') {
            cite += '\'';
        }
    }
    return cite;
}

} // namespace

void TComptesLucratifList::ReadFromBloquefile(foundation::TBloqueFile*)
{
    ReadFromStringList(Decoupe(FBase.GetParametreBaseParametrage("Lucratif", "Comptes"), '\n'));
}

// The first '=' separates, so a later one stays in the prefixes. Codes already loaded and absent
// from the list remain: Clear must come first for a full reload.
void TComptesLucratifList::ReadFromStringList(const std::vector<std::string>& list)
{
    for (const auto& ligne : list) {
        const auto egal = ligne.find('=');
        if (egal == std::string::npos) {
            continue;
        }
        AjouteCode(foundation::MajusculeSansAccent(ligne.substr(0, egal)), ligne.substr(egal + 1));
    }
}

void TComptesLucratifList::AjouteCode(const std::string& Code, const std::string& Comptes)
{
    std::set<std::string> prefixes;
    for (const auto& prefixe : Decoupe(Comptes, ';')) {
        // An empty prefix starts every account number, so keeping one would make Code return this
        // entry for accounts that do not belong to it.
        if (!prefixe.empty()) {
            prefixes.insert(prefixe);
        }
    }
    FList[Code] = std::move(prefixes);
}

std::string TComptesLucratifList::Code(const std::string& compte) const
{
    // The first match wins, not the longest: with A holding 70 and B holding 706, account 7061
    // gives A.
    for (const auto& [code, prefixes] : FList) {
        for (const auto& prefixe : prefixes) {
            if (compte.starts_with(prefixe)) {
                return code;
            }
        }
    }
    return {};
}

std::string TComptesLucratifList::GetCodes(int index) const
{
    if (index < 0 || index >= CodesCount()) {
        throw foundation::Error("Index de liste hors limites (" + std::to_string(index) + ")");
    }
    return std::next(FList.begin(), index)->first;
}

std::string TComptesLucratifList::GetAsText(const std::string& Code) const
{
    std::string texte;
    if (const auto it = FList.find(Code); it != FList.end()) {
        for (const auto& prefixe : it->second) {
            texte += prefixe + "\r\n";
        }
    }
    return texte;
}

void TComptesLucratifList::GetComptes(std::vector<std::string>& sl, const std::string& Code) const
{
    for (const auto& [code, prefixes] : FList) {
        if (code.find(Code) != std::string::npos) {
            sl.insert(sl.end(), prefixes.begin(), prefixes.end());
        }
    }
}

std::string TComptesLucratifList::GetFilter(const std::string& Code)
{
    if (Code.empty()) {
        return {};
    }
    std::vector<std::string> motifs;
    // Only the first letter counts, and A and B are always kept together: "C1" gives (TypeActivite
    // like 'C%')or(Numero='9999').
    if (Code[0] == 'A' || Code[0] == 'B') {
        motifs = {"A%", "B%"};
    } else {
        motifs = {std::string(1, Code[0]) + "%"};
    }
    std::string filtre;
    for (const auto& motif : motifs) {
        if (!filtre.empty()) {
            filtre += "or";
        }
        filtre += "(TypeActivite like '" + Cite(motif) + "')";
    }
    // The terms have no outer parentheses, so a caller that adds an "and" must bracket the whole.
    return filtre + "or(Numero='9999')";
}

} // namespace ardela::session
