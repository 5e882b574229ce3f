#pragma once

// The backup archive: one file holding compressed copies of other files, each in as many
// versions as were stored, with a catalogue and free information in a sectioned-text header.
// The layout is that of the archives the association's server writes, so both read each
// other's files (docs/backup-archive.md).
#include "foundation/errors/error.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/work/progress.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {

class Value;

// An error of the archive, with its numeric code (2 magic, 3 version, 6 header, 7 damaged file,
// 8 refused file, 9 password that does not open an archive being extended).
class TVortanSauvegardeException : public Error {
public:
    using Error::Error;
};

class TVortanFichiers;

// One stored version of a file: where its block starts (from the end of the header), the
// source's last-write time as a 64-bit file time and the CRC-32 of its content.
struct TVortanVersionFichier {
    TVortanFichiers* Owner = nullptr;
    std::uint16_t Version = 0;
    std::uint32_t StartStream = 0;
    std::uint32_t LengthStream = 0;
    std::uint64_t FileAge = 0;
    std::uint32_t crc = 0;

    // Four 8-digit upper-case hexadecimal fields, leading zeros of the whole removed.
    std::string ASString() const;
    // The reverse; a text that is not such a value raises.
    static TVortanVersionFichier FromString(const std::string& text);
    // Same date and same content.
    bool egale(const TVortanVersionFichier& other) const
    {
        return FileAge == other.FileAge && crc == other.crc;
    }
};

// A stored file and its versions in order of version number.
class TVortanFichiers {
public:
    explicit TVortanFichiers(std::string nom) : Nom(std::move(nom)) {}
    std::string Nom;
    std::vector<std::unique_ptr<TVortanVersionFichier>> Versions;

    int Count() const { return static_cast<int>(Versions.size()); }
    // Version 1..Count, or none.
    const TVortanVersionFichier* Version(int numero) const;
    const TVortanVersionFichier* Derniere() const
    {
        return Versions.empty() ? nullptr : Versions.back().get();
    }
    bool HasEqual(const TVortanVersionFichier& version) const;
};

// The catalogue of an archive: the stored files, found by name without regard to case.
class TVortanListeFichiers {
public:
    const std::vector<std::unique_ptr<TVortanFichiers>>& Fichiers() const { return FFichiers; }
    int Count() const { return static_cast<int>(FFichiers.size()); }
    TVortanFichiers* Find(const std::string& nom) const;
    TVortanFichiers& FindOrAdd(const std::string& nom);
    void Clear();
    // Size of the data area, from which the last version's length follows.
    std::uint32_t TailleFichier = 0;

    // The catalogue from the header's sections, of an archive of that format version.
    void LoadFromBloqueFile(const TBloqueFile& bf, int formatVersion);
    // The catalogue into the header: "FICHIERS" and one section per stored file.
    void SaveToBloqueFile(TBloqueFile& bf) const;
    // Every version's length: the distance to the next block.
    void CalculeLongueurs();

private:
    std::vector<std::unique_ptr<TVortanFichiers>> FFichiers;
};

// Reader and writer of backup archives. The archive file is opened only for the duration of
// each operation. Main thread only.
class TVortanSauvegarde {
public:
    using TAvancementFile = std::function<void(std::int64_t Position, std::int64_t Size)>;
    using TOnException = std::function<void(TVortanSauvegarde& Sender, const std::exception& E)>;

    TVortanSauvegarde();
    virtual ~TVortanSauvegarde();
    TVortanSauvegarde(const TVortanSauvegarde&) = delete;
    TVortanSauvegarde& operator=(const TVortanSauvegarde&) = delete;

