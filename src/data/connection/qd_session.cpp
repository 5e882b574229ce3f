/*
 * Describes how to reach a set of bases, converts that description to a URL or to name=value lines
 * and back, and opens connections from it. Decoding a URL reports failure as an empty result,
 * while applying one to a session raises. Work that depends on the kind of base goes to a
 * statement object, created on first use and dropped when a URL or another session's settings are
 * applied. The manager owns its sessions, finds them by name without regard to case, and signals
 * changes through OnChange, once for a group of changes made under an update guard.
 */
#include "data/connection/qd_session.h"

#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/core/scope_guard.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/text/text_case.h"

#include <cctype>
#include <charconv>
#include <filesystem>

namespace ardela::data {

namespace {

// Encodes byte by byte, so "é" in UTF-8 becomes "%C3%A9". The user "a@b" becomes "a%40b", which
// keeps its "@" from being taken for the end of the user part in DecodeURL.
std::string UrlEncode(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Made unsigned because isalnum is undefined for a negative char, and so that the shift
        // below stays within the 16 digits.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out += '%';
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        }
    }
    return out;
}

std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int value = 0;
        // An escape counts only if two characters follow and both are read as digits: "%40" gives
        // "@", while "%4G" or a final "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
            out.push_back(static_cast<char>(value));
            i += 2;
        } else {
            // A "+" is read as a space, although UrlEncode writes a space as "%20".
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

// Splits at the first separator, which must stand at the second character or later.
std::optional<std::pair<std::string, std::string>> SplitAt(const std::string& text, char separator)
{
    // Later separators stay in the second part: "a:b:c" gives "a" and "b:c". The second part may
    // be empty, as in "a:".
    const auto at = text.find(separator);
    if (at == std::string::npos || at < 1) {
        return std::nullopt;
    }
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

std::string JoinProperties(const std::vector<std::string>& properties)
{
    // The bar goes between entries, so empty entries survive the way back through SplitProperties.
    std::string out;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        out += (i == 0 ? "" : "|") + properties[i];
    }
    return out;
}

std::vector<std::string> SplitProperties(const std::string& text)
{
    std::vector<std::string> properties;
    std::size_t start = 0;
    // The "<=" allows one more turn after a final bar, so "a|" gives "a" and an empty entry. An
    // empty text gives no entries at all.
    while (!text.empty() && start <= text.size()) {
        const auto bar = text.find('|', start);
        properties.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    return properties;
}

// The first line with that name wins. The line is cut at its first "=", so the value may hold
// others, as a URL with properties does.
std::optional<std::string> LineValue(const std::vector<std::string>& strings, std::string_view name)
{
    for (const auto& line : strings) {
        const auto equal = line.find('=');
        if (equal != std::string::npos &&
            foundation::SameText(std::string_view(line).substr(0, equal), name)) {
            return line.substr(equal + 1);
        }
    }
    return std::nullopt;
}

// The whole text must be a number that fits an int: "", "80a" and a value too large all give the
// default.
int IntegerOr(const std::string& text, int def)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : def;
}

// Any number other than zero is true, which covers the "-1" that SaveToString writes.
bool BooleanOf(const std::string& text)
{
    return foundation::SameText(text, "true") || IntegerOr(text, 0) != 0;
}

// The name of an exception's class in the messages of a failed connection.
std::string ClassNameOf(const std::exception& e)
{
    if (dynamic_cast<const EQDSession*>(&e) != nullptr) {
        return "EQDSession";
    }
    if (dynamic_cast<const EQDConnection*>(&e) != nullptr) {
        return "EQDConnection";
    }
    return "Exception";
}

} // namespace

TQDSession::~TQDSession()
{
    // Connections may outlive the session, so each is told that it is going. The loop walks the
    // list itself, so SessionGone must not add or remove entries in it.
    for (auto* connection : connections_) {
        connection->SessionGone();
    }
    foundation::WipeSecret(Password);
    foundation::WipeSecret(PasswordHashed);
}

// Chooses between the two URL forms, a path or user, host and port. url() and DecodeURL both ask
// it, so a protocol moved from one group to the other changes how URLs already saved are read.
bool TQDSession::IsFileProtocol(TProtocol protocol)
{
    return protocol == TProtocol::sqlite || protocol == TProtocol::ado || protocol == TProtocol::sqliteansi ||
           protocol == TProtocol::SynopseLocal;
}

