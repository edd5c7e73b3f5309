#include "cli/song_finder.h"

#include <cstdint>
#include <set>
#include <utility>

#include "base/bytes.h"

namespace lyraskein {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
  return folder + "/" + name;
}

class SongFinder {
 public:
  SongFinder(PlatformFolders& paths, PlatformProcess& process) : paths_(paths), process_(process) {}

  void Take(const std::string& path) {
    const PathInfo info = paths_.Inspect(path);
    if (info.kind == PathInfo::Kind::kFolder) {
      Search(path, info);
    } else if (info.kind != PathInfo::Kind::kMissing) {
      TakeSong(path, info);
    }
  }

  FoundSongs Found() { return std::move(found_); }

 private:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  void Search(const std::string& folder, const PathInfo& info) {
    if (!folders_.insert({info.device, info.index}).second) return;
    std::vector<std::string> names;
    std::string whyNot;
    if (!paths_.ListFolder(folder, names, whyNot)) {
      found_.problems.push_back(folder + ": cannot read the folder: " + whyNot);
      return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (process_.Interrupted()) return;  // what was found is left, not started
      const std::string path = Join(folder, name);
      const PathInfo entry = paths_.Inspect(path);
      if (entry.kind == PathInfo::Kind::kFolder) {
        Search(path, entry);
      } else if (entry.kind == PathInfo::Kind::kFile && IsSongName(name)) {
        TakeSong(path, entry);
      }
    }
  }

  void TakeSong(const std::string& path, const PathInfo& info) {
    if (files_.insert({info.device, info.index}).second) found_.songs.push_back(path);
  }

  PlatformFolders& paths_;
  PlatformProcess& process_;
  std::set<Identity> folders_;
  std::set<Identity> files_;
  FoundSongs found_;
};

}  // namespace

bool IsSongName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string extension = AsciiUpper(name.substr(dot));
  return extension == ".MID" || extension == ".KAR" || extension == ".RMI" || extension == ".VSQ" ||
         extension == ".UST";
}

FoundSongs FindSongs(const std::vector<std::string>& paths, PlatformFolders& folders,
                     PlatformProcess& process) {
  SongFinder finder(folders, process);
  for (const std::string& path : paths) finder.Take(path);
  return finder.Found();
}

}  // namespace lyraskein
