/*
 * Supplies the disk helpers for saving, copying, deleting, purging, listing and shifting bytes
 * inside files, with the name repairs and mask matching they rest on. Saves and copies pass
 * through WriteBeside: a temporary is created in the target's folder, filled, flushed and renamed
 * over the target, then the folder is flushed. CreeTemporaireEcriture and PlaceTemporaireEcriture
 * offer the same path in two calls, for content written by name in between. Deletes and copies go
 * through Retry, whose sleeper is shared by the whole process, as is the callback told which
 * folders receive temporaries.
 */
#include "foundation/files/file_util.h"

#include "foundation/core/scope_guard.h"
#include "foundation/messages/vortan_erreur.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/trim.h"
#include "foundation/work/curseur_attente.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnit = "Util";
// CopyOnce and DescriptorOutput keep a block of this size on the stack, so raising it costs stack
// in every thread that saves.
constexpr std::size_t kBlockSize = 61440;

void SleepFor(std::chrono::milliseconds wait)
{
    std::this_thread::sleep_for(wait);
}

RetrySleeper& Sleeper()
{
    static RetrySleeper sleeper = SleepFor;
    return sleeper;
}

// Runs `attempt` (0 on success, an errno otherwise) up to `tries` times; a write-protected
// medium or a cancelled request will not get better, so those stop at once.
template <typename Attempt>
int Retry(int tries, std::chrono::milliseconds wait, Attempt attempt)
{
    // This is also the result when tries is 0: the attempt does not run and success is reported.
    int error = 0;
    for (int i = 0; i < tries; ++i) {
        error = attempt();
        if (error == 0 || error == EROFS || error == ECANCELED) {
            break;
        }
        // No wait follows the last try, so ten tries sleep 9 seconds at most with kDeleteWait and
        // 0.9 second with kShortWait.
        if (i + 1 < tries) {
            Sleeper()(wait);
        }
    }
    return error;
}

constexpr int kTries = 10;
constexpr std::chrono::milliseconds kDeleteWait{1000};
constexpr std::chrono::milliseconds kShortWait{100};

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // existing and can be deleted.
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsRealFolder(const std::string& path)
{
    struct stat info {};
    // A symbolic link to a folder is not a real folder here. This keeps the emptying and removal
    // of folders from passing through a link into another tree.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// UTF-8 to code points and back, for the matchers that count characters.
std::u32string Decode(const std::string& text)
{
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length; a stray continuation byte or an impossible lead is taken
        // as one code point of its own value. For "é" (C3 A9) the length is 2, C3 keeps 3, and 3
        // shifted by six bits with 29 hexadecimal gives E9.
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 1;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        int taken = 1;
        // A sequence cut short by the end of the text yields what it has; taken counts the bytes
        // really read, so the walk stays in step.
        for (; taken < length && i + taken < text.size(); ++taken) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
        }
        result += code;
        i += taken;
    }
    return result;
}

std::string Encode(const std::u32string& text)
{
    std::string result;
    for (char32_t c : text) {
        AppendUtf8(result, c);
    }
    return result;
}

// Upper case of the Latin letters the names of this program hold.
char32_t Upper(char32_t c)
{
    // Lower and upper case lie 0x20 apart in both ranges: E9 "é" becomes C9 "É". F7 is the
    // division sign, which would otherwise turn into the multiplication sign.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return c - 0x20;
    }
    // The capital of "ÿ" lies outside Latin-1, so the fixed distance does not apply. Letters
    // beyond that block, such as "œ", are returned unchanged.
    if (c == 0xFF) {
        return 0x178;
    }
    return c;
}

bool SameChar(char32_t maskChar, char32_t nameChar)
{
    return maskChar == U'?' || maskChar == nameChar;
}

// There is no bound check here: the caller must make sure that at plus the segment's length stays
// within nom. An empty segment matches at once.
bool SegmentAt(const std::u32string& nom, std::size_t at, const std::u32string& segment)
{
    for (std::size_t k = 0; k < segment.size(); ++k) {
        if (!SameChar(segment[k], nom[at + k])) {
            return false;
        }
    }
    return true;
}

// The folder search of the system: "*.*" reaches every entry, names compare without case.
bool MatchesFolderSearch(const std::string& name, const std::string& masque)
{
    // CorrespondMasque reads "*.*" literally and wants a dot, so "README" is reached only through
    // this replacement.
    return CorrespondMasque(name, masque == "*.*" ? "*" : masque, true);
}

