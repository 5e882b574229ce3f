/*
 * Builds the home screen and fills its four panels with the published messages. The constructor
 * creates the widgets once inside a scrolled area; Connect then reads the message list, has it
 * shared out by column, loads the content of the messages kept and puts the HTML into the views.
 * PanelCadreGrilleResize does the layout by hand, after construction, after a fill and when the
 * viewport is resized. It finds the widgets in a panel by the start of their object names, so
 * renaming one takes it out of the layout.
 */
#include "ui/screens/accueil.h"

#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "ui/widgets/frm_rv_simple_editor.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace ardela::ui {

namespace {

// The columns are as wide as the screen lets them be, up to their full width, and keep the
// places 13, 406 and 800 at that width; below their narrowest the screen scrolls.
constexpr int kLargeurPanneau = 380;
constexpr int kLargeurPanneauMin = 240;
constexpr int kMarge = 13;
constexpr int kHauteurZone = 620;
constexpr int kHauteurFondamentaux = 282;

// A view of the messages' rich text that reads nothing from outside: the pictures a message keeps
// inside its HTML are shown, any other address gives an empty resource (a null one would let the
// document read the file itself).
class VueMessages : public QTextBrowser {
public:
    explicit VueMessages(QWidget* parent) : QTextBrowser(parent)
    {
        // With link opening off, a click only emits anchorClicked and the view stays on its
        // messages; ExecuteLink decides what follows.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        connect(this, &QTextBrowser::anchorClicked, this, &TFrameAccueil::ExecuteLink);
    }
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            return QTextBrowser::loadResource(type, name);
        }
        return QByteArray();
    }
};

// One row of the constructor's table. The first two fields are references to the screen's own
// pointers and lien points to one, so the loop that creates the widgets fills the public members
// directly; lien is null for a panel without a link label.
struct Colonne {
    QFrame*& panneau;
    QTextBrowser*& contenu;
    QLabel** lien;
    const char* panneauNom;
    const char* nom;
    const char* titre;
    const char* couleur;
    int haut; // the columns' left follows the width (PanelCadreGrilleResize)
};

// What the columns show when nothing at all is published for the base, as on a local server,
// whose reference base receives no messages: how to begin rather than four empty panels.
constexpr std::array<const char*, 4> kColonnesSansMessage = {
    "<p>Aucune nouveauté n'est publiée pour cette base.</p>",
    "<p><b>Pour commencer</b></p><ol>"
    "<li>Vérifiez l'exercice et le secteur sur lesquels vous travaillez ; pour en changer : menu "
    "« Base », « Changer de contexte (exercice et/ou secteur) ».</li>"
    "<li>Le panneau de gauche ouvre les écrans de travail : les familles et les personnes, les "
    "recettes et les dépenses, le plan comptable.</li>"
    "<li>Après vos saisies, « Générer les écritures » (menu « Edition ») met à jour le grand livre "
    "et les états.</li>"
    "<li>En fin d'année, menu « Base », « Nouvel exercice » ouvre l'année suivante.</li></ol>",
    "<p>Aucune lettre n'est publiée pour cette base.</p>",
    "<p>Chaque écran a son menu « Aide », qui ouvre la page d'aide de cet écran.</p>"
    "<p>Le menu « Aide » de la fenêtre principale donne la version du programme (« A Propos ... »).</p>",
};

// The width of the three columns side by side with their margins.
constexpr int LargeurZone(int largeurPanneau)
{
    // At 380 this gives 3 * 380 + 4 * 13 + 1 = 1193, which is also 800 + 380 + 13, the end of the
    // third column and its margin.
    return 3 * largeurPanneau + 4 * kMarge + 1;
}

void Log(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, texte);
    }
}

} // namespace

