// The rules of the home screen without a screen: which published message goes to which column,
// the title line, and the HTML of a column (what is escaped, what becomes a link).
#include "ui/screens/accueil_messages.h"

#include "foundation/core/date_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::IncMonth;
using session::TMessageAccueil;
using session::TTypePublication;
using ::testing::HasSubstr;
using ::testing::Not;

// A fixed day in place of the clock, so that the ages below stay on the same side of their limits
// whenever the tests run.
const foundation::TDateTime kAujourdhui = EncodeDate(2026, 6, 15);

// Lets a table row state just what matters to its case: by default a message is no fundamental and
// is meant for all types of base. The name is a borrowed pointer, which suits the literals used
// here.
struct Message {
    Message(const char* n, TTypePublication t, foundation::TDateTime d, bool c = false, bool f = false,
            std::optional<std::int64_t> b = std::nullopt)
        : nom(n), type(t), date(d), compta(c), fichier(f), typeBase(b)
    {}
    const char* nom;
    TTypePublication type;
    foundation::TDateTime date;
    bool compta;
    bool fichier;
    std::optional<std::int64_t> typeBase;
};

// The months are taken off first, then the days are added, which brings the date nearer to today:
// IlYA(4) is 15 February 2026 and IlYA(4, 1) is 16 February.
foundation::TDateTime IlYA(int mois, int jours = 0)
{
    return foundation::TDateTime(IncMonth(kAujourdhui, -mois).Value() + jours);
}

std::vector<TMessageAccueil> Messages(const std::vector<Message>& liste)
{
    std::vector<TMessageAccueil> messages;
    for (const auto& m : liste) {
        TMessageAccueil message;
        // The title serves as the identity of the message: Selection reads it back to tell which
        // ones were chosen.
        message.Build = m.nom;
        message.TypePublication = m.type;
        message.DatePublication = m.date;
        message.FondamentalCompta = m.compta;
        message.FondamentalFichier = m.fichier;
        message.IdTypeBase = m.typeBase;
        messages.push_back(message);
    }
    return messages;
}

using Noms = std::array<std::vector<std::string>, 4>;

// The rule under test answers positions in the list for each column. They are turned into names in
// the same order, so a failed comparison shows names rather than numbers.
Noms Selection(const std::vector<Message>& liste, const LecteurAccueil& lecteur)
{
    const auto messages = Messages(liste);
    Noms noms;
    const auto colonnes = SelectionneMessagesAccueil(messages, lecteur);
    for (std::size_t c = 0; c < colonnes.size(); ++c) {
        // The positions refer to the converted list, which has one message for each row and in the
        // same order.
        for (const auto n : colonnes[c]) {
            noms[c].push_back(messages[n].Build);
        }
    }
    return noms;
}

