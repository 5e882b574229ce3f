#pragma once

#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The list of the running instances of the program, for one user: each instance keeps a record
// file in a folder of its own user (mode 0700, records 0600), rewritten under a new generation
// whenever it changes; an instance whose process has ended is dropped at the next count. The
// messages that instances send each other (a change, a request to come to the front, the "/f"
// value) are framed here; the Qt layer carries them over local sockets.
namespace ardela::foundation {

class EApplicationList : public Error {
public:
    using Error::Error;
};

// Who an instance is: its key in the list and the process that runs it. The process's start
// time tells a live instance from a new process that reuses its number.
struct InstanceIdentity {
    std::int64_t Handle = 0;
    int Pid = 0;
    std::uint64_t StartTime = 0;
};
// The running process: its number as the key.
InstanceIdentity CurrentInstanceIdentity();
// In clock ticks since the system started; none when the process does not exist.
std::optional<std::uint64_t> ProcessStartTime(int pid);
bool ProcessAlive(int pid, std::uint64_t startTime);

// The user's folder of records: "ARDELA_9_APP_LIST" under $XDG_RUNTIME_DIR, else under the
// parent folder given (the user-data folder). Made when missing; refused when it is not a folder
// of this user; its mode is brought back to 0700.
std::string DossierInstances(const std::string& name, const std::string& repli);
void PrepareDossierInstances(const std::string& folder);

// Whether the process at the other end of a local socket runs as this user.
bool PeerIsSameUser(int socketDescriptor);

class TApplicationItem {
public:
    virtual ~TApplicationItem() = default;
    virtual std::string ItemClassName() const { return "TApplicationItem"; }

    std::int64_t Handle = 0;
    // Not 0 once the instance's main window has been activated.
    std::int64_t HandleMainForm = 0;
    std::string Caption;
    int Pid = 0;
    std::uint64_t StartTime = 0;

    // The record's text, and its reading: false for a text that is no record of this item's
    // class (hostile or damaged input is never an error of the reader's caller).
    std::string ToRecord() const;
    bool FromRecord(std::string_view text);

protected:
    virtual void WriteFields(nlohmann::json& document) const;
    virtual bool ReadFields(const nlohmann::json& document);
};

class TArDeLaAppItem : public TApplicationItem {
public:
    TArDeLaAppItem() { Caption = "<Pas de base>"; }
    std::string ItemClassName() const override { return "TArDeLaAppItem"; }

    std::string Titre;
    std::string DbName;
    std::string Session;

protected:
    void WriteFields(nlohmann::json& document) const override;
    bool ReadFields(const nlohmann::json& document) override;
};

class TApplicationList {
public:
    using TItemFactory = std::function<std::unique_ptr<TApplicationItem>()>;

    // Registers this instance in the folder (made when missing). An empty name fails.
    TApplicationList(const std::string& name, std::string folder, InstanceIdentity identity,
                     TItemFactory itemClass = {});
    virtual ~TApplicationList();
    TApplicationList(const TApplicationList&) = delete;
    TApplicationList& operator=(const TApplicationList&) = delete;

    // Writes this instance's record under a new generation.
    void Update();
    // Reads the other instances' records again.
    void Reload();
    // Drops the instances whose process has ended, with their records.
    void CheckList();
    // The position of an instance after a reload, -1 when absent.
    int Find(std::int64_t handle);
    TApplicationItem& Current() { return *current_; }
    std::int64_t CurrentMainForm() const { return current_->HandleMainForm; }
    void SetCurrentMainForm(std::int64_t handle);
    // Checks the list first: the live instances, this one included.
    int Count();
    TApplicationItem& GetItems(int index);
    const std::string& Name() const { return name_; }
    const std::string& Folder() const { return folder_; }
    const InstanceIdentity& Identity() const { return identity_; }
    // Where the instance listens for the messages of the others.
    std::string SocketPath(std::int64_t handle) const;

    // Called after each write of this instance's record (the others are told then).
    std::function<void()> OnWrite;

private:
    void Remove(std::int64_t handle);

    std::string name_;
    std::string folder_;
    InstanceIdentity identity_;
    TItemFactory itemClass_;
    std::unique_ptr<TApplicationItem> current_;
    std::vector<std::unique_ptr<TApplicationItem>> others_;
    std::vector<TApplicationItem*> items_;
    std::uint64_t generation_ = 0;
    std::string recordFile_;
};

class TArDeLaAppList : public TApplicationList {
public:
    TArDeLaAppList(std::string folder, InstanceIdentity identity);

    // The caption becomes the base's name.
    void OpenBase(const std::string& nomBase, const std::string& dbName, const std::string& session);
    void CloseBase();
    TArDeLaAppItem& Current() { return dynamic_cast<TArDeLaAppItem&>(TApplicationList::Current()); }
    TArDeLaAppItem& GetArDeLaItems(int index) { return dynamic_cast<TArDeLaAppItem&>(GetItems(index)); }
};

// What instances tell each other.
enum class InstanceCommand { Change, Show, ArgumentF };
struct InstanceMessage {
    InstanceCommand Command = InstanceCommand::Change;
    std::string Value;
};
std::string EncodeInstanceMessage(const InstanceMessage& message);
// The first message of the bytes received, none while it is incomplete; `consumed` is its size.
// Raises EApplicationList for bytes that are no message.
std::optional<InstanceMessage> DecodeInstanceMessage(std::string_view bytes, std::size_t& consumed);

} // namespace ardela::foundation
