// The Qt windows of the engines' questions, offscreen: the answer of the button pressed, the
// text typed, and the engine's line and filter forms in Qt's.
#include "ui/foundation/qt_interaction.h"

#include "testing/foundation/temp_folder.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::Answer;
using foundation::Button;

// Arms the steps to play on the next modal dialog of type Box. Call it before the blocking call
// that opens the dialog: the timer fires inside the dialog's own event loop, while the caller is
// still waiting for the answer.
template <class Box>
void WhenShown(std::function<void(Box&)> steps)
{
    // The test scope is the timer's context object, so a pending try is dropped when that object
    // is destroyed. The lambda is mutable because the steps are moved on to the next try.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [steps = std::move(steps)]() mutable {
        if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
            steps(*box);
        } else {
            // No modal dialog yet, or one of another type: try again on the next turn of the loop.
            WhenShown<Box>(std::move(steps));
        }
    });
}

TEST(QtInteraction, LinesAndFiltersTakeQtsForms)
{
    // A lone carriage return and a carriage return with line feed both become one line feed, so
    // "a\r\nb" gives one break and not two. A break at the end is kept.
    const struct {
        const char* engine;
        const char* qt;
    } lignes[] = {{"a\rb", "a\nb"}, {"a\r\nb", "a\nb"}, {"a\nb\r", "a\nb\n"}, {"", ""}};
    for (const auto& c : lignes) {
        EXPECT_EQ(QtInteraction::LignesQt(c.engine), c.qt) << c.engine;
    }
    // The engine separates label and patterns with a bar, and patterns with a semicolon. Qt wants
    // the patterns in parentheses, parted by spaces, and the filters joined by two semicolons. A
    // label without patterns passes unchanged.
    const struct {
        const char* engine;
        const char* qt;
    } filtres[] = {{"Fichiers CSV|*.csv", "Fichiers CSV (*.csv)"},
                   {"Textes|*.txt;*.csv|Tous|*.*", "Textes (*.txt *.csv);;Tous (*.*)"},
                   {"Seul", "Seul"},
                   {"", ""}};
    for (const auto& c : filtres) {
        EXPECT_EQ(QtInteraction::FiltreQt(c.engine), c.qt) << c.engine;
    }
}

TEST(QtInteraction, TheButtonPressedIsTheAnswer)
{
    QtInteraction interaction;
    const struct {
        Button bouton;
        Answer answer;
    } cases[] = {{Button::No, Answer::No}, {Button::All, Answer::All}, {Button::Yes, Answer::Yes}};
    for (const auto& c : cases) {
        const Button bouton = c.bouton;
        WhenShown<QMessageBox>([bouton](QMessageBox& box) {
            EXPECT_EQ(box.text(), "Première ligne\nSeconde");
            EXPECT_EQ(box.windowTitle(), "Confirmer");
            EXPECT_EQ(box.buttons().size(), 3);
            for (auto* button : box.buttons()) {
                const bool all = box.buttonRole(button) == QMessageBox::AcceptRole;
                // The All button is recognised by its AcceptRole, which Yes and No do not have.
                // The first comparison skips All when Yes or No is wanted and skips the other two
                // when All is; the standard button then tells Yes from No.
                if ((bouton == Button::All) == all &&
                    (all || box.standardButton(button) ==
                                (bouton == Button::No ? QMessageBox::No : QMessageBox::Yes))) {
                    button->click();
                    return;
                }
            }
            FAIL() << "no such button";
        });
        EXPECT_EQ(interaction.MessageDialog({"Première ligne\rSeconde",
                                             foundation::DialogType::Confirmation,
                                             {Button::Yes, Button::No, Button::All}}),
                  c.answer);
    }
}

TEST(QtInteraction, AnInputBoxAnswersTheTextOrNothingWhenCancelled)
{
    QtInteraction interaction;
    WhenShown<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.textEchoMode(), QLineEdit::Password);
        box.setTextValue(QStringLiteral("secret"));
        box.accept();
    });
    EXPECT_EQ(interaction.InputBox({"Titre", "Mot de passe :", {}, true}), "secret");
    WhenShown<QInputDialog>([](QInputDialog& box) { box.reject(); });
    // Cancelling gives no answer at all, and not the proposed "défaut".
    EXPECT_EQ(interaction.InputBox({"Titre", "Nom :", "défaut", false}), std::nullopt);
}

// a long proposed text, as a family label made of two long names, is shown whole
TEST(QtInteraction, AnInputBoxShowsALongProposedTextWhole)
{
    QtInteraction interaction;
    const std::string propose = "Famille de Saint-Exupéry-Montmorency et Ducasse-Villeneuve-Lagarde";
    int visible = 0;
    int voulue = 0;
    WhenShown<QInputDialog>([&](QInputDialog& box) {
        auto* ligne = box.findChild<QLineEdit*>();
        ASSERT_NE(ligne, nullptr);
        // Measured while the dialog is on screen, when the layout has given the field its real
        // width.
        visible = ligne->width();
        voulue = ligne->fontMetrics().horizontalAdvance(ligne->text());
        box.accept();
    });
    EXPECT_EQ(interaction.InputBox({"Intitulé de la famille", "Intitulé :", propose, false}), propose);
    // Strictly greater, since the field's frame and margins take part of its width.
    EXPECT_GT(visible, voulue);
}

