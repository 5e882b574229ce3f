#pragma once

#include "data/orm/record_ardela.h"
#include "data/signatures/signature_service.h"

#include <string>

namespace ardela::data {

class TQDCustomDataSet;

// The version with which every signature is computed.
inline constexpr int kVersionSignature = 3;

// A record whose `Signature` column the signer computes from the signature string of the row:
// some of its columns and, for chained tables, the signature of the row whose ID is one less.
class TSQLSignedRecord : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLSignedRecord, TSQLArDeLaRecord)

public:
    std::string Signature;

    // The template of the table's signature string for a version; empty when that version
    // signs nothing. The built-in templates are found by class name, nearest class first.
    virtual std::string GetChaineDeSignature(int version) const;

    // The signature string of the row for a template; empty for an empty template. Raises
    // ESignature for an unknown command or column.
    std::string ChaineSignature(const std::string& listeChampSignature, const std::string& lastSignature,
                                int version) const;
    // The same; with a connection and no previous signature given, the row ID − 1 gives it.
    std::string CalculChaineSignature(TSQLRest* rest, const std::string& listeChampSignature, int version,
                                      std::string lastSignature) const;
    // The stored signature of the row; empty for an ID of 0 or less (without reading) or no row.
    static std::string GetSignature(TSQLRest& rest, const ClassDescriptor& table, TID id);

    // What the signer gives for the row's string of that version; ESignature when the
    // version has no template or the signer answers nothing.
    std::string SignatureValue(ISignatureService& signer, const std::string& lastSignature,
                               int version) const;
    // The same for the current row of a dataset that edits a row of `table`: the fields named
    // by the version 3 template, and `Data` as the base holds it (a pending edit is posted
    // first, then edited again), so that the screen can store the result before posting.
    static std::string SignatureValue(TSQLRest& rest, ISignatureService& signer, const ClassDescriptor& table,
                                      TQDCustomDataSet& dataSet, const std::string& lastSignature);
    void Signe(ISignatureService& signer, const std::string& lastSignature);
    // Adds the row when it has no ID, signs it chained to row ID − 1, writes `Signature` (or
    // every column) and checks what the base holds; all in one transaction, so that a failed
    // signature leaves no unsigned row. Answers the ID.
    TID SigneEtSauve(TSQLRest& rest, ISignatureService& signer, bool forceSauveToutLesChamps = false);
    // Whether the stored signature is the one the signer gives for the row as it stands, chained
    // to the stored signature of row ID − 1.
    virtual bool SignatureCorrecte(TSQLRest& rest, ISignatureService& signer) const;

private:
    // Adds the row signed, with the ID that the base gives next; the caller holds the transaction.
    void AjouteSigne(TSQLRest& rest, ISignatureService& signer);
    std::string ItemValue(const std::string& item, const std::string& soFar, const std::string& lastSignature,
                          int version) const;
};

} // namespace ardela::data
