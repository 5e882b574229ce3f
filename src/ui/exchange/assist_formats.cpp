/*
 * Lets the user choose and edit print formats in two wizards, one for envelopes and one for
 * labels, each with a page listing the formats and a page of measures beside a scaled drawing.
 * Personnaliser copies the selected format into the fields, Edites reads them back and Enregistrer
 * stores them under a name. On OK, done loads the selected format into the current print
 * parameters, which Tester changes just for the time of a print. AssistantsFormatsQt installs the
 * function that opens the right wizard.
 */
#include "ui/exchange/assist_formats.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizardPage>

#include <algorithm>
#include <functional>
#include <sstream>

namespace ardela::ui {

namespace {

using foundation::Answer;
using session::kFormatEnveloppe;
using session::kFormatEtiquette;

// QWizard starts on the lowest page number and goes on to the next higher one, so the list page
// needs the smaller value.
constexpr int kPageChoix = 0;
constexpr int kPageDetail = 1;

// Any answer other than Yes counts as a refusal.
bool Oui(const std::string& question)
{
    return foundation::Interaction().MessageDialog(
               {question, foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) == Answer::Yes;
}

QDoubleSpinBox* Mesure(QWidget* parent, double maxi = 1000)
{
    auto* champ = new QDoubleSpinBox(parent);
    champ->setDecimals(2);
    // Negative measures are accepted, down to -maxi. A value set beyond the range is brought back
    // to its limit by the spin box.
    champ->setRange(-maxi, maxi);
    champ->setSuffix(QStringLiteral(" mm"));
    return champ;
}

// A picture drawn by a function, redrawn when asked.
class Image : public QWidget {
public:
    // The function runs at each repaint and reads the live fields, so whatever it captures must
    // live as long as this widget.
    Image(std::function<void(QPainter&, const QRectF&)> dessin, QWidget* parent)
        : QWidget(parent), dessin_(std::move(dessin))
    {
        setMinimumSize(260, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The margin of 4 pixels on each side keeps the outline of the drawing inside the widget.
        dessin_(p, QRectF(rect()).adjusted(4, 4, -4, -4));
    }

private:
    std::function<void(QPainter&, const QRectF&)> dessin_;
};

// The test print: the server's test report over a table of samples, with the test flag set.
void ImprimeTest(session::IBaseComptable& base, const char* nom, const char* table, int exemples, bool& test)
{
    test = true;
    // The flag is cleared on every way out, including an exception in the preview.
    const foundation::ScopeGuard finTest([&test] { test = false; });
    data::TQDMemoryTable exemple;
    // The fields are all defined before Open. Adresse2, Adresse3 and Pays exist in the table, but
    // the samples below give them no value.
    for (const char* champ : {"Titre", "Prenom", "Nom", "Adresse1", "Adresse2", "Adresse3", "CodePostal",
                              "Ville", "Pays", "Organisation"}) {
        exemple.AddFieldDef(champ, data::TFieldType::ftString, 80);
    }
    exemple.Open();
    for (int i = 1; i <= exemples; ++i) {
        exemple.Append();
        exemple.SetFieldValue("Titre", foundation::Value("M."));
        exemple.SetFieldValue("Prenom", foundation::Value("Jean"));
        // The number tells the samples apart on a sheet: EXEMPLE 1, EXEMPLE 2 and so on.
        exemple.SetFieldValue("Nom", foundation::Value("EXEMPLE " + std::to_string(i)));
        exemple.SetFieldValue("Adresse1", foundation::Value("12 rue de l'Exemple"));
        exemple.SetFieldValue("CodePostal", foundation::Value("75001"));
        exemple.SetFieldValue("Ville", foundation::Value("PARIS"));
        exemple.SetFieldValue("Organisation", foundation::Value(base.NomBase()));
        exemple.Post();
    }
    auto modeles = base.Etats().ExtractReportDefautServeur();
    auto rapport = base.Etats().CreateReport(false);
    // The report receives the address of exemple. Both exemple and modeles are declared before
    // rapport, so they are destroyed after it; keep that order.
    rapport->SetUserDataSet(table, &exemple);
    rapport->PreviewFromFileProvider(modeles.get(), modeles.get(), true, nom);
}

// The test prints with the values edited, then the current ones come back: only OK chooses a
// format, and a report waiting for the choice must still see a cancel as one.
template <class Parametres, class Impression>
void TesteAvec(Parametres& courant, Parametres edites, const Impression& imprime)
{
    // The copy is taken before the edited values go in, and it is declared before the guard that
    // needs it, so it still exists when the guard runs.
    const Parametres avant = courant;
    const foundation::ScopeGuard remet([&courant, &avant] { courant = avant; });
    courant = std::move(edites);
    imprime(courant);
}

} // namespace

// Joins the papers of the printer and those of a text with one "code name" per line. The printer's
// come first, sorted by name, then the custom paper, then the papers of the text whose code is not
// listed yet, in their own order. Each code appears once, and the first entry found for it wins.
std::vector<PapierListe> ListePapiers(const std::vector<PapierListe>& Imprimante,
                                      const std::string& FormatPapier)
{
    std::vector<PapierListe> liste;
    const auto present = [&](int code) {
        return std::any_of(liste.begin(), liste.end(),
                           [code](const PapierListe& p) { return p.Code == code; });
    };
    std::vector<PapierListe> imprimante;
    for (const PapierListe& p : Imprimante) {
        // The custom paper is left out here because it is added below once, under a fixed name.
        if (p.Code != session::kPapierPersonnalise) {
            imprimante.push_back(p);
        }
    }
    // Sorting comes before the removal of duplicates: of two printer papers with the same code,
    // the one whose name sorts first is kept.
    std::stable_sort(imprimante.begin(), imprimante.end(),
                     [](const PapierListe& a, const PapierListe& b) { return a.Nom < b.Nom; });
    for (const PapierListe& p : imprimante) {
        if (!present(p.Code)) {
            liste.push_back(p);
        }
    }
    // Already in the list when the text is read, so a line with the same code adds no second
    // custom paper. It is marked as not known to the printer.
    liste.push_back({session::kPapierPersonnalise, "Personnalisé", false});
    std::istringstream lignes(FormatPapier);
    std::string ligne;
    while (std::getline(lignes, ligne)) {
        ligne = foundation::Trim(ligne);
        const auto blanc = ligne.find(' ');
        int code = 0;
        try {
            // "300 Carte" gives code 300 and, below, the name "Carte". An empty line or "abc x"
            // throws and is skipped; "300" alone converts but is refused below, as it has no
            // blank.
            code = std::stoi(ligne.substr(0, blanc));
        } catch (const std::exception&) {
            continue; // a line that is no "code name" lists nothing
        }
        if (blanc != std::string::npos && code > 0 && !present(code)) {
            liste.push_back({code, foundation::Trim(ligne.substr(blanc + 1)), false});
        }
    }
    return liste;
}

std::vector<PapierListe> PapiersImprimante()
{
    std::vector<PapierListe> liste;
    // With no default printer there are no sizes, and the list comes back empty.
    for (const QPageSize& taille : QPrinterInfo::defaultPrinter().supportedPageSizes()) {
        // Papers are identified by their Windows code, and Qt gives 0 for a size that has none.
        if (taille.windowsId() > 0) {
            liste.push_back({taille.windowsId(), ToStdString(taille.name()), true});
        }
    }
    return liste;
}

// ---- envelopes

TAssistEnveloppes::TAssistEnveloppes(session::IBaseComptable& Base, QWidget* parent)
    : QWizard(parent), FBase(Base), formats_(std::make_unique<session::TFormatsBase>(Base, kFormatEnveloppe))
{
    setObjectName(QStringLiteral("AssistEnveloppes"));
    setWindowTitle(QStringLiteral("Assistant de formatage d'enveloppes"));
    setOption(QWizard::HaveFinishButtonOnEarlyPages);
    // With no Cancel button, closing the window is the way out without OK; it reaches done with
    // Rejected.
    setOption(QWizard::NoCancelButton);
    // The standard buttons keep their roles under other captions: Next opens the measures, Finish
    // accepts the format and Back returns to the list.
    setButtonText(QWizard::NextButton, QStringLiteral("Personnaliser"));
    setButtonText(QWizard::FinishButton, QStringLiteral("OK"));
    setButtonText(QWizard::BackButton, QStringLiteral("QUITTER"));
    move(100, 100);

    auto* choix = new QWizardPage(this);
    choix->setTitle(QStringLiteral("Format de l'enveloppe"));
    auto* colonne = new QVBoxLayout(choix);
    FormatEnveloppe = new QListWidget(choix);
    FormatEnveloppe->setObjectName(QStringLiteral("FormatEnveloppe"));
    colonne->addWidget(FormatEnveloppe);
    auto* boutons = new QHBoxLayout;
    BoutonEffacer = new QPushButton(QStringLiteral("Effacer"), choix);
    auto* reseter = new QPushButton(QStringLiteral("Reseter"), choix);
    boutons->addWidget(BoutonEffacer);
    boutons->addWidget(reseter);
    boutons->addStretch();
    colonne->addLayout(boutons);
    // "OK" loads the chosen format from the first page
    choix->setFinalPage(true);
    setPage(kPageChoix, choix);

    auto* detail = new QWizardPage(this);
    detail->setTitle(QStringLiteral("Nom du modéle d'enveloppe"));
    detail->setSubTitle(QStringLiteral("ATTENTION : Toutes les mesures sont en millimétre"));
    auto* grille = new QHBoxLayout(detail);
    auto* gauche = new QFormLayout;
    Nom = new QLineEdit(detail);
    Nom->setObjectName(QStringLiteral("Nom"));
    gauche->addRow(QStringLiteral("Nom du modéle d'enveloppe"), Nom);
    PaperSizeCB = new QComboBox(detail);
    PaperSizeCB->setObjectName(QStringLiteral("PaperSizeCB"));
    gauche->addRow(QStringLiteral("Format de l'enveloppe"), PaperSizeCB);
    FontSize = new QSpinBox(detail);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // A stored size outside 8 to 72 is shown as the nearest limit, and saved so if the format is
    // then saved.
    FontSize->setRange(8, 72);
    gauche->addRow(QStringLiteral("Taille de la police"), FontSize);
    auto* avance = new QGroupBox(QStringLiteral("Paramétrage avancé"), detail);
    auto* groupes = new QVBoxLayout(avance);
    // Builds one group and appends a field to champs for each caption, so the order of the
    // captions fixes the indexes used everywhere else: 0 top, 1 left, 2 height, 3 width. With
    // coche given, a check box takes the place of the group's title and its address is handed
    // back.
    const auto groupe = [&](const char* titre, const std::vector<const char*>& libelles,
                            std::vector<QDoubleSpinBox*>& champs, QCheckBox** coche) {
        auto* boite = new QGroupBox(avance);
        auto* forme = new QFormLayout(boite);
        if (coche != nullptr) {
            *coche = new QCheckBox(QString::fromUtf8(titre), boite);
            forme->addRow(*coche);
        } else {
            boite->setTitle(QString::fromUtf8(titre));
        }
        for (const char* libelle : libelles) {
            champs.push_back(Mesure(boite));
            forme->addRow(QString::fromUtf8(libelle), champs.back());
        }
        groupes->addWidget(boite);
    };
    // The logo and the address share the captions L1, L2 and L4 because those measures are kept
    // equal by Miroir; the heights L3 and L5 are separate.
    groupe("Logo de l'organisation",
           {"L1 : Distance au haut", "L2 : Distance à gauche", "L3 : Hauteur ", "L4 : Largeur"}, Logo,
           &SGLogo);
    groupe("Adresse de l'organisation",
           {"L1 : Distance au haut", "L2 : Distance à gauche", "L5 : Hauteur ", "L4 : Largeur"}, Adresse,
           &SGAdresseAssos);
    groupe("Adresse du destinataire",
           {"A1 : Distance au haut", "A2 : Distance à gauche", "A3 : Hauteur ", "A4 : Largeur"}, Destinataire,
           nullptr);
    gauche->addRow(avance);
    auto* actions = new QHBoxLayout;
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), detail);
    auto* tester = new QPushButton(QStringLiteral("TESTER"), detail);
    actions->addWidget(enregistrer);
    actions->addWidget(tester);
    gauche->addRow(actions);
    grille->addLayout(gauche);
    // The drawing reads the fields themselves, so it shows what is being typed before anything is
    // saved.
    image_ = new Image(
        [this](QPainter& p, const QRectF& zone) {
            // the envelope on its long side, the zones at their scale
            const auto taille = session::TaillePapierWindows(PaperSizeCB->currentData().toInt());
            // The longer side goes across whatever the order of the pair: 110 by 220 is drawn 220
            // wide and 110 high. A paper without a known size is drawn as 220 by 110.
            const double largeur = taille ? std::max(taille->first, taille->second) : 220;
            const double hauteur = taille ? std::min(taille->first, taille->second) : 110;
            // The smaller ratio makes the whole envelope fit: a zone of 440 by 330 for 220 by 110
            // gives ratios 2 and 3, so 2 pixels for a millimetre.
            const double echelle = std::min(zone.width() / largeur, zone.height() / hauteur);
            const auto mm = [&](double x, double y, double l, double h) {
                return QRectF(zone.left() + x * echelle, zone.top() + y * echelle, l * echelle, h * echelle);
            };
            p.setPen(Qt::black);
            p.drawRect(mm(0, 0, largeur, hauteur));
            // The top of the logo also serves as the starting point of the address, even when the
            // logo is not drawn.
            const double haut = Logo[0]->value();
            if (SGLogo->isChecked()) {
                p.fillRect(mm(Logo[1]->value(), haut, Logo[3]->value(), Logo[2]->value()),
                           QColor(200, 220, 255));
                p.drawText(mm(Logo[1]->value(), haut, Logo[3]->value(), Logo[2]->value()), Qt::AlignCenter,
                           QStringLiteral("Logo"));
            }
            if (SGAdresseAssos->isChecked()) {
                // The address goes under the logo when there is one: with a top of 10 and a logo
                // height of 20 it starts at 30, without the logo at 10.
                const double y = haut + (SGLogo->isChecked() ? Logo[2]->value() : 0);
                const QRectF r = mm(Adresse[1]->value(), y, Adresse[3]->value(), Adresse[2]->value());
                p.fillRect(r, QColor(220, 255, 220));
                p.drawText(r, Qt::AlignCenter, QStringLiteral("Expéditeur"));
            }
            const QRectF r = mm(Destinataire[1]->value(), Destinataire[0]->value(), Destinataire[3]->value(),
                                Destinataire[2]->value());
            p.fillRect(r, QColor(255, 235, 200));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("Destinataire"));
        },
        detail);
    grille->addWidget(image_, 1);
    setPage(kPageDetail, detail);