// The purges and searches pass over a folder that cannot be read.
std::vector<FolderEntry> ReadFolder(const std::string& dossier)
{
    std::error_code ignored;
    return ReadFolderEntries(dossier, ignored);
}

// Owns the descriptor behind the in-place edits and turns a refused call into an exception naming
// the calling procedure and the file. Offsets are passed explicitly to pread and pwrite, so the
// shifting loops share no file position.
class FileHandle {
public:
    FileHandle(const std::string& fileName, int flags, const char* proc) : name_(fileName), proc_(proc)
    {
        fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            Fail();
        }
    }
    ~FileHandle()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    [[noreturn]] void Fail() const { throw TVortanErreur::ExceptionGetLastError(errno, kUnit, proc_, name_); }
    std::int64_t Size() const
    {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            Fail();
        }
        return info.st_size;
    }
    void Read(char* buffer, std::size_t count, std::int64_t at) const
    {
        if (::pread(fd_, buffer, count, at) != static_cast<ssize_t>(count)) {
            Fail();
        }
    }
    void Write(const char* buffer, std::size_t count, std::int64_t at) const
    {
        if (::pwrite(fd_, buffer, count, at) != static_cast<ssize_t>(count)) {
            Fail();
        }
    }
    void Truncate(std::int64_t size) const
    {
        if (::ftruncate(fd_, size) != 0) {
            Fail();
        }
    }

private:
    int fd_;
    std::string name_;
    // Borrowed, not copied: callers pass a string literal, which outlives the handle.
    const char* proc_;
};

// The temporaries of the writer: "." + the file's name + the mark + the writer's process number
// + "-" + 16 hexadecimal digits, so that a purge knows them and whose they are.
constexpr std::string_view kTemporaryMark = ".ardela-tmp-";
// The longest name is 1 + 200 + 12 for the mark + 10 digits + 1 + 16 = 240 bytes, under the 255 of
// NAME_MAX.
constexpr std::size_t kTemporaryNameRoom = 200; // leaves room for the mark below NAME_MAX

std::string RandomHex()
{
    // One generator per thread, so that concurrent saves need no lock here.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// The file a save replaces: a final symbolic link stays and what it points at is replaced.
fs::path SaveTarget(const std::string& fileName)
{
    fs::path path = fileName;
    std::error_code error;
    // The limit of 40 ends a walk through links that point at one another. A link whose target
    // does not exist yet is still followed, so the save creates that target.
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        // A relative link is read from the link's own folder: "/a/l" pointing at "../b/f" gives
        // "/a/../b/f".
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The mutex guards the callback and the set of folders already reported, which keeps repeated
// saves in one folder from calling it again.
struct NoteTemporaires {
    std::mutex mutex;
    std::function<void(const std::string&)> note;
    std::set<std::string> notes;
};

NoteTemporaires& Notes()
{
    static NoteTemporaires notes;
    return notes;
}

void NoteDossier(const fs::path& folder)
{
    auto& notes = Notes();
    std::function<void(const std::string&)> note;
    // The name is made absolute so that it still means the same folder after the working directory
    // changes.
    std::string nom = folder.empty() ? fs::current_path().string() : fs::absolute(folder).string();
    {
        const std::lock_guard lock(notes.mutex);
        if (!notes.note || !notes.notes.insert(nom).second) {
            return;
        }
        // The callback is copied out and called after the lock is released: a callback that itself
        // saves a file comes back through here and would otherwise block on the same mutex.
        note = notes.note;
    }
    try {
        note(nom);
    } catch (...) {
        // the purge of a later start misses this folder; the save itself goes on
    }
}

// Creates the temporary beside `target` with `mode` from the start; the descriptor, or -errno.
int CreateTemporary(const fs::path& target, mode_t mode, std::string& temporary)
{
    // The folder is reported before the temporary exists, so a process that dies just after
    // creating it leaves a folder already known to the purge.
    NoteDossier(target.parent_path());
    const std::string name = target.filename().string().substr(0, kTemporaryNameRoom);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary sits in the target's own folder because rename cannot cross file systems.
        temporary = (target.parent_path() / ("." + name + std::string(kTemporaryMark) +
                                             std::to_string(::getpid()) + "-" + RandomHex()))
                        .string();
        // O_EXCL refuses a name already taken, and the loop then draws another one. Any other
        // error ends it at once, returned negative so that it cannot be mistaken for a descriptor.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd >= 0 ? fd : -errno;
        }
    }
    return -EEXIST;
}

