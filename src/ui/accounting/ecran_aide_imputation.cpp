/*
 * Searches an account by keywords and puts the chosen number into the combo's field. Typing starts
 * a short timer, Recherche sends the query, AfficheResultats fills the grid, and ChoisitLigne asks
 * for the article of the selected row. Lance runs each request in its own thread and brings the
 * answer back to the interface thread, the only one that touches the widgets and the result list.
 * generation_ drops the answers of replaced searches, and the field is written in Execute after
 * the dialog is accepted.
 */
#include "ui/accounting/ecran_aide_imputation.h"

#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/combo_compte.h"
#include "ui/foundation/qt_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ardela::ui {

TVueHtmlSansRessource::TVueHtmlSansRessource(QWidget* parent) : QTextBrowser(parent)
{
    // A click on a link neither navigates in the view nor starts the system browser.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    QFont police(QStringLiteral("Arial"));
    police.setPointSize(10);
    setFont(police);
}

QVariant TVueHtmlSansRessource::loadResource(int, const QUrl&)
{
    // QTextBrowser calls this for the images and style sheets that the HTML names. The empty
    // answer means that displaying an article loads nothing from disk or network.
    return {};
}

TEcranAideImputation::TEcranAideImputation(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), FBase(Base), reglages_(session::ReglagesAideImputation())
{
    setObjectName(QStringLiteral("EcranAideImputation"));
    setWindowTitle(QStringLiteral("Aide à l'imputation"));
    resize(820, 560);
    auto* disposition = new QVBoxLayout(this);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(QStringLiteral("Saisisez vos mots clefs :"), this));
    SearchText = new QLineEdit(this);
    ligne->addWidget(SearchText, 1);
    disposition->addLayout(ligne);
    Grille = new QTableWidget(0, 1, this);
    Grille->setHorizontalHeaderLabels({QStringLiteral("Titre")});
    Grille->horizontalHeader()->setStretchLastSection(true);
    Grille->verticalHeader()->hide();
    Grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grille->setSelectionMode(QAbstractItemView::SingleSelection);
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    disposition->addWidget(Grille, 1);
    LCompte = new QLabel(QStringLiteral("Information sur le compte :"), this);
    LCompte->setWordWrap(true);
    disposition->addWidget(LCompte);
    RVCompte = new TVueHtmlSansRessource(this);
    disposition->addWidget(RVCompte, 2);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setEnabled(false);
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(BOK);
    boutons->addWidget(BAnnuler);
    disposition->addLayout(boutons);

    Timer1.setSingleShot(true);
    Timer1.setInterval(100);
    connect(SearchText, &QLineEdit::textChanged, this, [this] {
        // A running timer is not restarted, so the delay counts from the first keystroke: keys at
        // 0, 40 and 90 ms give one search at about 100 ms, with the text as it stands then.
        if (!Timer1.isActive()) {
            Timer1.start();
        }
    });
    connect(&Timer1, &QTimer::timeout, this, [this] { Recherche(); });
    connect(Grille, &QTableWidget::cellClicked, this, [this](int row, int) { ChoisitLigne(row); });
    connect(Grille, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        // A double click confirms only when OK is enabled, that is, when the current search has
        // returned results.
        if (BOK->isEnabled()) {
            BOK->click();
        }
    });
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

TEcranAideImputation::~TEcranAideImputation()
{
    // each request ends within its time-out; its answer finds no window and is dropped
    for (auto& travail : travaux_) {
        // Closing the window waits here for the requests still under way.
        travail.join();
    }
}

void TEcranAideImputation::Execute(session::IBaseComptable& Base, TComboCompte* Combo, QWidget* parent)
{
    // a locked row takes no account: its editors, this search's combo among them, are disabled
    if (Combo == nullptr || Combo->Liste() == nullptr || !Combo->isEnabled()) {
        return;
    }
    // An empty reason means that the service can be used; otherwise the reason is shown and no
    // window opens.
    if (const std::string raison = session::TAideImputation::NonDisponible(Base); !raison.empty()) {
        foundation::Interaction().MessageDialog(
            {raison, foundation::DialogType::Information, foundation::kButtonsOk});
        return;
    }
    TEcranAideImputation fenetre(Base, parent);
    if (fenetre.exec() != QDialog::Accepted) {
        return;
    }
    // a title without an account writes nothing
    const std::string numero = fenetre.NumeroChoisi();
    auto* entrees = Combo->DataSet();
    if (numero.empty() || entrees == nullptr) {
        return;
    }
    // A browsing dataset has to enter edit state before the field is set; one already in edit or
    // insert keeps its state.
    if (entrees->State() == data::TDataSetState::dsBrowse) {
        entrees->Edit();
    }
    entrees->SetFieldValue(Combo->Champ(), foundation::Value(numero));
}