    // The three groups have four fields each, so one index runs through them all. The captured
    // index tells Miroir which field changed, and the flag on which side.
    for (std::size_t i = 0; i < Logo.size(); ++i) {
        const int champ = static_cast<int>(i);
        connect(Logo[i], &QDoubleSpinBox::valueChanged, this, [this, champ] { Miroir(champ, true); });
        connect(Adresse[i], &QDoubleSpinBox::valueChanged, this, [this, champ] { Miroir(champ, false); });
        connect(Destinataire[i], &QDoubleSpinBox::valueChanged, this, [this] { MetAJourImage(); });
    }
    connect(SGLogo, &QCheckBox::toggled, this, [this] { MetAJourImage(); });
    connect(SGAdresseAssos, &QCheckBox::toggled, this, [this] { MetAJourImage(); });
    connect(PaperSizeCB, &QComboBox::currentIndexChanged, this, [this] { MetAJourImage(); });
    connect(FormatEnveloppe, &QListWidget::currentRowChanged, this, [this] { AppliqueSelection(); });
    connect(BoutonEffacer, &QPushButton::clicked, this, Guarded([this] { Effacer(); }));
    connect(reseter, &QPushButton::clicked, this, Guarded([this] { Reseter(); }));
    connect(enregistrer, &QPushButton::clicked, this, Guarded([this] { Enregistrer(); }));
    connect(tester, &QPushButton::clicked, this, Guarded([this] { Tester(); }));
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        // the customising page saves or goes back; only the first page loads a format
        setButtonLayout(
            id == kPageDetail
                ? QList<QWizard::WizardButton>{QWizard::Stretch, QWizard::BackButton}
                : QList<QWizard::WizardButton>{QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton});
    });

    for (const PapierListe& p :
         ListePapiers(PapiersImprimante(), Base.Etats().GetTextBP("FormatPapier.ini"))) {
        // The code travels as the item's data, which the drawing, Edites and done read back.
        PaperSizeCB->addItem(ToQString(p.Nom), p.Code);
        if (p.Connu) {
            // The bold font is more than a display effect: done reads it to learn whether the
            // printer knows the paper. Changing the style here changes that test.
            QFont gras = PaperSizeCB->font();
            gras.setBold(true);
            PaperSizeCB->setItemData(PaperSizeCB->count() - 1, gras, Qt::FontRole);
        }
    }
    // A negative index means there is no last format, and is caught before it is used on the list.
    const int dernier = formats_->Formats().IndexDernier();
    Remplit(dernier < 0 ? std::string()
                        : formats_->Formats().Liste()[static_cast<std::size_t>(dernier)].Texte);
    // Gives the first page its buttons before the wizard is shown; currentIdChanged sets them
    // again on each change of page.
    setButtonLayout({QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton});
}