TEST(AccueilMessagesTest, MessagesGoToTheirColumnByTypeAgeRightsAndBaseType)
{
    constexpr auto V = TTypePublication::InfoVersion;
    constexpr auto G = TTypePublication::InfoGeneral;
    constexpr auto L = TTypePublication::InfoLettre;
    constexpr auto A = TTypePublication::InfoAide;
    // The three readers share the base type 1 and the day, and differ in the last two values: the
    // accounting right, then the file right.
    const LecteurAccueil compta{1, kAujourdhui, true, false};
    const LecteurAccueil fichier{1, kAujourdhui, false, true};
    const LecteurAccueil sansDroit{1, kAujourdhui, false, false};
    struct Cas {
        const char* nom;
        std::vector<Message> messages; // newest first, as read
        LecteurAccueil lecteur;
        Noms attendu; // news, fundamentals, letters, help
    };
    // In the first case v2 is recent enough at three months but comes third, after two news have
    // taken the places. For letters the limit falls between 23 months, 15 July 2024, and 24
    // months, 15 June 2024. In the last case "autre" is for base type 2 and uses no place, so
    // "pour1" and "tous" are both shown and "trop" is the one left over.
    const std::vector<Cas> cas = {
        {"two news at most, versions and general information together",
         {{"v1", V, IlYA(1)}, {"g1", G, IlYA(2)}, {"v2", V, IlYA(3)}},
         compta,
         {{{"v1", "g1"}, {}, {}, {}}}},
        {"news of five months ago are not shown",
         {{"v1", V, IlYA(1)}, {"v5", V, IlYA(5)}},
         compta,
         {{{"v1"}, {}, {}, {}}}},
        {"news of exactly four months ago are not shown, a day later they are",
         {{"v4+1", V, IlYA(4, 1)}, {"v4", V, IlYA(4)}},
         compta,
         {{{"v4+1"}, {}, {}, {}}}},
        {"an accounting fundamental goes to the fundamentals for an accounting right",
         {{"l23", L, IlYA(23), true, false}},
         compta,
         {{{}, {"l23"}, {}, {}}}},
        {"an accounting fundamental goes to the letters for file rights only",
         {{"l23", L, IlYA(23), true, false}},
         fichier,
         {{{}, {}, {"l23"}, {}}}},
        {"a file fundamental goes to the fundamentals for a file right",
         {{"lf", L, IlYA(1), false, true}, {"l", L, IlYA(2)}},
         fichier,
         {{{}, {"lf"}, {"l"}, {}}}},
        {"a fundamental without the right is a letter",
         {{"lf", L, IlYA(1), true, true}},
         sansDroit,
         {{{}, {}, {"lf"}, {}}}},
        {"letters of more than two years are not shown",
         {{"l23", L, IlYA(23)}, {"l24", L, IlYA(24)}, {"l30", L, IlYA(30)}},
         compta,
         {{{}, {}, {"l23"}, {}}}},
        {"help is always shown, however old or undated",
         {{"a1", A, IlYA(1)}, {"a120", A, IlYA(120)}, {"a0", A, foundation::TDateTime()}},
         compta,
         {{{}, {}, {}, {"a1", "a120", "a0"}}}},
        {"a message for another base type is skipped and takes no place",
         {{"autre", V, IlYA(1), false, false, 2},
          {"pour1", V, IlYA(1), false, false, 1},
          {"tous", G, IlYA(2)},
          {"trop", V, IlYA(3)},
          {"aide2", A, IlYA(1), false, false, 2}},
         compta,
         {{{"pour1", "tous"}, {}, {}, {}}}},
    };
    // The four columns are compared whole, so a message shown twice, in the wrong column or out of
    // order fails the case.
    for (const auto& c : cas) {
        EXPECT_EQ(Selection(c.messages, c.lecteur), c.attendu) << c.nom;
    }
}

TEST(AccueilMessagesTest, TitleCarriesTheDateInCapitalsWithoutAccentsOnlyWithinTheYears2000To2999)
{
    struct Cas {
        foundation::TDateTime date;
        std::string attendu;
    };
    // Both ends are tried: 1 January 2000 gives no date and 2 January 2000 does, while 1 January
    // 3000 gives none. The day has two digits, and two blanks part the date from the title. August
    // is written in full and so has no full stop.
    const std::vector<Cas> cas = {
        {EncodeDate(2026, 12, 5), "05 DEC. 2026  Mise à jour"},
        {EncodeDate(2026, 8, 15), "15 AOUT 2026  Mise à jour"},
        {EncodeDate(2025, 2, 1), "01 FEVR. 2025  Mise à jour"},
        {EncodeDate(2000, 1, 2), "02 JANV. 2000  Mise à jour"},
        {EncodeDate(2000, 1, 1), "Mise à jour"},
        {EncodeDate(1999, 12, 31), "Mise à jour"},
        {EncodeDate(3000, 1, 1), "Mise à jour"},
        {foundation::TDateTime(), "Mise à jour"},
    };
    // The value of the date is added to a failure because several cases expect the same title.
    for (const auto& c : cas) {
        TMessageAccueil message;
        message.Build = "Mise à jour";
        message.DatePublication = c.date;
        EXPECT_EQ(TitreMessageAccueil(message), c.attendu) << c.date.Value();
    }
}

