#pragma once
// Captures the RTP audio packets (payload type 96) that cross the loopback of the calling thread's network
// namespace, as a packet capture would: the header is read whatever the payload, sealed or not. Needs the
// right to open a packet socket (root in the namespace). Each packet is kept once, as it arrives.

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace AuralinTests {

class CaptureAudioRTP {
public:
    struct Paquet {
        std::uint16_t portDestination;
        std::uint32_t horodatage;
        std::vector<std::uint8_t> charge; // after the 12-byte header
    };

    CaptureAudioRTP() {
        socket_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (socket_ < 0) throw std::runtime_error("socket de capture refusée");
        const int tampon = 16 << 20;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &tampon, sizeof tampon);
        const timeval attente{0, 100'000};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &attente, sizeof attente);
        sockaddr_ll lien{};
        lien.sll_family = AF_PACKET;
        lien.sll_protocol = htons(ETH_P_IP);
        lien.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&lien), sizeof lien) != 0) {
            ::close(socket_);
            throw std::runtime_error("capture sur lo impossible");
        }
        lecteur_ = std::thread([this] { lis(); });
    }
    CaptureAudioRTP(const CaptureAudioRTP&) = delete;
    CaptureAudioRTP& operator=(const CaptureAudioRTP&) = delete;
    ~CaptureAudioRTP() { arrete(); }

    // Stops the capture and gives every audio packet seen, in arrival order.
    std::vector<Paquet> arrete() {
        if (socket_ >= 0) {
            fin_ = true;
            lecteur_.join();
            ::close(socket_);
            socket_ = -1;
        }
        std::lock_guard verrou(garde_);
        return paquets_;
    }

private:
    void lis() {
        std::vector<std::uint8_t> trame(65536);
        while (!fin_) {
            sockaddr_ll source{};
            socklen_t taille = sizeof source;
            const auto n = ::recvfrom(socket_, trame.data(), trame.size(), 0, reinterpret_cast<sockaddr*>(&source),
                                      &taille);
            // The loopback shows each packet leaving and arriving: the arrival alone is kept.
            if (n <= 0 || source.sll_pkttype == PACKET_OUTGOING) continue;
            note(trame.data(), static_cast<std::size_t>(n));
        }
    }

    void note(const std::uint8_t* ip, std::size_t taille) {
        if (taille < sizeof(iphdr)) return;
        iphdr entete{};
        std::memcpy(&entete, ip, sizeof entete);
        const std::size_t longueurIP = entete.ihl * 4u;
        if (entete.protocol != IPPROTO_UDP || taille < longueurIP + sizeof(udphdr) + 12) return;
        udphdr udp{};
        std::memcpy(&udp, ip + longueurIP, sizeof udp);
        const std::uint8_t* rtp = ip + longueurIP + sizeof(udphdr);
        const std::size_t longueurRTP = taille - longueurIP - sizeof(udphdr);
        if (rtp[0] != 0x80 || (rtp[1] & 0x7F) != 96) return;
        std::uint32_t horodatage = 0;
        std::memcpy(&horodatage, rtp + 4, 4);
        std::lock_guard verrou(garde_);
        paquets_.push_back({ntohs(udp.dest), ntohl(horodatage), {rtp + 12, rtp + longueurRTP}});
    }

    int socket_ = -1;
    std::atomic<bool> fin_ = false;
    std::mutex garde_;
    std::vector<Paquet> paquets_;
    std::thread lecteur_;
};

} // namespace AuralinTests
