// The server addresses of the server list, read as the connect button reads them.
#include "session/login/uri_serveur.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

// Refused text gives an empty result and no exception, so the caller has to test it before reading
// Host, Port or HTTPS.
TEST(TUriServeur, ReadsSchemeHostAndPortAndRefusesTheRest)
{
    struct Case {
        const char* uri;
        const char* host;
        int port;
        bool https;
    };
    // The second address carries a path and a query, which must not spill into the host or the
    // port.
    for (const Case& c : {Case{"https://bases.example.org", "bases.example.org", 443, true},
                          Case{"HTTP://127.0.0.1:8080/root?x=1", "127.0.0.1", 8080, false},
                          Case{"https://[::1]:4443", "[::1]", 4443, true}}) {
        const auto uri = TUriServeur::Parse(c.uri);
        ASSERT_TRUE(uri) << c.uri;
        EXPECT_EQ(uri->Host, c.host) << c.uri;
        EXPECT_EQ(uri->Port, c.port) << c.uri;
        EXPECT_EQ(uri->HTTPS, c.https) << c.uri;
    }
    // The ports tried sit just outside the range: empty, 0, 65536, and digits followed by a
    // letter.
    for (const char* uri : {"", "ftp://h", "https://", "https://h:", "https://h:0", "https://h:65536",
                            "https://h:12a", "https://a b", "https://user@h", "bases.example.org"}) {
        EXPECT_FALSE(TUriServeur::Parse(uri)) << uri;
    }
}

} // namespace
} // namespace ardela::session
