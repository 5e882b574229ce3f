/*
 * Edits a list of servers through copies, so the caller's list changes only when Execute applies
 * them after "OK". Row i of lstServers always stands for servers_[i], and whatever adds or removes
 * one must do the same to the other. Typing writes straight into the selected copy, while a change
 * of row makes ShowSelected refill the fields from it.
 */
#include "ui/session/list_server_form.h"

#include "ui/foundation/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

const char* const kAdresseInvalide = "L'adresse du serveur n'est pas valide";

} // namespace

TListServerForm::TListServerForm(const session::TServerList& List, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edition des serveurs"));
    lstServers = new QListWidget(this);
    lstServers->setObjectName(QStringLiteral("lstServers"));
    edNom = new QLineEdit(this);
    edNom->setObjectName(QStringLiteral("edNom"));
    edURI = new QLineEdit(this);
    edURI->setObjectName(QStringLiteral("edURI"));
    // The visibility of this icon is the only record of a refused address: CheckAddress sets it,
    // ShowSelected clears it and AdresseRefusee reads it.
    addressError_ =
        edURI->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical), QLineEdit::TrailingPosition);
    addressError_->setToolTip(QString::fromUtf8(kAdresseInvalide));
    addressError_->setVisible(false);
    btnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
    btnSupprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    auto* informations = new QGroupBox(QStringLiteral("Informations"), this);
    auto* fields = new QVBoxLayout(informations);
    fields->addWidget(new QLabel(QStringLiteral("Nom"), informations));
    fields->addWidget(edNom);
    fields->addWidget(new QLabel(QStringLiteral("Adresse"), informations));
    fields->addWidget(edURI);
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(btnAjouter);
    lineButtons->addWidget(btnSupprimer);
    fields->addLayout(lineButtons);
    fields->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(lstServers);
    top->addWidget(informations);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    connect(lstServers, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    // textEdited fires for typing but not for setText, so filling the fields in ShowSelected does
    // not write back into a server.
    connect(edNom, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto* server = Selected()) {
            server->Name = text.toStdString();
            lstServers->currentItem()->setText(text);
        }
    });
    connect(edURI, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto* server = Selected()) {
            server->URI = text.toStdString();
        }
    });
    // Checked on Enter or when the field loses focus, so an address is not flagged while it is
    // still half typed.
    connect(edURI, &QLineEdit::editingFinished, this, [this] { CheckAddress(); });
    connect(btnAjouter, &QPushButton::clicked, this, [this] { AjouteServeur(); });
    connect(btnSupprimer, &QPushButton::clicked, this, [this] { Supprimer(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // The signals are already connected and each added line becomes the current one, so the dialog
    // opens on the last server.
    for (const auto& server : List.Servers) {
        AjouteServeur(server.get());
    }
    ShowSelected();
}

TListServerForm::~TListServerForm() = default;

bool TListServerForm::Execute(session::TServerList& List, QWidget* parent)
{
    TListServerForm form(List, parent ? parent : QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted) {
        return false;
    }
    form.ApplyTo(List);
    return true;
}

void TListServerForm::AjouteServeur(const session::TServer* server)
{
    auto added = server ? server->CreateCopy() : std::make_unique<session::TServer>();
    // The number comes from the count of lines, not from existing names: with two lines the new
    // one is "Nouveau serveur 3", and a number can come back after a deletion.
    if (!server) {
        added->Name = "Nouveau serveur " + std::to_string(lstServers->count() + 1);
    }
    // The server is stored before its line is added, because setCurrentRow triggers ShowSelected,
    // which looks the server up in servers_ by row.
    servers_.push_back(std::move(added));
    lstServers->addItem(ToQString(servers_.back()->Name));
    lstServers->setCurrentRow(lstServers->count() - 1);
}

void TListServerForm::ApplyTo(session::TServerList& List) const
{
    // The list is emptied, then given fresh copies, so the form and the list never share a server.
    // The list must not be one whose servers are still pointed to elsewhere, since Clear drops
    // them.
    List.Clear();
    for (const auto& server : servers_) {
        List.Add(server->CreateCopy());
    }
}

bool TListServerForm::AdresseRefusee() const
{
    return addressError_->isVisible();
}

session::TServer* TListServerForm::Selected() const
{
    const int row = lstServers->currentRow();
    // The row is -1 when nothing is selected. Callers must handle the null this gives, as with an
    // empty list.
    return row >= 0 && row < static_cast<int>(servers_.size()) ? servers_[static_cast<std::size_t>(row)].get()
                                                               : nullptr;
}

void TListServerForm::ShowSelected()
{
    const auto* server = Selected();
    edNom->setText(server ? ToQString(server->Name) : QString());
    edURI->setText(server ? ToQString(server->URI) : QString());
    addressError_->setVisible(false);
}

// The local server's address names no host, yet it is the one address of that form taken.
void TListServerForm::CheckAddress()
{
    const std::string uri = edURI->text().toStdString();
    // With no line selected nothing is flagged, and the local address is exempt from parsing. The
    // outcome drives the icon alone: the text is already in the server and "OK" does not depend on
    // it.
    addressError_->setVisible(Selected() && uri != session::kLocalServerUri &&
                              !session::ParseServerAddress(uri).has_value());
}

void TListServerForm::Supprimer()
{
    const int row = lstServers->currentRow();
    if (row < 0 || row >= static_cast<int>(servers_.size())) {
        return;
    }
    {
        // The line goes first: selecting the next one must not show the server being freed.
        const QSignalBlocker blocker(lstServers);
        // takeItem hands the item over to the caller, hence the delete.
        delete lstServers->takeItem(row);
        servers_.erase(servers_.begin() + row);
    }
    // The blocker kept the row change silent, so the fields are refreshed by hand once both lists
    // agree again. After the last line is removed, Selected is null and they go blank.
    ShowSelected();
}

} // namespace ardela::ui
