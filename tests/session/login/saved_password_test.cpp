/*
 * Takes a password through EncipherSavedPassword and DecipherSavedPassword under a 63-character
 * secret. The enciphered text is Base64 and differs from call to call, yet reads back to the same
 * password. Deciphering answers a wrong secret or a damaged value with an empty string, while
 * enciphering a non-empty password without a secret throws.
 */
#include "session/login/saved_password.h"

#include "foundation/text/base64.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

const std::string kSecret(63, 's');

TEST(SavedPasswordTest, DeciphersUnderItsOwnSecretOnly)
{
    const std::string password = "mot de passe é€";
    const std::string once = EncipherSavedPassword(password, kSecret);
    const std::string twice = EncipherSavedPassword(password, kSecret);
    EXPECT_NE(once, twice) << "a fresh nonce each time";
    EXPECT_EQ(once.find(password), std::string::npos);
    EXPECT_EQ(DecipherSavedPassword(once, kSecret), password);
    EXPECT_EQ(DecipherSavedPassword(twice, kSecret), password);
    EXPECT_EQ(DecipherSavedPassword(once, std::string(63, 't')), "");
    // A missing secret gives the same empty result as a wrong one, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(DecipherSavedPassword(once, ""), "");
}

TEST(SavedPasswordTest, AnEmptyPasswordIsAnEmptyTextAndNeedsNoSecret)
{
    EXPECT_EQ(EncipherSavedPassword("", ""), "");
    EXPECT_EQ(DecipherSavedPassword("", kSecret), "");
    EXPECT_ANY_THROW(EncipherSavedPassword("x", ""));
}

TEST(SavedPasswordTest, ADamagedValueGivesAnEmptyPassword)
{
    const std::string raw = foundation::Base64Decode(EncipherSavedPassword("secret", kSecret));
    std::vector<std::string> damaged;
    // One bit is flipped at bytes 0, 5, 14 and the last of the decoded value, so damage at the
    // start, inside and at the end is tried.
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{14}, raw.size() - 1}) {
        std::string copy = raw;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        damaged.push_back(foundation::Base64Encode(copy));
    }
    damaged.push_back(foundation::Base64Encode(raw.substr(0, raw.size() - 1)));
    damaged.push_back("pas du base64 !");
    // A value of the original program's scheme: not ours, so read as no password.
    damaged.push_back("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    for (const auto& value : damaged) {
        EXPECT_EQ(DecipherSavedPassword(value, kSecret), "") << value;
    }
}

} // namespace
} // namespace ardela::session
