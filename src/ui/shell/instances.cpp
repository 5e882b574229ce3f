/*
 * Lets the running copies of the program know of each other and talk over local sockets. Each
 * process listens on a path derived from its handle in a shared list, and a write to that list
 * sends Change to the others, which rebuild their menus. A menu click sends Show to the chosen
 * instance, and TransmetArgumentF hands an argument to another instance or keeps it. Incoming
 * bytes go from Connexion to Lecture, which decodes them, and then to Recu, which acts on them.
 */
#include "ui/shell/instances.h"

#include "foundation/log/ardela_log_manager.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QWidget>

#include <vector>

namespace ardela::ui {

using foundation::InstanceCommand;
using foundation::InstanceMessage;

namespace {

// What one instance may send another before it is cut off.
constexpr qsizetype kTailleMaxReception = 128 * 1024;
// Applies to each wait separately. EnvoieA waits for the connection and then for the write, so one
// unresponsive instance can block the calling thread for up to 4000 ms.
constexpr int kAttenteMs = 2000;

void Trace(const std::string& texte)
{
    if (foundation::TArdelaLogManager* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllWarning, "Instances : " + texte);
    }
}

// Whether the message reached the instance listening at that path.
bool EnvoieA(const std::string& chemin, const InstanceMessage& message)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(chemin));
    if (!socket.waitForConnected(kAttenteMs)) {
        return false;
    }
    const std::string octets = foundation::EncodeInstanceMessage(message);
    socket.write(octets.data(), static_cast<qint64>(octets.size()));
    // Success means that the data went out on the socket. No reply is awaited, so the receiver may
    // still reject the message.
    const bool ecrit = socket.waitForBytesWritten(kAttenteMs);
    socket.disconnectFromServer();
    return ecrit;
}

} // namespace

std::unique_ptr<Instances> Instances::Cree(const std::string& repli, QObject* parent)
{
    return std::make_unique<Instances>(
        std::make_unique<foundation::TArDeLaAppList>(foundation::DossierInstances("ARDELA_9_APP_LIST", repli),
                                                     foundation::CurrentInstanceIdentity()),
        parent);
}

Instances::Instances(std::unique_ptr<foundation::TArDeLaAppList> list, QObject* parent)
    : QObject(parent), list_(std::move(list)), server_(new QLocalServer(this))
{
    const QString chemin = QString::fromStdString(list_->SocketPath(list_->Identity().Handle));
    // A socket left by an ended process of the same key.
    QLocalServer::removeServer(chemin);
    // Must be set before listen, which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(chemin)) {
        throw foundation::EApplicationList("Impossible d'écouter les autres instances : " +
                                           server_->errorString().toStdString());
    }
    connect(server_, &QLocalServer::newConnection, this, &Instances::Connexion);
    list_->OnWrite = [this] { PrevientLesAutres(); };
    // The list was built before OnWrite was set, so a write it made by then told no one; this
    // first notice makes up for it.
    PrevientLesAutres();
}

Instances::~Instances()
{
    // The hook uses this object and must not fire while the list is being taken down.
    list_->OnWrite = {};
    // The paths are gathered while the list still exists. They are used after list_.reset(), so
    // that instances rereading the list on Change do so once this one has let go of it; hence
    // EnvoieA and not Envoie, which needs list_.
    std::vector<std::string> autres;
    const int count = list_->Count();
    for (int i = 0; i < count; ++i) {
        const std::int64_t handle = list_->GetItems(i).Handle;
        if (handle != list_->Identity().Handle) {
            autres.push_back(list_->SocketPath(handle));
        }
    }
    server_->close();
    list_.reset();
    // The others drop this instance from their menus.
    for (const std::string& chemin : autres) {
        EnvoieA(chemin, {InstanceCommand::Change, {}});
    }
}

void Instances::SetMenu(QMenu* menu)
{
    if (FMenu != nullptr) {
        // Only the entries made by RebuildMenu are removed; other actions in the menu stay.
        for (QAction* action : FMenu->actions()) {
            if (qobject_cast<TApplicationMenu*>(action) != nullptr) {
                delete action;
            }
        }
    }
    FMenu = menu;
    RebuildMenu();
}

void Instances::RebuildMenu()
{
    if (FMenu == nullptr) {
        return;
    }
    for (QAction* action : FMenu->actions()) {
        if (qobject_cast<TApplicationMenu*>(action) != nullptr) {
            delete action;
        }
    }
    const int count = list_->Count();
    for (int i = 0; i < count; ++i) {
        const foundation::TApplicationItem& item = list_->GetItems(i);
        auto* entree = new TApplicationMenu(FMenu, item.Handle, QString::fromStdString(item.Caption));
        // Copied for the lambda, because the click comes long after this loop and its reference
        // are gone.
        const std::int64_t handle = item.Handle;
        connect(entree, &QAction::triggered, this, [this, handle] { Active(handle); });
        FMenu->addAction(entree);
    }
}

