#pragma once

#include <string_view>

namespace ardela::foundation {

// Locale identifiers of the platform that the system knows.
inline constexpr int kLocaleFrancais = 1036;
inline constexpr int kLocaleAnglaisEtatsUnis = 1033;
inline constexpr int kLocaleAnglaisRoyaumeUni = 2057;
inline constexpr int kLocaleAllemand = 1031;
inline constexpr int kLocaleAnglaisAustralie = 3081;
// Any other system: the platform's invariant locale.
inline constexpr int kLocaleAutre = 0x7F;

inline constexpr int kLangueFrancais = 12;

// Sets the process-wide format settings of a primary language. Only French (12) is handled; any
// other language shows "Langue <n> non géré" and changes nothing. The process locale itself is
// never changed: every conversion takes its settings explicitly.
void InitFormatsLangue(int langue);

// The locale identifier of a POSIX locale name ("fr_FR.UTF-8", "en_GB", "de_CH@euro" …).
int LocaleIdOfName(std::string_view name);

// The system's default locale identifier, from LC_ALL, else LANG.
int SystemLocaleId();

} // namespace ardela::foundation