std::string TEcranAideImputation::NumeroChoisi() const
{
    const int ligne = Grille->currentRow();
    // The grid gives -1 without a current row, and the bounds check turns that into an empty
    // number, which Execute ignores.
    return ligne >= 0 && static_cast<std::size_t>(ligne) < resultats_.size()
               ? resultats_[static_cast<std::size_t>(ligne)].Numero
               : std::string();
}

void TEcranAideImputation::Lance(const std::string& cible, std::function<void(const std::string&)> suite)
{
    ++enCours_;
    // Taken now, on the interface thread, so that the answer can later be compared with the
    // generation current at that time.
    const int generation = generation_;
    QPointer<TEcranAideImputation> fenetre(this);
    // The thread works on copies of the target and the settings and never calls into the window;
    // it only carries the QPointer along for the answer.
    travaux_.emplace_back([fenetre, cible, generation, suite = std::move(suite), reglages = reglages_] {
        std::string corps;
        std::string erreur;
        try {
            corps = session::TAideImputation::Requete(reglages, cible);
        } catch (const std::exception& e) {
            erreur = e.what();
        }
        // Posted to the application object, which outlives this window: the call is delivered in
        // any case, and the QPointer then tells whether the window still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [fenetre, corps, erreur, generation, suite] {
                if (fenetre == nullptr) {
                    return;
                }
                // Counted down before the generation test, so that outdated answers leave the
                // count right as well.
                --fenetre->enCours_;
                // the answer of a search that another one replaced is not shown
                if (generation != fenetre->generation_) {
                    return;
                }
                if (!erreur.empty()) {
                    foundation::Interaction().MessageDialog(
                        {erreur, foundation::DialogType::Error, foundation::kButtonsOk});
                    return;
                }
                try {
                    suite(corps);
                } catch (const std::exception& e) {
                    // The continuation parses outside data and may throw; the exception must not
                    // escape into Qt's event loop.
                    foundation::AfficheException(e);
                }
            },
            Qt::QueuedConnection);
    });
}

void TEcranAideImputation::Recherche()
{
    const std::string texte = SearchText->text().toStdString();
    // A text not worth searching leaves the previous results on screen.
    if (!session::TAideImputation::RechercheUtile(texte)) {
        return;
    }
    // Outdates every request in flight, articles included, because their row numbers refer to the
    // list cleared below. If search 1 answers after search 2 has started, 1 differs from 2 and its
    // answer is dropped.
    ++generation_;
    BOK->setEnabled(false);
    resultats_.clear();
    Grille->setRowCount(0);
    RVCompte->clear();
    LCompte->setText(ToQString(session::TAideImputation::kInvite));
    Lance(session::TAideImputation::CibleRecherche(texte),
          [this](const std::string& corps) { AfficheResultats(corps); });
}

void TEcranAideImputation::AfficheResultats(const std::string& corps)
{
    resultats_ = session::TAideImputation::LitResultats(corps);
    Grille->setRowCount(static_cast<int>(resultats_.size()));
    for (std::size_t i = 0; i < resultats_.size(); ++i) {
        Grille->setItem(static_cast<int>(i), 0, new QTableWidgetItem(ToQString(resultats_[i].Titre)));
    }
    // Nothing found: OK stays disabled, as Recherche left it.
    if (resultats_.empty()) {
        return;
    }
    // The row must be current before its article is requested, since AfficheArticle compares
    // against it. Setting it from code does not emit cellClicked, hence the direct call that
    // follows.
    Grille->setCurrentCell(0, 0);
    ChoisitLigne(0);
    BOK->setEnabled(true);
}

void TEcranAideImputation::ChoisitLigne(int ligne)
{
    if (ligne < 0 || static_cast<std::size_t>(ligne) >= resultats_.size()) {
        return;
    }
    const auto& resultat = resultats_[static_cast<std::size_t>(ligne)];
    LCompte->setText(ToQString("Informations sur le compte \r" + resultat.Titre));
    RVCompte->clear();
    // Choosing another row does not raise the generation, so several article requests can be
    // pending at once; the row passed along tells their answers apart.
    Lance(session::TAideImputation::CibleArticle(resultat.ID),
          [this, ligne](const std::string& corps) { AfficheArticle(ligne, corps); });
}

void TEcranAideImputation::AfficheArticle(int ligne, const std::string& corps)
{
    // After clicks on rows 0 and 2, the answer for row 0 finds row 2 current and is dropped, in
    // whatever order the two arrive.
    if (ligne != Grille->currentRow()) {
        return;
    }
    // The index still fits: a new search would have changed the generation, and Lance would not
    // have called this.
    const auto& resultat = resultats_[static_cast<std::size_t>(ligne)];
    RVCompte->setHtml(ToQString(session::TAideImputation::HtmlArticle(corps) +
                                session::TAideImputation::HtmlCompte(FBase, resultat.Numero)));
}

} // namespace ardela::ui
