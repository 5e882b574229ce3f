/*
 * Edits one postal address in the current row of a dataset and uses two commune tables to narrow
 * the town and postcode lists by each other. Connect binds the controls to prefixed columns and
 * keeps the tables. Typing or choosing writes to the row and then raises Change; leaving the
 * postcode filters the town table, and leaving the town filters the postcode table. The filters
 * are set on the caller's own tables, so whoever else reads those tables sees them as well.
 */
#include "ui/members/adresse.h"

#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "members/adresse/adresse.h"
#include "ui/foundation/run_handler.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// The result must be held in a local variable: a discarded one would be destroyed at the end of
// the statement, before the traced work.
foundation::TLogScope Trace(const std::string& etape)
{
    return foundation::TLogScope(foundation::TArdelaLogManager::Instance(), "TAdresse." + etape);
}

} // namespace

DBComboSaisie::DBComboSaisie(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Without this, pressing Enter would add the typed text to the proposed items.
    setInsertPolicy(QComboBox::NoInsert);
    // the lists only propose: what is typed stays as typed
    setCompleter(nullptr);
    // textEdited and textActivated come from the person alone, not from setEditText, so showing a
    // row in Affiche does not write back to it.
    const auto ecrit = [this](const QString& texte) {
        RunHandler([&] { Ecrit(foundation::Value(texte.toStdString())); });
    };
    connect(lineEdit(), &QLineEdit::textEdited, this, ecrit);
    connect(this, &QComboBox::textActivated, this, ecrit);
}

void DBComboSaisie::EcritTexte(const QString& texte)
{
    {
        const QSignalBlocker bloque(this);
        setEditText(texte);
    }
    // only a row being edited takes the text: showing a row changes nothing in it
    const auto* source = DataSource();
    if (source != nullptr && (source->State() == data::TDataSetState::dsEdit ||
                              source->State() == data::TDataSetState::dsInsert)) {
        const std::string valeur = texte.toStdString();
        // An unchanged text is not written again, and a field without a value counts as empty, so
        // leaving it blank writes nothing.
        if (Valeur().ToTextOr("") != valeur) {
            Ecrit(foundation::Value(valeur));
        }
    }
}

void DBComboSaisie::RemplaceItems(const QStringList& items)
{
    const QSignalBlocker bloque(this);
    const QString texte = currentText();
    clear();
    addItems(items);
    // Filling an empty combo box makes its first item current and clear wipes the edit text, so
    // the index is reset and the saved text put back. Otherwise the first commune would replace
    // what was typed.
    setCurrentIndex(-1);
    setEditText(texte);
}

void DBComboSaisie::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // its own list opening does not leave the control
    if (event->reason() != Qt::PopupFocusReason) {
        emit Quitte();
    }
}

void DBComboSaisie::Affiche()
{
    const QSignalBlocker bloque(this);
    const foundation::Value valeur = Valeur();
    setEditText(valeur.HoldsNoValue() ? QString() : QString::fromStdString(valeur.ToText()));
}