// A folder's entries reach the disk only with the folder; some file systems cannot flush one.
int SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // The errno is taken before close, which may change it.
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

// Puts the temporary in place without replacing a file; a file system without the flag gets
// the same through a hard link.
int RenameNoReplace(const std::string& temporary, const std::string& target)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // link fails with EEXIST when the target is there, which gives the same refusal. The content
    // then has two names until the temporary one is removed.
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    ::unlink(temporary.c_str());
    return 0;
}

// The writer itself: `write` fills the descriptor (0 or an errno). Returns 0 or the errno.
int WriteBeside(const std::string& destination, mode_t mode, const std::function<int(int)>& write,
                ExistingFile existing = ExistingFile::Replace)
{
    const fs::path target = SaveTarget(destination);
    // A file that exists is replaced only where it could be written in place, and its new
    // content is never readable by more people than the old one was.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // rename needs rights on the folder and not on the file, so without this test a read-only
        // file would be replaced.
        if (::access(target.c_str(), W_OK) != 0) {
            return errno;
        }
        // Permissions can only shrink: a requested 0644 over an old 0640 gives 0640, and a
        // requested 0600 over an old 0644 stays 0600.
        mode &= old.st_mode & 07777;
    }
    std::string temporary;
    int out = CreateTemporary(target, mode, temporary);
    if (out < 0) {
        return -out;
    }
    // Covers the early return and also an exception thrown by write: the descriptor is closed and
    // the temporary removed, with the target untouched.
    ScopeGuard cleanUp([&] {
        if (out >= 0) {
            ::close(out);
        }
        ::unlink(temporary.c_str());
    });
    int error = write(out);
    // The content must be on the disk before the rename, otherwise a crash could leave the final
    // name on an empty or partial file.
    if (error == 0 && ::fsync(out) != 0) {
        error = errno;
    }
    // The result of close counts, as some network file systems report a failed write only there.
    // Setting out to -1 afterwards keeps the guard from closing the number again.
    const int closed = ::close(out);
    out = -1;
    if (error == 0 && closed != 0) {
        error = errno;
    }
    if (error == 0) {
        if (existing == ExistingFile::Refuse) {
            error = RenameNoReplace(temporary, target.string());
        } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        return error;
    }
    // From here the temporary's name is gone, so the guard has nothing left to remove. An error
    // from the folder flush is still returned, although the new content is already in place.
    cleanUp.Dismiss();
    return SyncFolder(target.parent_path());
}

int WriteAll(int fd, const char* data, std::size_t size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// An output stream over a descriptor, for the saves that write through a stream.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int Error() const { return error_; }

protected:
    // Called when the buffer is full: it is emptied first, then c opens the new one. An
    // end-of-file argument asks for the flush alone, and not_eof turns it into a success value.
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        // Small pieces gather in the buffer. Larger ones go straight to the descriptor, after the
        // buffer has been emptied so that the bytes keep their order.
        if (size < epptr() - pptr()) {
            std::copy_n(data, size, pptr());
            pbump(static_cast<int>(size));
            return size;
        }
        if (sync() != 0) {
            return 0;
        }
        error_ = WriteAll(fd_, data, static_cast<std::size_t>(size));
        return error_ == 0 ? size : 0;
    }
    int sync() override
    {
        // The first error sticks: nothing more is written after it, and Error() returns that
        // number and not a later one.
        if (error_ == 0) {
            error_ = WriteAll(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
        }
        // The buffer is reset even after a failure, so that its content is dropped and the
        // pointers stay valid.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0 ? 0 : -1;
    }

private:
    int fd_;
    int error_ = 0;
    std::array<char, kBlockSize> buffer_{};
};

int CopyOnce(const std::string& source, const std::string& destination)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    // The copy asks for the source's permission bits, which WriteBeside narrows further when the
    // destination exists.
    const int error = WriteBeside(destination, info.st_mode & 07777, [in](int out) {
        char buffer[kBlockSize];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // A read of 0 bytes is the end of the source; a negative one hands its errno to
            // WriteBeside, which drops the temporary.
            if (got <= 0) {
                return got < 0 ? errno : 0;
            }
            if (const int failed = WriteAll(out, buffer, static_cast<std::size_t>(got)); failed != 0) {
                return failed;
            }
        }
    });
    ::close(in);
    return error;
}

} // namespace