TFrameAccueil::TFrameAccueil(QWidget* parent, QString adresseWiki)
    : QWidget(parent), adresseWiki_(std::move(adresseWiki))
{
    setObjectName(QStringLiteral("FrameAccueil"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(false);
    disposition->addWidget(ScrollBox);
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("PanelCadreGrille"));
    client->setAutoFillBackground(true);
    QPalette fond = client->palette();
    fond.setColor(QPalette::Window, QColor(0xD6, 0xDF, 0xF7));
    client->setPalette(fond);
    client->resize(LargeurZone(kLargeurPanneau), kHauteurZone);

    const Colonne colonnes[] = {
        {pnlNouveautes, ContentNouveaute, &linknouveaute, "pnlNouveautes", "Nouveaute", "Nouveautés", "navy",
         250},
        {pnlFondamentaux, ContentFondamentaux, nullptr, "pnlFondamentaux", "Fondamentaux", "Les fondamentaux",
         "purple", 20},
        {pnlLettreArdela, ContentLettre, &linklettre, "pnlLettreArdela", "Lettre",
         "Les lettres ArDeLa et autres", "purple", 330},
        {pnlDemandeAide, ContentAide, &linkaide, "pnlDemandeAide", "Aide", "Besoin d'aide ?", "teal", 20},
    };
    for (const auto& c : colonnes) {
        c.panneau = new QFrame(client);
        c.panneau->setObjectName(QString::fromLatin1(c.panneauNom));
        // The selector on the object name keeps the background on the frame itself; without it the
        // label and the view inside would take it too.
        c.panneau->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: #FFF8DC; }").arg(c.panneau->objectName()));
        // Only the top lasts from here: PanelCadreGrilleResize keeps a panel's y, except for the
        // letters, and works out the other values again.
        c.panneau->setGeometry(kMarge, c.haut, kLargeurPanneau, kHauteurFondamentaux);
        auto* titre = new QLabel(QString::fromUtf8(c.titre), c.panneau);
        titre->setObjectName(QStringLiteral("Titre") + QString::fromLatin1(c.nom));
        titre->setStyleSheet(
            QStringLiteral("background: %1; color: white; font: bold 11pt Arial; padding: 4px;")
                .arg(c.couleur));
        c.contenu = new VueMessages(c.panneau);
        c.contenu->setObjectName(QStringLiteral("Content") + QString::fromLatin1(c.nom));
        if (c.lien != nullptr) {
            *c.lien = new QLabel(QStringLiteral("En savoir plus"), c.panneau);
            (*c.lien)->setObjectName(QStringLiteral("link") + QString::fromLatin1(c.nom).toLower());
            (*c.lien)->setCursor(Qt::PointingHandCursor);
            (*c.lien)->hide();
            connect(*c.lien, &QLabel::linkActivated, this,
                    [](const QString& adresse) { ExecuteLink(QUrl(adresse)); });
        }
    }
    // the fundamentals' panel is as tall as its text
    ContentFondamentaux->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setWidget(client);
    ScrollBox->viewport()->installEventFilter(this);
    PanelCadreGrilleResize();
}

// Can be called again to refresh. connected_ is cleared before the reading starts and set only
// once the last column is filled, so an exception on the way leaves Connected() false.
void TFrameAccueil::Connect(data::TSQLRest& restBP, const LecteurAccueil& lecteur)
{
    Log("TFrameAccueil.Connect");
    const auto debut = std::chrono::system_clock::now();
    if (connected_) {
        DeConnect();
        connected_ = false;
    }
    const QString page = adresseWiki_.isEmpty() ? QString() : adresseWiki_ + QLatin1String(kPageNouveautes);
    linknouveaute->setToolTip(page);
    linknouveaute->setText(QStringLiteral("<a href=\"%1\">En savoir plus</a>").arg(page.toHtmlEscaped()));
    linknouveaute->setVisible(IsLienInternet(page.toStdString()));
    linklettre->setToolTip({});
    linkaide->setToolTip({});

    auto messages = LitMessagesAccueil(restBP);
    const auto colonnes = SelectionneMessagesAccueil(messages, lecteur);
    // In the order of ColonneAccueil, since n indexes this table, the selection and the texts for
    // an empty screen alike.
    QTextBrowser* const vues[] = {ContentNouveaute, ContentFondamentaux, ContentLettre, ContentAide};
    static_assert(std::size(vues) == kColonnesSansMessage.size());
    // Judged on what was selected for this reader: messages that exist but are too old or meant
    // for another base type count as nothing published. One filled column is enough to leave the
    // others empty instead of showing the starting texts.
    const bool rienPublie =
        std::all_of(colonnes.begin(), colonnes.end(), [](const auto& colonne) { return colonne.empty(); });
    for (std::size_t n = 0; n < colonnes.size(); ++n) {
        for (const auto index : colonnes[n]) {
            LitContenuMessageAccueil(restBP, messages[index]);
        }
        // The string from HtmlColonneAccueil is a temporary that lives to the end of this
        // statement, long enough for fromUtf8 to copy it.
        vues[n]->setHtml(QString::fromUtf8(rienPublie ? kColonnesSansMessage.at(n)
                                                      : HtmlColonneAccueil(messages, colonnes[n]).c_str()));
        TfrmRVSimpleEditor::AddDataPictures(*vues[n]->document());
    }
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->LogDuree(debut, "Durée %ms");
    }
    connected_ = true;
    PanelCadreGrilleResize();
}

