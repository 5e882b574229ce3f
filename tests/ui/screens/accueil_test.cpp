// The home screen over a local reference base: the columns it fills, what its links follow, and
// a second connection that starts afresh.
#include "ui/screens/accueil.h"

#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using ardela::testing::TempFolder;
using session::TTypePublication;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The messages are dated back from this day and the reader is given the same one, so the real date
// plays no part.
const foundation::TDateTime kAujourdhui = foundation::EncodeDate(2026, 6, 15);

// Every link of a document's text.
std::vector<std::string> Liens(const QTextDocument& document)
{
    // A fragment is a run of text in one format, so a link whose text changes format midway would
    // be listed once for each run.
    std::vector<std::string> liens;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const auto format = fragment.fragment().charFormat();
            // A named anchor also counts as an anchor for Qt, but has no address; the second test
            // leaves it out.
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                liens.push_back(format.anchorHref().toStdString());
            }
        }
    }
    return liens;
}

// Each test has its own base file in its own folder, so nothing published by one is seen by
// another. Messages are added before Connect, which is when the screen reads them.
class AccueilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "bp.s3db").string(),
                                                      session::CreateModelBaseParametrage("BP"));
        // The file is new, so the tables must be created before the first Ajoute.
        rest_->CreateMissingTables();
    }

    // The age is in whole months before the fixed day. The fundamental flags are not set, so the
    // messages of these tests are ordinary news, letters and help.
    void Ajoute(const std::string& titre, TTypePublication type, int moisAvant, const std::string& html,
                const std::string& texteLien = {}, const std::string& adresse = {})
    {
        session::TSQLFichierMessage message;
        message.Build = titre;
        message.TypePublication = type;
        message.DatePublication = foundation::IncMonth(kAujourdhui, -moisAvant);
        message.TexteLienInternet = texteLien;
        message.AdresseLienInternet = adresse;
        // The HTML is stored as its bytes in the memo field, not in a text column.
        message.memo.assign(html.begin(), html.end());
        rest_->Add(message);
    }

    static std::string Texte(const QTextBrowser* vue) { return vue->toPlainText().toStdString(); }

    // Declared before the base, and so destroyed after it: the base is released before the folder
    // that holds its file.
    TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
    // Stands in for the user's side: an address the screen asks to open is recorded here, for the
    // test to read.
    ScriptedInteraction interaction_;
    // Base type 1 with both the accounting and the file rights.
    LecteurAccueil lecteur_{1, kAujourdhui, true, true};
};

TEST_F(AccueilTest, FillsEachColumnWithItsMessagesNewestFirst)
{
    Ajoute("Version 9.2", TTypePublication::InfoVersion, 1, "<p>Les nouveautés de la 9.2</p>");
    Ajoute("Version 9.1", TTypePublication::InfoVersion, 2, "<p>Les nouveautés de la 9.1</p>");
    // Six months old, past the age limit for news, so it must not show even if a place were free.
    Ajoute("Ancienne", TTypePublication::InfoGeneral, 6, "<p>Oubliée</p>");
    Ajoute("Lettre de juin", TTypePublication::InfoLettre, 0, "<p>La lettre</p>");
    Ajoute("Forum", TTypePublication::InfoAide, 40, "<p>Posez vos questions</p>");

    // The address of the wiki is given with its final slash; the page of the news link is added
    // right after it.
    TFrameAccueil ecran(nullptr, QStringLiteral("https://wiki.ardela.fr/"));
    ecran.Connect(*rest_, lecteur_);

    EXPECT_TRUE(ecran.Connected());
    const auto nouveautes = Texte(ecran.ContentNouveaute);
    EXPECT_THAT(nouveautes, HasSubstr("Les nouveautés de la 9.2"));
    EXPECT_LT(nouveautes.find("Version 9.2"), nouveautes.find("Version 9.1"));
    EXPECT_THAT(nouveautes, Not(HasSubstr("Oubliée")));
    // Published 0 months before the fixed day, hence the date of 15 June in its title.
    EXPECT_THAT(Texte(ecran.ContentLettre), HasSubstr("15 JUIN 2026  Lettre de juin"));
    EXPECT_THAT(Texte(ecran.ContentAide), HasSubstr("Posez vos questions"));
    // Empty because no message here is a fundamental; the advice for beginners does not appear
    // when other columns have something to show.
    EXPECT_THAT(Texte(ecran.ContentFondamentaux), IsEmpty());
    EXPECT_EQ(ecran.linknouveaute->toolTip(), "https://wiki.ardela.fr/doku.php?id=version:web:miseajour");
    EXPECT_FALSE(ecran.linknouveaute->isHidden());

    // Connecting again shows the base as it is now, not twice the same messages.
    Ajoute("Version 9.3", TTypePublication::InfoVersion, 0, "<p>La 9.3</p>");
    // Version 9.3 was added last but is the most recent, so the order comes from the dates and not
    // from the order of insertion. With 9.3 and 9.2 in the two places for news, 9.1 has to go.
    ecran.Connect(*rest_, lecteur_);
    const auto apres = Texte(ecran.ContentNouveaute);
    EXPECT_THAT(apres, HasSubstr("La 9.3"));
    EXPECT_THAT(apres, Not(HasSubstr("9.1")));
}