TAssistEnveloppes::~TAssistEnveloppes() = default;

void TAssistEnveloppes::Remplit(const std::string& Selection)
{
    // While the list is rebuilt its current row does not match Liste(), and AppliqueSelection
    // would run on it. The signal is blocked and the method called once at the end.
    const QSignalBlocker bloque(FormatEnveloppe);
    FormatEnveloppe->clear();
    for (const session::TEntreeFormat& e : formats_->Formats().Liste()) {
        FormatEnveloppe->addItem(ToQString(e.Texte));
    }
    // A caption that is not found gives a negative index, and the first row is taken instead. In
    // an empty list there is then still no current row.
    FormatEnveloppe->setCurrentRow(std::max(formats_->Formats().Index(Selection), 0));
    AppliqueSelection();
}

void TAssistEnveloppes::AppliqueSelection()
{
    const int index = FormatEnveloppe->currentRow();
    const auto& liste = formats_->Formats().Liste();
    // The row is used directly as the index in Liste(), so the widget must keep the order of that
    // list. No row, or a reference format, disables the deletion.
    BoutonEffacer->setEnabled(index >= 0 && !liste[static_cast<std::size_t>(index)].Reference);
}

void TAssistEnveloppes::ChargeParametreDefaut()
{
    session::TParametresEnveloppe& courant = FBase.Etats().ParametresImpression().Enveloppe();
    session::TParametresEnveloppe lu =
        LitEnveloppe(formats_->Formats(), FormatEnveloppe->currentRow(), false);
    // Test describes the print under way and not the format, so the current flag survives the
    // loading of another format.
    lu.Test = courant.Test;
    courant = lu;
}

