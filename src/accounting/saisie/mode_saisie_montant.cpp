/*
 * Loads and saves one user's choice between typing a decimal separator and typing digits that end
 * in cents, and builds the example and hint that explain it. Charge returns a fresh object, and a
 * change made with Bascule lasts only once Enregistre has written it.
 */
#include "accounting/saisie/mode_saisie_montant.h"

#include "foundation/format/format.h"
#include "session/config/config_keys.h"
#include "session/config/info_config.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

namespace ardela::accounting {

using foundation::Value;

TModeSaisieMontant TModeSaisieMontant::Charge(session::IBaseComptable& Base)
{
    // Both fallbacks are false, so a user with nothing stored gets the mode without the comma.
    return TModeSaisieMontant(Base.Fichiers()
                                  .InfoConfig()
                                  .GetValue(kCleConfiguration, session::ConfigScope::User, Value(false))
                                  .ToBooleanOr(false));
}

void TModeSaisieMontant::Enregistre(session::IBaseComptable& Base) const
{
    Base.Fichiers().InfoConfig().SetValeur(kCleConfiguration, session::ConfigScope::User, "TGereSaisie",
                                           Value(FSaisieVirguleMontant));
}

std::string TModeSaisieMontant::Libelle(const foundation::TFormatSettings& Settings) const
{
    const std::vector<Value> arguments = {Value(std::string(1, Settings.DecimalSeparator)),
                                          Value(Settings.CurrencyString)};
    // With ',' and '€' the templates give "( 123,40 => 123,40 €)" or "( 12340 => 123,40 €)".
    return foundation::Format(
        FSaisieVirguleMontant ? "( 123%0:s40 => 123%0:s40 %1:s)" : "( 12340 => 123%0:s40 %1:s)", arguments);
}

std::string TModeSaisieMontant::Hint() const
{
    return FSaisieVirguleMontant ? "Pour entrer des centimes, vous devez saisir la virgule"
                                 : "Les deux derniers chiffres correspondent aux centimes";
}

} // namespace ardela::accounting