TAdresse::TAdresse(QWidget* parent) : QWidget(parent)
{
    const auto trace = Trace("Create");
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QGroupBox(QStringLiteral("Adresse"), this);
    groupe_ = groupe;
    disposition->addWidget(groupe);
    auto* champs = new QFormLayout(groupe);
    // Adds a captioned edit to the form and relays its typing as Change; the order of the calls is
    // the order on screen.
    const auto ligne = [&](const char* caption) {
        auto* edit = new DBLineEdit(groupe);
        champs->addRow(QString::fromUtf8(caption), edit);
        connect(edit, &QLineEdit::textEdited, this, &TAdresse::Change);
        return edit;
    };
    Adresse1 = ligne("N° boite, appt...:");
    Adresse2 = ligne("Rés., Bat, Zi...:");
    Adresse3 = ligne("N° et rue :");
    Adresse4 = ligne("Lieu-dit, hame.... :");
    NCodePostal = new DBComboSaisie(groupe);
    NVille = new DBComboSaisie(groupe);
    auto* commune = new QHBoxLayout;
    commune->addWidget(NCodePostal, 1);
    commune->addWidget(NVille, 3);
    champs->addRow(QStringLiteral("Code pos. / Ville :"), commune);
    // The combo boxes connected their own write to the row in their constructor, and Qt calls
    // slots in the order of connection, so a listener of Change finds the row already updated.
    for (auto* combo : {NCodePostal, NVille}) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, &TAdresse::Change);
        connect(combo, &QComboBox::textActivated, this, &TAdresse::Change);
    }
    connect(NCodePostal, &DBComboSaisie::Quitte, this, [this] { RunHandler([this] { NCodePostalExit(); }); });
    connect(NVille, &DBComboSaisie::Quitte, this, [this] { RunHandler([this] { NVilleExit(); }); });
    Pays = ligne("Pays :");
    CodeRue = new DBLineEdit(groupe);
    Routage = new DBLineEdit(groupe);
    auto* codes = new QHBoxLayout;
    codes->addWidget(CodeRue);
    codes->addWidget(Routage);
    labelCodeRue_ = new QLabel(QStringLiteral("Code rue/routage :"), groupe);
    champs->addRow(labelCodeRue_, codes);
    for (auto* edit : {CodeRue, Routage}) {
        connect(edit, &QLineEdit::textEdited, this, &TAdresse::Change);
    }
    auto* carte = new QHBoxLayout;
    carte->addStretch();
    GoogleMapsFrance = new QPushButton(QStringLiteral("Voir sur la carte"), this);
    GoogleMapsFrance->setObjectName(QStringLiteral("GoogleMapsFrance"));
    // An empty service address leaves nothing to open, so the button is hidden.
    GoogleMapsFrance->setVisible(!members::ServiceCarte().empty());
    carte->addWidget(GoogleMapsFrance);
    disposition->addLayout(carte);
    connect(GoogleMapsFrance, &QPushButton::clicked, this, [this] { RunHandler([this] { Google(); }); });
}

TAdresse::~TAdresse()
{
    const auto trace = Trace("destroy");
}

void TAdresse::Connect(data::TQDCustomDataSet* Value, data::TQDMemoryTable* TableCodePostal,
                       const std::string& PrefixeChamp, data::TQDMemoryTable* TableVille)
{
    const auto trace = Trace("Connect");
    // Binds one control and limits its length to that of the column. With the prefix "Pere", for
    // instance, the town is bound to "PereVille". A null dataset, an unknown column or a size of 0
    // falls back to 32767, the usual limit of a QLineEdit.
    const auto lie = [&](DBLienChamp* controle, QLineEdit* edit, const char* colonne) {
        controle->SetDataField(PrefixeChamp + colonne);
        controle->SetDataSource(Value);
        // no longer than the column
        const int champ = Value != nullptr ? Value->FindField(PrefixeChamp + colonne) : -1;
        const int taille = champ >= 0 ? Value->FieldDefs()[static_cast<std::size_t>(champ)].Size : 0;
        edit->setMaxLength(taille > 0 ? taille : 32767);
    };
    lie(Adresse1, Adresse1, "Adresse1");
    lie(Adresse2, Adresse2, "Adresse2");
    lie(Adresse3, Adresse3, "Adresse3");
    // The fourth line is stored under another name than its control: Lieudit, not Adresse4.
    lie(Adresse4, Adresse4, "Lieudit");
    lie(Pays, Pays, "Pays");
    // The display flag is read here, so SetAfficherCodeRueRoutage has to be called before Connect
    // for it to decide whether the two codes are bound.
    if (FAfficherCodeRueRoutage) {
        lie(CodeRue, CodeRue, "CodeRue");
        lie(Routage, Routage, "Routage");
    }
    lie(NCodePostal, NCodePostal->lineEdit(), "CodePostal");
    lie(NVille, NVille->lineEdit(), "Ville");
    fTableCodePostal = TableCodePostal;
    fTableCodeVille = TableVille;
}

void TAdresse::Refresh()
{
    // Run as if both controls had just been left; an unchanged filter costs no rebuild of its
    // list. The town is put in capitals on screen, but reaches the row only if that row is being
    // edited.
    NCodePostalExit();
    NVilleExit();
    GoogleMapsFrance->setEnabled(!NVille->currentText().isEmpty());
    update();
}