void TAssistEnveloppes::Personnaliser()
{
    const int index = FormatEnveloppe->currentRow();
    const session::TParametresEnveloppe p = LitEnveloppe(formats_->Formats(), index, true);
    Nom->setText(ToQString(formats_->Formats().Valeur(index, "Nom")));
    FontSize->setValue(p.FontSize);
    SGLogo->setChecked(p.Logo);
    SGAdresseAssos->setChecked(p.AdresseOrg);
    // Stops Miroir from copying between logo and address while the fields are filled one after the
    // other; it still refreshes the drawing.
    FOnChangeValue = true;
    // The address receives the logo's L1, L2 and L4, and its own height L5.
    for (auto [champ, valeur] :
         {std::pair{Logo[0], p.L1}, std::pair{Logo[1], p.L2}, std::pair{Logo[2], p.L3},
          std::pair{Logo[3], p.L4}, std::pair{Adresse[0], p.L1}, std::pair{Adresse[1], p.L2},
          std::pair{Adresse[2], p.L5}, std::pair{Adresse[3], p.L4}, std::pair{Destinataire[0], p.A1},
          std::pair{Destinataire[1], p.A2}, std::pair{Destinataire[2], p.A3},
          std::pair{Destinataire[3], p.A4}}) {
        champ->setValue(valeur);
    }
    FOnChangeValue = false;
    const int papier = PaperSizeCB->findData(p.TaillePapier);
    if (papier >= 0) {
        PaperSizeCB->setCurrentIndex(papier);
    }
    // Called even if no field changed: the signals are sent for real changes only, and the enabled
    // state must follow the check boxes in any case.
    MetAJourImage();
}

