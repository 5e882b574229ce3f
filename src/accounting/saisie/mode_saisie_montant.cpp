#include "accounting/saisie/mode_saisie_montant.h"

#include "foundation/format/format.h"
#include "session/base/base.h"
#include "session/config/config_keys.h"

namespace ardela::accounting {

using foundation::Value;

TModeSaisieMontant TModeSaisieMontant::Charge(session::TBase& Base)
{
    return TModeSaisieMontant(Base.InfoConfig()
                                  .GetValue(kCleConfiguration, session::ConfigScope::User, Value(false))
                                  .ToBooleanOr(false));
}

void TModeSaisieMontant::Enregistre(session::TBase& Base) const
{
    Base.InfoConfig().SetValeur(kCleConfiguration, session::ConfigScope::User, "TGereSaisie",
                                Value(FSaisieVirguleMontant));
}

std::string TModeSaisieMontant::Libelle(const foundation::TFormatSettings& Settings) const
{
    const std::vector<Value> arguments = {Value(std::string(1, Settings.DecimalSeparator)),
                                          Value(Settings.CurrencyString)};
    return foundation::Format(
        FSaisieVirguleMontant ? "( 123%0:s40 => 123%0:s40 %1:s)" : "( 12340 => 123%0:s40 %1:s)", arguments);
}

std::string TModeSaisieMontant::Hint() const
{
    return FSaisieVirguleMontant ? "Pour entrer des centimes, vous devez saisir la virgule"
                                 : "Les deux derniers chiffres correspondent aux centimes";
}

} // namespace ardela::accounting
