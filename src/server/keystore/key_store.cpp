/*
 * Stores the secrets as enciphered rows of a SQLite file, reached through the ORM. Read and Write
 * find a row by the same exact pair of kind and reference, and encipher or decipher it under a
 * text made from that pair. One mutex covers both, as the server's threads and the process's own
 * calls share the connection.
 */
#include "server/keystore/key_store.h"

#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_model.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/crypto/scoped_wipe.h"
#include "server/keystore/key_cipher.h"
#include "server/keystore/key_errors.h"

#include <filesystem>

namespace ardela::server {
namespace {

// What a row's secret is enciphered under: its kind and its reference.
std::string Contexte(TTypeKeyRecord keyType, const std::string& reference)
{
    // Kind 2 and reference "A1" give "KeyRecord 2:A1". Read must rebuild the text Write used, so
    // changing this format or the order of the enumeration would cut off the rows already stored.
    return "KeyRecord " + std::to_string(static_cast<int>(keyType)) + ":" + reference;
}

// In the order of the question marks in kWhere.
std::vector<foundation::Value> Cle(TTypeKeyRecord keyType, const std::string& reference)
{
    return {static_cast<int>(keyType), reference};
}

// Exact comparison of both columns: the ORM's text columns compare without regard to case.
constexpr const char* kWhere = "KeyType=? AND Reference=? COLLATE BINARY";

} // namespace

// Sizes are in bytes: a reference of 256 passes, one of 257 doesn't. An empty secret passes, which
// lets readers check a reference alone.
void KeyStore::CheckRow(const std::string& reference, const std::string& data)
{
    if (reference.empty() || reference.size() > kMaxReferenceKey) {
        throw EKeyRecord("TSQLKeyRecord : référence vide ou trop longue", TErreurKeyRecord::Format);
    }
    if (data.size() > kMaxDataKey) {
        throw EKeyRecord("TSQLKeyRecord : secret trop long", TErreurKeyRecord::Format);
    }
}

struct KeyStoreLocal::State {
    State(const std::string& path, const std::string& cle)
        : cipher(cle),
          rest(path, std::make_shared<data::TSQLModel>(
                         std::vector<const data::ClassDescriptor*>{&TSQLKeyRecord::StaticClass()}, "root"))
    {}

    TKeyCipher cipher;
    data::TSQLRestLocal rest;
};

KeyStoreLocal::KeyStoreLocal(const std::string& path, const std::string& cle)
    : state_(std::make_unique<State>(path, cle))
{
    // SQLite applies a page size only to a database still without content, so this precedes the
    // tables. The cache is counted in pages: 10000 of 4096 bytes, about 41 MB.
    state_->rest.DB().ExecuteScript("PRAGMA page_size=4096; PRAGMA cache_size=10000;");
    state_->rest.CreateMissingTables();
    // Only the owner reads the file, enciphered as its secrets are.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Uses the same collation as kWhere, so "A1" and "a1" are two rows and the index can serve the
    // look-up.
    state_->rest.DB().Execute("CREATE UNIQUE INDEX IF NOT EXISTS NDXKeyRecordKeyTypeReference ON "
                              "KeyRecord(KeyType, Reference COLLATE BINARY)");
}

// Defined here because unique_ptr needs the complete State to delete it.
KeyStoreLocal::~KeyStoreLocal() = default;

std::optional<std::string> KeyStoreLocal::Read(TTypeKeyRecord keyType, const std::string& reference)
{
    const std::lock_guard lock(mutex_);
    TSQLKeyRecord row;
    if (!state_->rest.Retrieve(kWhere, Cle(keyType, reference), row)) {
        return std::nullopt;
    }
    return state_->cipher.Dechiffre(row.Data, Contexte(keyType, reference));
}

void KeyStoreLocal::Write(TTypeKeyRecord keyType, const std::string& reference, const std::string& data)
{
    CheckRow(reference, data);
    const std::lock_guard lock(mutex_);
    // Covers the look-up and the write that depends on it; an exception in between leaves before
    // Commit.
    data::TScopedTransaction transaction(state_->rest);
    TSQLKeyRecord row;
    const bool exists = state_->rest.Retrieve(kWhere, Cle(keyType, reference), row);
    row.KeyType = keyType;
    row.Reference = reference;
    row.Data = state_->cipher.Chiffre(data, Contexte(keyType, reference));
    if (exists) {
        state_->rest.Update(row, {"Data"});
    } else {
        state_->rest.Add(row);
    }
    transaction.Commit();
}

} // namespace ardela::server
