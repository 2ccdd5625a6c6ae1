// Which streams share an entry of the server's memory, so that one stream of ours points it back for all of
// them: the properties that pick the entry must match (PulseAudio's key, and the first of media.role,
// application.id, application.name, media.name that WirePlumber finds), whatever else differs.

#include "plateforme/MemoireFlux.hpp"

#include <pulse/proplist.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace AuralinPlateforme;

namespace {

using Proprietes = std::map<std::string, std::string>;

// Builds a property list as a stream would carry it and takes its identity. The list is freed
// before the caller compares anything, so the identity must not point into it.
MemoireFlux::Identite identiteDe(const Proprietes& proprietes) {
    pa_proplist* liste = pa_proplist_new();
    for (const auto& [cle, valeur] : proprietes)
        pa_proplist_sets(liste, cle.c_str(), valeur.c_str());
    auto lue = MemoireFlux::identiteDe(liste);
    pa_proplist_free(liste);
    return lue;
}

// Two streams' properties and whether their identities must be equal; quoi names the case when it
// fails.
struct Cas {
    const char* quoi;
    Proprietes un;
    Proprietes autre;
    bool memeEntree;
};

TEST(MemoireFlux, DeuxFluxOntUneIdentiteQuandCeQuiChoisitLeurEntreeEstLeMeme) {
    const std::string musique = "sink-input-by-media-role:music";
    // Each row varies one thing. With the same media.role, differing application names do not
    // count, since the role is found first; without a role, application.id decides and media.name
    // "a" or "b" changes nothing; with neither, application.name separates "un" from "deux". The
    // last two rows each keep one half equal, the PulseAudio key and then the role, and change the
    // other: one differing half is enough to make two identities.
    const Cas cas[] = {
        {"deux flux de musique nommés chacun à sa façon",
         {{"module-stream-restore.id", musique}, {"media.role", "music"}, {"application.name", "inondation"},
          {"media.name", "inondation 1"}},
         {{"module-stream-restore.id", musique}, {"media.role", "music"}, {"application.name", "lecteur"},
          {"media.name", "piste 7"}},
         true},
        {"un flux de musique et un de vidéo",
         {{"module-stream-restore.id", musique}, {"media.role", "music"}},
         {{"module-stream-restore.id", "sink-input-by-media-role:video"}, {"media.role", "video"}},
         false},
        {"sans rôle, deux flux d'une app",
         {{"module-stream-restore.id", "sink-input-by-application-id:org.exemple"},
          {"application.id", "org.exemple"}, {"media.name", "a"}},
         {{"module-stream-restore.id", "sink-input-by-application-id:org.exemple"},
          {"application.id", "org.exemple"}, {"media.name", "b"}},
         true},
        {"sans rôle ni id, deux apps",
         {{"application.name", "un"}, {"media.name", "a"}},
         {{"application.name", "deux"}, {"media.name", "a"}},
         false},
        {"une même clé de PulseAudio, deux rôles pour WirePlumber",
         {{"module-stream-restore.id", "sink-input-by-application-name:x"}, {"media.role", "music"}},
         {{"module-stream-restore.id", "sink-input-by-application-name:x"}, {"media.role", "game"}},
         false},
        {"un même rôle, deux clés de PulseAudio",
         {{"module-stream-restore.id", musique}, {"media.role", "music"}},
         {{"module-stream-restore.id", "autre"}, {"media.role", "music"}},
         false},
    };
    // Compares in both senses: identities that should differ but come out equal fail just as those
    // that should match and do not.
    for (const auto& [quoi, un, autre, memeEntree] : cas)
        EXPECT_EQ(identiteDe(un) == identiteDe(autre), memeEntree) << quoi;
}

} // namespace
