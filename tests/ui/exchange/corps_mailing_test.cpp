/*
 * Loads, saves and exports the body of a mailing and checks the outcome. The first two tests put
 * files in a temporary member base through the text-file table, call ChargeCorpsMailing with the
 * mailing's number, then look at the QTextDocument, at what is stored afterwards and at what the
 * scripted interaction recorded. The last test needs no base: it builds a document with pictures
 * and examines the HTML string that CorpsHTMLAvecImages returns.
 */
#include "ui/exchange/corps_mailing.h"

#include "data/files/record_fichier_texte.h"
#include "members/base_membres.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

class CorpsMailing : public ::testing::Test {
protected:
    std::optional<std::string> Fichier(const std::string& nom)
    {
        return data::TSQLFichierTexte::GetFileContent(base_.Rest(), nom);
    }
    void Stocke(const std::string& nom, const std::string& contenu)
    {
        data::TSQLFichierTexte::AddOrUpdateFileContent(base_.Rest(), nom, contenu,
                                                       data::TVFormat::tvInconnu0);
    }

    // Declared before base_, whose path is built from it; members are destroyed in reverse order,
    // so the base goes before its folder.
    ardela::testing::TempFolder folder_;
    members::testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(CorpsMailing, AnRTFBodyIsShownThenStoredAgainAsHTMLUnderItsName)
{
    // RTF under the .rvf name: the load has to go by the content, not the extension. Number 77
    // begins with the same digit as 7, so a clean-up that matched only the start "m7" would take
    // the other mailing too.
    Stocke("/MAILING/m7.rvf", R"({\rtf1\ansi Cher membre,\par {\b venez} nombreux\par})");
    Stocke("/MAILING/m7.rtf", "ancien");
    Stocke("/MAILING/m77.rvf", "<p>un autre mailing</p>");
    QTextDocument document;
    ASSERT_TRUE(ChargeCorpsMailing(base_.Rest(), 7, document));
    // Only the start is compared, because the closing \par may leave an empty paragraph at the
    // end.
    EXPECT_TRUE(document.toPlainText().startsWith(QStringLiteral("Cher membre,\nvenez nombreux")))
        << document.toPlainText().toStdString();

    const auto stocke = Fichier("/MAILING/m7.rvf");
    ASSERT_TRUE(stocke);
    EXPECT_NE(stocke->find("<html"), std::string::npos);
    EXPECT_FALSE(Fichier("/MAILING/m7.rtf")); // the other files of that name went
    EXPECT_TRUE(Fichier("/MAILING/m77.rvf")); // another mailing's stayed

    // the second load reads the HTML
    QTextDocument second;
    ASSERT_TRUE(ChargeCorpsMailing(base_.Rest(), 7, second));
    EXPECT_EQ(second.toPlainText(), document.toPlainText());
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(CorpsMailing, ABodyOfTheFormerEditorIsLeftAsItWasAndTheUserIsTold)
{
    // The length is given because of the null byte: 6 characters, the null, two control bytes and
    // 3 letters make 12. Without it the string would end after "-8 1 3".
    const std::string binaire = std::string("-8 1 3\0\x01\x02RVF", 12);
    Stocke("/MAILING/m3.rvf", binaire);
    QTextDocument document;
    EXPECT_FALSE(ChargeCorpsMailing(base_.Rest(), 3, document));
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(Fichier("/MAILING/m3.rvf"), binaire);
    ASSERT_EQ(interaction_.asked().size(), 1U);

    // none at all: nothing loaded, nothing said
    EXPECT_FALSE(ChargeCorpsMailing(base_.Rest(), 4, document));
    // The count covers both loads, so a message for the missing body would make it 2.
    EXPECT_EQ(interaction_.asked().size(), 1U);

    // a saved body replaces the former one
    document.setHtml(QStringLiteral("<p>Nouveau texte</p>"));
    SauveCorpsMailing(base_.Rest(), 3, document);
    QTextDocument relu;
    ASSERT_TRUE(ChargeCorpsMailing(base_.Rest(), 3, relu));
    EXPECT_EQ(relu.toPlainText(), QStringLiteral("Nouveau texte"));
}

// Every picture travels inside the exported HTML with its real type: a JPEG as it is, any other
// picture as PNG; one already inside stays; a picture the document cannot show is left out.
TEST(CorpsHTMLAvecImages, EveryPictureGoesInsideWithItsRealType)
{
    QImage rouge(4, 3, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    QByteArray jpeg;
    {
        QBuffer tampon(&jpeg);
        tampon.open(QIODevice::WriteOnly);
        rouge.save(&tampon, "JPEG");
    }
    QByteArray bmp;
    {
        QBuffer tampon(&bmp);
        tampon.open(QIODevice::WriteOnly);
        rouge.save(&tampon, "BMP");
    }
    QTextDocument document;
    // The first two pictures are registered as encoded bytes, the third as a QImage, which has no
    // file format of its own and must be encoded on export.
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("photo.jpg")), jpeg);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("dessin.bmp")), bmp);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("colle")), rouge);
    QTextCursor curseur(&document);
    curseur.insertText(QStringLiteral("Bonjour "));
    const QString dejaDedans = QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=");
    // The last name has no resource behind it, and the data: URL carries its picture in the name
    // itself.
    for (const QString& nom : {QStringLiteral("photo.jpg"), QStringLiteral("dessin.bmp"),
                               QStringLiteral("colle"), dejaDedans, QStringLiteral("absente.png")}) {
        QTextImageFormat image;
        image.setName(nom);
        curseur.insertImage(image);
    }
    const QString html = QString::fromStdString(CorpsHTMLAvecImages(document));
    EXPECT_TRUE(html.contains(QStringLiteral("Bonjour")));
    // Comparing the whole base64 text shows that the JPEG was copied; compressing it again could
    // change its bytes.
    EXPECT_TRUE(
        html.contains(QStringLiteral("src=\"data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64())))
        << "the JPEG's own bytes";
    EXPECT_EQ(html.count(QStringLiteral("src=\"data:image/png;base64,")), 2)
        << "the bitmap and the pasted picture";
    EXPECT_TRUE(html.contains(dejaDedans));
    EXPECT_FALSE(html.contains(QStringLiteral("photo.jpg")));
    EXPECT_FALSE(html.contains(QStringLiteral("dessin.bmp")));
    EXPECT_TRUE(html.contains(QStringLiteral("absente.png"))) << "nothing to put inside: the address stays";
    // the document itself is left as the user has it
    EXPECT_TRUE(document.toHtml().contains(QStringLiteral("photo.jpg")));
}

} // namespace
} // namespace ardela::ui