// NomFichierValide searches the rows in order and uses the last column: "é" gives "e", "Æ" gives
// "AE". The row count is part of the type, so a new row also means raising the 76 here and in the
// declaration.
const std::array<THtmlCodeRec, 76>& HtmlCodes()
{
    static const std::array<THtmlCodeRec, 76> table = {{
        {U'"', "&quot;", "_"},   {U'<', "&lt;", "_"},     {U'>', "&gt;", "_"},     {U'^', "&circ;", "_"},
        {U'~', "&tilde;", "_"},  {U'£', "&pound;", "L"},  {U'§', "&sect;", "_"},   {U'°', "&deg;", "_"},
        {U'²', "&sup2;", "_"},   {U'³', "&sup3;", "_"},   {U'µ', "&micro;", "u"},  {U'·', "&middot;", "_"},
        {U'¼', "&frac14;", "_"}, {U'½', "&frac12;", "_"}, {U'¿', "&iquest;", "_"}, {U'À', "&Agrave;", "A"},
        {U'Á', "&Aacute;", "A"}, {U'Â', "&Acirc;", "A"},  {U'Ã', "&Atilde;", "A"}, {U'Ä', "&Auml;", "A"},
        {U'Å', "&Aring;", "A"},  {U'Æ', "&AElig;", "AE"}, {U'Ç', "&Ccedil;", "C"}, {U'È', "&Egrave;", "E"},
        {U'É', "&Eacute;", "E"}, {U'Ê', "&Ecirc;", "E"},  {U'Ë', "&Euml;", "E"},   {U'Ì', "&Igrave;", "I"},
        {U'Í', "&Iacute;", "I"}, {U'Î', "&Icirc;", "I"},  {U'Ï', "&Iuml;", "I"},   {U'Ñ', "&Ntilde;", "N"},
        {U'Ò', "&Ograve;", "O"}, {U'Ó', "&Oacute;", "O"}, {U'Ô', "&Ocirc;", "O"},  {U'Õ', "&Otilde;", "O"},
        {U'Ö', "&Ouml;", "O"},   {U'Ù', "&Ugrave;", "U"}, {U'Ú', "&Uacute;", "U"}, {U'Û', "&Ucirc;", "U"},
        {U'Ü', "&Uuml;", "U"},   {U'Ý', "&Yacute;", "Y"}, {U'ß', "&szlig;", "B"},  {U'á', "&aacute;", "a"},
        {U'à', "&agrave;", "a"}, {U'â', "&acirc;", "a"},  {U'ã', "&atilde;", "a"}, {U'ä', "&auml;", "a"},
        {U'å', "&aring;", "a"},  {U'æ', "&aelig;", "ae"}, {U'ç', "&ccedil;", "c"}, {U'é', "&eacute;", "e"},
        {U'è', "&egrave;", "e"}, {U'ê', "&ecirc;", "e"},  {U'ë', "&euml;", "e"},   {U'ì', "&igrave;", "i"},
        {U'í', "&iacute;", "i"}, {U'î', "&icirc;", "i"},  {U'ï', "&iuml;", "i"},   {U'ñ', "&ntilde;", "n"},
        {U'ò', "&ograve;", "o"}, {U'ó', "&oacute;", "o"}, {U'ô', "&ocirc;", "o"},  {U'õ', "&otilde;", "o"},
        {U'ö', "&ouml;", "o"},   {U'÷', "&divide;", "_"}, {U'ù', "&ugrave;", "u"}, {U'ú', "&uacute;", "u"},
        {U'û', "&ucirc;", "u"},  {U'ü', "&uuml;", "u"},   {U'ý', "&yacute;", "y"}, {U'ÿ', "&yuml;", "y"},
        {U'&', "&amp;", "_"},    {U'´', "&acute;", "_"},  {U'`', "&grave;", "_"},  {U'\'', "&#039;", " "},
    }};
    return table;
}

// Returns the sleeper in force before, so that a caller can put it back; an empty one restores
// SleepFor. There is no lock, so change it while no retry is running.
RetrySleeper SetRetrySleeper(RetrySleeper sleeper)
{
    RetrySleeper previous = std::move(Sleeper());
    Sleeper() = sleeper ? std::move(sleeper) : SleepFor;
    return previous;
}