// Depends on Protocol, which must be set first: "/data" becomes "/data/" for the two sqlite kinds,
// while ado and SynopseLocal keep the text as given.
void TQDSession::SetCheminBase(const std::string& value)
{
    cheminBase_ = value;
    if ((Protocol == TProtocol::sqlite || Protocol == TProtocol::sqliteansi) && !value.empty() &&
        value.back() != '/') {
        cheminBase_ += '/';
    }
}

std::string TQDSession::url() const
{
    std::string text(ProtocolName(Protocol));
    if (IsFileProtocol(Protocol)) {
        text += "://" + cheminBase_;
    } else {
        // The password is never written; its place between ":" and "@" stays empty.
        text += "://" + UrlEncode(User) + ":@" + HostName + ":" + std::to_string(Port) + "/";
    }
    if (!Properties.empty()) {
        text += "?properties=" + JoinProperties(Properties);
    }
    return text;
}

std::optional<TQDSession::DecodedURL> TQDSession::DecodeURL(const std::string& url)
{
    const auto separator = url.find("://");
    if (separator == std::string::npos || separator < 1) {
        return std::nullopt;
    }
    DecodedURL decoded;
    // An unknown protocol name is not refused here: it leaves Protocole empty and the rest is read
    // in the host form. SetUrl is the one that rejects it.
    decoded.Protocole = ProtocolFromName(url.substr(0, separator));
    std::string rest = url.substr(separator + 3);
    // the properties that url() writes after the place are kept apart
    if (const auto properties = rest.find("?properties="); properties != std::string::npos) {
        rest.resize(properties);
    }
    const bool fileProtocol = decoded.Protocole && IsFileProtocol(*decoded.Protocole);
    if (!fileProtocol) {
        // The first "@" ends the user part, so one inside the user or the password must come
        // encoded as "%40".
        const auto at = rest.find('@');
        if (at == std::string::npos) {
            return std::nullopt;
        }
        const auto userPass = SplitAt(rest.substr(0, at), ':');
        const auto hostPort = SplitAt(rest.substr(at + 1), ':');
        if (!userPass || !hostPort) {
            return std::nullopt;
        }
        // User and password are still encoded at this point; SetUrl decodes them.
        decoded.User = userPass->first;
        decoded.Pass = userPass->second;
        decoded.HostName = hostPort->first;
        std::string port = hostPort->second;
        // Drops the slash that url() puts after the port, without which "80/" would not read as a
        // number and would give port 0.
        if (!port.empty() && port.back() == '/') {
            port.pop_back();
        }
        decoded.Port = IntegerOr(port, 0);
        return decoded;
    }
    std::error_code unreadable; // a name too long for the system is no folder either
    // For ado any text that is not empty is accepted. The other file protocols need a folder that
    // exists now, so a URL accepted once may be refused after its folder is gone.
    if (rest.empty() ||
        (*decoded.Protocole != TProtocol::ado && !std::filesystem::is_directory(rest, unreadable))) {
        return std::nullopt;
    }
    decoded.CheminBase = rest;
    decoded.HostName.clear();
    return decoded;
}

void TQDSession::SetUrl(const std::string& value)
{
    // Every check comes before the first assignment, so a refused URL leaves the session
    // unchanged.
    const auto decoded = DecodeURL(value);
    if (!decoded || !decoded->Protocole) {
        // From the last "@": a password may hold one, a host name never does.
        const auto at = value.rfind('@');
        throw EQDSession("URL de session invalide : " + (at == std::string::npos ? value : value.substr(at)));
    }
    // Must come before SetCheminBase, which reads it to decide on the final slash.
    Protocol = *decoded->Protocole;
    SetCheminBase(decoded->CheminBase);
    HostName = decoded->HostName;
    Port = decoded->Port;
    User = UrlDecode(decoded->User);
    Password = UrlDecode(decoded->Pass);
    // The statement was made for the former protocol; the next call of QDStatement makes a new
    // one. References obtained earlier must no longer be used.
    statement_.reset();
}

void TQDSession::SaveToString(std::vector<std::string>& strings) const
{
    strings.push_back("NAME=" + Nom);
    // The URL carries no password, so a session loaded back from these lines needs it set again.
    strings.push_back("URL=" + url());
    strings.push_back("PROPERTIES=" + JoinProperties(Properties));
    strings.push_back("DESCRIPTION=" + Description);
    strings.push_back(std::string("HTTPS=") + (HTTPS ? "-1" : "0"));
    // Left out when 0, the value LoadFromString assumes for a missing line.
    if (Version != 0) {
        strings.push_back("VERSION=" + std::to_string(Version));
    }
}

