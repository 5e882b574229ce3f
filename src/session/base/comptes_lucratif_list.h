#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
}

namespace ardela::session {

class TBase;

// The lucrative-activity accounts of the base type, grouped under activity codes: each code
// holds the account-number prefixes that belong to it.
class TComptesLucratifList {
public:
    explicit TComptesLucratifList(TBase& Base) : FBase(Base) {}

    void Clear() { FList.clear(); }
    // Reads the reference-base parameter "Lucratif" / "Comptes" of the base type; the argument
    // is not read.
    void ReadFromBloquefile(foundation::TBloqueFile* bf);
    // Lines "name=prefix;prefix…": the code is the name in capitals without accents.
    void ReadFromStringList(const std::vector<std::string>& list);
    // Replaces the prefixes of the code.
    void AjouteCode(const std::string& Code, const std::string& Comptes);
    // The code of the first prefix that starts the account, codes and prefixes in their order;
    // empty when none.
    std::string Code(const std::string& compte) const;
    int CodesCount() const { return static_cast<int>(FList.size()); }
    // Raises for an index beyond the codes.
    std::string GetCodes(int index) const;
    std::string GetAsText(const std::string& Code) const;
    // Appends the prefixes of every code that contains Code (all of them for an empty one).
    void GetComptes(std::vector<std::string>& sl, const std::string& Code) const;
    // The filter of the third analytic chart that keeps the activities of the code and the
    // default analytic account.
    static std::string GetFilter(const std::string& Code);

private:
    std::map<std::string, std::set<std::string>> FList;
    TBase& FBase;
};

} // namespace ardela::session