// True means that the file is no longer there, so a missing file is a success, including one that
// another process removes between the test and the unlink. A folder is refused by unlink and gives
// false after the retries.
bool EffaceFichier(const std::string& fileName)
{
    if (!Exists(fileName)) {
        return true;
    }
    const int error = Retry(kTries, kDeleteWait,
                            [&] { return ::unlink(fileName.c_str()) == 0 || errno == ENOENT ? 0 : errno; });
    return error == 0;
}

bool FixeAttributs(const std::string& fileName, mode_t attributs)
{
    // chmod follows a symbolic link, so it is the target whose bits change.
    return Retry(kTries, kShortWait, [&] { return ::chmod(fileName.c_str(), attributs) == 0 ? 0 : errno; }) ==
           0;
}

bool SupprimeDossier(const std::string& dossier)
{
    if (!IsRealFolder(dossier)) {
        return false;
    }
    // rmdir refuses a folder that still has entries; the retries give another process time to
    // finish emptying it.
    return Retry(kTries, kShortWait, [&] { return ::rmdir(dossier.c_str()) == 0 ? 0 : errno; }) == 0;
}

// Returns 0 or 1, not an errno. Missing destination folders are created first.
int CopieFichier(const std::string& source, const std::string& destination)
{
    std::error_code error;
    // Two names of one file, through a link for instance, need no copy. A destination that does
    // not exist gives false here, and its error code is not read.
    if (fs::equivalent(source, destination, error)) {
        return 0;
    }
    const fs::path folder = fs::path(destination).parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error) {
            return 1;
        }
    }
    // Each try starts again with a fresh temporary, so a failed one leaves an earlier destination
    // unchanged.
    return Retry(kTries, kShortWait, [&] { return CopyOnce(source, destination); }) == 0 ? 0 : 1;
}

void EcritFichierSur(const std::string& fileName, std::string_view content, mode_t mode)
{
    const int error = WriteBeside(
        fileName, mode, [content](int out) { return WriteAll(out, content.data(), content.size()); });
    if (error != 0) {
        throw TVortanErreur::ExceptionGetLastError(error, kUnit, "EcritFichierSur", fileName);
    }
}

std::error_code WriteFileBeside(const std::string& fileName, const std::function<void(std::ostream&)>& write,
                                mode_t mode, ExistingFile existing)
{
    const int error = WriteBeside(
        fileName, mode,
        [&write](int out) {
            DescriptorOutput buffer(out);
            std::ostream stream(&buffer);
            write(stream);
            // DescriptorOutput does not flush when destroyed, so the last block has to be pushed
            // out here, before WriteBeside syncs the descriptor.
            stream.flush();
            // The descriptor's own errno comes first. A stream marked as failed without one, by
            // the callback for instance, is reported as EIO so that the target is not replaced.
            return buffer.Error() != 0 ? buffer.Error() : stream ? 0 : EIO;
        },
        existing);
    return {error, std::generic_category()};
}

void EcritFichierSur(const std::string& fileName, const std::function<void(std::ostream&)>& write,
                     mode_t mode)
{
    if (const std::error_code error = WriteFileBeside(fileName, write, mode)) {
        throw TVortanErreur::ExceptionGetLastError(error.value(), kUnit, "EcritFichierSur", fileName);
    }
}

// First half of a save in two steps: the temporary is created empty and closed, and the caller
// fills it by name, then passes it to PlaceTemporaireEcriture. Nobody removes it in between, so a
// caller that gives up must delete it. Links in fileName are not followed.
std::string CreeTemporaireEcriture(const std::string& fileName, mode_t mode)
{
    std::string temporary;
    const int fd = CreateTemporary(fs::path(fileName), mode, temporary);
    if (fd < 0) {
        throw TVortanErreur::ExceptionGetLastError(-fd, kUnit, "CreeTemporaireEcriture", fileName);
    }
    ::close(fd);
    return temporary;
}

void PlaceTemporaireEcriture(const std::string& temporary, const std::string& fileName)
{
    int error = 0;
    // Flushing works through a read-only descriptor, so the content written by the caller reaches
    // the disk before the rename.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = errno;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    // A failed flush skips the rename, and the temporary then stays under its own name. A
    // successful rename replaces a symbolic link at fileName, not what it points at.
    if (error == 0 && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = SyncFolder(fs::path(fileName).parent_path());
    }
    if (error != 0) {
        throw TVortanErreur::ExceptionGetLastError(error, kUnit, "PlaceTemporaireEcriture", fileName);
    }
}

