#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The nested timing analysis of the advanced debug mode, and its network diagnostic.
namespace ardela::foundation {

// One open timed procedure.
class TArdelaObjetAnalyse {
public:
    TArdelaObjetAnalyse(std::string aNomprocedure, std::chrono::system_clock::time_point now)
        : NomProcedure(std::move(aNomprocedure)), HeureDebut(now), HeureDebutEtape(now)
    {}

    std::string NomProcedure;
    std::chrono::system_clock::time_point HeureDebut;
    std::chrono::system_clock::time_point HeureDebutEtape;
    int Etape = 0;
};

// Ping and trace route toward a host.
class INetworkProbe {
public:
    virtual ~INetworkProbe() = default;
    // The time of one ping in milliseconds, -1 when it fails.
    virtual int Ping(const std::string& host) = 0;
    virtual std::string TraceRoute(const std::string& host) = 0;
};

// The system's "ping" and "traceroute" (or "tracepath"), started with an argument vector.
class SystemNetworkProbe : public INetworkProbe {
public:
    int Ping(const std::string& host) override;
    std::string TraceRoute(const std::string& host) override;
};

// Whether a text is a host name or an address, and nothing a tool could read as an option.
bool EstNomHoteValide(const std::string& host);

class TArdelaAnalyse {
public:
    static constexpr int kTaillePile = 101;

    // The analysis of the process.
    static TArdelaAnalyse& Instance();

    // Each does nothing without `force` unless the log is in advanced debug mode.
    void Init(const std::string& aNomProcedure, bool force = false);
    void Debut(const std::string& aNomProcedure, bool force = false);
    void AddEtape(const std::string& info);
    void Fin(const std::string& aNomProcedure, bool force = false);
    void FreeAndNil(const std::string& aNomProcedure, bool force = false)
    {
        Fin(aNomProcedure, true || force);
    }
    // Pings the host `nbTest` times and traces the route toward it (runs whenever called).
    void TestPing(const std::string& ip, int nbTest);

    bool EnCours() const { return fPileCourant >= 0; }
    int Profondeur() const { return fPileCourant + 1; }

    // The hosts that Init pings (settings; an empty one is skipped) and the probe used.
    void SetHotesPing(std::string serveur, std::string reference);
    void SetSonde(std::shared_ptr<INetworkProbe> sonde);

private:
    TArdelaAnalyse();
    bool Actif(bool force) const;
    static void Ecrit(const std::string& line);
    static std::chrono::system_clock::time_point Maintenant();

    std::vector<std::unique_ptr<TArdelaObjetAnalyse>> fPile;
    int fPileCourant = -1;
    std::string hoteServeur_;
    std::string hoteReference_;
    std::shared_ptr<INetworkProbe> sonde_;
};

} // namespace ardela::foundation