void TAdresse::Google()
{
    const auto texte = [](const QString& t) { return t.toStdString(); };
    // The texts are taken from the controls, so the map shows what is on screen. The country and
    // the two codes are not passed on.
    const members::TAdresseTextes adresse{.Adresse1 = texte(Adresse1->text()),
                                          .Adresse2 = texte(Adresse2->text()),
                                          .Adresse3 = texte(Adresse3->text()),
                                          .Lieudit = texte(Adresse4->text()),
                                          .CodePostal = texte(NCodePostal->currentText()),
                                          .Ville = texte(NVille->currentText())};
    foundation::Interaction().OpenUrl(members::AdresseCarte(members::ServiceCarte(), adresse));
}

bool TAdresse::EstVide() const
{
    for (const QLineEdit* edit : {static_cast<QLineEdit*>(Adresse1), static_cast<QLineEdit*>(Adresse2),
                                  static_cast<QLineEdit*>(Adresse3), static_cast<QLineEdit*>(Adresse4)}) {
        if (!edit->text().isEmpty()) {
            return false;
        }
    }
    // The country and the two codes do not count: an address holding just a country is still
    // empty.
    return NCodePostal->currentText().isEmpty() && NVille->currentText().isEmpty();
}

void TAdresse::SetAfficherCodeRueRoutage(bool Value)
{
    FAfficherCodeRueRoutage = Value;
    for (QWidget* w : std::initializer_list<QWidget*>{labelCodeRue_, CodeRue, Routage}) {
        w->setVisible(Value);
    }
}

bool TAdresse::Filtre(data::TQDMemoryTable& table, const char* colonne, const std::string& texte)
{
    const std::string avant = table.Filter();
    if (texte.empty()) {
        // With no text and no active filter the visible rows stay as they are, so the caller keeps
        // its list.
        if (!table.Filtered()) {
            return false;
        }
        // Switching the filter off leaves its text in the table, which is why the comparison below
        // also asks whether the filter is active: the same postcode typed again after a blank must
        // be applied again.
        table.SetFiltered(false);
        return true;
    }
    const std::string filtre = std::string(colonne) + " = " + data::QuoteValue(texte);
    if (table.Filtered() && foundation::SameText(filtre, avant)) {
        return false;
    }
    table.SetFilter(filtre);
    table.SetFiltered(true);
    return true;
}

// Reads the cells by row number, without moving the table's current record. An unknown column
// gives an empty list.
QStringList TAdresse::GetList(data::TQDMemoryTable& table, const char* colonne)
{
    const auto trace = Trace("GetList");
    QStringList items;
    const int champ = table.FindField(colonne);
    if (champ < 0) {
        return items;
    }
    const int lignes = table.RecordCount();
    items.reserve(lignes);
    for (int r = 0; r < lignes; ++r) {
        items.push_back(QString::fromStdString(table.CellAt(r, champ).ToTextOr("")));
    }
    return items;
}

void TAdresse::NCodePostalExit()
{
    const auto trace = Trace("NCodePostalExit");
    // The town list is rebuilt only when the filter changed, and the town already shown is kept
    // even if it is not among the new items.
    if (fTableCodeVille != nullptr &&
        Filtre(*fTableCodeVille, "CodePostal", NCodePostal->currentText().toStdString())) {
        NVille->RemplaceItems(GetList(*fTableCodeVille, "NomMajuscule"));
    }
}

void TAdresse::NVilleExit()
{
    const auto trace = Trace("NVilleExit");
    std::string ville = NVille->currentText().toStdString();
    if (!ville.empty()) {
        // The capitals come before the filter because the column compared holds names in capitals:
        // "Lyon" is looked up as "LYON".
        ville = foundation::Majuscule(ville);
        NVille->EcritTexte(QString::fromStdString(ville));
    }
    // An empty town lifts the filter, so that all the postcodes of the table are offered again.
    if (fTableCodePostal != nullptr && Filtre(*fTableCodePostal, "NomMajuscule", ville)) {
        NCodePostal->RemplaceItems(GetList(*fTableCodePostal, "CodePostal"));
    }
}

} // namespace ardela::ui