TEST_F(AccueilTest, WithNothingPublishedTheScreenSaysHowToBegin)
{
    // A message exists, but it is too old to be shown: the screen must judge by what it can show,
    // not by whether the table is empty.
    Ajoute("Ancienne", TTypePublication::InfoGeneral, 6, "<p>Oubliée</p>");
    TFrameAccueil ecran(nullptr);
    ecran.Connect(*rest_, lecteur_);
    EXPECT_THAT(Texte(ecran.ContentFondamentaux),
                ::testing::AllOf(HasSubstr("Pour commencer"),
                                 HasSubstr("Changer de contexte (exercice et/ou secteur)"),
                                 HasSubstr("Nouvel exercice")));
    // The three other columns are not left blank either, and the old message must not slip into
    // one of them.
    for (const auto* vue : {ecran.ContentNouveaute, ecran.ContentLettre, ecran.ContentAide}) {
        EXPECT_THAT(Texte(vue), Not(IsEmpty()));
        EXPECT_THAT(Texte(vue), Not(HasSubstr("Oubliée")));
    }
}

// The width a main window leaves the screen beside its left panel, and the columns it gives.
TEST_F(AccueilTest, TheThreeColumnsShareTheWidthTheScreenHasAndKeepTheirPlacesWhenItIsWide)
{
    struct Cas {
        int largeur;
        bool placesPleines; // 13, 406 and 800 at their full width of 380
    };
    // The widths are 864, 1120 and 1400. The last column at its full place ends at 800 + 380 =
    // 1180, so it fits in the third alone.
    for (const Cas cas : {Cas{1024 - 160, false}, Cas{1280 - 160, false}, Cas{1400, true}}) {
        SCOPED_TRACE(cas.largeur);
        TFrameAccueil ecran(nullptr);
        ecran.resize(cas.largeur, 700);
        ecran.show();
        ecran.Connect(*rest_, lecteur_);
        // Showing and resizing leave events pending; they are run here so that the positions read
        // below are the final ones.
        QApplication::processEvents();
        // The viewport is what remains of the scroll area once its bars are taken off, the width
        // the columns can really use.
        const int vue = ecran.ScrollBox->viewport()->width();
        for (const QFrame* panneau :
             {ecran.pnlNouveautes, ecran.pnlFondamentaux, ecran.pnlLettreArdela, ecran.pnlDemandeAide}) {
            EXPECT_LE(panneau->geometry().right(), vue) << panneau->objectName().toStdString();
            // The text view is found by its type within the panel, and must not stick out of it.
            const auto* contenu = panneau->findChild<QTextBrowser*>();
            EXPECT_LE(contenu->geometry().right(), panneau->width());
            // Narrowing has a floor: in the tightest case too, a panel keeps at least 240 pixels.
            EXPECT_GE(panneau->width(), 240);
        }
        EXPECT_FALSE(ecran.ScrollBox->horizontalScrollBar()->isVisible());
        EXPECT_LT(ecran.pnlNouveautes->geometry().right(), ecran.pnlFondamentaux->x());
        // Fundamentals and letters share the middle column, one above the other, which is how four
        // panels make three columns.
        EXPECT_EQ(ecran.pnlFondamentaux->x(), ecran.pnlLettreArdela->x());
        // "Pour commencer" read whole, the letters under it
        EXPECT_LE(ecran.ContentFondamentaux->document()->size().height(),
                  ecran.ContentFondamentaux->viewport()->height());
        EXPECT_LT(ecran.pnlFondamentaux->geometry().bottom(), ecran.pnlLettreArdela->y());
        EXPECT_LT(ecran.pnlLettreArdela->geometry().right(), ecran.pnlDemandeAide->x());
        if (cas.placesPleines) {
            // The height is taken from the panel itself, so it is left free here; the left edge,
            // the top and the width are what is checked. Columns of 380 at 13 and 406 leave gaps,
            // as they end before 406 and 800.
            EXPECT_EQ(ecran.pnlNouveautes->geometry(), QRect(13, 250, 380, ecran.pnlNouveautes->height()));
            EXPECT_EQ(ecran.pnlLettreArdela->pos(), QPoint(406, 330));
            EXPECT_EQ(ecran.pnlDemandeAide->x(), 800);
        }
    }
}

