#pragma once

#include "foundation/core/format_settings.h"

#include <string>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// How the amounts of the entry screens are typed: with an explicit decimal comma, or with the
// last two digits as the cents. The person's choice is kept per user in the configuration.
class TModeSaisieMontant {
public:
    static constexpr const char* kFormatAffichage = ",0.00 €;-,0.00 €";
    static constexpr const char* kItemVirgule = "Saisir la virgule";
    static constexpr const char* kCleConfiguration = "Compta.SaisieAvecVirgule";

    explicit TModeSaisieMontant(bool avecVirgule = false) : FSaisieVirguleMontant(avecVirgule) {}

    // The person's setting, read and written.
    static TModeSaisieMontant Charge(session::IBaseComptable& Base);
    void Enregistre(session::IBaseComptable& Base) const;

    bool AvecVirgule() const { return FSaisieVirguleMontant; }
    void Bascule() { FSaisieVirguleMontant = !FSaisieVirguleMontant; }
    // The example shown beside the amount, and its hint.
    std::string Libelle(const foundation::TFormatSettings& Settings) const;
    std::string Hint() const;

private:
    bool FSaisieVirguleMontant;
};

} // namespace ardela::accounting
