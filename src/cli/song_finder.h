// The songs a collection run converts: found under the paths given, by
// walking folders through the system layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "system/platform.h"

namespace lyraskein {

struct FoundSongs {
  std::vector<std::string> songs;     // in the order the results are given
  std::vector<std::string> problems;  // folders that could not be read, as report lines
};

// The songs under `paths`: each path in the order given, a song file as it
// is, a folder searched through, its entries in byte order of their names
// and each subfolder where its name falls. In folders only names ending in
// .mid, .kar or .rmi (any letter case) count. Links are followed, but a
// folder already searched is not searched again (no loop) and a file
// already found is not taken again (two paths, a hard or a symbolic link).
// An interrupt ends the search: what was found is left, not started.
FoundSongs FindSongs(const std::vector<std::string>& paths, PlatformFolders& folders,
                     PlatformProcess& process);

// True for a name a folder's song may have: .mid, .kar, .rmi, .vsq or .ust
// in any case.
bool IsSongName(std::string_view name);

}  // namespace lyraskein
