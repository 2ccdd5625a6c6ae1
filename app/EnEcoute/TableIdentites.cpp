/*
 * Builds a new table on each call and returns it by value, so a caller may change its copy without
 * affecting later ones. Each `de` call gives a reference into that table, and the assignment
 * replaces the whole entry at once: a field left out of the braces would take its default.
 */
#include "app/EnEcoute/TableIdentites.hpp"

namespace Auralin {

TableIdentites TableIdentites::standard() {
    TableIdentites table;
    table.de(AppEnEcoute::spotify) = {
        .suffixesMpris = {"spotify"},
        .binaires = {"spotify"},
        .idsApplication = {"spotify"},
        .entreesBureau = {"spotify", "com.spotify.Client", "spotify_spotify"},
    };
    table.de(AppEnEcoute::musique) = {
        .suffixesMpris = {"rhythmbox", "elisa", "Lollypop", "quodlibet"},
        .binaires = {"rhythmbox", "elisa", "lollypop", "quodlibet"},
        .idsApplication = {"org.gnome.Rhythmbox3", "org.kde.elisa", "org.gnome.Lollypop", "io.github.quodlibet.QuodLibet"},
        .entreesBureau = {"org.gnome.Rhythmbox3", "rhythmbox", "org.kde.elisa", "org.gnome.Lollypop", "io.github.quodlibet.QuodLibet"},
    };
    table.de(AppEnEcoute::podcasts) = {
        .suffixesMpris = {},
        .binaires = {"gpodder"},
        .idsApplication = {"org.gpodder.gpodder"},
        .entreesBureau = {"gpodder", "org.gpodder.gpodder"},
    };
    return table;
}

} // namespace Auralin
