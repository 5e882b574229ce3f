// The account help search without its window: the requests it sends, the reading of the
// service's answers, the HTML of an article, and a service that does not answer in time.
#include "session/aide/aide_imputation.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace ardela::session {
namespace {

// Both targets are compared as whole strings, so the order of the query parameters is fixed here
// too, along with their names and values.
TEST(AideImputation, TheRequestsFollowTheService)
{
    // The space becomes %20 and not a plus sign, and "è" becomes %C3%A8, its two UTF-8 bytes. The
    // test therefore needs this source file to be kept in UTF-8.
    EXPECT_EQ(TAideImputation::CibleRecherche("dons en espèces"),
              "/root/Recherche?IdTypeBase=13&Question=dons%20en%20esp%C3%A8ces&TypeReponse=2");
    EXPECT_EQ(TAideImputation::CibleArticle(65535), "/root/GetRep?IdRep=65535");
    // The threshold lies between two and three characters: "do" is too short to search for, "don"
    // is enough.
    EXPECT_FALSE(TAideImputation::RechercheUtile("do"));
    EXPECT_TRUE(TAideImputation::RechercheUtile("don"));
}

TEST(AideImputation, SearchAnswersAsATable)
{
    struct Cas {
        const char* corps;
        std::size_t lignes;
        const char* numero; // of the first row
        bool refuse;
    };
    // Two outcomes must stay apart. An empty body, plain text or the cut "[{" gives no rows, while
    // an object in place of the array, a numeric Titre, an ID of 70000 or "[{]" raises. In the
    // accepted rows an account is taken only when it opens the title: "706000 Prestations de
    // services" gives 706000, but the leading spaces of "  754  Dons manuels" leave Numero empty.
    const Cas cas[] = {
        {R"([{"Titre":"706000 Prestations de services","ID":12},{"Titre":"Dons","ID":3}])", 2, "706000",
         false},
        {R"([{"Titre":"  754  Dons manuels","ID":1}])", 1, "", false},
        {R"([{"Titre":"Cotisations","ID":7}])", 1, "", false},
        {"[]", 0, "", false},
        {"", 0, "", false},
        {"ok", 0, "", false},
        {R"({"Titre":"706"})", 0, "", true},
        {R"([{"Titre":"706 Ventes","ID":70000}])", 0, "", true},
        {R"([{"Titre":12,"ID":1}])", 0, "", true},
        {"[{", 0, "", false},
        {"[{]", 0, "", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.corps);
        if (c.refuse) {
            // The exception is caught by hand because its text matters as well as its type. rfind
            // with position 0 can match only at the start, so it returns 0 when the message begins
            // with the prefix.
            try {
                TAideImputation::LitResultats(c.corps);
                ADD_FAILURE() << "accepted";
            } catch (const EAideImputation& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Erreur lors de la requête HTTP : ", 0), 0u);
            }
            continue;
        }
        const auto resultats = TAideImputation::LitResultats(c.corps);
        ASSERT_EQ(resultats.size(), c.lignes);
        // front() on an empty vector is undefined, and several accepted cases have no row.
        if (!resultats.empty()) {
            EXPECT_EQ(resultats.front().Numero, c.numero) << "a title without a leading account names none";
        }
    }
}

TEST(AideImputation, AnArticleIsItsTextAndItsEscapedKeyWords)
{
    // Text goes into the page as it came, with its tags, while MotClefs is escaped: "<legs>" must
    // show as words and not be read as a tag.
    EXPECT_EQ(TAideImputation::HtmlArticle(R"({"Text":"<p>Les dons</p>","MotClefs":"don <legs>"})"),
              "<p>Les dons</p><hr><p><b>Mots clefs : </b>don &lt;legs&gt;</p><hr>");
    // Valid JSON that is not an object and text that is not JSON both give an empty page instead
    // of an exception.
    EXPECT_EQ(TAideImputation::HtmlArticle("[1]"), "");
    EXPECT_EQ(TAideImputation::HtmlArticle("pas du JSON"), "");
}

TEST(AideImputation, AServiceThatDoesNotAnswerInTimeIsAnError)
{
    httplib::Server serveur;
    serveur.Get("/root/Recherche", [](const httplib::Request&, httplib::Response& reponse) {
        // The 800 ms delay is four times the 200 ms time-out set below, so the client gives up
        // well before the answer leaves.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        reponse.set_content("[]", "application/json");
    });
    serveur.Get("/root/GetRep", [](const httplib::Request& requete, httplib::Response& reponse) {
        reponse.set_content(R"({"Text":"article )" + requete.get_param_value("IdRep") + R"(","MotClefs":""})",
                            "application/json");
    });
    // Binding comes before the thread starts, so the port is known and a request sent before the
    // listening loop runs can wait on the bound socket. listen_after_bind blocks until stop(),
    // hence the thread.
    const int port = serveur.bind_to_any_port("127.0.0.1");
    std::thread fil([&] { serveur.listen_after_bind(); });
    TReglagesAideImputation reglages;
    reglages.Hote = "127.0.0.1";
    reglages.Port = port;
    reglages.Timeout = std::chrono::milliseconds(200);
    // The quick route is asked first under the same time-out. Its success shows that the server is
    // up, so the failure that follows comes from the delay.
    EXPECT_EQ(TAideImputation::Requete(reglages, TAideImputation::CibleArticle(4)),
              R"({"Text":"article 4","MotClefs":""})");
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_THROW(TAideImputation::Requete(reglages, TAideImputation::CibleRecherche("dons")),
                 EAideImputation);
    // 700 ms leaves room above the 200 ms time-out yet stays under the 800 ms of the handler, so
    // waiting for the full answer would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(700))
        << "bounded by the time-out";
    // stop() must come before join(), or the listening loop would not end. Destroying a thread
    // that is still joinable would terminate the program.
    serveur.stop();
    fil.join();
}

} // namespace
} // namespace ardela::session