// L1, L2 and L4 are the same for the logo and the address; the address's own are typed only when
// it is printed without the logo.
void TAssistEnveloppes::Miroir(int Champ, bool DepuisLogo)
{
    // Field 2 is the height, which the logo and the address do not share. The flag ends the
    // exchange: typing 12 in Logo[0] sets Adresse[0] to 12, whose own signal comes back here,
    // finds the flag raised and only redraws.
    if (!FOnChangeValue && Champ != 2) {
        FOnChangeValue = true;
        const foundation::ScopeGuard fin([this] { FOnChangeValue = false; });
        (DepuisLogo ? Adresse : Logo)[static_cast<std::size_t>(Champ)]->setValue(
            (DepuisLogo ? Logo : Adresse)[static_cast<std::size_t>(Champ)]->value());
    }
    MetAJourImage();
}

void TAssistEnveloppes::MetAJourImage()
{
    const bool propres = SGAdresseAssos->isChecked() && !SGLogo->isChecked();
    // These are the top, left and width shared with the logo. Disabled fields still receive the
    // mirrored values.
    for (const int i : {0, 1, 3}) {
        Adresse[static_cast<std::size_t>(i)]->setEnabled(propres);
    }
    for (QDoubleSpinBox* champ : Logo) {
        champ->setEnabled(SGLogo->isChecked());
    }
    Adresse[2]->setEnabled(SGAdresseAssos->isChecked());
    // Asks for a repaint later, so several changes in a row can end in one drawing.
    image_->update();
}

session::TParametresEnveloppe TAssistEnveloppes::Edites() const
{
    session::TParametresEnveloppe p;
    // The caption selected in the list serves as the type here; Enregistrer replaces it with the
    // name typed.
    p.Type =
        FormatEnveloppe->currentItem() != nullptr ? ToStdString(FormatEnveloppe->currentItem()->text()) : "";
    // L1, L2 and L4 are read from the logo alone, since Miroir keeps those of the address equal.
    // The address contributes just its height, L5.
    p.L1 = Logo[0]->value();
    p.L2 = Logo[1]->value();
    p.L3 = Logo[2]->value();
    p.L4 = Logo[3]->value();
    p.L5 = Adresse[2]->value();
    p.A1 = Destinataire[0]->value();
    p.A2 = Destinataire[1]->value();
    p.A3 = Destinataire[2]->value();
    p.A4 = Destinataire[3]->value();
    p.FontSize = FontSize->value();
    p.Logo = SGLogo->isChecked();
    p.AdresseOrg = SGAdresseAssos->isChecked();
    // With no paper selected, the format counts as using the custom paper.
    p.TaillePapier =
        PaperSizeCB->currentIndex() >= 0 ? PaperSizeCB->currentData().toInt() : session::kPapierPersonnalise;
    return p;
}

void TAssistEnveloppes::Enregistrer()
{
    const std::string nom = foundation::Trim(ToStdString(Nom->text()));
    // A name already in use is overwritten after a yes; a refusal leaves the page and its fields
    // as they are.
    if (formats_->Formats().Index(nom) >= 0 &&
        !Oui("Voulez-vous effacer l'ancien modéle \"" + nom + "\" ?")) {
        return;
    }
    session::TParametresEnveloppe p = Edites();
    p.Type = nom;
    EnregistreEnveloppe(formats_->Formats(), nom, p);
    // The list shows captions, so the saved name goes through TexteDe to find its row again. The
    // selection must be set before going back, as OK on the first page takes the selected row.
    Remplit(formats_->Formats().TexteDe(nom));
    back();
}

void TAssistEnveloppes::Effacer()
{
    if (!Oui("Etes-vous sur de vouloir supprimer ce format ?")) {
        return;
    }
    // The button is enabled for non-reference formats only, see AppliqueSelection, so no second
    // test is made here.
    formats_->Formats().Efface(FormatEnveloppe->currentRow());
    Remplit({});
}

void TAssistEnveloppes::Reseter()
{
    if (!Oui("Vous allez remettre tous les formats d'enveloppes aux valeurs par défaut.\rVoulez-vous "
             "continuer ?")) {
        return;
    }
    // The caption is noted before the formats are loaded again, because the rebuilt list may have
    // other rows. If it no longer exists, Remplit falls back to the first row.
    const std::string selection =
        FormatEnveloppe->currentItem() != nullptr ? ToStdString(FormatEnveloppe->currentItem()->text()) : "";
    formats_->Formats().Charge(true);
    Remplit(selection);
}

void TAssistEnveloppes::Tester()
{
    hide();
    const foundation::ScopeGuard montre([this] { show(); });
    // One envelope is enough for the test. The flag passed belongs to the current parameters,
    // which TesteAvec restores afterwards, so the edits reach the printer without becoming the
    // chosen format.
    TesteAvec(FBase.Etats().ParametresImpression().Enveloppe(), Edites(), [this](auto& courant) {
        ImprimeTest(FBase, "Utilitaire\\TestEnveloppe", "TableTestEnveloppe", 1, courant.Test);
    });
}