// right after a dialog closes no window is active: the message still goes over the dialog the
// user is answering, not behind it
TEST(QtInteraction, AMessageOpensOverTheDialogBeingAnswered)
{
    QtInteraction interaction;
    QDialog connexion;
    QWidget* parent = nullptr;
    // Two levels of steps: the outer ones run while connexion waits in exec, and arm the inner
    // ones before ShowMessage blocks in its turn. Accepting the box lets ShowMessage return, and
    // only then is connexion closed.
    WhenShown<QDialog>([&](QDialog& dialog) {
        // Puts the application in the state where no window is active, so the parent cannot be
        // found from the active window.
        QApplication::setActiveWindow(nullptr);
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            parent = box.parentWidget();
            box.accept();
        });
        interaction.ShowMessage("Les deux mots de passe ne sont pas identiques");
        dialog.accept();
    });
    connexion.exec();
    EXPECT_EQ(parent, &connexion);
}

// The check runs before the dialog closes: a refused file keeps it open, the next one chosen
// is the answer; cancelled, there is none.
TEST(QtInteraction, AFileTheCheckRefusesKeepsTheDialogOpen)
{
    ardela::testing::TempFolder dossier;
    const std::string refuse = dossier.Write("autre.ardelabf", "x").string();
    const std::string accepte = dossier.Write("bon.ardelabf", "y").string();
    QtInteraction interaction;
    foundation::FileChoiceRequest demande;
    demande.filter = "Fichier d'échange ArDeLa|*.ardelabf";
    std::vector<std::string> verifies;
    // Keeps each path it is asked about, so that the test can check both the number and the order
    // of the calls.
    demande.accept = [&](const std::string& fichier) {
        verifies.push_back(fichier);
        return fichier == accepte;
    };
    bool resteOuvert = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialogue) {
        dialogue.selectFile(QString::fromStdString(refuse));
        // QFileDialog::accept is protected, so it is invoked by name through the meta-object, as
        // the dialog's own button would do.
        QMetaObject::invokeMethod(&dialogue, "accept");
        // Read between the two choices: after the second one the dialog is closed in any case.
        resteOuvert = dialogue.isVisible();
        dialogue.selectFile(QString::fromStdString(accepte));
        QMetaObject::invokeMethod(&dialogue, "accept");
    });
    EXPECT_EQ(interaction.ChooseFile(demande), accepte);
    EXPECT_TRUE(resteOuvert);
    // One check for each choice: the accepted file is not checked a second time after the dialog
    // has closed.
    EXPECT_EQ(verifies, (std::vector<std::string>{refuse, accepte}));

    WhenShown<QFileDialog>([](QFileDialog& dialogue) { dialogue.reject(); });
    EXPECT_EQ(interaction.ChooseFile(demande), std::nullopt);
}

// A folder that does not exist (a desktop folder never made) opens its nearest existing parent,
// with the proposed name alone in the name field, checked or not.
TEST(QtInteraction, ASaveDialogOpensInTheNearestFolderThatExists)
{
    ardela::testing::TempFolder dossier;
    const QString racine = QDir::cleanPath(QString::fromStdString(dossier.str()));
    struct Case {
        std::string initial;
        std::string nom;
        bool verifie;
        QString attendu; // the file the dialog proposes
    };
    // With "Desktop" absent, the dialog must open in the temporary folder and propose plan.csv
    // there. The last case lacks two levels, so the search goes up twice; having no name, it
    // proposes the folder itself.
    const Case cases[] = {
        {dossier.str() + "/Desktop/", "plan.csv", false, racine + "/plan.csv"},
        {dossier.str() + "/Desktop/", "plan.csv", true, racine + "/plan.csv"},
        {dossier.str() + "/", "plan.csv", true, racine + "/plan.csv"},
        {dossier.str() + "/absent/Desktop", "", true, racine},
    };
    QtInteraction interaction;
    for (const auto& c : cases) {
        foundation::FileChoiceRequest demande;
        demande.mode = foundation::FileChoiceRequest::Mode::Save;
        demande.initialFolder = c.initial;
        demande.defaultName = c.nom;
        // Without this the request has no check at all, which is a different case from a check
        // that accepts everything.
        if (c.verifie) {
            demande.accept = [](const std::string&) { return true; };
        }
        QString repertoire;
        QString propose;
        WhenShown<QFileDialog>([&](QFileDialog& dialogue) {
            repertoire = QDir::cleanPath(dialogue.directory().absolutePath());
            // An empty selection gives an empty string here instead of an index error.
            propose = dialogue.selectedFiles().value(0);
            dialogue.reject();
        });
        interaction.ChooseFile(demande);
        // Both paths went through cleanPath, so a trailing or doubled slash makes no difference.
        EXPECT_EQ(repertoire, racine) << c.initial;
        EXPECT_EQ(QDir::cleanPath(propose), c.attendu) << c.initial << " " << c.nom;
    }
}

// the offscreen desktop opens nothing, as a machine without a browser or xdg-open
TEST(QtInteraction, AnAddressNothingCanOpenIsToldWithWhatToInstall)
{
    QtInteraction interaction;
    // A web address and a file path get different sentences: the first asks for a browser, the
    // second for a program.
    const struct {
        const char* url;
        const char* debut;
    } cas[] = {
        {"https://aide.test/page",
         "Aucun navigateur web n'a été trouvé pour ouvrir \"https://aide.test/page\".\n"},
        {"/tmp/notice.pdf", "Aucun programme n'a été trouvé pour ouvrir \"/tmp/notice.pdf\".\n"},
    };
    for (const auto& c : cas) {
        QString texte;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            texte = box.text();
            box.accept();
        });
        interaction.OpenUrl(c.url);
        EXPECT_TRUE(texte.startsWith(QString::fromUtf8(c.debut))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("xdg-utils")));
    }
}

} // namespace
} // namespace ardela::ui