    const std::string& FichierCompresse() const { return FFichierCompresse; }
    // Another name (case ignored) forgets the header read.
    void SetFichierCompresse(const std::string& value);
    const std::string& Directorie() const { return FDirectorie; }
    // A trailing path delimiter is added.
    void SetDirectorie(const std::string& value);
    // The sources to store, one line each: a path, or a source path "=" a stored name. None:
    // every file below Directorie.
    void SetListe(std::optional<std::vector<std::string>> value) { FListe = std::move(value); }
    const std::optional<std::vector<std::string>>& Liste() const { return FListe; }
    std::optional<std::vector<std::string>>& Liste() { return FListe; }
    TBloqueFile& BFEntete() { return FBFEntete; }
    const TBloqueFile& BFEntete() const { return FBFEntete; }
    void SetBFEntete(const TBloqueFile& value) { FBFEntete.Assign(value); }
    // Loads the header document from that file when it exists.
    void SetNomBFEntete(const std::string& fileName);
    const TVortanListeFichiers& VortanListeFichiers() const { return FListeFichiers; }
    bool EnteteCharger() const { return FEnteteCharger; }

    bool Overwrite = true;
    std::string Password;
    bool DemandePassword = true;
    // 0 none, 1 fastest, 2 default, 3 maximum.
    int NiveauDeCompression = 3;
    bool VerifierVersion = false;
    TAvancementFile OnAvancementFile;
    TOnException OnException;

    virtual void SetOnAvancementGlobal(TProgressEvent handler);
    virtual const TProgressEvent& OnAvancementGlobal() const { return FOnAvancementGlobal; }

    // A value of the header's "INFORMATION" section, written by its type.
    void AddInformation(const std::string& Name, const Value& value);
    // Writes or extends the archive; false when the person declines the password question.
    virtual bool Sauvegarde(bool aWriteGeneriqueBF);
    // Extracts every stored file into Directorie in that version (0: the last); false when the
    // archive is not opened (no block, wrong or refused password).
    virtual bool Restaure(int Version, std::vector<std::string>* Info);
    // The stored files that match a mask, or the one of that name (false when absent), in
    // that version (outside 1..count: the last).
    bool ExtraireFichier(const std::string& Wilds, int FileVersion);
    // One stored file in its last version, or one given version.
    bool ExtraireFichier(const TVortanFichiers& Objet);
    bool ExtraireFichier(const TVortanVersionFichier& Objet);
    // Reads the header when the archive exists.
    void ChargeEntete();
    // The archive exists and its header reads.
    virtual bool isValideFile();

    // The digest kept in the header for a password, and whether a typed entry matches a stored
    // value (a value not in digest form is compared as it stands).
    static std::string DigestPassword(const std::string& password);
    static bool PasswordCorrespond(const std::string& entry, const std::string& stored);

protected:
    // Fills the "LOGICIEL" section; descendants add their keys after calling it.
    virtual void InformationEntete();
    // Routes the archive's own progress.
    void SetProgressHandler(TProgressEvent handler);

private:
    class Lecteur;

    bool SauvegardeArchive(bool aWriteGeneriqueBF);
    bool DemandeNouveauPassword();
    // The "Password" and "Chiffrement" keys of the header that is written, and the blocks' key.
    void Protege(const std::string& passwordArchive, const std::string& chiffrementArchive,
                 bool blocsAnciens);
    void OublieCle();
    void LitEntete(std::istream& in, std::int64_t taille);
    std::string EnteteCompresse();
    std::unique_ptr<Lecteur> Ouvre();
    bool Autorise();
    void ExtraitVersion(Lecteur& lecteur, const TVortanVersionFichier& version, bool overwrite);
    std::string Cible(const std::string& nomStocke) const;
    bool Rapporte(const std::exception& e);

    std::string FFichierCompresse;
    std::string FDirectorie;
    std::optional<std::vector<std::string>> FListe;
    TBloqueFile FBFEntete;
    TVortanListeFichiers FListeFichiers;
    std::int64_t FTailleEntete = 0;
    int FFormatVersion = 2;
    bool FEnteteCharger = false;
    // The key of the blocks of an archive with a password, once that password is known.
    std::string FCle;
    TProgressEvent FOnAvancementGlobal;
    std::unique_ptr<TProgress> FProgress;
};

} // namespace ardela::foundation
