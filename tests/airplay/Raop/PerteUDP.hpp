#pragma once
// A lossy network in front of one UDP port of a peer in its own network namespace: every `tous`-th datagram
// that arrives there is dropped (iptables' nth statistic, so always the same ones), after the sender has sent
// it without error. The rule goes away with the namespace.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace AuralinAirPlay::Tests {

class PerteUDP {
public:
    PerteUDP(std::string espace, std::uint16_t port, int tous) : espace_(std::move(espace)) {
        const auto regle = "INPUT -i lo -p udp --dport " + std::to_string(port) + " -m statistic --mode nth --every " +
                           std::to_string(tous) + " --packet " + std::to_string(tous - 1) + " -j DROP";
        std::string sortie;
        if (iptables("-A " + regle, sortie) != 0) throw std::runtime_error("règle iptables refusée : " + sortie);
    }

    // The datagrams dropped so far.
    long long perdus() const {
        std::string sortie;
        iptables("-L INPUT -v -n -x", sortie);
        const auto ligne = sortie.find("DROP");
        if (ligne == std::string::npos) return -1;
        const auto debut = sortie.rfind('\n', ligne) + 1;
        return std::stoll(sortie.substr(debut, ligne - debut));
    }

private:
    int iptables(const std::string& arguments, std::string& sortie) const {
        FILE* tube = ::popen(("ip netns exec " + espace_ + " iptables -w " + arguments + " 2>&1").c_str(), "r");
        if (!tube) return -1;
        char tampon[512];
        while (const auto n = std::fread(tampon, 1, sizeof tampon, tube))
            sortie.append(tampon, n);
        return ::pclose(tube);
    }

    std::string espace_;
};

} // namespace AuralinAirPlay::Tests
