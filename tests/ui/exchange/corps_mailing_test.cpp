#include "ui/exchange/corps_mailing.h"

#include "data/files/record_fichier_texte.h"
#include "members/base_membres.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QTextDocument>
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

    ardela::testing::TempFolder folder_;
    members::testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(CorpsMailing, AnRTFBodyIsShownThenStoredAgainAsHTMLUnderItsName)
{
    Stocke("/MAILING/m7.rvf", R"({\rtf1\ansi Cher membre,\par {\b venez} nombreux\par})");
    Stocke("/MAILING/m7.rtf", "ancien");
    Stocke("/MAILING/m77.rvf", "<p>un autre mailing</p>");
    QTextDocument document;
    ASSERT_TRUE(ChargeCorpsMailing(base_.Rest(), 7, document));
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
    const std::string binaire = std::string("-8 1 3\0\x01\x02RVF", 12);
    Stocke("/MAILING/m3.rvf", binaire);
    QTextDocument document;
    EXPECT_FALSE(ChargeCorpsMailing(base_.Rest(), 3, document));
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(Fichier("/MAILING/m3.rvf"), binaire);
    ASSERT_EQ(interaction_.asked().size(), 1U);

    // none at all: nothing loaded, nothing said
    EXPECT_FALSE(ChargeCorpsMailing(base_.Rest(), 4, document));
    EXPECT_EQ(interaction_.asked().size(), 1U);

    // a saved body replaces the former one
    document.setHtml(QStringLiteral("<p>Nouveau texte</p>"));
    SauveCorpsMailing(base_.Rest(), 3, document);
    QTextDocument relu;
    ASSERT_TRUE(ChargeCorpsMailing(base_.Rest(), 3, relu));
    EXPECT_EQ(relu.toPlainText(), QStringLiteral("Nouveau texte"));
}

} // namespace
} // namespace ardela::ui
