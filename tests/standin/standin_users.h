#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace ardela::standin {

// The users of the stand-in, in "users.json" under its root:
// {"users":[{"LogonName":…,"Salt":…,"Verificateur":the server's verifier of the hash}]}, the hash
// being the hex SHA-256 of Salt + password. This hashing is the stand-in's own; the client only
// carries the hash it is given, and the file holds no value that a login accepts.
class StandinUsers {
public:
    explicit StandinUsers(std::filesystem::path root)
        : file_(std::move(root) / "users.json"), known_(std::make_unique<Known>())
    {}

    // Adds the user or gives it a new password.
    void Add(const std::string& logonName, const std::string& password) const;
    // Asked on every request: the file is read again only once it was replaced or changed.
    bool Knows(const std::string& logonName) const;
    // The user's hash when the password is right, none otherwise. An entry of an older file,
    // which held the hash itself, gets its verifier then.
    std::optional<std::string> HashOf(const std::string& logonName, const std::string& password) const;
    // Whether the hash is the user's, checked against its verifier.
    bool Accepts(const std::string& logonName, const std::string& passwordHashed) const;

private:
    const std::filesystem::path file_;
    // The names of the file as last read, with what told that file apart.
    struct Known {
        std::mutex mutex;
        bool read = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t changed = 0;
        std::set<std::string> names;
    };
    const std::unique_ptr<Known> known_;
};

} // namespace ardela::standin
