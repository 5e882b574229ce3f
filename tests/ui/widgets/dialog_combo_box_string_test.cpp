// The string choice dialog as a caller runs it: what the person does in the modal dialog and the
// answer the caller gets.
#include "ui/widgets/dialog_combo_box_string.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

// An empty answer has several causes: an empty list, a typed text that matches no item, or a
// cancel. The caller cannot tell them apart. Matching respects case, so "b" does not choose "B".
TEST(DialogComboBoxStringTest, OnlyAConfirmedItemOfTheListIsTheAnswer)
{
    using Geste = std::function<void(TDialogComboBoxString&)>;
    const Geste ok = [](TDialogComboBoxString& d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); };
    // Builds a gesture that types a text and then confirms. It copies ok and the pointer to the
    // literal, so the returned function stays valid after this call.
    const auto tape = [ok](const char* texte) {
        return Geste([ok, texte](TDialogComboBoxString& d) {
            // The edit already holds the first item, "A"; without clearing it the typed text would
            // be added to that.
            d.cbb1->lineEdit()->clear();
            QTest::keyClicks(d.cbb1->lineEdit(), texte);
            ok(d);
        });
    };
    struct Cas {
        const char* nom;
        QStringList liste;
        Geste geste;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"empty list and OK", {}, ok, ""},
        {"OK without change", {"A", "B"}, ok, "A"},
        {"second item chosen",
         {"A", "B"},
         [ok](TDialogComboBoxString& d) {
             d.cbb1->setCurrentIndex(1);
             ok(d);
         },
         "B"},
        {"an item typed", {"A", "B"}, tape("B"), "B"},
        {"a text that is no item", {"A", "B"}, tape("C"), ""},
        {"an item typed in another case", {"A", "B"}, tape("b"), ""},
        {"cancel",
         {"A", "B"},
         [](TDialogComboBoxString& d) { QTest::mouseClick(d.CancelBtn, Qt::LeftButton); },
         ""},
    };
    for (const auto& c : cas) {
        std::string titre;
        std::string libelle;
        // the gesture goes with this scope: a call that shows no window leaves nothing queued
        const QObject portee;
        // Queued before Input, which blocks in its own event loop; the timer fires inside that
        // loop once the dialog is modal. Capturing by reference works because Input does not
        // return before the gesture has closed the dialog.
        QTimer::singleShot(0, &portee, [&] {
            auto* dialogue = qobject_cast<TDialogComboBoxString*>(QApplication::activeModalWidget());
            // Inside the lambda this leaves the gesture only, not the test.
            ASSERT_NE(dialogue, nullptr) << c.nom;
            titre = dialogue->windowTitle().toStdString();
            libelle = dialogue->lbl1->text().toStdString();
            c.geste(*dialogue);
        });
        const QString choix = TDialogComboBoxString::Input("Répartition", "Choisissez le groupe", c.liste);
        EXPECT_EQ(choix.toStdString(), c.attendu) << c.nom;
        EXPECT_EQ(titre, "Répartition") << c.nom;
        EXPECT_EQ(libelle, "Choisissez le groupe") << c.nom;
    }
}

TEST(DialogComboBoxStringTest, TypingNeverAddsAnItem)
{
    TDialogComboBoxString dialogue;
    EXPECT_EQ(dialogue.windowTitle(), "Dialogue");
    dialogue.cbb1->addItems({"A", "B"});
    QTest::keyClicks(dialogue.cbb1->lineEdit(), "C");
    // An editable QComboBox by default adds an unknown text to its items on Return; the count of 2
    // shows that this is switched off here.
    QTest::keyClick(dialogue.cbb1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialogue.cbb1->count(), 2);
    EXPECT_TRUE(dialogue.ItemChoisi().isEmpty());
}

} // namespace
} // namespace ardela::ui