void SetNoteDossierTemporaire(std::function<void(const std::string&)> note)
{
    auto& notes = Notes();
    const std::lock_guard lock(notes.mutex);
    notes.note = std::move(note);
    // Forgetting the reported folders lets the new callback hear about each of them again at the
    // next save.
    notes.notes.clear();
}

bool EstFichierTemporaireEcriture(const std::string& name, pid_t* owner)
{
    // The last mark is the one that counts, since the saved file's own name may contain the same
    // text.
    const std::size_t mark = name.rfind(kTemporaryMark);
    // At least one character of the file's name must stand between the first dot and the mark, so
    // the mark cannot start before position 2.
    if (name.empty() || name[0] != '.' || mark == std::string::npos || mark < 2) {
        return false;
    }
    const std::string_view tail = std::string_view(name).substr(mark + kTemporaryMark.size());
    const std::size_t dash = tail.find('-');
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
    // The tail is 1 to 10 digits, a dash and 16 hexadecimal digits: "1234-0123456789abcdef" has
    // its dash at 4 and a size of 4 + 17 = 21. The limit on digits also keeps stoll within range.
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || tail.size() != dash + 17 ||
        !std::all_of(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(dash), isDigit) ||
        !std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(dash) + 1, tail.end(), isHex)) {
        return false;
    }
    if (owner != nullptr) {
        *owner = static_cast<pid_t>(std::stoll(std::string(tail.substr(0, dash))));
    }
    return true;
}

int PurgeFichiersTemporairesEcriture(const std::string& dossier, bool sousDossiers)
{
    int count = 0;
    for (const FolderEntry& entry : ReadFolder(dossier)) {
        pid_t owner = 0;
        if (entry.folder) {
            count += sousDossiers ? PurgeFichiersTemporairesEcriture(entry.path) : 0;
            continue;
        }
        if (!S_ISREG(entry.mode) || !EstFichierTemporaireEcriture(entry.name, &owner)) {
            continue;
        }
        // Signal 0 sends nothing and just asks whether the process exists. Only ESRCH counts as
        // gone: EPERM means a live process of another user, whose temporary may still be in use.
        const bool ownerGone = owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH;
        if (ownerGone && ::unlink(entry.path.c_str()) == 0) {
            ++count;
        }
    }
    return count;
}

void SupprimeOctetsFichier(const std::string& fileName, std::int64_t position, std::int64_t count)
{
    FileHandle file(fileName, O_RDWR, "SupprimeOctetsFichier");
    const std::int64_t size = file.Size();
    // Nothing lies beyond the end to remove, but the file has been opened by then, so a missing
    // file raises even when count is 0.
    if (position >= size || count <= 0) {
        return;
    }
    if (position + count >= size) {
        file.Truncate(position);
        return;
    }
    std::vector<char> buffer(kBlockSize);
    // The tail moves down in ascending order, so a block is read before anything is written over
    // it. With size 10, position 2 and count 3, bytes 5 to 9 land on 2 to 6 and the file is cut to
    // 7.
    for (std::int64_t from = position + count; from < size;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, size - from));
        file.Read(buffer.data(), chunk, from);
        file.Write(buffer.data(), chunk, from - count);
        from += static_cast<std::int64_t>(chunk);
    }
    file.Truncate(size - count);
}

void InsereOctetsFichier(const std::string& fileName, std::int64_t position, std::int64_t count)
{
    if (count <= 0) {
        return;
    }
    FileHandle file(fileName, O_RDWR, "InsereOctetsFichier");
    const std::int64_t size = file.Size();
    // Growing comes first to make room for the tail. A position past the end leaves a gap that
    // ftruncate fills with zeros: size 10, position 12 and count 3 give 15 bytes.
    file.Truncate(std::max(size, position) + count);
    std::vector<char> buffer(kBlockSize);
    // The tail moves up from its end, because an ascending copy would overwrite bytes not yet
    // read. With size 10, position 4 and count 3, bytes 4 to 9 land on 7 to 12, and 4 to 6 are
    // then zeroed.
    for (std::int64_t end = size; end > position;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, end - position));
        const std::int64_t from = end - static_cast<std::int64_t>(chunk);
        file.Read(buffer.data(), chunk, from);
        file.Write(buffer.data(), chunk, from + count);
        end = from;
    }
    const std::vector<char> zeros(static_cast<std::size_t>(std::min<std::int64_t>(count, kBlockSize)), 0);
    for (std::int64_t done = 0; done < count;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, count - done));
        file.Write(zeros.data(), chunk, position + done);
        done += static_cast<std::int64_t>(chunk);
    }
}

