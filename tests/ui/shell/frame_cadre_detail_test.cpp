// The detail frame offscreen: Enter and Escape with the controls that keep them, the exit
// notification before the action, and the menu items the frame owns.
#include "ui/shell/frame_cadre_detail.h"

#include "ui/widgets/db_currency_calc_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ardela::ui {
namespace {

// Drives a detail frame inside a real, shown window: key presses, the menu items it builds and the
// actions that focus a control. Cadre makes SetConnecter callable from the tests and stubs
// DeConnect. The fixture connects the frame's two actions and the plain edit's editingFinished to
// one string, journal_, so a test can assert the order of the effects as well as their presence.
// Presse focuses a control, then hands the key straight to the frame's handler and returns whether
// the frame took it. The last test needs no frame and checks TDetailAction alone.
class Cadre : public TFrameCadreDetail {
public:
    using TFrameCadreDetail::SetConnecter;
    void DeConnect(bool) override {}
};

// What the amount edit tells the frame, set by the test.
class EditMontant : public QLineEdit, public IControleDetail {
public:
    bool EstEditMontant() const override { return true; }
    bool AnnulationPossible() const override { return annulable; }
    bool ModeExpression() const override { return expression; }
    void Sortie() override { ++sorties; }
    bool annulable = false;
    bool expression = false;
    int sorties = 0;
};

// A control whose value is refused when it is left.
class ValeurRefusee : public QLineEdit, public IControleDetail {
public:
    void Sortie() override { throw std::runtime_error("valeur refusée"); }
};

// The controls are created by the member initialisers, before the constructor body lays them out.
// Adding them to the panel's layout gives them a Qt parent, so window_ ends up owning the frame
// and all six, and the raw pointers need no delete.
class FrameCadreDetailTest : public ::testing::Test {
protected:
    FrameCadreDetailTest()
    {
        cadre_ = new Cadre;
        window_.setCentralWidget(cadre_);
        auto* layout = new QVBoxLayout(cadre_->PanelCadreGrille);
        for (QWidget* w :
             std::initializer_list<QWidget*>{edit_, bouton_, memo_, combo_, montant_, refusee_}) {
            layout->addWidget(w);
        }
        // an empty combo would have no list to open in the popup test
        combo_->addItems({"un", "deux"});
        QObject::connect(cadre_->ActionValider, &QAction::triggered, [this] { journal_ += "valider;"; });
        QObject::connect(cadre_->ActionAnnuler, &QAction::triggered, [this] { journal_ += "annuler;"; });
        QObject::connect(edit_, &QLineEdit::editingFinished, [this] { journal_ += "sortie;"; });
        // the frame refuses keys while it is not connected, as a later test checks
        cadre_->SetConnecter(true);
        window_.show();
        // focus goes to a control only in an active window, and the pending events must run before
        // that is true
        window_.activateWindow();
        QApplication::processEvents();
    }

    // The key as the main window hands it over; whether the frame took it.
    bool Presse(QWidget* control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // the focus change is processed first, so that the key meets the control as the focused
        // one
        control->setFocus();
        QApplication::processEvents();
        // built by hand and passed directly, so Qt does not deliver this key to the control itself
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        bool handled = false;
        cadre_->AECadreDeailShortCut(event, handled);
        return handled;
    }

    QMainWindow window_;
    Cadre* cadre_;
    QLineEdit* edit_ = new QLineEdit;
    QPushButton* bouton_ = new QPushButton("Bouton");
    QPlainTextEdit* memo_ = new QPlainTextEdit;
    QComboBox* combo_ = new QComboBox;
    EditMontant* montant_ = new EditMontant;
    ValeurRefusee* refusee_ = new ValeurRefusee;
    std::string journal_;

