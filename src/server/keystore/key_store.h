#pragma once

#include "server/keystore/key_record.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The two kinds of access to the key store's rows, which TSQLKeyRecord's operations use alike.
namespace ardela::server {

class TKeyCipher;

// Bounds of a row, checked on every write and on the wire.
constexpr std::size_t kMaxReferenceKey = 256;
constexpr std::size_t kMaxDataKey = 64 * 1024;

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The secret of the row of that kind whose reference is that text exactly, none without one.
    virtual std::optional<std::string> Read(TTypeKeyRecord keyType, const std::string& reference) = 0;
    // Adds the row, or replaces the secret of the row of that kind and reference.
    virtual void Write(TTypeKeyRecord keyType, const std::string& reference, const std::string& data) = 0;

    // Raises EKeyRecord for a reference or a secret out of the bounds.
    static void CheckRow(const std::string& reference, const std::string& data);
};

// The rows in a SQLite file, each secret enciphered under its kind and reference. The writes of
// the server's threads are serialised.
class KeyStoreLocal : public KeyStore {
public:
    KeyStoreLocal(const std::string& path, const std::string& cle);
    ~KeyStoreLocal() override;

    std::optional<std::string> Read(TTypeKeyRecord keyType, const std::string& reference) override;
    void Write(TTypeKeyRecord keyType, const std::string& reference, const std::string& data) override;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::mutex mutex_;
};

} // namespace ardela::server