// Only the part after the last "/" is rewritten, the folders stay as given: "/tmp/Été & co.txt"
// becomes "/tmp/Ete _ co.txt". Characters without a row in HtmlCodes are kept.
std::string NomFichierValide(const std::string& chemin)
{
    const std::size_t slash = chemin.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::u32string name;
    for (char32_t c : Decode(chemin.substr(nameStart))) {
        const auto& table = HtmlCodes();
        const auto row =
            std::find_if(table.begin(), table.end(), [c](const THtmlCodeRec& r) { return r.character == c; });
        if (row == table.end()) {
            name += c;
        } else {
            name += Decode(row->replacement);
        }
    }
    // Trimming comes last because an apostrophe is replaced by a space, which may end the name.
    return Trim(chemin.substr(0, nameStart) + Encode(name));
}

std::string NomFichierDepuisTexte(std::string texte)
{
    // Separators and control characters become "-", so that the text makes one name and not a
    // path: "a/b:c" gives "a-b-c". The cast to unsigned keeps the bytes of accented letters, which
    // a signed char would make negative, out of the control range.
    std::ranges::replace_if(
        texte,
        [](char c) { return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20; },
        '-');
    // These two would name the folder itself or its parent.
    if (texte == "." || texte == "..") {
        texte = "-";
    }
    return NomFichierValide(texte);
}

bool CorrespondMasque(const std::string& nomText, const std::string& masqueText, bool ignorerCasse)
{
    // Equal texts match before anything is interpreted, which is also how an empty mask accepts an
    // empty name; an empty name otherwise matches only a mask made of stars.
    if (masqueText == nomText) {
        return true;
    }
    std::u32string masque;
    for (char32_t c : Decode(masqueText)) {
        // Runs of stars shrink to one, so "**" is caught by the test for "*" below.
        if (c != U'*' || masque.empty() || masque.back() != U'*') {
            masque += c;
        }
    }
    if (masque == U"*") {
        return true;
    }
    std::u32string nom = Decode(nomText);
    if (ignorerCasse) {
        std::transform(nom.begin(), nom.end(), nom.begin(), Upper);
        std::transform(masque.begin(), masque.end(), masque.begin(), Upper);
    }
    if (masque.empty() || nom.empty()) {
        return false;
    }

    // i walks the name and j the mask. Plain characters advance both together; a star jumps to the
    // place where the text up to the next star is found.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < nom.size() && j < masque.size()) {
        if (masque[j] != U'*') {
            if (!SameChar(masque[j], nom[i])) {
                return false;
            }
            ++i;
            ++j;
            continue;
        }
        const std::size_t nextStar = masque.find(U'*', j + 1);
        const std::u32string segment = masque.substr(j + 1, nextStar - (j + 1));
        if (nextStar == std::u32string::npos) { // the last segment ends the name, wherever the walk stands
            return nom.size() >= segment.size() && SegmentAt(nom, nom.size() - segment.size(), segment);
        }
        // The earliest place is taken for a middle segment. For "a*b*c" on "axbxc", "b" is found
        // at 2, i moves to 3 and j to the second star, and the closing "c" is then compared with
        // the end of the name.
        std::size_t at = i;
        while (at + segment.size() <= nom.size() && !SegmentAt(nom, at, segment)) {
            ++at;
        }
        if (at + segment.size() > nom.size()) {
            return false;
        }
        i = at + segment.size();
        j = nextStar;
    }
    // A mask used up must have used up the name as well: "ab" does not match "abc".
    if (j == masque.size()) {
        return i == nom.size();
    }
    return masque.back() == U'*';
}

std::vector<FolderEntry> ReadFolderEntries(const std::string& folder, std::error_code& error)
{
    std::vector<FolderEntry> entries;
    // An error ends the walk: the entries read before it are returned, and error tells the caller
    // that the list is incomplete.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat info {};
        const std::string path = it->path().string();
        // An entry that vanished since it was listed is skipped. As lstat does not follow links, a
        // link to a folder has folder set to false, and the recursive walks do not enter it.
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        entries.push_back({it->path().filename().string(), path, S_ISDIR(info.st_mode), info.st_mode});
    }
    // The system gives no fixed order, so names are sorted by their bytes. Callers work on this
    // finished list and can delete entries while they go through it.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