void TFrameAccueil::ExecuteLink(const QUrl& url)
{
    const std::string adresse = url.toString().toStdString();
    if (IsLienInternet(adresse)) {
        foundation::Interaction().OpenUrl(adresse);
    }
}

bool TFrameAccueil::eventFilter(QObject* objet, QEvent* event)
{
    // the viewport's width is the screen's less a vertical scroll bar, when there is one
    if (objet == ScrollBox->viewport() && event->type() == QEvent::Resize) {
        PanelCadreGrilleResize();
    }
    // The event is passed on, not swallowed: the scroll area needs its viewport's resize to adjust
    // its scroll bars.
    return QWidget::eventFilter(objet, event);
}

void TFrameAccueil::PanelCadreGrilleResize()
{
    const int place = ScrollBox->viewport()->width();
    // For a viewport of 1000 this is (1000 - 53) / 3 = 315, so the columns start at 13, 341 and
    // 670 and the content is 998 wide. The minimum of 240 is reached at 773; in a narrower
    // viewport the content stays 773 wide and scrolls.
    const int largeur = std::clamp((place - 4 * kMarge - 1) / 3, kLargeurPanneauMin, kLargeurPanneau);
    const int deuxieme = kMarge + largeur + kMarge;
    const int troisieme = deuxieme + largeur + kMarge + 1;
    const int hauteur = std::max(ScrollBox->viewport()->height(), kHauteurZone);
    // the fundamentals are read whole: a narrower column makes them taller, the letters lower
    QTextDocument& fondamentaux = *ContentFondamentaux->document();
    // The same wrapping width as the view gets in the loop below, so the height measured is the
    // height shown. It must be set before size() is read.
    fondamentaux.setTextWidth(largeur - 10 - 2 * ContentFondamentaux->frameWidth());
    // The 90 pixels are what the panel keeps around the view, 40 above and 50 below. A text 300
    // high gives a panel of 390; up to 192 the panel keeps its 282.
    const int hauteurFondamentaux =
        std::max(kHauteurFondamentaux, static_cast<int>(fondamentaux.size().height()) + 90);
    // Moved before the loop, which reads this y to work out the panel's height: under fundamentals
    // of 390 the letters start at 20 + 390 + 28 = 438.
    pnlLettreArdela->move(deuxieme, 20 + hauteurFondamentaux + 28);
    const std::pair<QFrame*, int> colonnes[] = {{pnlNouveautes, kMarge},
                                                {pnlFondamentaux, deuxieme},
                                                {pnlLettreArdela, deuxieme},
                                                {pnlDemandeAide, troisieme}};
    // In a content 620 high the news, at 250, get 620 - 250 - 100 = 270. Letters pushed down to
    // 438 would get 82 and are held at 120.
    for (const auto& [panneau, gauche] : colonnes) {
        // the other columns reach the bottom
        const int h =
            panneau == pnlFondamentaux ? hauteurFondamentaux : std::max(hauteur - panneau->y() - 100, 120);
        panneau->setGeometry(gauche, panneau->y(), largeur, h);
        for (auto* enfant : panneau->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString nom = enfant->objectName();
            if (nom.startsWith(QLatin1String("Titre"))) {
                enfant->setGeometry(0, 0, largeur, 30);
            } else if (nom.startsWith(QLatin1String("Content"))) {
                enfant->setGeometry(5, 40, largeur - 10, h - 90);
            } else if (nom.startsWith(QLatin1String("link"))) {
                enfant->setGeometry(40, h - 30, largeur - 50, 20);
            }
        }
    }
    // Long fundamentals can push the letters past the viewport; the content then grows to 20
    // pixels below them and the area scrolls.
    ScrollBox->widget()->resize(LargeurZone(largeur),
                                std::max(hauteur, pnlLettreArdela->geometry().bottom() + 20));
}

} // namespace ardela::ui