// A missing line gives an empty text, false or 0, except for the URL, without which SetUrl raises.
void TQDSession::LoadFromString(const std::vector<std::string>& strings)
{
    Nom = LineValue(strings, "NAME").value_or("");
    SetUrl(LineValue(strings, "URL").value_or(""));
    // Read from their own line, because SetUrl ignores the properties that the URL carries.
    Properties = SplitProperties(LineValue(strings, "PROPERTIES").value_or(""));
    Description = LineValue(strings, "DESCRIPTION").value_or("");
    HTTPS = BooleanOf(LineValue(strings, "HTTPS").value_or(""));
    Version = IntegerOr(LineValue(strings, "VERSION").value_or(""), 0);
}

void TQDSession::AssignTo(TQDSession& dest) const
{
    dest.Nom = Nom;
    dest.Description = Description;
    dest.Protocol = Protocol;
    // Copied directly rather than through SetCheminBase, as the source has already added any slash
    // it needs. The list of connections is not copied.
    dest.cheminBase_ = cheminBase_;
    dest.HostName = HostName;
    dest.Port = Port;
    dest.User = User;
    dest.Password = Password;
    dest.HTTPS = HTTPS;
    dest.Properties = Properties;
    dest.Version = Version;
    dest.statement_.reset();
}

TQDStatement& TQDSession::QDStatement()
{
    // Created for the protocol of the moment. Assigning Protocol alone does not renew a statement
    // that already exists.
    if (!statement_) {
        statement_ = TQDStatementManager::Create(Protocol, nullptr);
    }
    return *statement_;
}

std::string TQDSession::EncodeBaseName(const std::string& baseName)
{
    return QDStatement().EncodeBaseName(baseName);
}

std::string TQDSession::RealBaseName(const std::string& baseName)
{
    if (Protocol != TProtocol::sqlite && Protocol != TProtocol::sqliteansi &&
        Protocol != TProtocol::SynopseLocal) {
        return EncodeBaseName(baseName);
    }
    // The path of an existing file is taken as it is, before any encoding.
    if (std::filesystem::is_regular_file(baseName)) {
        return baseName;
    }
    std::string folder = cheminBase_;
    // SetCheminBase adds no slash for SynopseLocal, so it is added here.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    // With the folder "/data", a name "compta" that encoding leaves alone gives
    // "/data/compta.S3DB". The extension is replaced, not appended, so "compta.v2" gives the same
    // file.
    return folder + std::filesystem::path(EncodeBaseName(baseName)).replace_extension(".S3DB").string();
}

int TQDSession::GetBaseNames(std::vector<std::string>&) const
{
    return 1;
}

bool TQDSession::BaseExists(const std::string& baseName)
{
    switch (Protocol) {
    case TProtocol::sqlite:
    case TProtocol::sqliteansi:
    case TProtocol::SynopseLocal:
        return std::filesystem::is_regular_file(RealBaseName(baseName));
    case TProtocol::SynopseHTTP:
        // Answered without asking the server, so ConnectTo never tries to create a base there.
        return true;
    default:
        // For the remaining protocols existence is not looked up, so DeleteBase returns false for
        // them without dropping anything.
        return false;
    }
}

bool TQDSession::CreateBase(const std::string& baseName)
{
    return QDStatement().CreateDataBase(RealBaseName(baseName));
}

bool TQDSession::DeleteBase(const std::string& baseName)
{
    return BaseExists(baseName) && QDStatement().DropDataBase(RealBaseName(baseName));
}

bool TQDSession::CopyBase(const std::string& srcName, const std::string& dstName)
{
    return QDStatement().CopyDataBase(RealBaseName(srcName), RealBaseName(dstName));
}

std::unique_ptr<TQDConnectionCustom> TQDSession::ConnectTo(const std::string& baseName, bool connect)
{
    try {
        auto connection = QDStatement().CreateSessionConnection(*this, baseName);
        if (connect) {
            // The conditions run from left to right: a base is created only when checking is on
            // and the base is not found, and an error follows only if that creation fails. With
            // connect false none of this happens.
            if (CheckBaseName && !BaseExists(baseName) && !CreateBase(baseName)) {
                throw EQDSession("Impossible de créer la base de donnée " + baseName);
            }
            connection->Connect();
        }
        return connection;
    } catch (const std::exception& e) {
        // Every standard exception leaves as an EQDSession, including the one raised just above,
        // whose class name and text then appear inside the brackets.
        throw EQDSession("Impossible de se connecter (" + ClassNameOf(e) + ":" + e.what() + ")");
    }
}