int ListeFichiers(const std::string& dossier, const std::string& masques, TTypesFichier types,
                  std::vector<std::string>& liste)
{
    liste.clear();
    if (!IsRealFolder(dossier)) {
        return 0;
    }
    const TCurseurAttente attente;
    std::vector<std::string> masks;
    // Masks are separated by ";" and empty pieces are dropped, so "*.txt;;*.doc" gives two. An
    // empty text gives none, and nothing is listed.
    for (std::size_t start = 0; start <= masques.size();) {
        const std::size_t end = std::min(masques.find(';', start), masques.size());
        if (end > start) {
            masks.push_back(masques.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto selected = [types](TTypeFichier kind) { return (types & static_cast<unsigned>(kind)) != 0; };
    for (const FolderEntry& entry : ReadFolder(dossier)) {
        if (!std::any_of(masks.begin(), masks.end(),
                         [&](const std::string& m) { return MatchesFolderSearch(entry.name, m); })) {
            continue;
        }
        // Normal lets every matching entry through, folders included; without it, one of the other
        // selected kinds has to apply.
        const bool listed = selected(TTypeFichier::Normal) ||
                            (selected(TTypeFichier::Folder) && entry.folder) ||
                            (selected(TTypeFichier::Hidden) && entry.name[0] == '.') ||
                            (selected(TTypeFichier::ReadOnly) && (entry.mode & S_IWUSR) == 0);
        if (listed) {
            liste.push_back(entry.name);
        }
    }
    return static_cast<int>(liste.size());
}

// Appends full paths to liste without clearing it, which is how the recursion gathers its results;
// the count returned therefore includes what the caller had put there. Subfolders are entered
// whatever their names, the mask being applied to the files.
int RechercheFichiers(const std::string& dossier, const std::string& masque, std::vector<std::string>& liste)
{
    for (const FolderEntry& entry : ReadFolder(dossier)) {
        if (entry.folder) {
            RechercheFichiers(entry.path, masque, liste);
        } else if (CorrespondMasque(entry.name, masque, true)) {
            liste.push_back(entry.path);
        }
    }
    return static_cast<int>(liste.size());
}

// The count covers files and removed folders, dossier itself included. A folder with 2 files and a
// subfolder holding 1 file, emptied with "*.*" and supprimeDossiers, gives 2 + (1 + 1) + 1 = 5.
int VideDossier(const std::string& dossier, bool avecRetries, bool supprimeDossiers,
                const std::string& masque)
{
    if (!IsRealFolder(dossier)) {
        return 0;
    }
    int count = 0;
    for (const FolderEntry& entry : ReadFolder(dossier)) {
        // The mask applies to subfolders too: with "*.tmp", a subfolder named "sub" is not
        // entered.
        if (!MatchesFolderSearch(entry.name, masque)) {
            continue;
        }
        if (entry.folder) {
            count += VideDossier(entry.path, avecRetries, supprimeDossiers, masque);
        } else if (avecRetries) {
            // With retries, a file that resists is left uncounted and the walk goes on; without
            // them, the first refusal raises and the remaining entries stay.
            count += EffaceFichier(entry.path) ? 1 : 0;
        } else {
            if (::unlink(entry.path.c_str()) != 0) {
                throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "VideDossier", entry.path);
            }
            ++count;
        }
    }
    if (supprimeDossiers) {
        // rmdir takes only an empty folder, so one that still holds entries passed over by the
        // mask stays and is not counted.
        const bool removed = avecRetries ? SupprimeDossier(dossier) : ::rmdir(dossier.c_str()) == 0;
        count += removed ? 1 : 0;
    }
    return count;
}

int VideDossierSansErreur(const std::string& dossier, bool avecRetries, bool supprimeDossiers,
                          const std::string& masque)
{
    try {
        return VideDossier(dossier, avecRetries, supprimeDossiers, masque);
    } catch (const std::exception&) {
        // The 0 stands for an interrupted run, not an untouched folder: files deleted before the
        // exception stay deleted.
        return 0;
    }
}

} // namespace ardela::foundation
