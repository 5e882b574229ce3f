/*
 * Saves and loads a container made of a marker, one header object and a list of named objects.
 * Header and list travel as two separate blocks through WriteBlock and ReadBlock, so a caller can
 * load the header alone. Objects are encoded by TPersistentList. HeaderClass() and Magic() are
 * virtual, so a derived container can have its own header type and marker.
 */
#include "vortan_bin_file.h"

#include "foundation/messages/checked_cast.h"
#include "foundation/serialisation/bin_stream_io.h"
#include "foundation/text/zlib_codec.h"

#include <istream>
#include <ostream>

namespace ardela::foundation {
namespace {

// Blocks shorter than this are stored plain.
constexpr std::size_t kCompressionThreshold = 128;

// Each character is followed by a zero byte, so "AB" becomes 41 00 42 00. This is valid UTF-16LE
// for ASCII characters only.
std::string MagicInUtf16(std::string_view magic)
{
    std::string bytes;
    for (char c : magic) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// Shifting the bytes out, low one first, gives the same file on any machine: 300 (0x12C) is
// written as 2C 01 00 00.
void WriteInt32(std::ostream& stream, std::size_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    WriteAll(stream, std::string_view(bytes, 4));
}

void WriteBlock(std::ostream& stream, std::string_view bytes)
{
    const bool compressed = bytes.size() >= kCompressionThreshold;
    const std::string stored = compressed ? ZlibCompress(bytes) : std::string(bytes);
    // The limit applies to the bytes as stored, after compression, because that is the length
    // ReadBlock checks.
    if (stored.size() > kMaxBinFileBlockSize) {
        throw EVortanBinFileException("Bloc trop long pour un fichier binaire");
    }
    WriteInt32(stream, stored.size());
    // The length 1 is given explicitly: a view built from the C string alone would end at the zero
    // byte and write no flag.
    WriteAll(stream, std::string_view(compressed ? "\x01" : "\x00", 1));
    WriteAll(stream, stored);
}

std::string ReadBlock(std::istream& stream)
{
    const std::string lengthAndFlag = ReadExactly(stream, 5);
    std::uint32_t raw = 0;
    // Starting from the highest byte rebuilds the little-endian number: 2C 01 00 00 gives 300
    // again.
    for (int i = 3; i >= 0; --i) {
        raw = (raw << 8) | static_cast<std::uint8_t>(lengthAndFlag[static_cast<std::size_t>(i)]);
    }
    const auto length = static_cast<std::int32_t>(raw);
    // Checked before the data is read, so a damaged length does not lead to a huge allocation.
    if (length < 0 || static_cast<std::size_t>(length) > kMaxBinFileBlockSize) {
        throw EVortanBinFileException("Longueur de bloc incorrecte : " + std::to_string(length));
    }
    std::string data = ReadExactly(stream, static_cast<std::size_t>(length));
    if (lengthAndFlag[4] == 0) {
        return data;
    }
    try {
        return ZlibInflate(data, kMaxBinFileBlockSize);
    } catch (const EVortanBinFileException&) {
        throw;
    } catch (const Error& error) {
        throw EVortanBinFileException(error.what());
    }
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TVortanBinFileHeader)
{
    // These strings are the property names stored in the files; changing one makes existing files
    // fail on an unknown property.
    c.Add("Title", &TVortanBinFileHeader::Title);
    c.Add("Description", &TVortanBinFileHeader::Description);
    c.Add("Identity", &TVortanBinFileHeader::Identity);
}

TVortanBinFile::TVortanBinFile()
{
    // LoadPersistentFromReader finds classes by name through GetClass, so the header class has to
    // be registered before a load.
    RegisterClass<TVortanBinFileHeader>();
}

TVortanBinFileHeader& TVortanBinFile::Header()
{
    if (!header_) {
        std::unique_ptr<Persistent> created = HeaderClass().Create();
        if (dynamic_cast<TVortanBinFileHeader*>(created.get()) == nullptr) {
            throw EVortanBinFileException("Classe d'en-tête incorrecte : " + HeaderClass().Name());
        }
        header_ = CheckedOwnerCast<TVortanBinFileHeader>(std::move(created));
    }
    return *header_;
}

void TVortanBinFile::SetHeader(std::unique_ptr<TVortanBinFileHeader> header)
{
    header_ = std::move(header);
}

void TVortanBinFile::SaveToStream(std::ostream& stream)
{
    WriteAll(stream, MagicInUtf16(Magic()));
    std::string header;
    ComponentWriter writer(header);
    TPersistentList::SavePersistentToWriter(writer, Header());
    WriteBlock(stream, header);
    WriteBlock(stream, items_.SaveToBytes());
}

void TVortanBinFile::LoadFromStream(std::istream& stream, bool onlyHeader)
{
    const std::string expected = MagicInUtf16(Magic());
    std::string magic(expected.size(), '\0');
    stream.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    if (static_cast<std::size_t>(stream.gcount()) != magic.size() || magic != expected) {
        throw EVortanBinFileException("Format de flux incorrect");
    }

    const std::string headerBlock = ReadBlock(stream);
    ComponentReader reader(headerBlock);
    // A stored header of the same class is read into the present object. Another registered class
    // comes back in created and replaces the header, provided it derives from
    // TVortanBinFileHeader.
    TPersistentList::LoadedObject loaded = TPersistentList::LoadPersistentFromReader(reader, &Header());
    if (loaded.created) {
        if (dynamic_cast<TVortanBinFileHeader*>(loaded.created.get()) == nullptr) {
            throw EVortanBinFileException("Classe d'en-tête incorrecte : " + loaded.created->ClassName());
        }
        header_ = CheckedOwnerCast<TVortanBinFileHeader>(std::move(loaded.created));
    }
    if (!onlyHeader) {
        items_.LoadFromBytes(ReadBlock(stream));
    }
}

void TVortanBinFile::SaveToFile(const std::string& fileName)
{
    SaveBinaryFile(fileName, [this](std::ostream& file) { SaveToStream(file); });
}

void TVortanBinFile::LoadFromFile(const std::string& fileName, bool onlyHeader)
{
    std::ifstream file = OpenBinaryFile(fileName);
    LoadFromStream(file, onlyHeader);
}

std::unique_ptr<TVortanBinFileHeader> TVortanBinFile::GetHeaderFromFile(const std::string& fileName)
{
    LoadFromFile(fileName, true);
    Header();
    // The move leaves header_ null, so the next call of Header() creates a new, blank one.
    return std::move(header_);
}

} // namespace ardela::foundation