bool TQDSession::DisconnectFrom(const TQDConnectionCustom&) const
{
    return true;
}

TQDSession* TQDSessionManager::Add(const std::string& name, const std::string& url,
                                   const std::string& description)
{
    // A refused URL gives null and leaves the list alone, where SetUrl would raise.
    if (!TQDSession::ValideURL(url)) {
        return nullptr;
    }
    auto session = std::make_unique<TQDSession>();
    session->Nom = name;
    session->SetUrl(url);
    session->Description = description;
    return Add(std::move(session));
}

TQDSession* TQDSessionManager::Add(const std::vector<std::string>& strings)
{
    if (!TQDSession::ValideURL(LineValue(strings, "URL").value_or(""))) {
        return nullptr;
    }
    auto session = std::make_unique<TQDSession>();
    session->LoadFromString(strings);
    return Add(std::move(session));
}

TQDSession* TQDSessionManager::Add(std::unique_ptr<TQDSession> session)
{
    // Names are not checked for duplicates; a search by name then finds the earliest.
    sessions_.push_back(std::move(session));
    Changed();
    // The session is held by pointer, so this address stays valid while the list grows, until the
    // session is deleted. It is read after the notification, so an OnChange handler must not
    // change the list.
    return sessions_.back().get();
}

void TQDSessionManager::Delete(std::size_t index)
{
    if (index < sessions_.size()) {
        // Destroys the session, so pointers obtained from Add or Find become invalid. An index out
        // of range is ignored.
        sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(index));
        Changed();
    }
}

void TQDSessionManager::Delete(const std::string& name)
{
    const int index = IndexOf(name);
    if (index >= 0) {
        Delete(static_cast<std::size_t>(index));
    }
}

void TQDSessionManager::Clear()
{
    // Groups the deletions, so OnChange is called once and not for each session.
    const foundation::UpdateGuard<TQDSessionManager> update(*this);
    while (!sessions_.empty()) {
        Delete(0);
    }
}

TQDSession* TQDSessionManager::Find(const std::string& name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : sessions_[static_cast<std::size_t>(index)].get();
}

int TQDSessionManager::IndexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (foundation::SameText(sessions_[i]->Nom, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TQDSessionManager::IndexOf(const TQDSession* session) const
{
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].get() == session) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TQDSessionManager::GetCountProtocol(TProtocol protocol) const
{
    int count = 0;
    for (const auto& session : sessions_) {
        count += session->Protocol == protocol ? 1 : 0;
    }
    return count;
}

TQDSession* TQDSessionManager::SqlLiteSession() const
{
    for (const auto& session : sessions_) {
        // Only this kind counts: sqliteansi and SynopseLocal sessions are not returned, although
        // they use files too.
        if (session->Protocol == TProtocol::sqlite) {
            return session.get();
        }
    }
    return nullptr;
}

void TQDSessionManager::EndUpdate()
{
    // Only the outermost end notifies: when LoadFromStrings calls Clear, the inner guard brings
    // the count from 2 to 1 and stays silent. It notifies even if nothing changed, and a call
    // without a matching begin does nothing.
    if (updating_ > 0 && --updating_ == 0 && OnChange) {
        OnChange(*this);
    }
}

void TQDSessionManager::Changed()
{
    if (updating_ == 0 && OnChange) {
        OnChange(*this);
    }
}

void TQDSessionManager::SaveToStrings(std::vector<std::vector<std::string>>& strings) const
{
    for (const auto& session : sessions_) {
        std::vector<std::string> lines;
        session->SaveToString(lines);
        // Added after whatever the caller's list already holds; it is not emptied first.
        strings.push_back(std::move(lines));
    }
}

void TQDSessionManager::LoadFromStrings(const std::vector<std::vector<std::string>>& strings)
{
    const foundation::UpdateGuard<TQDSessionManager> update(*this);
    Clear();
    for (const auto& lines : strings) {
        // An entry whose URL is refused is dropped without a message, so the result may hold fewer
        // sessions than the input.
        Add(lines);
    }
}

void TQDSessionManager::AssignTo(TQDSessionManager& dest) const
{
    const foundation::UpdateGuard<TQDSessionManager> update(dest);
    // dest must be another manager: clearing this one would empty the list before the loop reads
    // it.
    dest.Clear();
    for (const auto& session : sessions_) {
        auto copy = std::make_unique<TQDSession>();
        // Unlike saving and loading, this copy keeps the password.
        session->AssignTo(*copy);
        dest.Add(std::move(copy));
    }
}

} // namespace ardela::data
