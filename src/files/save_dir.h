// Where the player's records and the instance lock live.
//
// A game in a folder the player can write (a build tree, a portable copy)
// keeps them in its own data folder. An installed game's data folder belongs
// to the system, so they go to the player's data folder of the XDG Base
// Directory convention instead, in the same format.
#pragma once

#include <string>

namespace korv {

// The two environment variables the choice depends on, "" when unset.
struct UserDataHome {
    std::string xdgDataHome;
    std::string home;
};

// From the environment; HOME falls back to the account's home folder.
UserDataHome UserDataHomeFromEnvironment();

// The folder for the save file and the lock, with a trailing slash:
//   - dataDir (given with its trailing slash) when the player may write it
//     and it is the player's own, closed to other users (RecordsFolderProblem
//     finds nothing), unless it is an installed game's (sharedData): the
//     superuser may write there too, but records left in a system folder
//     would outlive the package and belong to no one;
//   - else $XDG_DATA_HOME/lumo-korvanthe/ (an XDG_DATA_HOME that is not an
//     absolute path is ignored, as the convention says) or
//     $HOME/.local/share/lumo-korvanthe/, created with mode 0700, like any
//     missing folder on the way, when it does not exist;
//   - else (no usable home at all) dataDir.
// A folder that cannot be created is still returned, and said on standard
// error: the game runs, and the save at its end fails naming the file and the
// reason, as any failed save does.
std::string SaveDirFor(const std::string& dataDir, bool sharedData, const UserDataHome& env);

// Why folder must not hold the player's records, or "" when it may: one that
// belongs to another user, or that other users may write (even with the
// sticky bit, they could leave files of theirs in it, the lock among them),
// would let them change or hold the records. As ssh and gpg do with their
// folders. A folder that the player's group may write is accepted: umask 002
// gives every folder of a player to a group of the player's own. A folder
// that is not there gives "", for the lock in it to report.
std::string RecordsFolderProblem(const std::string& folder);

}  // namespace korv