TEST_F(AccueilTest, OnlyHttpAndHttpsAddressesBecomeLinksAndOnlyTheyAreOpened)
{
    // This letter holds two addresses: one written inside its HTML, which is a file, and its own
    // link, which is https.
    Ajoute("Lettre", TTypePublication::InfoLettre, 1, "<p>Lire <a href=\"file:///etc/passwd\">ici</a></p>",
           "Télécharger la lettre", "https://ardela.fr/lettre.pdf");
    Ajoute("Piège", TTypePublication::InfoLettre, 2, "<p>Rien</p>", "Aller sur le site",
           "file:///etc/passwd");

    TFrameAccueil ecran;
    ecran.Connect(*rest_, lecteur_);

    const auto* document = ecran.ContentLettre->document();
    // A link in the body of a message is kept in the document as it was written, while the file
    // address of the second letter never becomes one. The refusal of the first therefore has to
    // come at the click.
    EXPECT_THAT(Liens(*document), ElementsAre("file:///etc/passwd", "https://ardela.fr/lettre.pdf"));
    EXPECT_THAT(Texte(ecran.ContentLettre), HasSubstr("Aller sur le site"));
    // The news link has no address to lead to.
    EXPECT_TRUE(ecran.linknouveaute->isHidden());

    for (const char* adresse :
         {"file:///etc/passwd", "https://ardela.fr/lettre.pdf", "javascript:alert(1)"}) {
        // The signal is sent by hand, as a click on the link would do, which also allows an
        // address that is not in the document.
        emit ecran.ContentLettre->anchorClicked(QUrl(QString::fromLatin1(adresse)));
    }
    // Stops the test if the count is wrong, as the first element is read just after.
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].kind, ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked()[0].text, "https://ardela.fr/lettre.pdf");
}

TEST_F(AccueilTest, AMessageReadsNoPictureFromTheDisk)
{
    const std::string image = (folder_.path() / "secret.png").string();
    {
        // A real picture is written where the message points, so that an empty answer below cannot
        // be put down to a missing or unreadable file.
        QImage pixel(4, 4, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        ASSERT_TRUE(pixel.save(QString::fromStdString(image)));
    }
    Ajoute("Aide", TTypePublication::InfoAide, 1, "<p><img src=\"file://" + image + "\"></p>");

    TFrameAccueil ecran;
    ecran.Connect(*rest_, lecteur_);

    // The document is asked for the picture under the same address as in the message.
    const auto ressource = ecran.ContentAide->document()->resource(
        QTextDocument::ImageResource, QUrl(QString::fromStdString("file://" + image)));
    // Qt may hold a picture as raw bytes or as a decoded image, so both forms have to be empty.
    EXPECT_TRUE(ressource.toByteArray().isEmpty());
    EXPECT_TRUE(ressource.value<QImage>().isNull());
}

} // namespace
} // namespace ardela::ui