bool TAssistEnveloppes::validateCurrentPage()
{
    // the format's values fill the second page, whose paper the OK button checks too
    if (currentId() == kPageChoix && FormatEnveloppe->currentRow() >= 0) {
        // Going back does not pass through here, so edits that were not saved stay in the fields
        // until the first page is validated again, which loads the selected format over them.
        RunHandler([this] { Personnaliser(); });
    }
    return true;
}

void TAssistEnveloppes::done(int result)
{
    if (result == QDialog::Accepted) {
        const int papier = PaperSizeCB->currentIndex() >= 0 ? PaperSizeCB->currentData().toInt()
                                                            : session::kPapierPersonnalise;
        const int index = PaperSizeCB->currentIndex();
        // The item is bold when the printer listed the paper, see the constructor. An item without
        // a font of its own is not bold and counts as unknown.
        const bool connu = index >= 0 && PaperSizeCB->itemData(index, Qt::FontRole).value<QFont>().bold();
        // The custom paper asks for confirmation each time, since the printer has no size to
        // compare it with.
        if (papier == session::kPapierPersonnalise || !connu) {
            if (!Oui("La taille de l'enveloppe utilisée par ce format n'est pas connu par l'imprimante "
                     "actuellement "
                     "sélectionnée.\n\rIl est possible que l'impression ne soit pas correct.\n\rVoulez-vous "
                     "tout de "
                     "même continuer ?")) {
                // A refusal turns OK into a cancel: the wizard still closes, but the print
                // parameters keep their values and the caller sees a rejection.
                result = QDialog::Rejected;
            }
        }
        if (result == QDialog::Accepted) {
            RunHandler([this] { ChargeParametreDefaut(); });
        }
    }
    // Runs for a rejection too: formats saved or deleted in this session are written, with the
    // current selection, however the wizard ends.
    RunHandler([this] {
        formats_->Ecrit(FormatEnveloppe->currentItem() != nullptr
                            ? ToStdString(FormatEnveloppe->currentItem()->text())
                            : std::string());
    });
    // Comes last, because it closes the wizard and the steps above still read its widgets.
    QWizard::done(result);
}

// ---- labels