TEST(AccueilMessagesTest, OnlyHttpAndHttpsAddressesAreLinks)
{
    // Capitals in the scheme are accepted, but a scheme with nothing after it is not, nor is an
    // address with a blank before it: the text is judged as it stands, without trimming.
    const std::vector<std::pair<std::string, bool>> cas = {
        {"https://www.ardela.fr/lettre.pdf", true},
        {"http://ardela.fr", true},
        {"HTTPS://ARDELA.FR", true},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"mailto:support@ardela.fr", false},
        {"ftp://ardela.fr", false},
        {" https://ardela.fr", false},
        {"", false},
    };
    for (const auto& [adresse, lien] : cas) {
        EXPECT_EQ(IsLienInternet(adresse), lien) << adresse;
    }
}

TEST(AccueilMessagesTest, ColumnHtmlEscapesTitlesAndLinksAndKeepsOnlyTheBodyOfTheMessage)
{
    // The first message has a complete page and a link whose address holds quotes and angle
    // brackets. The second has a link text with an address that is not http or https. The third
    // has a proper address but no link text.
    std::vector<TMessageAccueil> messages(3);
    messages[0].Build = "<b>R&D</b>";
    messages[0].Html = "<html><head><style>p { color: red; }</style></head><body style=\"margin: 0\">"
                       "<p>Bonjour <i>à tous</i></p></body></html>";
    messages[0].TexteLienInternet = "Aller sur le site";
    messages[0].AdresseLienInternet = "https://ardela.fr/?a=\"><script>x</script>";
    messages[1].Build = "Piège";
    messages[1].TexteLienInternet = "Voir <ici>";
    messages[1].AdresseLienInternet = "javascript:alert(1)";
    messages[2].Build = "Sans lien";
    messages[2].Html = "<p>Texte seul</p>";
    messages[2].AdresseLienInternet = "https://ardela.fr";

    // The positions choose the messages and give their order, in the form
    // SelectionneMessagesAccueil answers for a column.
    const std::string html = HtmlColonneAccueil(messages, {0, 1, 2});
    EXPECT_THAT(html, HasSubstr("&lt;b&gt;R&amp;D&lt;/b&gt;"));
    EXPECT_THAT(html, HasSubstr("<p>Bonjour <i>à tous</i></p>"));
    // The head is dropped with its style sheet, and so is the body tag with its own margin; what
    // stood between the body tags is kept as it was.
    EXPECT_THAT(html, Not(HasSubstr("<style>")));
    EXPECT_THAT(html, Not(HasSubstr("margin")));
    // The quote in the address comes out as an entity, so it cannot end the attribute and let the
    // rest be read as markup.
    EXPECT_THAT(
        html, HasSubstr("<a href=\"https://ardela.fr/?a=&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">Aller sur "
                        "le site</a>"));
    // A refused address costs the message its link but not its text, which stays as a plain
    // paragraph, escaped like a title.
    EXPECT_THAT(html, HasSubstr("<p>Voir &lt;ici&gt;</p>"));
    EXPECT_THAT(html, Not(HasSubstr("javascript")));
    // A message without body tags is taken whole.
    EXPECT_THAT(html, HasSubstr("<p>Texte seul</p>"));
    // A link without a text is not shown.
    EXPECT_EQ(html.find("<a "), html.rfind("<a "));
    // The columns keep the order given.
    EXPECT_LT(html.find("R&amp;D"), html.find("Piège"));
    // With the comparison before it, this pins the order of all three titles.
    EXPECT_LT(html.find("Piège"), html.find("Sans lien"));
}

} // namespace
} // namespace ardela::ui