void Instances::SetMainForm(QWidget* mainForm)
{
    mainForm_ = mainForm;
    // Zero stands for no window, and TransmetArgumentF passes over instances that have it.
    list_->SetCurrentMainForm(mainForm != nullptr ? static_cast<std::int64_t>(mainForm->winId()) : 0);
}

void Instances::OpenBase(const std::string& nomBase, const std::string& dbName, const std::string& session)
{
    list_->OpenBase(nomBase, dbName, session);
    // A list write notifies only the other instances, so this one refreshes its own menu.
    RebuildMenu();
}

void Instances::CloseBase()
{
    list_->CloseBase();
    RebuildMenu();
}

// Tries the first other instance that has a main window, and no further one if sending fails.
// Returns true when that instance was sent the value, false when this one keeps it.
bool Instances::TransmetArgumentF(const QString& value)
{
    const InstanceMessage message{InstanceCommand::ArgumentF, value.toStdString()};
    const int count = list_->Count();
    for (int i = 0; count > 1 && i < count; ++i) {
        const foundation::TApplicationItem& item = list_->GetItems(i);
        if (item.Handle != list_->Identity().Handle && item.HandleMainForm != 0 &&
            item.HandleMainForm != item.Handle) {
            if (Envoie(item.Handle, message)) {
                return true;
            }
            break;
        }
    }
    // Queued, so that ArgumentF is emitted from the event loop after this method has returned, not
    // in the middle of the caller's work.
    QMetaObject::invokeMethod(
        this, [this, value] { emit ArgumentF(value); }, Qt::QueuedConnection);
    return false;
}

bool Instances::Active(std::int64_t handle)
{
    // A click on its own entry is handled directly, without a socket to itself.
    if (handle == list_->Identity().Handle) {
        Recu({InstanceCommand::Show, {}});
        return true;
    }
    return Envoie(handle, {InstanceCommand::Show, {}});
}

void Instances::Connexion()
{
    // One newConnection signal can cover several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!foundation::PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            Trace("connexion d'un autre utilisateur refusée");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Lecture(socket); });
        // Data may have arrived before readyRead was connected and would raise no new signal, so
        // it is read at once.
        Lecture(socket);
    }
}

void Instances::Lecture(QLocalSocket* socket)
{
    // A message can arrive in pieces, so undecoded bytes wait in a property of the socket. If 100
    // bytes come as 60 then 40, the first call stores 60 and the second decodes the whole 100.
    // Several messages in one read are handled by the loop.
    QByteArray recu = socket->property("ardela_recu").toByteArray() + socket->readAll();
    try {
        for (;;) {
            std::size_t lu = 0;
            const std::optional<InstanceMessage> message =
                foundation::DecodeInstanceMessage(std::string_view(recu.constData(), recu.size()), lu);
            if (!message) {
                break;
            }
            recu.remove(0, static_cast<qsizetype>(lu));
            Recu(*message);
        }
        // Measured after the complete messages are taken out, so only an unfinished one counts:
        // 131072 waiting bytes are kept, one more ends the connection.
        if (recu.size() > kTailleMaxReception) {
            throw foundation::EApplicationList("Message d'une autre instance trop long");
        }
    } catch (const std::exception& e) {
        Trace(e.what());
        socket->abort();
        return;
    }
    socket->setProperty("ardela_recu", recu);
}

void Instances::Recu(const InstanceMessage& message)
{
    switch (message.Command) {
    case InstanceCommand::Change:
        // Only reads the list. Writing to it here would fire OnWrite and send Change back and
        // forth between instances.
        RebuildMenu();
        emit OnChange();
        break;
    case InstanceCommand::Show:
        if (mainForm_ != nullptr) {
            mainForm_->showNormal();
            mainForm_->raise();
            mainForm_->activateWindow();
        }
        emit ActivationDemandee();
        break;
    case InstanceCommand::ArgumentF:
        emit ArgumentF(QString::fromStdString(message.Value));
        break;
    }
}

bool Instances::Envoie(std::int64_t handle, const InstanceMessage& message)
{
    return EnvoieA(list_->SocketPath(handle), message);
}

void Instances::PrevientLesAutres()
{
    const int count = list_->Count();
    for (int i = 0; i < count; ++i) {
        const std::int64_t handle = list_->GetItems(i).Handle;
        if (handle != list_->Identity().Handle) {
            // The result is ignored so that one unreachable instance does not keep the rest from
            // being told.
            Envoie(handle, {InstanceCommand::Change, {}});
        }
    }
}

} // namespace ardela::ui