TAssistEtiquettes::TAssistEtiquettes(session::IBaseComptable& Base, QWidget* parent)
    : QWizard(parent), FBase(Base), formats_(std::make_unique<session::TFormatsBase>(Base, kFormatEtiquette))
{
    setObjectName(QStringLiteral("AssistEtiquettes"));
    setWindowTitle(QStringLiteral("Assistant de formatage des étiquettes"));
    setOption(QWizard::HaveFinishButtonOnEarlyPages);
    setOption(QWizard::NoCancelButton);
    setButtonText(QWizard::NextButton, QStringLiteral("Personnaliser"));
    setButtonText(QWizard::FinishButton, QStringLiteral("OK"));
    setButtonText(QWizard::BackButton, QStringLiteral("QUITTER"));
    move(100, 100);

    auto* choix = new QWizardPage(this);
    choix->setTitle(QStringLiteral("Format d'étiquette"));
    auto* colonne = new QVBoxLayout(choix);
    FormatEtiquette = new QListWidget(choix);
    FormatEtiquette->setObjectName(QStringLiteral("FormatEtiquette"));
    colonne->addWidget(FormatEtiquette);
    auto* reseter = new QPushButton(QStringLiteral("Reseter"), choix);
    colonne->addWidget(reseter, 0, Qt::AlignLeft);
    // "OK" loads the chosen format from the first page
    choix->setFinalPage(true);
    setPage(kPageChoix, choix);

    auto* detail = new QWizardPage(this);
    detail->setTitle(QStringLiteral("Nom du modéle d'enveloppe"));
    detail->setSubTitle(QStringLiteral("ATTENTION : Toutes les mesures sont en millimétre"));
    auto* grille = new QHBoxLayout(detail);
    auto* gauche = new QFormLayout;
    Nom = new QLineEdit(detail);
    Nom->setObjectName(QStringLiteral("Nom"));
    gauche->addRow(QStringLiteral("Nom du modéle d'enveloppe"), Nom);
    auto* papier = new QComboBox(detail);
    // A4 is the one paper offered: the drawing uses 210 by 297, and the measures are limited to
    // 297.
    papier->addItem(QStringLiteral("A4 - 210x297"));
    gauche->addRow(QStringLiteral("Format du papier"), papier);
    // Appends a field to Champs for each caption. The calls below therefore fix the indexes: 0 to
    // 3 margins, 4 and 5 counts, 6 and 7 label size, 8 and 9 address zone, 10 font size.
    // Personnaliser and Edites list their values in this same order, so the three must change
    // together.
    const auto groupe = [&](const char* titre, const std::vector<const char*>& libelles) {
        auto* boite = new QGroupBox(QString::fromUtf8(titre), detail);
        auto* forme = new QFormLayout(boite);
        for (const char* libelle : libelles) {
            Champs.push_back(Mesure(boite, 297));
            forme->addRow(QString::fromUtf8(libelle), Champs.back());
        }
        gauche->addRow(boite);
    };
    groupe("Marges perdues (sans étiquette)",
           {"M1 : en haut", "M2 :  en bas", "M3 :  à gauche", "M4 : à droite"});
    groupe("Nombre d'étiquette", {"NBC : en largeur", "NBH : en hauteur"});
    groupe("Taille des étiquettes", {"L : en largeur", "H : en hauteur"});
    groupe("Taille de la zone adresse", {"Z1 : en hauteur", "Z2 : en largeur"});
    groupe("Police de l'adresse", {"Taille"});
    // The two counts and the font size are whole numbers without a unit: 1 to 50 for the counts, 4
    // to 72 for the font.
    for (const std::size_t i : {4U, 5U, 10U}) {
        Champs[i]->setSuffix({});
        Champs[i]->setDecimals(0);
        Champs[i]->setRange(i == 10 ? 4 : 1, i == 10 ? 72 : 50);
    }
    auto* actions = new QHBoxLayout;
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), detail);
    auto* tester = new QPushButton(QStringLiteral("TESTER"), detail);
    actions->addWidget(enregistrer);
    actions->addWidget(tester);
    gauche->addRow(actions);
    grille->addLayout(gauche);
    image_ = new Image(
        [this](QPainter& p, const QRectF& zone) {
            // Reads the fields again at each repaint, with the gaps E1 and E2 computed from them,
            // so the drawing follows the typing.
            const session::TParametresEtiquette e = Edites();
            // The smaller ratio keeps the whole sheet visible: a zone of 420 by 297 gives 2 and 1,
            // so the scale is 1.
            const double echelle = std::min(zone.width() / 210, zone.height() / 297);
            const auto mm = [&](double x, double y, double l, double h) {
                return QRectF(zone.left() + x * echelle, zone.top() + y * echelle, l * echelle, h * echelle);
            };
            p.setPen(Qt::black);
            p.fillRect(mm(0, 0, 210, 297), Qt::white);
            p.drawRect(mm(0, 0, 210, 297));
            for (int ligne = 0; ligne < static_cast<int>(e.NBH) && ligne < 50; ++ligne) {
                for (int col = 0; col < static_cast<int>(e.NBC) && col < 50; ++col) {
                    // Each step is a label plus its gap: with M3 at 5, L at 60 and E2 at 10, the
                    // third column, col 2, starts at 5 + 2 * 70 = 145. E2 is the gap across and E1
                    // the gap down.
                    const double x = e.M3 + col * (e.L + e.E2);
                    const double y = e.M1 + ligne * (e.H + e.E1);
                    p.drawRect(mm(x, y, e.L, e.H));
                    // The address zone is centred in its label: a Z2 of 50 in a label 60 wide
                    // leaves 5 on each side. Mind the order: Z1 is the height and Z2 the width,
                    // while L is the width and H the height.
                    p.fillRect(mm(x + (e.L - e.Z2) / 2, y + (e.H - e.Z1) / 2, e.Z2, e.Z1),
                               QColor(255, 235, 200));
                }
            }
        },
        detail);
    grille->addWidget(image_, 1);
    setPage(kPageDetail, detail);

    for (QDoubleSpinBox* champ : Champs) {
        // QWidget::update has several overloads; the empty qOverload picks the one without
        // arguments, and the new value is dropped.
        connect(champ, &QDoubleSpinBox::valueChanged, image_, qOverload<>(&QWidget::update));
    }
    connect(reseter, &QPushButton::clicked, this, Guarded([this] { Reseter(); }));
    connect(enregistrer, &QPushButton::clicked, this, Guarded([this] { Enregistrer(); }));
    connect(tester, &QPushButton::clicked, this, Guarded([this] { Tester(); }));
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        setButtonLayout(
            id == kPageDetail
                ? QList<QWizard::WizardButton>{QWizard::Stretch, QWizard::BackButton}
                : QList<QWizard::WizardButton>{QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton});
    });
    const int dernier = formats_->Formats().IndexDernier();
    Remplit(dernier < 0 ? std::string()
                        : formats_->Formats().Liste()[static_cast<std::size_t>(dernier)].Texte);
    setButtonLayout({QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton});
}

TAssistEtiquettes::~TAssistEtiquettes() = default;

void TAssistEtiquettes::Remplit(const std::string& Selection)
{
    // Unlike the envelope list, this one has no slot on its current row, so rebuilding it needs no
    // signal blocker.
    FormatEtiquette->clear();
    for (const session::TEntreeFormat& e : formats_->Formats().Liste()) {
        FormatEtiquette->addItem(ToQString(e.Texte));
    }
    FormatEtiquette->setCurrentRow(std::max(formats_->Formats().Index(Selection), 0));
}

void TAssistEtiquettes::ChargeParametreDefaut()
{
    session::TParametresEtiquette& courant = FBase.Etats().ParametresImpression().Etiquette();
    session::TParametresEtiquette lu = LitEtiquette(formats_->Formats(), FormatEtiquette->currentRow());
    // As for envelopes, the test flag belongs to the print and not to the format, so it is carried
    // over before the whole structure is replaced.
    lu.Test = courant.Test;
    courant = lu;
}

