#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ardela::standin {

// The users of the stand-in, in "users.json" under its root:
// {"users":[{"LogonName":…,"Salt":…,"PasswordHashed":hex SHA-256 of Salt + password}]}.
// This hashing is the stand-in's own; the client only carries the hash it is given.
class StandinUsers {
public:
    explicit StandinUsers(std::filesystem::path root) : file_(std::move(root) / "users.json") {}

    // Adds the user or gives it a new password.
    void Add(const std::string& logonName, const std::string& password) const;
    bool Knows(const std::string& logonName) const;
    // The user's hash when the password is right, none otherwise.
    std::optional<std::string> HashOf(const std::string& logonName, const std::string& password) const;
    // Whether the hash is the user's, compared in constant time.
    bool Accepts(const std::string& logonName, const std::string& passwordHashed) const;

private:
    const std::filesystem::path file_;
};

} // namespace ardela::standin
