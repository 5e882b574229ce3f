#pragma once

#include "foundation/platform/application_list.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ardela::ui {

// A menu item of the "Ouvrir" sub-menu bound to one running instance.
class TApplicationMenu : public QAction {
    Q_OBJECT
public:
    TApplicationMenu(QObject* parent, std::int64_t appItem, const QString& caption)
        : QAction(caption, parent), FAppItem(appItem)
    {}
    std::int64_t AppItem() const { return FAppItem; }

private:
    std::int64_t FAppItem;
};

// The running instances as this one sees them: its record in the user's folder of instances, a
// local server in that folder through which the others tell it of their changes, ask it to come
// to the front or hand it a "/f" value (from this user only), and the menu that lists them all.
class Instances : public QObject {
    Q_OBJECT
public:
    // This process, in the user's folder of instances (under `repli` without a runtime folder).
    static std::unique_ptr<Instances> Cree(const std::string& repli, QObject* parent = nullptr);
    Instances(std::unique_ptr<foundation::TArDeLaAppList> list, QObject* parent = nullptr);
    ~Instances() override;

    foundation::TArDeLaAppList& List() { return *list_; }

    // The menu under which the instances are listed ("Ouvrir" of "Base"); nullptr: none.
    void SetMenu(QMenu* menu);
    QMenu* Menu() const { return FMenu; }
    void RebuildMenu();

    // The main window once activated: the others may then hand it a value and bring it up.
    void SetMainForm(QWidget* mainForm);
    void OpenBase(const std::string& nomBase, const std::string& dbName, const std::string& session);
    void CloseBase();

    // Hands the "/f" value to another instance whose main window has been activated: true when
    // it was, and this instance should end without showing its window. Otherwise the value
    // comes back to this instance (ArgumentF, once the event loop runs).
    bool TransmetArgumentF(const QString& value);
    // Asks an instance to bring its window to the top; false when it cannot be reached.
    bool Active(std::int64_t handle);

signals:
    // The list changed in another instance.
    void OnChange();
    void ArgumentF(const QString& value);
    // Another instance asked for this one's window.
    void ActivationDemandee();

private:
    void Connexion();
    void Lecture(QLocalSocket* socket);
    void Recu(const foundation::InstanceMessage& message);
    bool Envoie(std::int64_t handle, const foundation::InstanceMessage& message);
    void PrevientLesAutres();

    std::unique_ptr<foundation::TArDeLaAppList> list_;
    QLocalServer* server_ = nullptr;
    QPointer<QMenu> FMenu;
    QPointer<QWidget> mainForm_;
};

} // namespace ardela::ui