void TAssistEtiquettes::Personnaliser()
{
    const int index = FormatEtiquette->currentRow();
    const session::TParametresEtiquette e = LitEtiquette(formats_->Formats(), index);
    Nom->setText(ToQString(e.Nom));
    int i = 0;
    // The order is that of Champs. Each value is held within its field's range, so a stored count
    // of 0 is shown as 1.
    for (const double valeur : {e.M1, e.M2, e.M3, e.M4, e.NBC, e.NBH, e.L, e.H, e.Z1, e.Z2, e.FontSize}) {
        Champs[static_cast<std::size_t>(i++)]->setValue(valeur);
    }
}

session::TParametresEtiquette TAssistEtiquettes::Edites() const
{
    session::TParametresEtiquette e;
    e.Nom =
        FormatEtiquette->currentItem() != nullptr ? ToStdString(FormatEtiquette->currentItem()->text()) : "";
    int i = 0;
    // Pairs each member with the field at the same position, the reverse of Personnaliser. A
    // member added to one list must be added to the other at the same place.
    for (double* champ :
         {&e.M1, &e.M2, &e.M3, &e.M4, &e.NBC, &e.NBH, &e.L, &e.H, &e.Z1, &e.Z2, &e.FontSize}) {
        *champ = Champs[static_cast<std::size_t>(i++)]->value();
    }
    // The drawing converts the counts to int, which cuts off decimals; rounding first keeps a
    // value just under 3 from becoming 2.
    e.NBC = std::round(e.NBC);
    e.NBH = std::round(e.NBH);
    e.FontSize = std::round(e.FontSize);
    // Must follow the reading and rounding of the fields: the drawing takes the gaps E1 and E2
    // from this result.
    e.CalculeEcarts();
    return e;
}

void TAssistEtiquettes::Enregistrer()
{
    const std::string nom = foundation::Trim(ToStdString(Nom->text()));
    // As for envelopes, replacing an existing format needs a yes, and a refusal keeps the page
    // open with its fields.
    if (formats_->Formats().Index(nom) >= 0 &&
        !Oui("Voulez-vous effacer l'ancien modéle \"" + nom + "\" ?")) {
        return;
    }
    EnregistreEtiquette(formats_->Formats(), nom, Edites());
    Remplit(formats_->Formats().TexteDe(nom));
    back();
}

void TAssistEtiquettes::Reseter()
{
    if (!Oui("Vous allez remettre tous les formats d'étiquette aux valeurs par défaut.\rVoulez-vous "
             "continuer ?")) {
        return;
    }
    // Noted before the reload, so the same format can be selected again if it is still among the
    // defaults.
    const std::string selection =
        FormatEtiquette->currentItem() != nullptr ? ToStdString(FormatEtiquette->currentItem()->text()) : "";
    formats_->Formats().Charge(true);
    Remplit(selection);
}

void TAssistEtiquettes::Tester()
{
    hide();
    const foundation::ScopeGuard montre([this] { show(); });
    TesteAvec(FBase.Etats().ParametresImpression().Etiquette(), Edites(), [this](auto& courant) {
        // One sample for each label of the sheet: 3 across and 8 down print 24. The limit of 500
        // matters for large counts, as 50 by 50 would ask for 2500.
        ImprimeTest(FBase, "Utilitaire\\TestEtiquette", "TableTestEtiquette",
                    std::clamp(static_cast<int>(courant.NBC * courant.NBH), 1, 500), courant.Test);
    });
}

bool TAssistEtiquettes::validateCurrentPage()
{
    if (currentId() == kPageChoix && FormatEtiquette->currentRow() >= 0) {
        // Fills the second page from the selected row, so edits left there without saving are
        // replaced. With an empty list there is nothing to load and the page keeps its fields.
        RunHandler([this] { Personnaliser(); });
    }
    return true;
}

void TAssistEtiquettes::done(int result)
{
    if (result == QDialog::Accepted) {
        // No question about the paper here, unlike envelopes, since the sheet is always A4.
        RunHandler([this] { ChargeParametreDefaut(); });
    }
    // Formats and selection are written for a rejection as well as for OK.
    RunHandler([this] {
        formats_->Ecrit(FormatEtiquette->currentItem() != nullptr
                            ? ToStdString(FormatEtiquette->currentItem()->text())
                            : std::string());
    });
    QWizard::done(result);
}

// InstallAssistant hands back the function it replaces, which is kept for the destructor. The
// lambda captures nothing, so it does not depend on this object. Each call builds a wizard without
// a parent and runs it modally; its result is not passed on, and the choice reaches the caller
// through the base's print parameters.
AssistantsFormatsQt::AssistantsFormatsQt()
    : previous_(
          session::TParametresImpression::InstallAssistant([](session::IBaseComptable& base, bool etiquette) {
              if (etiquette) {
                  TAssistEtiquettes(base).exec();
              } else {
                  TAssistEnveloppes(base).exec();
              }
          }))
{}

AssistantsFormatsQt::~AssistantsFormatsQt()
{
    // Puts the earlier function back. Objects of this class that overlap must be destroyed in the
    // reverse order of their creation, or an older one would remove the function of a newer one.
    session::TParametresImpression::InstallAssistant(std::move(previous_));
}

} // namespace ardela::ui
