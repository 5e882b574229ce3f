/*
 * Builds a document from a version number and hands it to the save of the chosen kind. The text
 * comes from a generator seeded by the version alone, so separate processes make the same content,
 * and SaveKinds ties each kind to the name by which SaveKindNamed finds it. Copy and Archive first
 * leave dot-named sources beside the target, which later calls reuse. Where a save reports failure
 * by its result, that result becomes an exception.
 */
#include "testing/foundation/kill_writer_saves.h"

#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_util.h"
#include "foundation/log/log_config.h"
#include "foundation/serialisation/ardela_bin_file.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/serialisation/vortan_sauvegarde.h"
#include "foundation/serialisation/xml_serializer.h"
#include "testing/foundation/sample_classes.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ardela::testing {

namespace {

// Text that does not compress, so that each save writes a few hundred kilobytes.
std::string Filler(int version, std::size_t size)
{
    // The standard fixes the sequence of mt19937 for a given seed, so two processes agree on every
    // letter. A library distribution in place of the remainder would lose that, as its results may
    // differ between implementations.
    std::mt19937 generator(static_cast<unsigned>(version) + 1);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text(size, ' ');
    for (char& c : text) {
        // sizeof counts the closing zero, so one is taken off: 63 bytes give the remainders 0 to
        // 61, and no zero byte enters the text.
        c = kLetters[generator() % (sizeof kLetters - 1)];
    }
    return text;
}

std::size_t SizeOf(int version)
{
    // Kept unequal: if version 0 were written over version 1 in place, the last 150,000 letters
    // would remain and show.
    return version == 0 ? 300'000 : 450'000;
}

} // namespace

const std::vector<SaveKindName>& SaveKinds()
{
    static const std::vector<SaveKindName> kinds = {
        {SaveKind::BinFile, "binfile"},       {SaveKind::Xml, "xml"},
        {SaveKind::DiskProvider, "provider"}, {SaveKind::BloqueFile, "bloquefile"},
        {SaveKind::ConfigJson, "config"},     {SaveKind::Copy, "copy"},
        {SaveKind::Archive, "archive"},
    };
    return kinds;
}

SaveKind SaveKindNamed(const std::string& name)
{
    for (const SaveKindName& kind : SaveKinds()) {
        if (name == kind.Name) {
            return kind.Kind;
        }
    }
    throw std::invalid_argument("unknown save kind " + name);
}

void SaveVersion(SaveKind kind, const std::filesystem::path& file, int version)
{
    const std::string filler = Filler(version, SizeOf(version));
    switch (kind) {
    case SaveKind::BinFile: {
        foundation::TArDeLaBinFile bin;
        bin.Header()->Title = "version " + std::to_string(version);
        auto item = std::make_shared<SampleItem>();
        item->Nom = filler;
        bin.SetItems("multiligne", item);
        bin.SaveToFile(file.string());
        return;
    }
    case SaveKind::Xml: {
        SampleObject object;
        object.Libelle = filler;
        foundation::TXmlSerializer::WriteToFile(object, file.string());
        return;
    }
    case SaveKind::DiskProvider: {
        foundation::TDiskFileProvider provider(file.parent_path().string());
        std::istringstream content(filler);
        provider.FileFromStream(file.filename().string(), content);
        return;
    }
    case SaveKind::BloqueFile: {
        foundation::TBloqueFile bloque;
        // Keys of 1,000 letters, fifty to a section: version 0 gives 300 keys in Section0 to
        // Section5, version 1 gives 450 in Section0 to Section8.
        for (std::size_t at = 0; at < filler.size(); at += 1000) {
            bloque.WriteString("Section" + std::to_string(at / 50'000), "Cle" + std::to_string(at),
                               filler.substr(at, 1000));
        }
        bloque.SaveToFile(file.string());
        return;
    }
    case SaveKind::ConfigJson: {
        foundation::TLogConfig config;
        config.LogPath = "/" + filler + "/";
        config.LogArchivePath = "/archive/" + std::to_string(version) + "/";
        config.SaveToFile(file.string());
        return;
    }
    case SaveKind::Copy: {
        // The name carries the version and the target's name, so the two versions never share a
        // source: version 1 of "a.bin" copies from ".source1a.bin".
        const std::filesystem::path source =
            file.parent_path() / (".source" + std::to_string(version) + file.filename().string());
        // Written once and reused, so that a repeated save repeats the copy alone.
        if (!std::filesystem::exists(source)) {
            foundation::EcritFichierSur(source.string(), filler);
        }
        if (foundation::CopieFichier(source.string(), file.string()) != 0) {
            throw std::runtime_error("copy failed");
        }
        return;
    }
    case SaveKind::Archive: {
        // sources of a fixed date, so that each process writes the same archive of a version
        const std::filesystem::path sources =
            file.parent_path() / (".sources" + std::to_string(version) + file.filename().string());
        if (!std::filesystem::exists(sources)) {
            // made beside and renamed whole: a writer killed while it makes them leaves none
            const std::filesystem::path made = sources.string() + "." + std::to_string(::getpid());
            std::filesystem::create_directories(made);
            // Slices of 60,000 letters: version 0 fills five files, version 1 fills eight, the
            // last holding 30,000.
            for (std::size_t at = 0, n = 0; at < filler.size(); at += 60'000, ++n) {
                const std::string source = (made / ("table" + std::to_string(n) + ".sql")).string();
                std::ofstream(source, std::ios::binary) << filler.substr(at, 60'000);
                // The default time is the clock's epoch, the same on each run; the time of writing
                // would differ.
                std::filesystem::last_write_time(source, std::filesystem::file_time_type{});
            }
            std::filesystem::rename(made, sources);
        }
        foundation::TVortanSauvegarde archive;
        archive.DemandePassword = false;
        archive.NiveauDeCompression = 1;
        archive.SetDirectorie(sources.string());
        archive.SetFichierCompresse(file.string());
        if (!archive.Sauvegarde(false)) {
            throw std::runtime_error("archive not written");
        }
        return;
    }
    }
}

} // namespace ardela::testing
