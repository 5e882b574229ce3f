/*
 * Sends blocking HTTP or HTTPS requests over a single curl handle that is set up once and used
 * again each time. The constructor fixes what does not change, such as the base address,
 * certificate checks, time-outs and size limit. Request sets what varies, gathers the body through
 * AppendBody and raises on a curl error, while an HTTP error status comes back as a plain answer.
 * Options stay on the handle between requests and nothing here locks it, so two threads must not
 * call Request on one transport at once.
 */
#include "data/stores/http_transport.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/text/text_case.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ardela::data {

namespace {

void GlobalInit()
{
    // The static makes curl start once even if several threads arrive together. A failed code is
    // kept, so later calls raise too.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        throw EQDConnection(std::string("Initialisation de libcurl impossible : ") +
                            curl_easy_strerror(init));
    }
}

// Where curl writes an answer, up to the largest body taken.
struct BodySink {
    std::string& body;
    std::size_t max;
    bool tooLarge = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out)
{
    auto& sink = *static_cast<BodySink*>(out);
    // The body never grows past max, so the subtraction cannot wrap. With max 10 and 8 bytes held,
    // a block of 3 exceeds the 2 left and is refused whole.
    if (size * count > sink.max - sink.body.size()) {
        sink.tooLarge = true;
        return 0; // curl ends the transfer
    }
    sink.body.append(data, size * count);
    return size * count;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line)
    {
        // A failed append answers null and leaves the old list intact, so list is replaced only
        // after the check and the destructor can still free it.
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            throw EQDConnection("En-tête HTTP impossible à ajouter");
        }
        list = grown;
    }
};

} // namespace

struct THttpTransport::Handle {
    CURL* curl = nullptr;
    ~Handle() { curl_easy_cleanup(curl); }
};

THttpTransport::THttpTransport(std::string host, int port, bool https, THttpClientSettings settings)
    : host_(std::move(host)), https_(https), settings_(std::move(settings)),
      handle_(std::make_unique<Handle>())
{
    GlobalInit();
    // A bare IPv6 address needs brackets, or its colons would run into the port's: ::1 with port
    // 8080 gives [::1]:8080.
    const bool ipv6 = host_.find(':') != std::string::npos && !host_.starts_with('[');
    base_ = std::string(https_ ? "https://" : "http://") + (ipv6 ? "[" + host_ + "]" : host_) + ":" +
            std::to_string(port);
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr) {
        throw EQDConnection("Client HTTP impossible à créer");
    }
    CURL* curl = handle_->curl;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.CAFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.CAFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.ConnectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.Timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    // refuses at once an answer that announces its length; AppendBody stops the others
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.MaxAnswerSize));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
}

THttpTransport::~THttpTransport() = default;

bool THttpTransport::SecretsAllowed() const
{
    return https_ || IsLoopback(host_);
}

bool THttpTransport::IsLoopback(std::string_view host)
{
    // curl answers "localhost" itself with a loopback address, never through a name server
    if (foundation::SameText(host, "localhost")) {
        return true;
    }
    // inet_pton takes no brackets, so [::1] is reduced to ::1 first.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

THttpAnswer THttpTransport::Request(std::string_view method, const std::string& target,
                                    const std::vector<std::string>& headers, const std::string& body,
                                    std::string_view contentType)
{
    CURL* curl = handle_->curl;
    const std::string url = base_ + target;
    HeaderList lines;
    // An Expect line without a value stops curl from announcing a large body and waiting for the
    // server's go-ahead.
    lines.Add("Expect:");
    if (!contentType.empty()) {
        lines.Add("Content-Type: " + std::string(contentType));
    }
    for (const auto& line : headers) {
        lines.Add(line);
    }
    THttpAnswer answer;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines.list);
    BodySink sink{answer.Body, settings_.MaxAnswerSize};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Puts the handle back to GET, since the previous request may have left it on POST with a
    // body.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    const std::string verb(method);
    if (verb == "POST" || verb == "PUT") {
        // curl keeps the pointer without copying, so body must live until the transfer ends. The
        // explicit size lets zero bytes through.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }
    // Null restores curl's own verb; otherwise the PUT or DELETE of an earlier request would
    // stick. A PUT is a POST with its verb replaced.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb == "GET" || verb == "POST" ? nullptr : verb.c_str());
    const CURLcode code = curl_easy_perform(curl);
    // The list and the error buffer are locals of this call, so the handle must not keep pointers
    // to them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // curl reports a stop by AppendBody as a write error, so the flag is what tells an oversized
    // answer from other failures.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        throw EQDConnection("Réponse du serveur trop volumineuse (plus de " +
                                std::to_string(settings_.MaxAnswerSize) + " octets) : " + verb + " " +
                                target.substr(0, target.find('?')),
                            CURLE_FILESIZE_EXCEEDED);
    }
    if (code != CURLE_OK) {
        // The target is cut at the "?" because a query can hold a password, as in GetHassPassword,
        // and must not reach the message.
        throw EQDConnection("Erreur HTTP " + verb + " " + target.substr(0, target.find('?')) + " : " +
                                (error[0] != '\0' ? std::string(error) : curl_easy_strerror(code)),
                            static_cast<int>(code));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    return answer;
}

std::string THttpTransport::UrlEncode(std::string_view text)
{
    GlobalInit();
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        throw EQDConnection("Texte impossible à encoder pour une URL");
    }
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

std::string THttpTransport::Query(const THttpParams& params)
{
    std::string out;
    for (const auto& [name, value] : params) {
        // An empty out marks the first pair: a=1 and b="x y" give ?a=1&b=x%20y.
        out += (out.empty() ? "?" : "&") + UrlEncode(name) + "=" + UrlEncode(value);
    }
    return out;
}

} // namespace ardela::data
