/*
 * Builds a modal dialog that reminds the user of the rules on personal data, with a read-only text
 * above a legend of four colour swatches. The constructor does all the work: it reads the consent
 * duration and the user's colours from the base it is given, fills the widgets once and keeps no
 * link to the base afterwards. The text comes from a static method that needs no widget, so it can
 * be obtained without opening the screen. The stored colours are converted to Qt colours before
 * they reach the swatches.
 */
#include "ui/members/ecran_info_rgpd.h"

#include "data/model/sql_utilisateur_base.h"
#include "session/config/info_config.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// Lignes searches for this exact text, so the memo line that holds it must spell it the same way.
constexpr const char* kDuree = "%%DureeConsentement%%";

// A stored colour is 0x00BBGGRR.
QColor CouleurWindows(std::uint32_t couleur)
{
    // Red is in the lowest byte, so the bytes are taken from the bottom up: 0x00FF8000 gives red
    // 0, green 128 and blue 255. The top byte is ignored.
    return {static_cast<int>(couleur & 0xFF), static_cast<int>((couleur >> 8) & 0xFF),
            static_cast<int>((couleur >> 16) & 0xFF)};
}

// The swatch belongs to its parent, which deletes it.
QWidget* Pastille(QWidget* parent, const QColor& couleur)
{
    auto* pastille = new QWidget(parent);
    pastille->setFixedSize(60, 20);
    // A plain QWidget does not paint its palette background by itself as a child; without this the
    // colour set below would not show.
    pastille->setAutoFillBackground(true);
    QPalette palette = pastille->palette();
    palette.setColor(QPalette::Window, couleur);
    pastille->setPalette(palette);
    return pastille;
}

} // namespace

// Works on UTF-8 text and puts the number in as it is, with no range check: 36 gives "période de
// 36  mois.", and 0 would be printed as 0.
std::vector<std::string> TEcranInfoRGPD::Lignes(std::int64_t DureeConsentement)
{
    std::vector<std::string> lignes = {
        "Attention, vous accédez à un espace vous permettant de renseigner librement des informations",
        "sur vos adhérents.",
        "",
        "Pour rappel, vous devez impérativement rédiger des commentaires objectifs et jamais excessifs",
        "ou insultants dans les zones de saisie libre à l'exclusion de toute donnée considérée comme ",
        "sensible, sauf si l' objet de votre structure vous y autorise.",
        "",
        "Chaque fois que vous validez des informations nominatives, assurez-vous que vous avez bien",
        "l'accord de la personne et que les données collectées sont exactes.",
        "",
        "A chaque validation le logiciel considère, selon votre paramétrage, que le consentement est ",
        "acquis pour une nouvelle période de %%DureeConsentement%%  mois.",
        "",
        "Cette durée est paramétrée dans les options (\"adminsitration\\Option de la base courante\").",
        "Il est de votre vigilance de la paramétrer en accord avec les régles de conservations légales",
        "définies pour vos traitements.",
    };
    const std::string duree = std::to_string(DureeConsentement);
    for (auto& ligne : lignes) {
        // Each search restarts at the beginning of the line. The loop ends because a number in
        // digits can't contain the placeholder again.
        for (auto place = ligne.find(kDuree); place != std::string::npos; place = ligne.find(kDuree)) {
            ligne.replace(place, std::string(kDuree).size(), duree);
        }
    }
    return lignes;
}

TEcranInfoRGPD::TEcranInfoRGPD(session::IBaseComptable& Base, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EcranInfoRGPD"));
    setWindowTitle(QStringLiteral("Informations liées à l'application du RGPD"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* disposition = new QVBoxLayout(this);
    JvMemo1 = new QPlainTextEdit(this);
    JvMemo1->setReadOnly(true);
    QStringList texte;
    for (const auto& ligne : Lignes(Base.Fichiers().InfoConfig().Entier("DureeConsentement"))) {
        texte << QString::fromStdString(ligne);
    }
    JvMemo1->setPlainText(texte.join(QLatin1Char('\n')));
    JvMemo1->setMinimumSize(640, 300);
    disposition->addWidget(JvMemo1);

    // A colour that the call leaves at 0 is shown as black.
    std::uint32_t nominative = 0;
    std::uint32_t obligatoire = 0;
    std::uint32_t les2 = 0;
    // The nominative colour comes first in this call while the legend starts with the mandatory
    // one, so match them by variable and not by position.
    data::TSQLUtilisateurBase::GetCouleursRGPDUtilisateur(Base.Utilisateur(), nominative, obligatoire, les2);
    auto* couleurs = new QGridLayout;
    // Adds one row to the legend, label on the left and swatch on the right, and hands the swatch
    // back so that the caller can keep it in its field.
    const auto ligne = [&](int rang, const char* libelle, QWidget* pastille) {
        couleurs->addWidget(new QLabel(QString::fromUtf8(libelle), this), rang, 0);
        couleurs->addWidget(pastille, rang, 1);
        return pastille;
    };
    pnlCouleurObligatoire =
        ligne(0, "Couleur des champs de saisies obligatoires", Pastille(this, CouleurWindows(obligatoire)));
    pnlCouleurNominative =
        ligne(1, "Couleur des champs de saisies nominatives", Pastille(this, CouleurWindows(nominative)));
    pnlCouleurNominativeObligatoire = ligne(2, "Couleur des champs de saisies nominatives ET obligatoire",
                                            Pastille(this, CouleurWindows(les2)));
    // The last row takes its colour from the palette's entry-field background and not from the
    // user's settings.
    Panel1 = ligne(3, "Couleur des champs qui ne doivent pas contenir d'informations nominatives",
                   Pastille(this, palette().color(QPalette::Base)));
    disposition->addLayout(couleurs);
    btnFermer = new QPushButton(QStringLiteral("J'ai pris connaissance des informations"), this);
    // As the default button it also answers to the Enter key.
    btnFermer->setDefault(true);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);
    disposition->addWidget(btnFermer);
}

// Blocks until the dialog is closed. The result of exec is dropped, so the button and the window's
// close box come to the same for the caller.
void TEcranInfoRGPD::Affiche(session::IBaseComptable& Base, QWidget* parent)
{
    TEcranInfoRGPD ecran(Base, parent);
    ecran.exec();
}

} // namespace ardela::ui