    // An edit the person typed in: it hands its value over when it is left.
    QWidget* Tape()
    {
        // Types a real character through QTest, because editingFinished depends on the edit having
        // been used; text set from code would not count as typing. The X stays in the edit, so
        // later cases append to it.
        edit_->setFocus();
        QTest::keyClick(edit_, Qt::Key_X);
        return edit_;
    }
};

TEST_F(FrameCadreDetailTest, EnterAndEscapeRunTheScreenActionsUnlessTheControlKeepsThem)
{
    // without an active window the focus cases would fail for a reason unrelated to the frame
    ASSERT_EQ(QApplication::activeWindow(), &window_);
    struct Cas {
        const char* quoi;
        // A function rather than a pointer, since some cases must prepare the control. It runs
        // inside the loop, after the flags are reset, so a flag set by one case does not leak into
        // the next.
        std::function<QWidget*()> control;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* journal;
    };
    // An empty journal also means the key must be left to the control. For Enter in an edit,
    // "sortie;valider;" requires the value to be handed over before the action runs; the reverse
    // order would fail the comparison.
    const std::vector<Cas> cas{
        {"an edit hands its value over first", [&] { return Tape(); }, Qt::Key_Return, {}, "sortie;valider;"},
        {"the keypad Enter too", [&] { return Tape(); }, Qt::Key_Enter, {}, "sortie;valider;"},
        {"Escape in an edit", [&] { return Tape(); }, Qt::Key_Escape, {}, "sortie;annuler;"},
        {"Enter on a button presses it", [&] { return bouton_; }, Qt::Key_Return, {}, ""},
        {"Escape on a button", [&] { return bouton_; }, Qt::Key_Escape, {}, "annuler;"},
        {"Enter in a memo adds a line", [&] { return memo_; }, Qt::Key_Return, {}, ""},
        {"Ctrl+Enter in a memo validates", [&] { return memo_; }, Qt::Key_Return, Qt::ControlModifier,
         "valider;"},
        {"an amount being typed as an expression",
         [&] {
             montant_->expression = true;
             return montant_;
         },
         Qt::Key_Return,
         {},
         ""},
        {"an amount edit that can undo",
         [&] {
             montant_->annulable = true;
             return montant_;
         },
         Qt::Key_Escape,
         {},
         ""},
        {"a plain amount edit validates", [&] { return montant_; }, Qt::Key_Return, {}, "valider;"},
        {"a plain amount edit cancels", [&] { return montant_; }, Qt::Key_Escape, {}, "annuler;"},
        {"a refused value stops Enter", [&] { return refusee_; }, Qt::Key_Return, {}, ""},
        {"a refused value stops Escape", [&] { return refusee_; }, Qt::Key_Escape, {}, ""},
        {"another key", [&] { return edit_; }, Qt::Key_A, {}, ""},
    };
    for (const auto& c : cas) {
        journal_.clear();
        montant_->annulable = false;
        montant_->expression = false;
        const bool pris = Presse(c.control(), c.key, c.modifiers);
        EXPECT_EQ(journal_, c.journal) << c.quoi;
        // the frame must claim the key exactly when something was journalled, so one column serves
        // both checks
        EXPECT_EQ(pris, !std::string(c.journal).empty()) << c.quoi;
    }
    journal_.clear();
    // the table already ran Enter on this edit, so the count restarts from zero
    montant_->sorties = 0;
    // the flags are still false from the last pass of the loop, so Escape does cancel here
    Presse(montant_, Qt::Key_Escape);
    EXPECT_EQ(montant_->sorties, 0) << "an amount edit is not told it is left on Escape";
    Presse(montant_, Qt::Key_Return);
    EXPECT_EQ(montant_->sorties, 1);
}

// Repeats the expression case with the real amount widget in place of EditMontant. "=3+4" must
// keep Enter for the edit, while the plain amount "12,50" lets the frame validate.
TEST_F(FrameCadreDetailTest, TheAmountEditKeepsEnterWhileAnExpressionIsTyped)
{
    auto* montant = new TDBCurrencyCalcEdit;
    cadre_->PanelCadreGrille->layout()->addWidget(montant);
    // shown before the focus request, as a hidden widget cannot hold the focus
    montant->show();
    montant->setFocus();
    QApplication::processEvents();
    // typed after the focus came in, which shows the field's value again
    montant->setText(QStringLiteral("=3+4"));
    EXPECT_FALSE(Presse(montant, Qt::Key_Return));
    EXPECT_EQ(journal_, "");
    montant->setText(QStringLiteral("12,50"));
    EXPECT_TRUE(Presse(montant, Qt::Key_Return));
    EXPECT_EQ(journal_, "valider;");
}

// Each refusal is set up alone and then undone, so that a key left untaken has one possible cause.
TEST_F(FrameCadreDetailTest, NothingIsTakenWhileAListIsOpenTheScreenUnconnectedOrTheActionDisabled)
{
    combo_->setFocus();
    combo_->showPopup();
    QApplication::processEvents();
    // handed over without Presse, whose setFocus could disturb the open list
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    bool handled = false;
    cadre_->AECadreDeailShortCut(enter, handled);
    EXPECT_FALSE(handled) << "the open list takes Enter";
    combo_->hidePopup();
    QApplication::processEvents();

    cadre_->SetConnecter(false);
    EXPECT_FALSE(Presse(edit_, Qt::Key_Return));
    cadre_->SetConnecter(true);
    cadre_->ActionValider->setEnabled(false);
    EXPECT_FALSE(Presse(edit_, Qt::Key_Return));
    EXPECT_EQ(journal_, "");
    // disabling ActionValider blocks Enter alone; Escape goes through ActionAnnuler, which is
    // still enabled
    EXPECT_TRUE(Presse(edit_, Qt::Key_Escape));
}

TEST_F(FrameCadreDetailTest, TheFrameTakesBackEveryMenuItemItMadeAndDisablesTheMenus)
{
    QMenu edition;
    QMenu action;
    cadre_->SetMenus(&edition, &action);
    // disabled on purpose, so the check after CreateMenuFromAction shows that adding an item
    // enables the menu again
    edition.setEnabled(false);
    QAction source("Imprimer");
    QAction* item = cadre_->CreateMenuFromAction(&source, &edition);
    EXPECT_TRUE(edition.isEnabled());
    const QAction* separateur = cadre_->AddSeparteur(&edition);
    EXPECT_TRUE(separateur->isSeparator());
    EXPECT_TRUE(separateur->text().isEmpty()) << "a separator's text is drawn beside its line";
    QMenu* sous = cadre_->AddSousMenu("Exporter", "", &action);
    QAction* raccourci = cadre_->AddDetailAction("Nom", "", sous, edit_, "Alt+N");
    ASSERT_EQ(cadre_->ObjetsMenus().size(), 5u) << "item, separator, sub-menu, shortcut action, its item";

    // the item follows its action and runs it
    int declenche = 0;
    QObject::connect(&source, &QAction::triggered, [&] { ++declenche; });
    // the state is changed on the source and read on the item, then the trigger goes the other way
    source.setEnabled(false);
    EXPECT_FALSE(item->isEnabled());
    source.setEnabled(true);
    item->trigger();
    EXPECT_EQ(declenche, 1);
    raccourci->trigger();
    EXPECT_EQ(QApplication::focusWidget(), edit_) << "the shortcut puts the focus on its control";

    // the frame must drop its pointer at this point, or removeDefaultMenu would later touch a
    // freed item
    delete item; // freed elsewhere: the frame forgets it
    EXPECT_EQ(cadre_->ObjetsMenus().size(), 4u);
    cadre_->removeDefaultMenu();
    EXPECT_TRUE(edition.actions().isEmpty());
    EXPECT_TRUE(action.actions().isEmpty());
    EXPECT_FALSE(edition.isEnabled());
    EXPECT_FALSE(action.isEnabled());
    EXPECT_TRUE(cadre_->ObjetsMenus().empty()) << "the shortcut action went with the list";
    // the count goes from 1 to 2, so the source still works after its menu item is gone
    source.trigger();
    EXPECT_EQ(declenche, 2) << "the action itself is left alone";
}

// Enabling follows the control: none gives disabled, and a change in the control's own state is
// picked up by Update. No Update follows the delete, so the action has to notice by itself that
// its control is gone.
TEST(DetailActionTest, AnActionWhoseControlIsGoneIsDisabled)
{
    TDetailAction action(nullptr);
    EXPECT_FALSE(action.isEnabled());
    auto* edit = new QLineEdit;
    action.SetControl(edit);
    EXPECT_TRUE(action.isEnabled());
    edit->setEnabled(false);
    action.Update();
    EXPECT_FALSE(action.isEnabled());
    edit->setEnabled(true);
    action.Update();
    EXPECT_TRUE(action.isEnabled());
    delete edit;
    EXPECT_EQ(action.Control(), nullptr);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(action.Execute());
    int appels = 0;
    action.SetOnExecute([&] { ++appels; });
    EXPECT_TRUE(action.Execute()) << "its own handler runs without a control";
    EXPECT_EQ(appels, 1);
}

} // namespace
} // namespace ardela::ui
