/*
 * Holds the process-wide settings in a function-local static, created with its defaults on first
 * use.
 */
#include "foundation/crypto/open_ssl_settings.h"

#include <utility>

namespace ardela::foundation {

namespace {

TOpenSSLSettings& CurrentSettings()
{
    static TOpenSSLSettings settings;
    return settings;
}

} // namespace

const TOpenSSLSettings& OpenSSLSettings()
{
    return CurrentSettings();
}

void SetOpenSSLSettings(TOpenSSLSettings settings)
{
    // Assigned in place: references already obtained stay valid and show the new values.
    CurrentSettings() = std::move(settings);
}

} // namespace ardela::foundation
